// The generation step on random soups: cost per changed cell, the store's bytes
// per node, and what a poll after every handled cell costs. Run on demand:
//   lifeplane_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>

#include "life/list/step.h"
#include "life/list/universe.h"
#include "platform/machine.h"

namespace {

// Loads a side x side soup the way the readers do and runs it for `generations`.
void BuildSoup(life::Universe& u, int side, int percent, uint32_t seed, int generations) {
  life::ClearStore(u);
  std::mt19937 rng(seed);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (static_cast<int>(rng() % 100) < percent) {
        life::InsertNode(u, x, y, u.liveEnd, 0);
        ++u.population;
      }
  u.tail = u.liveEnd;
  life::StepHost none;
  life::UpdateNeighbours(u, life::kHeadLink, u.liveEnd, none);
  u.changeCount = u.population;
  for (int g = 0; g < generations; ++g) life::Step(u, none);
}

// Counts the changes of each generation as the step reports them.
struct CountingHost : life::StepHost {
  const life::Universe* u = nullptr;
  int64_t changes = 0;
  void GenerationCounted() override { changes += u->changeCount; }
};

// A machine with no window and a clock that costs nothing to read, so the
// poll's own bookkeeping is what gets measured.
class BenchMachine : public platform::Machine {
 public:
  BenchMachine() { pollStride_ = 64; }
  bool OpenGraphics() override { return true; }
  bool MouseDriverPresent() override { return false; }
  int MouseReset() override { return 0; }
  void MouseShow() override {}
  void MouseHide() override {}
  void MouseSetShape(const platform::PointerImage&) override {}
  void Idle() override {}

 protected:
  double Now() override { return clock_ += 1.0 / 4096; }

 private:
  double clock_ = 0;
};

struct PollingHost : CountingHost {
  platform::Machine* machine = nullptr;
  void CellHandled() override { machine->Poll(); }
};

// Soups are built once and then carried on by every run, so each repetition
// measures later generations of the same kind of pattern.
life::Universe& Soup(int which, int side) {
  static std::unique_ptr<life::Universe> soups[5];
  if (!soups[which]) {
    soups[which] = std::make_unique<life::Universe>();
    BuildSoup(*soups[which], side, 35, 1, 100);
  }
  return *soups[which];
}

template <typename Host>
void RunSteps(benchmark::State& state, life::Universe& u, Host& host) {
  host.u = &u;
  int64_t live = 0;
  for (auto _ : state) {
    life::Step(u, host);
    live += u.population;
  }
  state.counters["live"] = benchmark::Counter(static_cast<double>(live) / state.iterations());
  state.counters["changes"] = benchmark::Counter(static_cast<double>(host.changes) / state.iterations());
  state.counters["per_change"] =
      benchmark::Counter(static_cast<double>(host.changes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// About 1 000 live cells: a 100 x 100 soup after 100 generations. Rebuilt
// every 100 generations so that it does not burn down to still lifes.
void BM_GenerationSmallSoup(benchmark::State& state) {
  life::Universe u;
  CountingHost host;
  host.u = &u;
  int64_t live = 0, done = 0;
  for (auto _ : state) {
    if (done++ % 100 == 0) {
      state.PauseTiming();
      BuildSoup(u, 100, 35, static_cast<uint32_t>(done), 100);
      state.ResumeTiming();
    }
    life::Step(u, host);
    live += u.population;
  }
  state.counters["live"] = benchmark::Counter(static_cast<double>(live) / state.iterations());
  state.counters["per_change"] =
      benchmark::Counter(static_cast<double>(host.changes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GenerationSmallSoup);

// The 1024 x 1024 soup at 35 % after 100 generations (about 100 000 live
// cells), with a host that does nothing.
void BM_GenerationLargeSoup(benchmark::State& state) {
  CountingHost host;
  RunSteps(state, Soup(0, 1024), host);
}
BENCHMARK(BM_GenerationLargeSoup)->Iterations(8)->Unit(benchmark::kMillisecond);

// About 300 000 live cells: an 1800 x 1800 soup at 35 % after 100 generations.
void BM_GenerationSoup1800(benchmark::State& state) {
  CountingHost host;
  RunSteps(state, Soup(3, 1800), host);
}
BENCHMARK(BM_GenerationSoup1800)->Iterations(4)->Unit(benchmark::kMillisecond);

// The same soup stepped by turns with a host that does nothing and with one
// that polls after every cell (which host goes first alternates), so both see
// neighbouring generations of the same store; poll_share is the extra time.
void BM_PollShareLargeSoup(benchmark::State& state) {
  life::Universe& u = Soup(4, 1024);
  BenchMachine machine;
  PollingHost polling;
  polling.machine = &machine;
  polling.u = &u;
  CountingHost quiet;
  quiet.u = &u;
  double quietSeconds = 0, pollSeconds = 0;
  int turn = 0;
  auto timed = [&](life::StepHost& h) {
    const auto t0 = std::chrono::steady_clock::now();
    life::Step(u, h);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  for (auto _ : state) {
    if (turn++ % 2 == 0) {
      quietSeconds += timed(quiet);
      pollSeconds += timed(polling);
    } else {
      pollSeconds += timed(polling);
      quietSeconds += timed(quiet);
    }
  }
  state.counters["quiet_ms"] = quietSeconds * 1e3 / state.iterations();
  state.counters["polling_ms"] = pollSeconds * 1e3 / state.iterations();
  state.counters["poll_share_pct"] = (pollSeconds / quietSeconds - 1) * 100;
}
BENCHMARK(BM_PollShareLargeSoup)->Iterations(10)->Unit(benchmark::kMillisecond);

// The poll alone, as the neighbour update calls it.
void BM_PollPerCell(benchmark::State& state) {
  BenchMachine machine;
  PollingHost host;
  host.machine = &machine;
  life::StepHost& h = host;
  for (auto _ : state) h.CellHandled();
}
BENCHMARK(BM_PollPerCell);

void BM_BytesPerNode(benchmark::State& state) {
  life::Universe& u = Soup(2, 1024);
  for (auto _ : state) benchmark::DoNotOptimize(life::NodesInUse(u));
  const double nodes = static_cast<double>(life::NodesInUse(u));
  state.counters["node_bytes"] = sizeof(life::CellNode);
  state.counters["store_bytes_per_node"] = static_cast<double>(life::StoreBytes(u)) / nodes;
  state.counters["nodes"] = nodes;
}
BENCHMARK(BM_BytesPerNode)->Iterations(1);

}  // namespace

// The benchmark binary's main() is in organism_list_bench.cpp.
