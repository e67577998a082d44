#include "app/load_pattern.h"

#include "app/dialogs.h"
#include "app/dispatch.h"
#include "app/file_commands.h"
#include "app/menu.h"
#include "app/program.h"
#include "app/run.h"
#include "app/screen.h"
#include "app/wait.h"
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

UniverseSink::UniverseSink(Program& p, Wait& wait) : StoreSink(p.world), p_(p), wait_(wait) {}

void UniverseSink::Begin() {
  ++begun;
  Clear(p_);
}

void UniverseSink::OutOfMemory() { ReportOutOfMemory(p_); }

bool UniverseSink::KeepLoading() { return wait_.Serve(); }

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
  // The file may be the snapshot still being written.
  FinishSnapshot(p);
  formats::ReadStatus status;
  std::string otherRule;
  {
    // The reading fills most of the bar, the neighbour update the rest.
    Wait wait(p);
    wait.Part(0, 96);
    UniverseSink sink(p, wait);
    status = formats::ReadPatternFile(path, sink, &wait);
    // The program is ending: what was read goes.
    if (sink.stopped) status = formats::ReadStatus::Stopped;
    otherRule = sink.otherRule;
    if (status == formats::ReadStatus::Ok) {
      // A pattern far from where the view looks would open on an empty window:
      // the view goes to it, at the zoom in use.
      if (ShowsNoLiveCell(p.field)) CentreOnPattern(p.field);
      // The caller redraws the menu.
      wait.Part(96, 128);
      ShowLoadedPattern(p, PatternNameFromPath(path), false);
      return true;
    }
    // Whatever was read before a fault goes: the field is left empty.
    if (status == formats::ReadStatus::Invalid || status == formats::ReadStatus::OtherRule ||
        status == formats::ReadStatus::Stopped)
      Clear(p);
  }
  switch (status) {
    case formats::ReadStatus::NotFound: Tell(p, kFileNotFoundCaption); break;
    case formats::ReadStatus::AccessError: Tell(p, kAccessErrorCaption); break;
    case formats::ReadStatus::TooShort:
    case formats::ReadStatus::Invalid: Tell(p, kInvalidFileCaption); break;
    case formats::ReadStatus::OtherRule:
      // As an invalid file, but saying why.
      ShowMessage(p, RuleCaption(otherRule), MessageCommands);
      ConsumeKey(p);
      break;
    case formats::ReadStatus::Stopped:
    case formats::ReadStatus::Ok: break;
  }
  return false;
}

void ShowLoadedPattern(Program& p, const std::string& name, bool redrawMenu) {
  life::World& u = p.world;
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
    Wait wait(p);
    counted = u.FinishLoad(wait.CountedHost(true));
  }
  if (counted)
    u.changeCount = u.population;
  else
    ReportOutOfMemory(p);
}
