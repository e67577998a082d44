// One generation of a 4000 x 4000 soup at 35 % (the kind bench/make_soup.py
// writes) on the default engine, as the batch program runs it: on every core
// of the machine against one thread (LIFEPLANE_THREADS=1). Both in one run;
// the counters are the median generation of each and their ratio.
//   lifeplane_bench --benchmark_filter=SoupGenerationThreads
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "life/work_pool.h"
#include "life/world.h"

namespace {

class QuietHost final : public life::StepHost {
 public:
  bool Quiet() const override { return true; }
  life::SurvivorReports SurvivorsWanted(life::CellWindow&) const override { return life::SurvivorReports::None; }
};

// The median wall time of a generation, in milliseconds, over the first
// generations after the load.
double MedianGeneration(unsigned threads, int side, int generations) {
  life::LimitWorkThreads(threads);
  life::World w("tiles");
  std::mt19937 rng(1);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (rng() % 100 < 35) w.AddLoaded(x, y);
  QuietHost q;
  w.FinishLoad(q);
  std::vector<double> ms;
  for (int g = 0; g < generations; ++g) {
    const auto t0 = std::chrono::steady_clock::now();
    w.Step(q);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  life::LimitWorkThreads(0);
  return ms[ms.size() / 2];
}

void BM_SoupGenerationThreads(benchmark::State& state) {
  const int side = int(state.range(0));
  double one = 0, all = 0;
  for (auto _ : state) {
    one = MedianGeneration(1, side, 21);
    all = MedianGeneration(0, side, 21);
  }
  state.counters["threads"] = double(life::WorkThreads());
  state.counters["ms_one_thread"] = one;
  state.counters["ms_all_threads"] = all;
  state.counters["speedup"] = one / all;
}
BENCHMARK(BM_SoupGenerationThreads)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
