// Loading time against the number of cells, for the cell-list and run-length
// kinds: the reader alone, and the reader into a real cell store with the
// neighbour counts built (what loading does apart from drawing).
//   lifeplane_bench --benchmark_filter=Load --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "formats/readers.h"
#include "formats/store_sink.h"
#include "life/list/step.h"
#include "life/list/universe.h"

namespace {

namespace fs = std::filesystem;

// A square of random cells at half density holding about n cells.
std::vector<std::pair<int32_t, int32_t>> Soup(int64_t n) {
  // The 2.2 n positions leave a tenth to spare, since about half of them come up live. For n =
  // 100000 the side is 470: 220900 positions and some 110000 expected cells, so the loops below
  // normally stop at exactly n.
  int side = 1;
  while (static_cast<int64_t>(side) * side < 2 * n + 2 * n / 10) ++side;
  // The constant seed gives the same cells on every run, so timings of separate runs can be
  // compared.
  std::mt19937 rng(12345);
  std::vector<std::pair<int32_t, int32_t>> cells;
  for (int y = 0; y < side && static_cast<int64_t>(cells.size()) < n; ++y)
    for (int x = 0; x < side && static_cast<int64_t>(cells.size()) < n; ++x)
      if (rng() & 1) cells.push_back({x, y});
  return cells;
}

std::string CellListBytes(const std::vector<std::pair<int32_t, int32_t>>& cells) {
  std::string s;
  s.reserve(cells.size() * 8);
  // Each number goes out low byte first: 300 becomes 2C 01 00 00. The unsigned cast keeps the
  // shift free of sign extension.
  for (const auto& [x, y] : cells)
    for (int32_t v : {x, y})
      for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
  return s;
}

// Needs the cells sorted by row, then by x, with no duplicates and no negative coordinates, which
// is the order Soup produces. Cells (1,0), (2,0) and (0,2) become "b2o2$o!" after a header giving
// x = 3, y = 3.
std::string RleBytes(const std::vector<std::pair<int32_t, int32_t>>& cells) {
  int32_t w = 0, h = 0;
  for (const auto& [x, y] : cells) {
    w = std::max(w, x + 1);
    h = std::max(h, y + 1);
  }
  std::string s = "x = " + std::to_string(w) + ", y = " + std::to_string(h) + ", rule = B3/S23\n";
  int32_t row = 0, col = 0;
  size_t lineStart = s.size();
  // Breaks the line before an item that would take it past 70 characters, so a count is never
  // parted from its tag.
  auto put = [&](const std::string& item) {
    if (s.size() - lineStart + item.size() > 70) {
      s += '\n';
      lineStart = s.size();
    }
    s += item;
  };
  // A count of one is left out: run(1, 'o') gives "o" and run(3, 'b') gives "3b".
  auto run = [](int64_t n, char tag) { return (n > 1 ? std::to_string(n) : std::string()) + tag; };
  for (size_t i = 0; i < cells.size();) {
    auto [x, y] = cells[i];
    // One count covers the row end and any empty rows after it, so going from row 0 to row 2
    // writes "2$". Columns then count from 0 again.
    if (y > row) {
      put(run(y - row, '$'));
      row = y;
      col = 0;
    }
    if (x > col) put(run(x - col, 'b'));
    // j moves past the cells that follow on without a gap in the same row; cells[i] itself
    // matches, so the run is at least one long and i advances.
    size_t j = i;
    while (j < cells.size() && cells[j].second == y && cells[j].first == x + static_cast<int32_t>(j - i)) ++j;
    put(run(static_cast<int64_t>(j - i), 'o'));
    col = x + static_cast<int32_t>(j - i);
    i = j;
  }
  s += "!\n";
  return s;
}

// One file per kind and size, made once.
const std::string& PatternFile(bool rle, int64_t n) {
  // Callers hold a reference to the stored path, which stays valid because a std::map does not
  // move its entries on later insertions.
  static std::map<std::pair<bool, int64_t>, std::string> made;
  auto key = std::make_pair(rle, n);
  auto it = made.find(key);
  if (it != made.end()) return it->second;
  // Removed again when the benchmark program ends.
  static const struct Scratch {
    Scratch() {
      // mkdtemp overwrites the six X characters in place, so the template has to be a writable
      // string.
      std::string tmpl = (fs::temp_directory_path() / "lifeplane-bench-XXXXXX").string();
      path = mkdtemp(tmpl.data());
    }
    ~Scratch() {
      // With an error code, remove_all reports a failed removal there instead of throwing out of
      // the destructor.
      std::error_code ec;
      fs::remove_all(path, ec);
    }
    fs::path path;
  } dir;
  fs::path path = dir.path / ((rle ? "soup-" : "list-") + std::to_string(n) + ".lif");
  auto cells = Soup(n);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before a
  // benchmark opens the path.
  std::ofstream(path, std::ios::binary) << (rle ? RleBytes(cells) : CellListBytes(cells));
  return made[key] = path.string();
}

struct CountingSink : formats::CellSink {
  void Begin() override { n = 0; }
  bool Add(int32_t, int32_t) override {
    ++n;
    return true;
  }
  int64_t n = 0;
};

void BM_ReadOnly(benchmark::State& state, bool rle) {
  // Fetched ahead of the loop, so making the file is not part of the measured time.
  const std::string& path = PatternFile(rle, state.range(0));
  int64_t cells = 0;
  for (auto _ : state) {
    CountingSink sink;
    if (formats::ReadPatternFile(path, sink) != formats::ReadStatus::Ok) state.SkipWithError("not read");
    cells = sink.n;
  }
  state.counters["cells"] = static_cast<double>(cells);
  // The library multiplies this by the number of iterations and divides by the time: 100000 cells
  // over 10 iterations in one second show as a million per second.
  state.counters["cells_per_s"] =
      benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadIntoStore(benchmark::State& state, bool rle) {
  const std::string& path = PatternFile(rle, state.range(0));
  int64_t cells = 0;
  for (auto _ : state) {
    // A new store for each iteration, so no load meets cells left by the one before; setting it up
    // and tearing it down is timed too.
    life::World u;
    formats::StoreSink sink(u);
    if (formats::ReadPatternFile(path, sink) != formats::ReadStatus::Ok) state.SkipWithError("not read");
    life::StepHost none;
    if (!u.FinishLoad(none)) state.SkipWithError("no memory");
    cells = u.population;
  }
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["cells_per_s"] =
      benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(BM_ReadOnly, CellList, false)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadOnly, Rle, true)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadIntoStore, CellList, false)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadIntoStore, Rle, true)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A row of n live cells against a square of the same number on the list
