#include "app/run.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/dispatch.h"
#include "app/edit_commands.h"
#include "app/far_steps.h"
#include "app/file_commands.h"
#include "app/load_pattern.h"
#include "app/menu.h"
#include "app/program.h"
#include "app/screen.h"
#include "app/stroke.h"
#include "app/wait.h"
#include "life/engine.h"
#include "platform/scan_codes.h"
#include "ui/mouse.h"
#include "ui/slider.h"
#include "view/cursor.h"
#include "view/field.h"

using platform::InterruptsOff;

#ifndef LIFEPLANE_VERSION
#define LIFEPLANE_VERSION "unknown"
#endif

namespace {

// A close request (window closed, SIGINT, SIGTERM) ends the program as F10
// does. Inside a dialog or a message box the running loop also needs its close
// key, so Esc is fed to it at every poll until the main loop has been reached
// and ends; Esc declines every question, so nothing is overwritten or removed.
void ServeCloseRequest(Program& p) {
  if (!p.machine.CloseRequested()) return;
  p.QuitRequested = true;
  p.ClearRequested = true;
  if (p.PendingKey == 0) {
    p.PendingKey = platform::scan::kEsc;
    p.ExtendedKey = 0;
    Raise(p, KeyPending);
  }
}

// Connects the generation step, toggling and loading to the screen and input.
class ScreenHostImpl : public life::StepHost {
 public:
  explicit ScreenHostImpl(Program& p) : p_(p) {}

  void DrawCell(int32_t x, int32_t y, uint8_t colour) override { ::DrawCell(p_.field, x, y, colour); }

  // A survivor only matters when it lies outside the field window (the red frame).
  life::SurvivorReports SurvivorsWanted(life::CellWindow& w) const override {
    // Below one pixel a cell the window spans CellsPerSide blocks; at the
    // lowest level it holds the whole plane and nothing can lie outside.
    const uint64_t cells = WindowCellsPerSide(p_.field);
    if (cells >> 32) return life::SurvivorReports::None;
    w.x0 = int32_t(uint32_t(p_.field.originX) + 1u);
    w.y0 = int32_t(uint32_t(p_.field.originY) + 1u);
    w.w = w.h = uint32_t(cells);
    return life::SurvivorReports::OneOutside;
  }

  void BeginCellPasses() override {
    p_.field.frame.wanted = 0;
    if (p_.mouse.PointerZone == kFieldZone) HidePointer(p_.mouse);
  }

  void EndCellPasses() override { ShowPointer(p_.mouse); }

  void RequestStop() override { p_.StopAfterStep = true; }

  void GenerationCounted() override {
    if (p_.StopAfterStep && p_.commandSet == RunningCommands) SetCommandSet(p_, EvolvedCommands);
    if (p_.mouse.PointerZone == 0) HidePointer(p_.mouse);
    DrawStatus(p_);
    RefreshStaleBlocks(p_.field);
    UpdateFrame(p_.field);
    ShowPointer(p_.mouse);
  }

  void UpdateStarted() override {
    if (p_.commandSet == RunningCommands) {
      InterruptsOff held;
      p_.StepCountdown = uint8_t(uint32_t(p_.speed.maximum) - uint32_t(p_.speed.value));
    }
  }

  void CellHandled() override {
    PollInput(p_);
    if (p_.ActionFlags != 0) {
      HandleStepKeys(p_);
      ServeActions(p_, kStepMask);
    }
  }
  uint64_t CallsWithoutEffect() const override { return PollsWithoutEffect(p_); }
  void CellsPassed(uint64_t n) override { PassPolls(p_, n); }

  void UpdateFinished() override {
    ResetProgress(p_.screen, p_.progress);
    // The speed wait: input is served at least once, and at every tick while
    // the countdown runs; with nothing to serve the machine may sleep.
    for (;;) {
      if (p_.ActionFlags != 0) {
        HandleStepKeys(p_);
        ServeActions(p_, kStepMask);
      }
      if (p_.StepCountdown == 0) break;
      // Closing the window should not wait out the rest of a slow run's pause.
      if (p_.machine.CloseRequested()) break;
      PollOrIdle(p_);
    }
  }

