#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "life/list/universe.h"
#include "platform/memory.h"
#include "tests/life_check.h"

using namespace life;
using lifetest::ExpectSound;

static_assert(sizeof(CellNode) <= 24, "a node must stay small");

TEST(CellStore, BucketsOfTheFirstIndex) {
  Universe u;
  EXPECT_EQ(BucketCount(u), 256u);
  struct Case {
    int32_t x, y;
    uint32_t bucket;
  } cases[] = {{0, 0, 0}, {16, 0, 0}, {0, 16, 0}, {-16, -16, 0}, {-1, -1, 255}, {1, -1, 241}, {3, 2, 35}};
  for (const Case& c : cases) EXPECT_EQ(BucketOf(u, c.x, c.y), c.bucket) << c.x << "," << c.y;
}

TEST(CellStore, InsertIntoEmptyStoreLeavesTailOnHead) {
  Universe u;
  ASSERT_TRUE(InsertNode(u, 7, -3, u.liveEnd, 0));
  NodeRef n = u.head;
  ASSERT_NE(n, kNull);
  EXPECT_EQ(u.Node(n).x, 7);
  EXPECT_EQ(u.Node(n).y, -3);
  EXPECT_EQ(u.liveEnd, n);
  EXPECT_EQ(u.Node(n).next, kNull);
  // The head link no longer holds null: the caller moves tail.
  EXPECT_EQ(u.tail, kHeadLink);
  EXPECT_NE(u.Link(u.tail), kNull);
  EXPECT_EQ(Lookup(u, 7, -3), n);
  EXPECT_EQ(Lookup(u, 7 + 16, -3), kNull);
}

TEST(CellStore, RepeatedInsertsAtOneCursorKeepTheirOrder) {
  Universe u;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(InsertNode(u, i, 0, u.liveEnd, 0));
  u.population = 3;
  u.tail = u.liveEnd;
  EXPECT_EQ(lifetest::LiveOrder(u), (std::vector<lifetest::Cell>{{0, 0}, {1, 0}, {2, 0}}));
  EXPECT_EQ(u.Node(u.liveEnd).x, 2);  // the cursor lies behind the third
  ExpectSound(u, false);
}

TEST(CellStore, NewestNodeOfABucketIsFoundFirst) {
  Universe u;
  ASSERT_TRUE(InsertNode(u, 0, 0, u.liveEnd, 0));
  ASSERT_TRUE(InsertNode(u, 16, 16, u.liveEnd, 0));
  EXPECT_EQ(BucketHead(u, 0), u.liveEnd);
  EXPECT_EQ(u.Node(BucketHead(u, 0)).bucketNext, u.head);
}

TEST(CellStore, MoveNodeOntoItsOwnLinkAdvancesBothCursors) {
  Universe u;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(InsertNode(u, i, 0, u.tail, 0));
  LinkCursor src = u.head;  // the first node's next link, holding the second
  LinkCursor dst = src;
  NodeRef second = u.Link(src);
  MoveNode(u, src, dst);
  EXPECT_EQ(src, second);
  EXPECT_EQ(dst, second);
  u.liveEnd = kHeadLink;
  EXPECT_EQ(lifetest::WalkList(u).size(), 3u);
  EXPECT_EQ(u.Node(u.Node(u.head).next).x, 1);
}

TEST(CellStore, MoveNodeToItsOwnNextLinkChangesNothing) {
  Universe u;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(InsertNode(u, i, 0, u.liveEnd, 0));
  u.population = 3;
  u.tail = u.liveEnd;
  // The last live cell moved to the liveEnd position, which is its own next link.
  LinkCursor p = u.Link(u.head);  // the second node's next link, holding the third
  NodeRef lastLive = u.Link(p);
  ASSERT_EQ(lastLive, u.liveEnd);
  LinkCursor dst = u.liveEnd;
  MoveNode(u, p, dst);
  EXPECT_EQ(dst, lastLive);
  EXPECT_EQ(u.Link(p), lastLive);
  EXPECT_EQ(lifetest::LiveOrder(u), (std::vector<lifetest::Cell>{{0, 0}, {1, 0}, {2, 0}}));
  ExpectSound(u, false);
}

