#include "app/edit_commands.h"

#include <algorithm>
#include <climits>
#include <new>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "app/dispatch.h"
#include "app/edit_from_here.h"
#include "app/load_pattern.h"
#include "app/menu.h"
#include "app/program.h"
#include "app/run.h"
#include "app/screen.h"
#include "app/wait.h"
#include "formats/collect_sink.h"
#include "formats/pattern_text.h"
#include "formats/readers.h"
#include "panels/captions.h"
#include "platform/scan_codes.h"
#include "ui/mouse.h"
#include "view/field.h"

namespace {

namespace scan = platform::scan;
constexpr uint8_t kKeyC = scan::kC, kKeyV = scan::kV, kKeyZ = scan::kZ, kKeyY = scan::kY, kKeyE = scan::kE;
constexpr int kOutOfMemoryCaption = 24, kAccessErrorCaption = 25, kInvalidFileCaption = 26;

bool MainMenuShown(const Program& p) { return (p.commandSet.bits & MainMenuCommands.bits) != 0; }

// A message until a key, then the menu as it was.
void Tell(Program& p, const CaptionText& caption) {
  const CommandSet shown = p.commandSet;
  ShowMessage(p, caption, MessageCommands);
  ConsumeKey(p);
  SetCommandSet(p, shown);
}
void Tell(Program& p, int caption) { Tell(p, GetCaption(caption)); }

void UseKey(Program& p) {
  p.ExtendedKey = 0;
  ConsumeKey(p);
}

// A node stands for this many bytes of the memory budget; a clipboard text may
// take as much as the nodes still free would.
constexpr uint64_t kBytesPerNode = 64;

// The nodes the field can still give a paste (into an empty field the paste
// goes in as a load, onto a cleared store).
uint64_t PasteRoom(const life::World& u) {
  const uint64_t cap = u.NodeCap(), used = u.Population64() == 0 ? 0 : u.NodesInUse();
  return used < cap ? cap - used : 0;
}

// A poll point of the paste's wait every few thousand cells, so that input
// is served and a closed window ends a long paste.
class PasteSink : public formats::CollectSink {
 public:
  PasteSink(Program& p, uint64_t room, Wait& wait)
      : CollectSink(room, uint32_t(std::min<uint64_t>(p.world.Population64(), INT32_MAX))), wait_(wait) {}

 protected:
  bool KeepCollecting() override { return wait_.Serve(); }

 private:
  Wait& wait_;
};

life::ToggleResult PasteIntoEmptyField(Program& p, const std::vector<life::Point>& cells) {
  life::World& u = p.world;
  // As a load: the cells most of the bar, their neighbour update the rest.
  Wait wait(p);
  wait.Part(0, 96);
  const uint64_t generation = u.Generation64();
  u.BeginLoad();
  u.SetGeneration64(generation);  // a toggle leaves the generation as it is
  bool ok = true;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (!(ok = u.AddLoaded(cells[i].x, cells[i].y))) break;
    if ((i + 1) % 4096 == 0) wait.Advance(i + 1, cells.size());
  }
  if (!ok) return life::ToggleResult::NoMemoryForCell;
  wait.Part(96, 128);
  // Its progress is measured against the cells it handles; the update zeroes the count again.
  u.changeCount = u.population;
  if (!u.FinishLoad(wait.CountedHost(true))) return life::ToggleResult::NoMemoryForNeighbours;
  return life::ToggleResult::MadeLive;
}