  void OutOfMemory() override { ReportOutOfMemory(p_); }

 protected:
  Program& p_;
};

// A toggle draws its one cell with the pointer hidden around it.
class ToggleHost : public ScreenHostImpl {
 public:
  using ScreenHostImpl::ScreenHostImpl;
  void DrawCell(int32_t x, int32_t y, uint8_t colour) override {
    HidePointer(p_.mouse);
    ::DrawCell(p_.field, x, y, colour);
    ShowPointer(p_.mouse);
  }
};

void PrintUsage() {
  std::printf(
      "Usage: lifeplane [PATTERN | /r]\n"
      "An editor and simulator for the Game of Life (rule 23/3) on an unbounded plane.\n"
      "\n"
      "  PATTERN    a pattern file to load; write ./--help for a file of that name\n"
      "  /r, -r     restore the pattern of generation 0 from WORK.TIM\n"
      "  --help     show this text\n"
      "  --version  show the version\n"
      "\n"
      "Press F1 in the program for the keys (PgDn there for the additions).\n"
      "LIFEPLANE_SCALE sets the window scale (a whole number from 1 up to the largest\n"
      "that fits the screen); LIFEPLANE_LANGUAGE=en starts in English, =ru in Russian.\n");
}

// LIFEPLANE_LANGUAGE: "en" starts in English, "ru" (or nothing) in Russian;
// another value is said and the program starts in Russian.
uint8_t StartLanguage(const char* asked) {
  if (asked == nullptr || *asked == '\0') return 0;
  const std::string value = asked;
  if (value == "ru") return 0;
  if (value == "en") return 1;
  std::fprintf(stderr, "lifeplane: LIFEPLANE_LANGUAGE=%s is neither en nor ru; starting in Russian\n", asked);
  return 0;
}

void SetMainCommandSet(Program& p) {
  if (p.OutOfMemory)
    SetCommandSet(p, OutOfMemoryCommands);
  else if (p.world.Population64() == 0)
    SetCommandSet(p, EmptyFieldCommands);
  else
    SetCommandSet(p, BirthCommands);
}

// At most one argument by now (RunProgram refuses more).
void ProcessCommandLine(Program& p, const std::vector<std::string>& args) {
  if (args.empty()) return;
  const std::string& arg = args[0];
  if (arg == "/r" || arg == "/R" || arg == "-r" || arg == "-R") {
    p.DialogRequest = kReturnToBirth;
    return;
  }
  p.history.Begin(p);
  LoadPattern(p, arg);
  p.history.Commit(p);
  SetMainCommandSet(p);
}

void MainLoop(Program& p) {
  for (;;) {
    bool worked = false;
    if (p.Running) {
      {
        // For a large pattern the undo step of a run's start takes a while: a
        // wait, in which Stop works as during the generation. The snapshot of
        // generation 0 is written behind the run from the step's copy of the
        // cells (here, as part of the wait, when there is none).
        Wait wait(p, false);
        const bool birth = p.world.Generation64() == 0 && p.world.Population64() != 0;
        // One writer at a time, and the older one's copy goes before the new one is taken.
        if (birth) FinishSnapshot(p);
        CellCopy cells = p.history.BeforeGeneration(p);
        if (birth) WriteSnapshot(p, std::move(cells));
      }
      // A program asked to end meanwhile begins no generation.
      if (!p.QuitRequested) StepUniverse(p);
      p.Running = !p.StopAfterStep;
      worked = true;
    }
    // A stroke's positions recorded before this pass's keys go first: a key
    // that ends editing (Enter) ends the stroke after them.
    if (ServeStroke(p)) worked = true;
    if (p.ActionFlags != 0) {
      HandleKeys(p);
      ServeActions(p, kMainLoopMask);
      worked = true;
    }
    if (p.DialogRequest != 0) {
      RunModalAction(p);
      worked = true;
    }
    if (p.CopyRequested) {
      CopyPattern(p);
      worked = true;
    }
    if (!p.DroppedFile.empty()) {
      ServeDroppedFile(p);
      worked = true;
    }
    if (p.ClearRequested) {
      // Quitting clears too; that is no edit to undo.
      if (!p.QuitRequested) p.history.Begin(p);
      Clear(p);
      if (!p.QuitRequested) p.history.Commit(p);
      worked = true;
    }
    if (p.world.Population64() == 0 && !(p.commandSet == EmptyFieldCommands)) {
      SetCommandSet(p, EmptyFieldCommands);
      worked = true;
    }
    if (p.QuitRequested) break;
    // An idle editor sleeps until the next event or tick instead of spinning.
    if (worked || p.Running)
      PollInput(p);
    else
      PollOrIdle(p);
  }
}

}  // namespace

