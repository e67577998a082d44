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

#include "files/readers.h"
#include "files/store_sink.h"
#include "life/step.h"
#include "life/universe.h"

namespace {

// Bounds the work of one input: a run count of two billion is a valid file.
constexpr uint64_t kNodeCap = 1 << 16;


[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

int32_t Add(int32_t a, int d) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(d)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  life::Universe u;
  life::SetNodeCap(u, kNodeCap);
  files::StoreSink sink(u);
  std::string bytes(reinterpret_cast<const char*>(data), size);
  files::ReadStatus s = files::ReadPatternBytes(bytes, sink);

  if (s == files::ReadStatus::TooShort && (size >= 8 || sink.begun != 0)) Fail("too short");
  if (s != files::ReadStatus::TooShort && sink.begun != 1) Fail("sink begun once");
  if (s == files::ReadStatus::NotFound || s == files::ReadStatus::AccessError) Fail("open errors from memory");
  // A "#Life 1." text of another version is rejected, never read as records.
  if (size >= 10 && bytes.compare(0, 8, "#Life 1.") == 0 && s == files::ReadStatus::Ok) {
    std::string first = bytes.substr(0, bytes.find_first_of("\r\n\x1a"));
    if (first != "#Life 1.05" && first != "#Life 1.06") Fail("other version accepted");
  }

  // One node a cell, and the population is the live part.
  std::set<std::pair<int32_t, int32_t>> live, all;
  int32_t count = 0;
  life::ForEachLive(u, [&](const life::CellNode& n) {
    if (!live.insert({n.x, n.y}).second) Fail("duplicate live cell");
    ++count;
  });
  if (count != u.population) Fail("population");

  if (s != files::ReadStatus::Ok || sink.outOfMemory) return 0;
  u.tail = u.liveEnd;
  life::StepHost none;
  if (!life::UpdateNeighbours(u, life::kHeadLink, u.liveEnd, none)) return 0;

  for (life::LinkCursor c = life::kHeadLink; u.Link(c) != life::kNull; c = u.Link(c)) {
    const life::CellNode& n = u.Node(u.Link(c));
    if (!all.insert({n.x, n.y}).second) Fail("duplicate node");
    int expected = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if ((dx || dy) && live.count({Add(n.x, dx), Add(n.y, dy)})) ++expected;
    if (n.neighbours != expected) Fail("neighbour count");
    if (life::Lookup(u, n.x, n.y) != u.Link(c)) Fail("index");
  }
  for (const auto& [x, y] : live)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (!all.count({Add(x, dx), Add(y, dy)})) Fail("neighbour without a node");
  return 0;
}