// The cells read from the clipboard go in with their origin at the cursor box.
void SetInPasted(Program& p, std::vector<life::Point>& cells, bool outOfMemory) {
  life::World& u = p.world;
  const int32_t cx = p.field.cursor.planeX, cy = p.field.cursor.planeY;
  for (life::Point& c : cells) c = {int32_t(uint32_t(c.x) + uint32_t(cx)), int32_t(uint32_t(c.y) + uint32_t(cy))};
  p.history.Begin(p);
  const uint64_t before = u.Population64();
  life::ToggleResult r = life::ToggleResult::MadeLive;
  if (before == 0 && !cells.empty()) {
    // Into an empty field the cells go in as a load puts them, in one pass
    // instead of a search a cell: the same live cells in the same order.
    r = PasteIntoEmptyField(p, cells);
  } else {
    r = AddLiveCells(p, cells.data(), cells.size());
  }
  // Cells the memory could not take are refused as a load refuses them: what
  // came before them is pasted.
  if (outOfMemory || r == life::ToggleResult::NoMemoryForCell || r == life::ToggleResult::NoMemoryForNeighbours) {
    ReportOutOfMemory(p);
  } else if (u.Population64() != before) {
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

}  // namespace

bool CellCopyFits(const life::World& u, uint64_t bytesPerCell) {
  const uint64_t cap = u.NodeCap(), used = u.NodesInUse();
  const uint64_t freeNodes = cap > used ? cap - used : 0;
  const uint64_t room = freeNodes > UINT64_MAX / kBytesPerNode ? UINT64_MAX : freeNodes * kBytesPerNode;
  const uint64_t cells = u.Population64();
  return cells <= room / bytesPerCell;
}

bool HandleCtrlKeys(Program& p) {
  if (!(p.ActionFlags & KeyPending) || p.CtrlDown == 0) return false;
  const uint8_t key = p.PendingKey;
  if (key != kKeyC && key != kKeyV && key != kKeyZ && key != kKeyY && key != kKeyE) return false;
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
    case kKeyE:
      if (EditFromHereOffered(p)) EditFromHere(p);
      break;
    default: break;
  }
  return true;
}

bool HandleCtrlStepKeys(Program& p) {
  if (!(p.ActionFlags & KeyPending) || p.CtrlDown == 0) return false;
  const uint8_t key = p.PendingKey;
  if (key != kKeyC && key != kKeyV && key != kKeyZ && key != kKeyY && key != kKeyE) return false;
  UseKey(p);
  if (key == kKeyC && MainMenuShown(p)) p.CopyRequested = true;
  return true;
}

void PastePattern(Program& p) {
  life::World& u = p.world;
  const uint64_t room = PasteRoom(u);
  formats::ReadStatus status = formats::ReadStatus::Invalid;
  bool tooLarge = false;
  std::string otherRule;
  {
    // Reading the text fills half the bar, setting its cells in the rest.
    Wait wait(p);
    wait.Part(0, 64);
    PasteSink sink(p, room, wait);
    try {
      std::string text;
      const platform::ClipboardRead read =
          p.machine.ReadClipboard(text, room > UINT64_MAX / kBytesPerNode ? UINT64_MAX : room * kBytesPerNode);
      tooLarge = read == platform::ClipboardRead::TooLarge;
      if (read == platform::ClipboardRead::Text) status = formats::ReadPatternText(text, sink, &wait);
    } catch (const std::bad_alloc&) {
      tooLarge = true;
    }
    if (sink.stopped) status = formats::ReadStatus::Stopped;
    if (!tooLarge && status == formats::ReadStatus::Ok) {
      wait.Part(64, 128);
      SetInPasted(p, sink.cells, sink.outOfMemory);
      return;
    }
    otherRule = sink.otherRule;
  }
  if (tooLarge) {
    // As a load of a file too large ends, with nothing of it in the field.
    ReportOutOfMemory(p);
    return;
  }
  // The program is ending.
  if (status == formats::ReadStatus::Stopped) return;
  if (status == formats::ReadStatus::OtherRule) {
    Tell(p, RuleCaption(otherRule));
    return;
  }
  Tell(p, kInvalidFileCaption);
}

void CopyPattern(Program& p) {
  p.CopyRequested = false;
  // The cells and their text must fit the memory the store leaves: a far
  // pattern's billions of cells would not.
  if (!CellCopyFits(p.world, kCopyBytesPerCell)) {
    Tell(p, kOutOfMemoryCaption);
    return;
  }
  bool taken = false;
  try {
    // During a run Stop works meanwhile, as during a generation.
    Wait wait(p, false);
    std::vector<formats::PatternCell> cells;
    wait.Part(0, 16);
    // The program is ending: the clipboard would go with it.
    if (!CollectCells(p, wait, false, cells)) return;
    wait.Part(16, 128);
    std::string text = formats::RleText(std::move(cells), &wait);
    if (p.machine.CloseRequested()) return;
    taken = p.machine.SetClipboardText(std::move(text));
  } catch (const std::bad_alloc&) {
    // No memory for the text: the clipboard stays as it was, and so does the field.
    Tell(p, kOutOfMemoryCaption);
    return;
  }
  if (!taken) Tell(p, kAccessErrorCaption);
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