// engine: loading (reader, store, neighbour counts) should cost about the same
// per cell whatever the shape (a row needs three nodes a cell, a square one).
//   lifeplane_bench --benchmark_filter=LoadShape --benchmark_repetitions=5
const std::string& ShapeFile(bool row, int64_t n) {
  static std::map<std::pair<bool, int64_t>, std::string> made;
  auto key = std::make_pair(row, n);
  auto it = made.find(key);
  if (it != made.end()) return it->second;
  static const struct Scratch {
    Scratch() {
      std::string tmpl = (fs::temp_directory_path() / "lifeplane-bench-XXXXXX").string();
      path = mkdtemp(tmpl.data());
    }
    ~Scratch() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
    fs::path path;
  } dir;
  fs::path path = dir.path / ((row ? "row-" : "square-") + std::to_string(n) + ".rle");
  std::ofstream out(path, std::ios::binary);
  if (row) {
    out << "x = " << n << ", y = 1\n" << n << "o!\n";
  } else {
    // The side is rounded up, so the square may hold more than n cells: 100000 gives 317 x 317 =
    // 100489, while 1000000 gives exactly 1000 x 1000.
    int64_t side = 1;
    while (side * side < n) ++side;
    out << "x = " << side << ", y = " << side << "\n";
    for (int64_t r = 0; r < side; ++r) out << side << "o" << (r + 1 < side ? "$\n" : "!\n");
  }
  return made[key] = path.string();
}

void BM_LoadShape(benchmark::State& state, bool row) {
  const std::string& path = ShapeFile(row, state.range(0));
  int64_t cells = 0;
  for (auto _ : state) {
    life::World u("list");
    formats::StoreSink sink(u);
    if (formats::ReadPatternFile(path, sink) != formats::ReadStatus::Ok) state.SkipWithError("not read");
    life::StepHost none;
    if (!u.FinishLoad(none)) state.SkipWithError("no memory");
    // Taken from the store rather than from the argument, so the rate for a rounded-up square uses
    // its real number of cells.
    cells = u.population;
  }
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["cells_per_s"] =
      benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(BM_LoadShape, Row, true)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadShape, Square, false)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