int RunProgram(platform::Machine& machine, const std::vector<std::string>& args) {
  Program p(machine);
  return RunProgram(p, args);
}

int RunProgram(Program& p, const std::vector<std::string>& given) {
  // The words of the command line: an empty argument is none.
  std::vector<std::string> args;
  for (const std::string& a : given)
    if (!a.empty()) args.push_back(a);
  if (args.size() == 1 && args[0] == "--help") {
    PrintUsage();
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("lifeplane %s\n", LIFEPLANE_VERSION);
    return 0;
  }

  // A usage error is no success, and no window opens for it.
  if (args.size() > 1) {
    std::fprintf(stderr, "usage: lifeplane [PATTERN | /r]  (at most one argument; lifeplane --help says more)\n");
    return 2;
  }

  const int failed = StartProgram(p);
  if (failed >= 0) return failed;

  int code = 0;
  try {
    ProcessCommandLine(p, args);
    MainLoop(p);
  } catch (const std::exception& e) {
    // Nothing below expects to throw; if something does, say so and leave the
    // machine as it was found rather than die with our handlers installed.
    std::fprintf(stderr, "lifeplane: fatal error: %s\n", e.what());
    code = 1;
  }
  ShutDownProgram(p);
  return code;
}

int StartProgram(Program& p) {
  platform::Machine& m = p.machine;
  m.InstallKeyboard(&p);
  if (!m.OpenGraphics()) {
    const std::string why = m.GraphicsError();
    std::fprintf(stderr, "lifeplane: graphics not initialised%s%s\n", why.empty() ? "" : ": ", why.c_str());
    m.RestoreKeyboard();
    return 1;
  }

  p.Language = StartLanguage(std::getenv("LIFEPLANE_LANGUAGE"));
  DrawStartupLayout(p);
  // Movement and the three buttons, and the wheel's events besides.
  InstallMouseHandler(p.mouse, &p, 127 | platform::kWheelMoved);
  m.InstallTick(&p);
  // From here on a cell node that cannot be had is a null answer, not the end
  // of the program: the cell store reports it and its callers handle it.
  if (!InitCursor(p.field.cursor)) {
    std::fprintf(stderr, "lifeplane: no memory for the cursor box\n");
    m.RestoreTick();
    RemoveMouseHandler(p.mouse);
    m.RestoreKeyboard();
    return 1;
  }
  ComputeZoom(p.field);
  Clear(p);
  return -1;
}

void ShutDownProgram(Program& p) {
  // Every way out waits for a snapshot still being written.
  FinishSnapshot(p);
  // Nothing of ours stays installed on the machine.
  DoneCursor(p.field.cursor);
  p.machine.RestoreTick();
  RemoveMouseHandler(p.mouse);
  p.machine.RestoreKeyboard();
}

void PollInput(Program& p) {
  p.machine.Poll();
  ServeCloseRequest(p);
}

void PollInputNow(Program& p) {
  p.machine.PollNow();
  ServeCloseRequest(p);
}