TEST(CellStore, MoveNodeCarriesANodeBehindTheDestination) {
  Universe u;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(InsertNode(u, i, 0, u.tail, 0));
  // Move node 0 (held by the head link) to behind node 2.
  LinkCursor src = kHeadLink;
  LinkCursor dst = u.Link(u.Link(u.head));  // node 2's next link
  NodeRef moved = u.head;
  MoveNode(u, src, dst);
  EXPECT_EQ(src, kHeadLink);  // its link now holds the next node to look at
  EXPECT_EQ(u.Node(u.head).x, 1);
  EXPECT_EQ(dst, moved);
  std::vector<int> xs;
  for (NodeRef r = u.head; r != kNull; r = u.Node(r).next) xs.push_back(u.Node(r).x);
  EXPECT_EQ(xs, (std::vector<int>{1, 2, 0, 3}));
}

TEST(CellStore, IndexGrowsAndKeepsEveryNodeInItsChain) {
  Universe u;
  auto cells = lifetest::RandomSoup(7, -300, -200, 120, 40);
  ASSERT_TRUE(lifetest::Load(u, cells));
  EXPECT_GT(BucketCount(u), 256u);
  EXPECT_EQ(u.population, static_cast<int32_t>(cells.size()));
  ExpectSound(u, true);

  ClearStore(u);
  EXPECT_EQ(BucketCount(u), 256u);
  EXPECT_EQ(NodesInUse(u), 0u);
  EXPECT_EQ(u.head, kNull);
  EXPECT_EQ(u.liveEnd, kHeadLink);
  EXPECT_EQ(u.tail, kHeadLink);
  for (uint32_t b = 0; b < 256; ++b) EXPECT_EQ(BucketHead(u, b), kNull);
  // The store works again after the clear, with freshly handed-out nodes.
  ASSERT_TRUE(lifetest::Load(u, {{0, 0}, {1, 0}, {2, 0}}));
  ExpectSound(u, true);
}

TEST(CellStore, NodeCapMakesInsertFailWithoutChange) {
  Universe u;
  SetNodeCap(u, 2);
  ASSERT_TRUE(InsertNode(u, 0, 0, u.liveEnd, 0));
  ASSERT_TRUE(InsertNode(u, 1, 0, u.liveEnd, 0));
  LinkCursor before = u.liveEnd;
  EXPECT_FALSE(InsertNode(u, 2, 0, u.liveEnd, 0));
  EXPECT_EQ(u.liveEnd, before);
  EXPECT_EQ(NodesInUse(u), 2u);
  EXPECT_EQ(Lookup(u, 2, 0), kNull);
  EXPECT_EQ(u.Link(u.liveEnd), kNull);
}

TEST(CellStore, CapComesFromTheEnvironment) {
  ::setenv("LIFEPLANE_MAX_NODES", "3", 1);
  Universe capped;
  ::unsetenv("LIFEPLANE_MAX_NODES");
  Universe free;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(InsertNode(capped, i, 0, capped.liveEnd, 0));
  EXPECT_FALSE(InsertNode(capped, 9, 0, capped.liveEnd, 0));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(InsertNode(free, i, 0, free.liveEnd, 0));
}

// Without the variable the cap is what the machine's memory holds, so that a
// pattern too large ends in "out of memory" instead of a killed process.
TEST(CellStore, WithoutTheVariableTheCapComesFromTheMachinesMemory) {
  ::unsetenv("LIFEPLANE_MAX_NODES");
  Universe u;
  const uint64_t usable = platform::UsableMemoryBytes();
  ASSERT_GT(usable, 0u);
  EXPECT_EQ(NodeCap(u), usable / 64);
  ::setenv("LIFEPLANE_MAX_NODES", "lots", 1);
  Universe malformed;
  ::unsetenv("LIFEPLANE_MAX_NODES");
  EXPECT_EQ(NodeCap(malformed), usable / 64);
}

