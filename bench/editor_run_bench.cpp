// A whole session of the editor, headless, through its real main loop: the
// pattern named on the command line loaded, the speed raised to 50 in a first
// short run (keypad Enter, '.' until the slider is full, Enter, Ctrl+Z back to
// generation 0), then keypad Enter and the run to the generation asked for,
// the picture drawn; Enter stops it, and F7 opens the organism list.
// Every key goes through the keyboard handler as a person would press it.
// Counters: the load, the run from keypad Enter to the generation, the wait
// from F7 until the list's first page is drawn (and whether the progress bar
// under the field moved before it), all wall time; the generation reached 3 s
// after keypad Enter; and of the run's time, the part before the program took
// the key (the keyboard delivers a key once a tick has seen the one before).
// bench/editor_vs_batch.sh runs it beside lifeplane-batch on the same files:
//   LIFEPLANE_RUN_PATTERN=FILE LIFEPLANE_RUN_GENERATIONS=N lifeplane_bench --benchmark_filter=EditorRun
// LIFEPLANE_RUN_NO_LIST=1 ends the session at F10 in place of F7, to profile the run alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/dispatch.h"
#include "app/menu.h"
#include "app/program.h"
#include "app/run.h"
#include "platform/colours.h"
#include "platform/headless.h"
#include "platform/scan_codes.h"