// With nothing to serve, a poll that only counts down changes nothing;
// whatever could give work (an event, a close request) arrives at the poll
// that delivers.
uint64_t PollsWithoutEffect(const Program& p) {
  if (p.ActionFlags != 0 || p.machine.CloseRequested()) return 0;
  return uint64_t(p.machine.PollsBeforeService());
}

void PassPolls(Program& p, uint64_t n) { p.machine.SkipPolls(int(n)); }

void PollOrIdle(Program& p) {
  if (p.ActionFlags != 0)
    p.machine.Poll();
  else
    p.machine.Idle();
  ServeCloseRequest(p);
}

void Clear(Program& p) {
  p.world.Clear();
  // An empty field's menu shows the out-of-memory notice while the state lasts.
  const bool notice = p.OutOfMemory && p.commandSet == EmptyFieldCommands;
  p.OutOfMemory = false;
  p.Running = false;
  ResetCursor(p.field);
  HidePointer(p.mouse);
  if (notice) DrawMenu(p);
  DrawField(p.field);
  p.field.frame.wanted = 0;
  UpdateFrame(p.field);
  DrawStatus(p);
  ShowPointer(p.mouse);
  p.ClearRequested = false;
}

life::StepHost& ScreenHost(Program& p) {
  if (!p.screenHost) p.screenHost = std::make_unique<ScreenHostImpl>(p);
  return *p.screenHost;
}

life::ToggleResult AddLiveCells(Program& p, const life::Point* cells, size_t count) {
  Wait wait(p);
  if (!p.world.OrderReady()) {
    wait.Part(0, 32);
    BringOrderUp(p);
    wait.Part(32, 128);
  }
  return p.world.AddLive(cells, count, wait.ToggleHost(count));
}

void StepUniverse(Program& p) {
  if (p.StepExponent != 0) {
    FarStep(p);
    return;
  }
  // One generation as described, from the cells of any far steps before as a load of them puts them.
  SettleCells(p);
  if (p.OutOfMemory) return;
  p.world.Step(ScreenHost(p));
}

life::ToggleResult ToggleCell(Program& p, int32_t x, int32_t y) {
  BringOrderUp(p);
  ToggleHost host(p);
  HoldRunKeys held(p);
  return p.world.Toggle(x, y, host);
}

uint32_t LiveIndex(Program& p, int32_t x, int32_t y) {
  BringOrderUp(p);
  uint64_t index;
  if (!p.world.LiveIndexOf(x, y, index)) index = p.world.Population64();
  return uint32_t(std::min<uint64_t>(index, UINT32_MAX));
}

void ShowToggled(Program& p) {
  if (p.world.Population64() != 0) {
    p.world.name = "WORK";
    if (p.commandSet == EmptyFieldCommands) SetCommandSet(p, BirthCommands);
  } else {
    p.world.name.clear();
    SetCommandSet(p, EmptyFieldCommands);
  }
}

void ToggleTarget(Program& p) {
  int32_t x, y;
  {
    InterruptsOff held;
    x = p.TargetX;
    y = p.TargetY;
  }
  // Where the cell stands in the list, so that an undo puts it back there.
  BringOrderUp(p);
  const bool born = !p.world.IsLive(x, y);
  const uint32_t index = born ? uint32_t(std::min<uint64_t>(p.world.Population64(), UINT32_MAX)) : LiveIndex(p, x, y);
  const EditState before = CurrentEditState(p);
  const life::ToggleResult result = ToggleCell(p, x, y);
  if (result == life::ToggleResult::NoMemoryForCell) {
    ReportOutOfMemory(p);
    return;
  }
  p.history.RecordToggle({x, y}, index, born, before);
  if (result == life::ToggleResult::NoMemoryForNeighbours) {
    ReportOutOfMemory(p);
  } else {
    ShowToggled(p);
    // A press in the field may go on as a stroke the same way.
    StrokePressToggled(p, x, y, born);
  }
  HidePointer(p.mouse);
  DrawStatus(p);
  ShowPointer(p.mouse);
}
