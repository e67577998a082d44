// Any bytes through the pattern readers into a real cell store; the store's
// invariants must hold afterwards, whatever the bytes were.
//
// Build: cmake -DLIFEPLANE_FUZZ=ON -DLIFEPLANE_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++
//        -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link (coverage of the library too)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "formats/readers.h"
#include "formats/store_sink.h"
#include "life/engine.h"
#include "life/world.h"

namespace {

// Bounds the work of one input: a run count of two billion is a valid file.
constexpr uint64_t kNodeCap = 1 << 16;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  life::World u("list");
  u.SetNodeCap(kNodeCap);
  formats::StoreSink sink(u);
  std::string bytes(reinterpret_cast<const char*>(data), size);
  formats::ReadStatus s = formats::ReadPatternBytes(bytes, sink);

  if (s == formats::ReadStatus::TooShort && (size >= 8 || sink.begun != 0)) Fail("too short");
  // Twice only when records began like a text header: read again as records.
  if (s != formats::ReadStatus::TooShort && (sink.begun < 1 || sink.begun > 2)) Fail("sink begun once");
  if (s == formats::ReadStatus::NotFound || s == formats::ReadStatus::AccessError) Fail("open errors from memory");
  // What was loaded, written as records, loads back the same, in the same order.
  if (s == formats::ReadStatus::Ok) {
    std::vector<std::pair<int32_t, int32_t>> order;
    life::ForEachLive(u, [&](life::Point c) { order.push_back({c.x, c.y}); });
    std::string records;
    for (const auto& [x, y] : order)
      for (int32_t v : {x, y})
        for (int i = 0; i < 4; ++i) records.push_back(char((uint32_t(v) >> (8 * i)) & 0xFF));
    struct Collect : formats::CellSink {
      void Begin() override { cells.clear(); }
      bool Add(int32_t x, int32_t y) override {
        cells.push_back({x, y});
        return true;
      }
      std::vector<std::pair<int32_t, int32_t>> cells;
    } back;
    // Only records that are text throughout may be taken for text (a cell
    // list has no header of its own); any other records load back, also when
    // their first bytes spell a header.
    bool text = true;
    for (unsigned char c : records)
      if (c < 0x20 ? !(c == '\t' || c == '\r' || c == '\n' || c == 0x1A) : c == 0x7F) text = false;
    if (records.size() >= 8 && !text &&
        (formats::ReadPatternBytes(records, back) != formats::ReadStatus::Ok || back.cells != order))
      Fail("written records do not load back");
  }

  // One node a cell, and the population is the live part.
  std::set<std::pair<int32_t, int32_t>> live;
  int32_t count = 0;
  life::ForEachLive(u, [&](life::Point c) {
    if (!live.insert({c.x, c.y}).second) Fail("duplicate live cell");
    ++count;
  });
  if (count != u.population) Fail("population");

  if (s != formats::ReadStatus::Ok || sink.outOfMemory) return 0;
  life::StepHost none;
  if (!u.FinishLoad(none)) return 0;
  if (!u.SelfCheck(true).empty()) Fail(u.SelfCheck(true).c_str());
  return 0;
}