namespace {

namespace scan = platform::scan;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Plays the user: looks at the program at every poll point (where a window's
// events would arrive) and presses the next key once the program shows it is
// ready for it.
class SessionMachine final : public platform::HeadlessMachine {
 public:
  // Polls as a window's machine polls: the stride follows the clock.
  explicit SessionMachine(int64_t generations) : generations_(generations) {
    pollStride_ = 64;
    SetStrideFollowsClock(true);
  }
  Program* p = nullptr;

  enum class Phase { Loading, Ramp, RampStop, Undo, Run, Stop, List, Close, Done };
  Phase phase = Phase::Loading;
  Clock::time_point start = Clock::now(), runStart, listStart;
  double loadSeconds = 0, runSeconds = 0, listSeconds = 0;
  double keySeconds = -1;       // from keypad Enter until the program runs (the keyboard's way in)
  int64_t reached = 0;          // the generation when the run's time was taken
  int64_t atThreeSeconds = -1;  // the generation 3 s after keypad Enter (-1: the run was over sooner)
  int32_t populationAt = 0;     // the population then
  int32_t progressBefore = 0;   // the progress bar's fill seen before the list's first page
  int64_t listPolls = 0;        // poll points between F7 and the first page

  void Idle() override {
    idle_ = true;
    HeadlessMachine::Idle();
  }

 protected:
  // The virtual clock follows the wall clock: a poll costs the mean time of
  // the last polls, so the ticks (and with them the waits' progress bar, which
  // moves from a wait's second tick on) come as a window's would. The clock is
  // read every so many polls: a poll may come after each cell born or died;
  // after F7, at every poll, for a wait's polls may be far apart.
  void Present() override {
    ++polls_;
    if (phase == Phase::List || polls_ - readAt_ >= kPollsPerClockRead) {
      const Clock::time_point now = Clock::now();
      const double s = std::chrono::duration<double>(now - lastRead_).count();
      SetPollCost(std::max(1e-9, s * kTicksPerSecond / double(polls_ - readAt_)));
      lastRead_ = now;
      readAt_ = polls_;
    }
    if (p != nullptr) Look(*p);
  }

 private:
  void Press(uint8_t make, bool extended = false) {
    Tap(Time(), make, extended);
    idle_ = false;
  }
  void Ctrl(uint8_t make) {
    KeyBytes(Time(), {scan::kCtrl});
    Tap(Time(), make);
    KeyBytes(Time(), {scan::Released(scan::kCtrl)});
    idle_ = false;
  }
  // The main menu waits for a key: the main loop went idle with no run and no dialog.
  bool Waiting(const Program& q) const { return idle_ && !q.Running && q.DialogRequest == kNoDialog; }
  // The list's scroll bar is drawn after its page: the down arrow's brown line
  // on the light grey the dialog's frame was filled with.
  static bool ListPageDrawn(const Program& q) {
    const Rect& d = q.organismList.DownArrow.rect;
    return q.DialogRequest == kOrganismDialog && q.gfx.Pixel(d.x1 + 3, d.y2 - 7) == platform::kBrown;
  }

  void Look(Program& q) {
    switch (phase) {
      case Phase::Loading:
        if (Waiting(q) && q.commandSet == BirthCommands) {
          loadSeconds = Seconds(start);
          Press(scan::kEnter, true);
          phase = Phase::Ramp;
        }
        break;
      case Phase::Ramp:
        // One '.' at a time, each once the one before has moved the slider.
        if (q.commandSet == RunningCommands && q.speed.value < q.speed.maximum && q.speed.value != rampSeen_) {
          rampSeen_ = q.speed.value;
          Press(scan::kPeriod);
        } else if (q.speed.value == q.speed.maximum) {
          Press(scan::kEnter);
          phase = Phase::RampStop;
        }
        break;
      case Phase::RampStop:
        if (Waiting(q) && q.commandSet == EvolvedCommands) {
          Ctrl(scan::kZ);
          phase = Phase::Undo;
        }
        break;
      case Phase::Undo:
        if (Waiting(q) && q.commandSet == BirthCommands && q.world.generation == 0) {
          runStart = Clock::now();
          Press(scan::kEnter, true);
          phase = Phase::Run;
        }
        break;
      case Phase::Run:
        if (keySeconds < 0 && q.Running) keySeconds = Seconds(runStart);
        if (q.world.generation == lastGeneration_) break;
        lastGeneration_ = q.world.generation;
        if (atThreeSeconds < 0 && Seconds(runStart) >= 3) atThreeSeconds = q.world.generation;
        if (q.world.generation >= generations_) {
          runSeconds = Seconds(runStart);
          reached = q.world.generation;
          populationAt = q.world.population;
          Press(scan::kEnter);
          phase = Phase::Stop;
        }
        break;
      case Phase::Stop:
        if (Waiting(q) && q.commandSet == EvolvedCommands) {
          if (noList_) {  // a profile of the run alone
            Press(scan::kF10);
            phase = Phase::Done;
            break;
          }
          listStart = Clock::now();
          Press(scan::kF7);
          phase = Phase::List;
        }
        break;
      case Phase::List:
        if (ListPageDrawn(q)) {
          listSeconds = Seconds(listStart);
          Press(scan::kEsc);
          phase = Phase::Close;
        } else {
          ++listPolls;
          if (q.progress.filled > progressBefore) progressBefore = q.progress.filled;
        }
        break;
      case Phase::Close:
        if (Waiting(q)) {
          Press(scan::kF10);
          phase = Phase::Done;
        }
        break;
      case Phase::Done: break;
    }
  }

  static constexpr double kTicksPerSecond = 1193182.0 / 65536.0;
  int64_t generations_;
  int32_t lastGeneration_ = -1;
  static constexpr uint64_t kPollsPerClockRead = 64;
  uint64_t polls_ = 0, readAt_ = 0;  // polls, and the poll of the last clock read
  Clock::time_point lastRead_ = Clock::now();
  bool idle_ = false;
  int32_t rampSeen_ = -1;
  const bool noList_ = std::getenv("LIFEPLANE_RUN_NO_LIST") != nullptr;
};

void BM_EditorRun(benchmark::State& state) {
  const char* file = std::getenv("LIFEPLANE_RUN_PATTERN");
  const char* count = std::getenv("LIFEPLANE_RUN_GENERATIONS");
  if (file == nullptr || count == nullptr) return state.SkipWithError("LIFEPLANE_RUN_PATTERN and _GENERATIONS unset");
  const std::string path = std::filesystem::absolute(file).string();
  const int64_t generations = std::atoll(count);
  // The run writes the generation-0 snapshot into the current directory.
  const auto old = std::filesystem::current_path();
  std::string tmpl = (std::filesystem::temp_directory_path() / "lifeplane-run-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(tmpl.data());
  std::filesystem::current_path(dir);
  for (auto _ : state) {
    SessionMachine machine(generations);
    machine.SetTimeLimit(1e300);
    Program p(machine);
    machine.p = &p;
    machine.start = Clock::now();
    const int code = RunProgram(p, {path});
    if (code != 0 || machine.phase != SessionMachine::Phase::Done) {
      state.SkipWithError("the session did not reach its end");
      break;
    }
    state.SetIterationTime(machine.runSeconds);
    state.counters["load_s"] = machine.loadSeconds;
    state.counters["run_s"] = machine.runSeconds;
    state.counters["key_s"] = machine.keySeconds;
    state.counters["generation"] = double(machine.reached);
    state.counters["population"] = machine.populationAt;
    state.counters["generation_at_3s"] = double(machine.atThreeSeconds);
    state.counters["list_s"] = machine.listSeconds;
    state.counters["list_polls"] = double(machine.listPolls);
    state.counters["progress_px"] = machine.progressBefore;
  }
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_EditorRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
