// Any bytes after a macrocell header through the macrocell reader, into the
// far-in-time engine, into the reference list and into a sink of cells:
// whatever the bytes, the stores stay sound, the three agree, and what the
// writer makes of the pattern reads back as the same cells.
//
// Build as fuzz_load_pattern is built (see there); run with fuzz/corpus.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "formats/macrocell.h"
#include "formats/readers.h"
#include "formats/store_sink.h"
#include "life/engine.h"
#include "life/world.h"

namespace {

// Bounds the work of one input: a file of a few lines can hold 10^12 cells.
constexpr uint64_t kNodeCap = 1 << 16;
constexpr uint64_t kMostCells = 1 << 16;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

class QuietHost final : public life::StepHost {
 public:
  bool Quiet() const override { return true; }
};

struct Cells final : formats::CellSink {
  void Begin() override { cells.clear(); }
  bool Add(int32_t x, int32_t y) override {
    if (cells.size() >= kMostCells) return false;
    cells.push_back({x, y});
    return true;
  }
  std::vector<life::Point> cells;
};

bool Less(life::Point a, life::Point b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }

// The cells as a set, in the canonical order (row by row, signed).
std::vector<life::Point> Sorted(std::vector<life::Point> v) {
  std::sort(v.begin(), v.end(), Less);
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// The first place of each cell, as a load keeps them.
std::vector<life::Point> FirstPlaces(const std::vector<life::Point>& v) {
  std::vector<life::Point> out;
  std::set<std::pair<int32_t, int32_t>> seen;
  for (life::Point c : v)
    if (seen.insert({c.x, c.y}).second) out.push_back(c);
  return out;
}

std::vector<life::Point> Live(const life::World& w) {
  std::vector<life::Point> v;
  life::ForEachLive(w, [&](life::Point c) { v.push_back(c); });
  return v;
}

formats::ReadStatus Load(life::World& w, const std::string& bytes, bool& outOfMemory) {
  formats::StoreSink sink(w);
  const formats::ReadStatus s = formats::ReadPatternBytes(bytes, sink);
  outOfMemory = sink.outOfMemory;
  QuietHost host;
  if (s == formats::ReadStatus::Ok && !outOfMemory && !w.FinishLoad(host)) outOfMemory = true;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The reader's own store takes the cap from the environment.
  setenv("LIFEPLANE_MAX_NODES", std::to_string(kNodeCap).c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = "[M2]\n" + std::string(reinterpret_cast<const char*>(data), size);
  life::World far("hash");
  far.SetNodeCap(kNodeCap);
  bool farFull = false;
  const formats::ReadStatus s = Load(far, bytes, farFull);
  if (s == formats::ReadStatus::NotFound || s == formats::ReadStatus::AccessError) Fail("open errors from memory");
  if (s != formats::ReadStatus::Ok || farFull) return 0;
  if (!far.SelfCheck().empty()) Fail(far.SelfCheck().c_str());
  if (far.population != int32_t(uint32_t(far.Population64()))) Fail("the 32-bit population");

  // The writer's text reads back as the same cells, square by square.
  std::string text;
  if (!formats::MacrocellText(far, text)) return 0;
  life::World back("hash");
  back.SetNodeCap(kNodeCap);
  bool backFull = false;
  if (Load(back, text, backFull) != formats::ReadStatus::Ok) Fail("written text does not read back");
  if (backFull) return 0;
  if (back.Population64() != far.Population64()) Fail("written text reads back as another population");
  if (far.Population64() > kMostCells) return 0;
  const std::vector<life::Point> order = Live(far);
  if (Live(back) != order) Fail("written text reads back as other cells");

  // The far engine keeps the canonical order; a sink of cells and the list
  // get the same cells, the list in the order the sink got them.
  if (Sorted(order) != order) Fail("the far engine's order is not the canonical one");
  Cells cells;
  if (formats::ReadPatternBytes(bytes, cells) != formats::ReadStatus::Ok) Fail("the cell sink reads another status");
  if (cells.cells.size() >= kMostCells) return 0;
  if (Sorted(cells.cells) != order) Fail("the cell sink gets other cells");
  life::World list("list");
  list.SetNodeCap(kNodeCap);
  bool listFull = false;
  if (Load(list, bytes, listFull) != formats::ReadStatus::Ok) Fail("the list reads another status");
  if (!listFull) {
    if (Live(list) != FirstPlaces(cells.cells)) Fail("the list gets other cells or another order");
    if (!list.SelfCheck(true).empty()) Fail(list.SelfCheck(true).c_str());
  }
  return 0;
}
