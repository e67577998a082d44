#include "app/edit_commands.h"

#include <vector>

#include "app/dialogs.h"
#include "app/dispatch.h"
#include "app/load_pattern.h"
#include "app/menu.h"
#include "app/program.h"
#include "app/run.h"
#include "app/screen.h"
#include "formats/pattern_text.h"
#include "formats/readers.h"
#include "panels/captions.h"
#include "platform/scan_codes.h"
#include "ui/mouse.h"
#include "view/field.h"

namespace {

namespace scan = platform::scan;
constexpr uint8_t kKeyC = scan::kC, kKeyV = scan::kV, kKeyZ = scan::kZ, kKeyY = scan::kY;
constexpr int kInvalidFileCaption = 26;

bool MainMenuShown(const Program& p) { return (p.commandSet.bits & MainMenuCommands.bits) != 0; }

void UseKey(Program& p) {
  p.ExtendedKey = 0;
  ConsumeKey(p);
}

struct PointSink : formats::CellSink {
  void Begin() override { cells.clear(); }
  bool Add(int32_t x, int32_t y) override {
    cells.push_back({x, y});
    return true;
  }
  std::vector<life::Point> cells;
};

life::ToggleResult PasteIntoEmptyField(Program& p, const std::vector<life::Point>& cells) {
  life::World& u = p.universe;
  const int32_t generation = u.generation;
  u.BeginLoad();
  u.generation = generation;  // a toggle leaves the generation as it is
  bool ok = true;
  for (life::Point c : cells)
    if (!(ok = u.AddLoaded(c.x, c.y))) break;
  if (!ok) return life::ToggleResult::NoMemoryForCell;
  HoldRunKeys held(p);
  if (!u.FinishLoad(ScreenHost(p))) return life::ToggleResult::NoMemoryForNeighbours;
  return life::ToggleResult::MadeLive;
}

}  // namespace

bool HandleCtrlKeys(Program& p) {
  if (!(p.ActionFlags & KeyPending) || p.CtrlDown == 0) return false;
  const uint8_t key = p.PendingKey;
  if (key != kKeyC && key != kKeyV && key != kKeyZ && key != kKeyY) return false;
  UseKey(p);
  // Undo and redo extend the edits of the idle main states; a run has its own keys.
  const bool editing = MainMenuShown(p) && !(p.commandSet == RunningCommands);
  switch (key) {
    case kKeyV:
      // Offered while Space would toggle.
      if (p.commandSet.Has(kLoadButton)) PastePattern(p);
      break;
    case kKeyC:
      if (MainMenuShown(p)) CopyPattern(p);
      break;
    case kKeyZ:
      if (editing) p.history.Undo(p);
      break;
    case kKeyY:
      if (editing) p.history.Redo(p);
      break;
    default:
      break;
  }
  return true;
}

bool HandleCtrlStepKeys(Program& p) {
  if (!(p.ActionFlags & KeyPending) || p.CtrlDown == 0) return false;
  const uint8_t key = p.PendingKey;
  if (key != kKeyC && key != kKeyV && key != kKeyZ && key != kKeyY) return false;
  UseKey(p);
  if (key == kKeyC && MainMenuShown(p)) p.CopyRequested = true;
  return true;
}

void PastePattern(Program& p) {
  PointSink sink;
  const formats::ReadStatus status = formats::ReadPatternText(p.machine.ClipboardText(), sink);
  if (status != formats::ReadStatus::Ok) {
    const CommandSet shown = p.commandSet;
    if (status == formats::ReadStatus::OtherRule)
      ShowMessage(p, RuleCaption(sink.otherRule), MessageCommands);
    else
      ShowMessage(p, kInvalidFileCaption, MessageCommands);
    ConsumeKey(p);
    SetCommandSet(p, shown);
    return;
  }
  life::World& u = p.universe;
  const int32_t cx = p.field.cursor.planeX, cy = p.field.cursor.planeY;
  for (life::Point& c : sink.cells)
    c = {int32_t(uint32_t(c.x) + uint32_t(cx)), int32_t(uint32_t(c.y) + uint32_t(cy))};
  p.history.Begin(p);
  const int32_t before = u.population;
  life::ToggleResult r = life::ToggleResult::MadeLive;
  if (before == 0 && !sink.cells.empty()) {
    // Into an empty field the cells go in as a load puts them, in one pass
    // instead of a search a cell: the same live cells in the same order.
    r = PasteIntoEmptyField(p, sink.cells);
  } else {
    r = AddLiveCells(p, sink.cells.data(), sink.cells.size());
  }
  if (r == life::ToggleResult::NoMemoryForCell || r == life::ToggleResult::NoMemoryForNeighbours) {
    ReportOutOfMemory(p);
  } else if (u.population != before) {
    // As after a toggle that made a cell live.
    u.name = "WORK";
    if (p.commandSet == EmptyFieldCommands) SetCommandSet(p, BirthCommands);
  }
  // Drawn as a load draws: pasted cells may lie outside the window, which the frame tells.
  HidePointer(p.mouse);
  RedrawAllCells(p.field);
  DrawStatus(p);
  ShowPointer(p.mouse);
  p.history.Commit(p);
}

void CopyPattern(Program& p) {
  p.CopyRequested = false;
  std::vector<formats::PatternCell> cells;
  cells.reserve(size_t(p.universe.population));
  life::ForEachCell(p.universe, [&](life::Point c) { cells.push_back({c.x, c.y}); });
  p.machine.SetClipboardText(formats::RleText(std::move(cells)));
}

void TakeDroppedFile(Program& p, const std::string& path) {
  if (p.commandSet.Has(kLoadButton) && !path.empty()) p.DroppedFile = path;
}

void ServeDroppedFile(Program& p) {
  const std::string path = std::move(p.DroppedFile);
  p.DroppedFile.clear();
  // The menu may have changed since the drop arrived.
  if (!p.commandSet.Has(kLoadButton)) return;
  p.history.Begin(p);
  LoadPattern(p, path);
  SetCommandsForField(p);
  p.history.Commit(p);
}
