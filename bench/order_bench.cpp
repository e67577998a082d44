// The default engine's order of the live part brought up to date after a run
// that did not need it: the breeder stepped N generations on the plane alone
// (as the batch program steps it), then the wait until the order is there
// (the organism list's first look). The counter is that wait's wall time per
// cell born or died in the run. LIFEPLANE_ORDER_PATTERN names another pattern.
//   lifeplane_bench --benchmark_filter=OrderCatchUp
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "formats/readers.h"
#include "formats/store_sink.h"
#include "life/world.h"

namespace {

const char* const kBreeder = "/usr/share/golly/Patterns/Life/Breeders/breeder.lif";

class QuietHost final : public life::StepHost {
 public:
  bool Quiet() const override { return true; }
  life::SurvivorReports SurvivorsWanted(life::CellWindow&) const override { return life::SurvivorReports::None; }
};

void BM_OrderCatchUp(benchmark::State& state) {
  const char* named = std::getenv("LIFEPLANE_ORDER_PATTERN");
  const char* const pattern = named && *named ? named : kBreeder;
  if (!std::filesystem::exists(pattern))
    return state.SkipWithError("no such pattern (the golly package's not installed?)");
  double perChange = 0;
  for (auto _ : state) {
    state.PauseTiming();
    life::World w("tiles");
    formats::StoreSink sink(w);
    if (formats::ReadPatternFile(pattern, sink) != formats::ReadStatus::Ok) return state.SkipWithError("no pattern");
    QuietHost q;
    w.FinishLoad(q);
    uint64_t changes = 0;
    for (int64_t g = 0; g < state.range(0); ++g) {
      struct Counting final : life::StepHost {
        bool Quiet() const override { return true; }
        life::SurvivorReports SurvivorsWanted(life::CellWindow&) const override { return life::SurvivorReports::None; }
        void GenerationCounted() override { changes += uint32_t(w->changeCount); }
        const life::World* w = nullptr;
        uint64_t changes = 0;
      } h;
      h.w = &w;
      w.Step(h);
      changes += h.changes;
    }
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    life::Point c;
    if (!w.LiveCellAt(0, c)) return state.SkipWithError("no cell");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    perChange = s * 1e9 / double(changes);
    state.counters["changes"] = double(changes);
    state.counters["population"] = double(w.population);
  }
  state.counters["ns_per_change"] = perChange;
}
BENCHMARK(BM_OrderCatchUp)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
