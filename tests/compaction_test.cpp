#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "life/list/step.h"
#include "life/list/universe.h"
#include "tests/life_check.h"

using namespace life;
using lifetest::ExpectSound;

namespace {

// Everything a caller can see of the store, in list order and chain order.
struct Picture {
  std::vector<std::tuple<int32_t, int32_t, int16_t, bool>> list;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> chains;
  int32_t liveEndPosition = -1;  // index in the list of the node liveEnd names, -1 for the head link
  int32_t tailPosition = -1;
  uint64_t inUse = 0;
  int32_t population = 0, generation = 0, changeCount = 0;
  bool operator==(const Picture&) const = default;
};

Picture Take(const Universe& u) {
  Picture p;
  const auto walk = lifetest::WalkList(u);
  for (size_t i = 0; i < walk.size(); ++i) {
    const CellNode& n = u.Node(walk[i].ref);
    p.list.emplace_back(n.x, n.y, n.neighbours, walk[i].live);
    if (walk[i].ref == u.liveEnd) p.liveEndPosition = static_cast<int32_t>(i);
    if (walk[i].ref == u.tail) p.tailPosition = static_cast<int32_t>(i);
  }
  p.chains.resize(BucketCount(u));
  for (uint32_t b = 0; b < BucketCount(u); ++b)
    for (NodeRef r = BucketHead(u, b); r != kNull; r = u.Node(r).bucketNext)
      p.chains[b].push_back({u.Node(r).x, u.Node(r).y});
  p.inUse = NodesInUse(u);
  p.population = u.population;
  p.generation = u.generation;
  p.changeCount = u.changeCount;
  return p;
}

// A soup run for a while, so that deaths, births and freed candidates have
// left the list out of memory order and the pool with holes.
void Scatter(Universe& u, uint32_t loadPercent, int generations) {
  SetCompactionTrigger(u, UINT64_MAX, 100);
  SetIndexLoadPercent(u, loadPercent);
  ASSERT_TRUE(lifetest::Load(u, lifetest::RandomSoup(7, -30, -30, 60, 37)));
  StepHost none;
  for (int g = 0; g < generations; ++g) Step(u, none);
}

bool InListOrder(const Universe& u) {
  NodeRef expected = 1;
  for (const auto& n : lifetest::WalkList(u))
    if (n.ref != expected++) return false;
  return true;
}

}  // namespace

class CellStoreCompactionTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(CellStoreCompactionTest, RenumbersInListOrderAndKeepsEverythingElse) {
  Universe u;
  Scatter(u, GetParam(), 40);
  ASSERT_FALSE(InListOrder(u)) << "the fixture should leave the list out of memory order";
  const Picture before = Take(u);

  ASSERT_TRUE(CompactStore(u));
  EXPECT_EQ(Take(u), before);
  EXPECT_TRUE(InListOrder(u));
  ExpectSound(u, true);
}

TEST_P(CellStoreCompactionTest, StepsAfterwardsMatchAStoreNeverCompacted) {
  Universe plain, packed;
  Scatter(plain, GetParam(), 25);
  Scatter(packed, GetParam(), 25);
  SetCompactionTrigger(packed, 1, 0);  // renumber before every step
  for (int g = 0; g < 40; ++g) {
    lifetest::RecordingHost a, b;
    a.u = &plain;
    b.u = &packed;
    Step(plain, a);
    Step(packed, b);
    ASSERT_EQ(Take(packed), Take(plain)) << "generation " << plain.generation;
    ASSERT_EQ(b.draws.size(), a.draws.size());
    for (size_t i = 0; i < a.draws.size(); ++i) {
      ASSERT_EQ(b.draws[i].x, a.draws[i].x);
      ASSERT_EQ(b.draws[i].y, a.draws[i].y);
      ASSERT_EQ(b.draws[i].colour, a.draws[i].colour);
    }
    EXPECT_EQ(b.progressSeen, a.progressSeen);
    EXPECT_EQ(b.stops, a.stops);
    EXPECT_EQ(b.changeAtCount, a.changeAtCount);
  }
  ExpectSound(packed, true);
}

// A 4 % load grows the index several times; 100 % keeps it small with long chains.
INSTANTIATE_TEST_SUITE_P(IndexLoads, CellStoreCompactionTest, ::testing::Values(50u, 4u, 100u));

TEST(CellStoreCompaction, EmptyStoreStaysEmpty) {
  Universe u;
  EXPECT_TRUE(CompactStore(u));
  EXPECT_EQ(u.head, kNull);
  EXPECT_EQ(u.liveEnd, kHeadLink);
  EXPECT_EQ(u.tail, kHeadLink);
  EXPECT_EQ(NodesInUse(u), 0u);
}

TEST(CellStoreCompaction, StoreGoesOnGrowingAndShrinkingUnderTheCap) {
  Universe u;
  Scatter(u, 50, 30);
  ASSERT_TRUE(CompactStore(u));
  const uint64_t used = NodesInUse(u);

  // The cap still counts nodes in use, not indexes handed out.
  SetNodeCap(u, used + 2);
  ASSERT_TRUE(InsertNode(u, 1000, 1000, u.tail, 0));
  ASSERT_TRUE(InsertNode(u, 1001, 1000, u.tail, 0));
  EXPECT_FALSE(InsertNode(u, 1002, 1000, u.tail, 0));
  EXPECT_EQ(NodesInUse(u), used + 2);
  EXPECT_EQ(Lookup(u, 1001, 1000), u.tail);

  // Freed nodes come back and are handed out again without disturbing the rest.
  LinkCursor before = kHeadLink;
  for (const auto& n : lifetest::WalkList(u)) {
    if (u.Node(n.ref).x == 1000 && u.Node(n.ref).y == 1000) break;
    before = n.ref;
  }
  const NodeRef gone = u.Link(before);
  u.SetLink(before, u.Node(gone).next);
  FreeNode(u, gone);
  EXPECT_EQ(Lookup(u, 1000, 1000), kNull);
  ASSERT_TRUE(InsertNode(u, 1003, 1000, u.tail, 0));
  EXPECT_EQ(NodesInUse(u), used + 2);
  ExpectSound(u, false);

  // A second renumbering over the holes of the first.
  SetNodeCap(u, UINT64_MAX);
  StepHost none;
  for (int g = 0; g < 10; ++g) Step(u, none);
  const Picture before2 = Take(u);
  ASSERT_TRUE(CompactStore(u));
  EXPECT_EQ(Take(u), before2);
  EXPECT_TRUE(InListOrder(u));
  ExpectSound(u, false);
}

// The step notes how scattered its walk was; the next one renumbers first
// only when the store is large enough and the walk jumped often enough.
TEST(CellStoreCompaction, TriggerWeighsSizeAndScatter) {
  struct Case {
    uint64_t minNodesOver;  // added to the nodes in use
    int64_t minNodesUnder;  // subtracted
    uint32_t farPercent;
    bool renumbered;
  } cases[] = {{0, 0, 0, true}, {0, 0, 1, true}, {1, 0, 0, false}, {0, 1, 101, false}};
  for (const Case& c : cases) {
    Universe u;
    Scatter(u, 50, 20);
    StepHost none;
    Step(u, none);  // this walk is noted with the trigger still off
    ASSERT_FALSE(InListOrder(u));
    SetCompactionTrigger(u, NodesInUse(u) + c.minNodesOver - c.minNodesUnder, c.farPercent);
    const Picture before = Take(u);
    MaybeCompactStore(u);
    EXPECT_EQ(InListOrder(u), c.renumbered) << c.minNodesOver << " " << c.farPercent;
    EXPECT_EQ(Take(u), before);
  }
}
