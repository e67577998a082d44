// Test helpers for the cell store: a loader that builds the counts the way the
// pattern readers do, a naive reference generation, and a walk that checks
// every invariant of the list, the chains and (optionally) the counts.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "life/list/step.h"
#include "life/list/universe.h"
#include "life/world.h"

namespace lifetest {

using Cell = std::pair<int32_t, int32_t>;
using CellSet = std::set<Cell>;

inline int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline CellSet Shifted(const CellSet& s, int32_t dx, int32_t dy) {
  CellSet out;
  for (const Cell& c : s) out.insert({Add(c.first, dx), Add(c.second, dy)});
  return out;
}

// Records what the step tells its host.
struct RecordingHost : life::StepHost {
  struct Draw {
    int32_t x, y;
    uint8_t colour;
  };
  std::vector<Draw> draws;
  int stops = 0, outOfMemory = 0, handled = 0, counted = 0;
  int32_t changeAtCount = -1;
  const life::Universe* u = nullptr;
  std::vector<int32_t> progressSeen;
  void DrawCell(int32_t x, int32_t y, uint8_t c) override { draws.push_back({x, y, c}); }
  void RequestStop() override { ++stops; }
  void GenerationCounted() override {
    ++counted;
    if (u) changeAtCount = u->changeCount;
  }
  void CellHandled() override {
    ++handled;
    if (u) progressSeen.push_back(u->progressCount);
  }
  void OutOfMemory() override { ++outOfMemory; }
};

// Clear, one node per cell at liveEnd, empty candidate part, counts from the
// neighbour update with every live cell as a birth.
inline bool Load(life::Universe& u, const std::vector<Cell>& cells) {
  life::ClearStore(u);
  for (const Cell& c : cells) {
    if (!life::InsertNode(u, c.first, c.second, u.liveEnd, 0)) return false;
    ++u.population;
  }
  u.tail = u.liveEnd;
  life::StepHost none;
  if (!life::UpdateNeighbours(u, life::kHeadLink, u.liveEnd, none)) return false;
  u.changeCount = u.population;
  return true;
}

inline bool Load(life::World& w, const std::vector<Cell>& cells) {
  w.BeginLoad();
  for (const Cell& c : cells)
    if (!w.AddLoaded(c.first, c.second)) return false;
  life::StepHost none;
  if (!w.FinishLoad(none)) return false;
  w.changeCount = w.population;
  return true;
}

inline CellSet LiveSet(const life::Universe& u) {
  CellSet s;
  life::ForEachLive(u, [&](const life::CellNode& n) { s.insert({n.x, n.y}); });
  return s;
}

inline CellSet LiveSet(const life::World& w) {
  CellSet s;
  life::ForEachLive(w, [&](const life::Point& c) { s.insert({c.x, c.y}); });
  return s;
}

inline std::vector<Cell> LiveOrder(const life::World& w) {
  std::vector<Cell> v;
  life::ForEachLive(w, [&](const life::Point& c) { v.push_back({c.x, c.y}); });
  return v;
}

inline void ExpectSound(const life::World& w, bool countsExact) { EXPECT_EQ(w.SelfCheck(countsExact), ""); }

inline std::vector<Cell> LiveOrder(const life::Universe& u) {
  std::vector<Cell> v;
  life::ForEachLive(u, [&](const life::CellNode& n) { v.push_back({n.x, n.y}); });
  return v;
}

// Every node of the list in order, with whether it lies in the live part.
struct ListNode {
  life::NodeRef ref;
  bool live;
};
inline std::vector<ListNode> WalkList(const life::Universe& u) {
  std::vector<ListNode> out;
  life::LinkCursor c = life::kHeadLink;
  bool live = c != u.liveEnd;
  const uint64_t limit = life::NodesInUse(u) + 1;
  while (out.size() <= limit) {
    life::NodeRef n = u.Link(c);
    if (n == life::kNull) break;
    out.push_back({n, live});
    c = n;
    if (c == u.liveEnd) live = false;
  }
  return out;
}

inline int NaiveCount(const CellSet& live, int32_t x, int32_t y) {
  int k = 0;
  for (const life::Offset& o : life::NeighbourOffsets) k += live.count({Add(x, o.dx), Add(y, o.dy)});
  return k;
}

inline CellSet NaiveGeneration(const CellSet& live) {
  std::map<Cell, int> counts;
  for (const Cell& c : live)
    for (const life::Offset& o : life::NeighbourOffsets) ++counts[{Add(c.first, o.dx), Add(c.second, o.dy)}];
  CellSet next;
  for (const auto& [c, k] : counts)
    if (k == 3 || (k == 2 && live.count(c))) next.insert(c);
  return next;
}

inline std::vector<Cell> RandomSoup(uint32_t seed, int32_t x0, int32_t y0, int side, int percent) {
  std::mt19937 rng(seed);
  std::vector<Cell> cells;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (static_cast<int>(rng() % 100) < percent) cells.push_back({Add(x0, x), Add(y0, y)});
  return cells;
}

// Checks the list discipline, the cursors, the chains and the population;
// with countsExact also that every count is right and every neighbour of a
// live cell has a node.
inline void ExpectSound(const life::Universe& u, bool countsExact) {
  SCOPED_TRACE("store invariants");
  std::vector<ListNode> list = WalkList(u);
  ASSERT_LE(list.size(), life::NodesInUse(u)) << "the list is longer than the pool (a cycle?)";
  EXPECT_EQ(list.size(), life::NodesInUse(u)) << "nodes in use that are not in the list";

  // liveEnd lies on the walk and everything before it is live; tail holds null.
  life::LinkCursor last = list.empty() ? life::kHeadLink : list.back().ref;
  EXPECT_EQ(u.tail, last);
  EXPECT_EQ(u.Link(u.tail), life::kNull);
  bool liveEndSeen = u.liveEnd == life::kHeadLink;
  int32_t live = 0;
  for (const ListNode& n : list) {
    if (n.ref == u.liveEnd) liveEndSeen = true;
    if (n.live) ++live;
  }
  EXPECT_TRUE(liveEndSeen) << "liveEnd is not a link of the list";
  EXPECT_EQ(u.population, live);

  // Each node in exactly one chain, the one of its coordinates.
  std::map<life::NodeRef, int> inChains;
  uint64_t chained = 0;
  for (uint32_t b = 0; b < life::BucketCount(u); ++b) {
    for (life::NodeRef r = life::BucketHead(u, b); r != life::kNull; r = u.Node(r).bucketNext) {
      EXPECT_EQ(life::BucketOf(u, u.Node(r).x, u.Node(r).y), b);
      ++inChains[r];
      if (++chained > life::NodesInUse(u)) {
        ADD_FAILURE() << "chains hold more nodes than the pool";
        return;
      }
    }
  }
  EXPECT_EQ(chained, list.size());
  std::set<Cell> coords;
  for (const ListNode& n : list) {
    EXPECT_EQ(inChains[n.ref], 1);
    const life::CellNode& c = u.Node(n.ref);
    EXPECT_TRUE(coords.insert({c.x, c.y}).second) << "two nodes for " << c.x << "," << c.y;
    EXPECT_EQ(life::Lookup(u, c.x, c.y), n.ref);
  }

  if (!countsExact) return;
  CellSet liveCells = LiveSet(u);
  for (const ListNode& n : list) {
    const life::CellNode& c = u.Node(n.ref);
    EXPECT_EQ(c.neighbours, NaiveCount(liveCells, c.x, c.y)) << "count of " << c.x << "," << c.y;
  }
  for (const Cell& c : liveCells)
    for (const life::Offset& o : life::NeighbourOffsets)
      EXPECT_NE(life::Lookup(u, Add(c.first, o.dx), Add(c.second, o.dy)), life::kNull);
}

}  // namespace lifetest
