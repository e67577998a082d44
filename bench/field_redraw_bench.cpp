// A whole-window redraw of the field (what a zoom change paints) at every zoom
// level, from 20 pixels a cell down to 2^24 cells a pixel, for a pattern of
// 10^7 live cells, on each engine. Run on demand:
//   lifeplane_bench --benchmark_filter=FieldRedraw
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>

#include "app/program.h"
#include "platform/headless.h"
#include "view/cursor.h"
#include "view/field.h"

namespace {

constexpr int kSide = 4472;  // a half-full soup of this side holds about 10^7 cells

struct RedrawFixture {
  platform::HeadlessMachine machine;
  Program p{machine};
  explicit RedrawFixture(const std::string& kind) {
    machine.OpenGraphics();
    InitCursor(p.field.cursor);
    p.world.Reset(kind);
    std::mt19937 rng(7);
    p.world.BeginLoad();
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        if (rng() & 1) p.world.AddLoaded(x - kSide / 2, y - kSide / 2);
  }
};

RedrawFixture& Fixture(const std::string& kind) {
  static std::map<std::string, std::unique_ptr<RedrawFixture>> made;
  auto& f = made[kind];
  if (!f) f = std::make_unique<RedrawFixture>(kind);
  return *f;
}

// range(0): the zoom level (12 .. -23); range(1): 0 tiles engine, 1 list engine.
void BM_FieldRedraw(benchmark::State& state) {
  const int level = int(state.range(0));
  RedrawFixture& f = Fixture(state.range(1) == 0 ? "tiles" : "list");
  Program& p = f.p;
  p.field.ZoomShift = uint8_t(level < 1 ? 1 - level : 0);
  p.zoom.value = level < 1 ? 1 : level;
  ComputeZoom(p.field);
  p.field.cursor.planeX = p.field.cursor.planeY = 0;  // the soup's middle
  CentreOnCursor(p.field);
  for (auto _ : state) {
    DrawField(p.field);
    RedrawAllCells(p.field);
  }
  state.counters["cells"] = double(p.world.population);
  state.counters["cells_a_pixel_side"] = double(int64_t(1) << p.field.ZoomShift);
  state.SetLabel(std::string(p.world.Kind()));  // an engine not built yet falls back to the default
}

void Levels(benchmark::internal::Benchmark* b) {
  for (int engine = 0; engine <= 1; ++engine)
    for (int level = kTopZoomLevel; level >= kBottomZoomLevel; --level) b->Args({level, engine});
}
BENCHMARK(BM_FieldRedraw)->Apply(Levels)->Unit(benchmark::kMillisecond);

}  // namespace
