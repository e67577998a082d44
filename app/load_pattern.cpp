#include "app/load_pattern.h"

#include "app/dialogs.h"
#include "app/dispatch.h"
#include "app/menu.h"
#include "app/program.h"
#include "app/run.h"
#include "app/screen.h"
#include "formats/readers.h"
#include "life/engine.h"
#include "panels/captions.h"
#include "platform/font.h"
#include "ui/mouse.h"
#include "view/field.h"

namespace {

constexpr int kFileNotFoundCaption = 20;
constexpr int kAccessErrorCaption = 25;
constexpr int kInvalidFileCaption = 26;

void Tell(Program& p, int caption) {
  ShowMessage(p, caption, MessageCommands);
  ConsumeKey(p);
}

}  // namespace

UniverseSink::UniverseSink(Program& p) : StoreSink(p.universe), p_(p) {}

void UniverseSink::Begin() {
  ++begun;
  Clear(p_);
}

void UniverseSink::OutOfMemory() { ReportOutOfMemory(p_); }

bool UniverseSink::KeepLoading() {
  PollInput(p_);
  return !p_.machine.CloseRequested();
}

std::string PatternNameFromPath(const std::string& path) {
  size_t start = path.find_last_of("/\\:");
  start = start == std::string::npos ? 0 : start + 1;
  size_t dot = path.find('.', start);
  std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
  // Eight characters, not bytes: a name in another script is not cut inside a letter.
  size_t end = 0;
  for (int n = 0; n < 8 && end < name.size(); ++n) end = platform::NextCharacter(name, end);
  name.resize(end);
  return name;
}

bool LoadPattern(Program& p, const std::string& path) {
  UniverseSink sink(p);
  const formats::ReadStatus status = formats::ReadPatternFile(path, sink);
  if (sink.stopped) {
    // The program is ending: what was read goes.
    Clear(p);
    return false;
  }
  switch (status) {
    case formats::ReadStatus::NotFound:
      Tell(p, kFileNotFoundCaption);
      return false;
    case formats::ReadStatus::AccessError:
      Tell(p, kAccessErrorCaption);
      return false;
    case formats::ReadStatus::TooShort:
      Tell(p, kInvalidFileCaption);
      return false;
    case formats::ReadStatus::Invalid:
      // Whatever was read before the fault goes: the field is left empty.
      Clear(p);
      Tell(p, kInvalidFileCaption);
      return false;
    case formats::ReadStatus::OtherRule:
      // As an invalid file, but saying why.
      Clear(p);
      ShowMessage(p, RuleCaption(sink.otherRule), MessageCommands);
      ConsumeKey(p);
      return false;
    case formats::ReadStatus::Stopped:
      // The program is ending: what was read goes.
      Clear(p);
      return false;
    case formats::ReadStatus::Ok:
      break;
  }
  // A pattern far from where the view looks would open on an empty window:
  // the view goes to it, at the zoom in use.
  if (ShowsNoLiveCell(p.field)) CentreOnPattern(p.field);
  // The caller redraws the menu.
  ShowLoadedPattern(p, PatternNameFromPath(path), false);
  return true;
}

void ShowLoadedPattern(Program& p, const std::string& name, bool redrawMenu) {
  life::World& u = p.universe;
  p.commandSet = BirthCommands;
  u.name = name;
  HidePointer(p.mouse);
  if (redrawMenu) DrawMenu(p);
  RedrawAllCells(p.field);
  DrawStatus(p);
  ShowPointer(p.mouse);
  // The update handles every loaded cell: that is what its progress is measured against.
  u.changeCount = u.population;
  bool counted;
  {
    HoldRunKeys held(p);
    counted = u.FinishLoad(ScreenHost(p));
  }
  if (counted)
    u.changeCount = u.population;
  else
    ReportOutOfMemory(p);
}
