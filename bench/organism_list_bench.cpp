// The organism list's page for a large pattern, and the file list's redraw for a
// large directory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/program.h"
#include "platform/headless.h"

namespace {

struct ListFixture {
  platform::HeadlessMachine machine;
  Program p{machine};
  explicit ListFixture(int32_t cells) {
    machine.OpenGraphics();
    for (int32_t i = 0; i < cells; ++i) p.world.AddLoaded(i % 1000, i / 1000);
  }
};

// A page of 17 rows at the end of the list, drawn as the dialog draws it.
void BM_OrganismPageAtTheEnd(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  ListFixture f(n);
  OrganismList& list = f.p.organismList;
  list.Top = n - 16;
  list.Bottom = n;
  list.Selected = n - 8;
  for (auto _ : state) {
    list.Draw(f.p.screen);
    list.DrawScrollBar(f.p.gfx);
  }
}
BENCHMARK(BM_OrganismPageAtTheEnd)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same page with every row asked for on its own, each walk from the head:
// the cost the page would have without the remembered cursor.
void BM_OrganismPageOneWalkPerRow(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  ListFixture f(n);
  OrganismList& list = f.p.organismList;
  for (auto _ : state) {
    list.ItemText(0);
    for (int32_t k = n - 16; k <= n; ++k) benchmark::DoNotOptimize(list.ItemText(k));
  }
}
BENCHMARK(BM_OrganismPageOneWalkPerRow)->Arg(100000)->Unit(benchmark::kMillisecond);

// A directory of many pattern files: one redraw of the list (reads, sorts, draws).
void BM_FileListRedraw(benchmark::State& state) {
  const auto old = std::filesystem::current_path();
  std::string tmpl = (std::filesystem::temp_directory_path() / "lifeplane-bench-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(tmpl.data());
  std::filesystem::current_path(dir);
  for (int64_t i = 0; i < state.range(0); ++i) std::ofstream("P" + std::to_string(i) + ".lif") << "x";
  {
    platform::HeadlessMachine machine;
    machine.OpenGraphics();
    Program p{machine};
    p.fileList.Selected = int32_t(state.range(0) / 2);
    for (auto _ : state) {
      p.fileList.Draw(p.screen);
      p.fileList.DrawScrollBar(p.gfx);
    }
  }
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FileListRedraw)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
