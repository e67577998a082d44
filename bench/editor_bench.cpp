// The editor on large patterns, driven headless through its real input path
// (keys into the keyboard handler, then the main loop's HandleKeys and
// ServeActions) on each engine: a generation of a 1024 x 1024 soup with the
// picture updated, scrolling and zooming over a pattern of 10^6 cells, the
// wait for the live part's order after a run, and 10^7 live cells.
// One tick is 55 ms.
//   lifeplane_bench --benchmark_filter=Editor --benchmark_repetitions=5
//     --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "app/dispatch.h"
#include "app/load_pattern.h"
#include "app/program.h"
#include "app/run.h"
#include "life/world.h"
#include "platform/headless.h"
#include "platform/scan_codes.h"
#include "view/field.h"

namespace {

namespace scan = platform::scan;

namespace fs = std::filesystem;

// A soup as a cell-list file: side x side cells at the given percentage.
std::string SoupFile(int side, int percent, uint32_t seed) {
  const fs::path path = fs::temp_directory_path() / ("lifeplane-bench-soup-" + std::to_string(side) + "-" +
                                                     std::to_string(percent) + "-" + std::to_string(getpid()) + ".lif");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::mt19937 rng(seed);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (int(rng() % 100) < percent) {
        const uint32_t v[2] = {uint32_t(x - side / 2), uint32_t(y - side / 2)};
        for (uint32_t w : v) {
          const char b[4] = {char(w & 0xFF), char((w >> 8) & 0xFF), char((w >> 16) & 0xFF), char(w >> 24)};
          out.write(b, 4);
        }
      }
  return path.string();
}

// The program started headless with a pattern loaded on the given engine.
struct Editor {
  platform::HeadlessMachine machine;
  Program p{machine};
  Editor(std::string_view kind, const std::string& file) {
    machine.SetTimeLimit(1e300);
    StartProgram(p);
    p.world.Reset(kind);
    LoadPattern(p, file);
    fs::remove(file);
  }
  ~Editor() { ShutDownProgram(p); }
  // A key pressed, held until a tick has seen it, served as the main loop
  // serves it, and released.
  bool Key(uint8_t make) {
    machine.KeyBytes(0, {make});
    for (int n = 0; !(p.ActionFlags & KeyPending); ++n) {
      if (n == 1000) return false;
      PollOrIdle(p);
    }
    HandleKeys(p);
    ServeActions(p, kMainLoopMask);
    machine.KeyBytes(0, {scan::Released(make)});
    PollInput(p);
    return true;
  }
};

std::string_view KindOf(const benchmark::State& state) {
  const auto kinds = life::EngineKinds();
  return size_t(state.range(0)) < kinds.size() ? kinds[size_t(state.range(0))] : std::string_view();
}

// One editor per engine and view, kept across repetitions (loading 10^6 cells
// on the list engine takes longer than the runs); the runs leave the view as
// they found it.
Editor& Shared(std::string_view kind, bool fitted) {
  static std::map<std::string, std::unique_ptr<Editor>> editors;
  std::unique_ptr<Editor>& e = editors[std::string(kind) + (fitted ? "/fitted" : "")];
  if (!e) {
    e = std::make_unique<Editor>(kind, SoupFile(1690, 35, 7));
    if (fitted) FitPattern(e->p.field);
  }
  return *e;
}

void Label(benchmark::State& state, std::string_view kind, const Program& p) {
  state.SetLabel(std::string(kind) + ", " + std::to_string(p.world.population) + " cells");
}

// Generations of the soup as single steps, at the start-up zoom and with the
// whole soup in the window (every change drawn).
void BM_EditorSoupGeneration(benchmark::State& state) {
  const std::string_view kind = KindOf(state);
  if (kind.empty()) return state.SkipWithError("no such engine");
  Editor e(kind, SoupFile(1024, 35, 1));
  if (state.range(1)) FitPattern(e.p.field);
  for (auto _ : state) StepUniverse(e.p);
  Label(state, kind, e.p);
}
BENCHMARK(BM_EditorSoupGeneration)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"engine", "fitted"})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// Scrolling by a step (keypad arrows), right and back, over 10^6 cells.
void BM_EditorScroll(benchmark::State& state) {
  const std::string_view kind = KindOf(state);
  if (kind.empty()) return state.SkipWithError("no such engine");
  Editor& e = Shared(kind, state.range(1) != 0);
  bool right = true;
  for (auto _ : state) {
    const int32_t before = e.p.field.originX;
    if (!e.Key(right ? scan::kRight : scan::kLeft) || e.p.field.originX == before)
      return state.SkipWithError("no scroll");
    right = !right;
  }
  Label(state, kind, e.p);
}
BENCHMARK(BM_EditorScroll)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"engine", "fitted"})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// Zooming out a level and in again (keypad minus and plus), over 10^6 cells;
// from the start-up level, and from the level that shows the whole pattern.
void BM_EditorZoom(benchmark::State& state) {
  const std::string_view kind = KindOf(state);
  if (kind.empty()) return state.SkipWithError("no such engine");
  Editor& e = Shared(kind, state.range(1) != 0);
  bool out = true;
  for (auto _ : state) {
    // Below level 1 the main keyboard's minus and equals go on where the keypad stops.
    const int before = ZoomLevel(e.p.field);
    if (!e.Key(out ? scan::kMinus : scan::kEquals) || ZoomLevel(e.p.field) == before)
      return state.SkipWithError("no zoom");
    out = !out;
  }
  Label(state, kind, e.p);
}
BENCHMARK(BM_EditorZoom)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"engine", "fitted"})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// After generations of the soup stepped in the editor, the wait until the
// live part's order is there (as a toggle, the organism list or a save needs
// it): the last cell of the list.
void BM_EditorOrderAfterGenerations(benchmark::State& state) {
  const std::string_view kind = KindOf(state);
  if (kind.empty()) return state.SkipWithError("no such engine");
  Editor e(kind, SoupFile(1024, 35, 1));
  life::Point c;
  for (auto _ : state) {
    state.PauseTiming();
    for (int64_t g = 0; g < state.range(1); ++g) StepUniverse(e.p);
    state.ResumeTiming();
    if (!e.p.world.LiveCellAt(uint32_t(e.p.world.population - 1), c)) return state.SkipWithError("no cell");
  }
  Label(state, kind, e.p);
}
BENCHMARK(BM_EditorOrderAfterGenerations)
    ->ArgsProduct({{0, 1}, {1, 20}})
    ->ArgNames({"engine", "generations"})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// 10^7 live cells in the editor: a 5350 x 5350 soup at 35 % loaded, then
// generations with the picture updated; the label gives the peak memory.
void BM_EditorTenMillionCells(benchmark::State& state) {
  const std::string_view kind = KindOf(state);
  if (kind.empty()) return state.SkipWithError("no such engine");
  Editor e(kind, SoupFile(5350, 35, 3));
  const int32_t loaded = e.p.world.population;
  for (auto _ : state) StepUniverse(e.p);
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  state.SetLabel(std::string(kind) + ", " + std::to_string(loaded) + " cells loaded, " +
                 std::to_string(e.p.world.population) + " now, peak " + std::to_string(u.ru_maxrss / 1024) + " MiB");
}
BENCHMARK(BM_EditorTenMillionCells)
    ->ArgsProduct({{0, 1}})
    ->ArgNames({"engine"})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