TEST(CellStore, UsableMemoryIsThreeQuartersOfTheMachineAndHalfOfAnyLimit) {
  constexpr uint64_t G = uint64_t{1} << 30;
  struct Case {
    uint64_t physical, group, address, data, usable;
  };
  const Case cases[] = {
      {16 * G, 0, 0, 0, 12 * G},       // physical memory only
      {16 * G, 4 * G, 0, 0, 3 * G},    // a control group's memory limit
      {16 * G, 32 * G, 0, 0, 12 * G},  // a limit above the machine
      {16 * G, 0, 2 * G, 0, 1 * G},    // an address-space limit
      {16 * G, 0, 0, 6 * G, 3 * G},    // a data-size limit
      {16 * G, 4 * G, 40 * G, 2 * G, 1 * G},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::UsableMemoryBytes(c.physical, c.group, c.address, c.data), c.usable)
        << c.physical / G << " " << c.group / G << " " << c.address / G << " " << c.data / G;
}

// A long row, column or diagonal spreads over the grown index as a square
// does: lookups then walk short chains, and loading a row of a million cells
// costs per cell what a square does (bench: LoadShape).
TEST(CellStore, LongLinesSpreadOverTheGrownIndex) {
  struct Case {
    const char* what;
    int dx, dy;
  };
  for (const Case& c : {Case{"row", 1, 0}, Case{"column", 0, 1}, Case{"diagonal", 1, 1}, Case{"square", 0, 0}}) {
    SCOPED_TRACE(c.what);
    Universe u;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
      const int32_t x = c.dx || c.dy ? i * c.dx : i % 448, y = c.dx || c.dy ? i * c.dy : i / 448;
      ASSERT_TRUE(InsertNode(u, x - 7000, y + 3, u.liveEnd, 0));
    }
    ASSERT_GT(BucketCount(u), 256u);
    size_t longest = 0;
    for (uint32_t b = 0; b < BucketCount(u); ++b) {
      size_t k = 0;
      for (NodeRef r = BucketHead(u, b); r != kNull; r = u.Node(r).bucketNext) ++k;
      longest = std::max(longest, k);
    }
    EXPECT_LE(longest, 12u);
  }
}

TEST(CellStore, FreedNodesAreReused) {
  Universe u;
  SetNodeCap(u, 1);
  ASSERT_TRUE(InsertNode(u, 0, 0, u.tail, 0));
  NodeRef n = u.head;
  u.head = kNull;
  u.tail = kHeadLink;
  FreeNode(u, n);
  EXPECT_EQ(NodesInUse(u), 0u);
  EXPECT_EQ(Lookup(u, 0, 0), kNull);
  ASSERT_TRUE(InsertNode(u, 5, 5, u.tail, 0));
  EXPECT_EQ(Lookup(u, 5, 5), u.head);
}

TEST(CellStore, FreedNodesKeepTheStoreFromGrowing) {
  // A pulsing pattern frees and makes candidates every generation; the pool
  // must hand the freed ones out again rather than grow.
  Universe u;
  SetIndexLoadPercent(u, 1);  // the index at its final size from the start: only the pool may change
  auto cells = lifetest::RandomSoup(3, 0, 0, 40, 35);
  ASSERT_TRUE(lifetest::Load(u, cells));
  lifetest::RecordingHost host;
  for (int g = 0; g < 300; ++g) Step(u, host);
  const uint64_t bytes = StoreBytes(u);
  // Without reuse, 3000 generations of churn would need several chunks.
  for (int g = 0; g < 3000; ++g) Step(u, host);
  EXPECT_EQ(StoreBytes(u), bytes);
  ExpectSound(u, true);
}
