/*
 * Checks that a universe can be moved so that its centre lands on the origin. FindCentre gives the
 * offset and Recentre subtracts it from live cells and candidates alike, so the tests compare live
 * cells with a shifted copy, look neighbours up at their new places and step on afterwards. Where
 * the shift is not a fixed number, FindCentre is called before Recentre, since the move changes
 * its answer.
 */
#include "life/list/recentre.h"

#include <gtest/gtest.h>

#include <climits>

#include "life/list/toggle.h"
#include "tests/life_check.h"

using namespace life;
using lifetest::Cell;
using lifetest::CellSet;
using lifetest::ExpectSound;
using lifetest::Shifted;

// Means are cut toward zero, not floored: x of 1, 2 and 4 sums to 7 and gives 2, and -7 with 0
// gives -3, not -4.
TEST(Recentre, CentreIsTheTruncatedMean) {
  struct Case {
    std::vector<Cell> cells;
    Centre centre;
  } cases[] = {
      {{{5, -7}}, {5, -7}},           {{{0, 0}, {1, 0}}, {0, 0}},
      {{{-1, 0}, {-2, 0}}, {-1, 0}},  {{{1, 0}, {2, 0}, {4, 0}}, {2, 0}},
      {{{-7, -7}, {0, 0}}, {-3, -3}},
  };
  for (const Case& c : cases) {
    Universe u;
    ASSERT_TRUE(lifetest::Load(u, c.cells));
    Centre got = FindCentre(u);
    EXPECT_EQ(got.x, c.centre.x);
    EXPECT_EQ(got.y, c.centre.y);
  }
}

TEST(Recentre, SingleCellMovesToTheOriginWithItsCandidates) {
  Universe u;
  ASSERT_TRUE(lifetest::Load(u, {{5, -7}}));
  Recentre(u);
  EXPECT_EQ(lifetest::LiveSet(u), (CellSet{{0, 0}}));
  for (const Offset& o : NeighbourOffsets) {
    NodeRef n = Lookup(u, o.dx, o.dy);
    ASSERT_NE(n, kNull);
    EXPECT_EQ(u.Node(n).neighbours, 1);
  }
  // The cell and its eight neighbours: the move neither adds a node nor leaves one behind.
  EXPECT_EQ(NodesInUse(u), 9u);
  ExpectSound(u, true);
}

// 0 and 1 give centre 0, so nothing moves; -1 and -2 give -1, so they become 0 and -1 in the same
// list order.
TEST(Recentre, PairsMoveOrStay) {
  Universe u;
  ASSERT_TRUE(lifetest::Load(u, {{0, 0}, {1, 0}}));
  Recentre(u);
  EXPECT_EQ(lifetest::LiveOrder(u), (std::vector<Cell>{{0, 0}, {1, 0}}));
  ASSERT_TRUE(lifetest::Load(u, {{-1, 0}, {-2, 0}}));
  Recentre(u);
  EXPECT_EQ(lifetest::LiveOrder(u), (std::vector<Cell>{{0, 0}, {-1, 0}}));
  ExpectSound(u, true);
}

TEST(Recentre, ShiftedSoupStepsLikeTheShiftedStep) {
  auto cells = lifetest::RandomSoup(31, 100, -40, 40, 35);
  Universe moved, still;
  ASSERT_TRUE(lifetest::Load(moved, cells));
  ASSERT_TRUE(lifetest::Load(still, cells));
  lifetest::RecordingHost host;
  // A few generations first, so candidates with all kinds of counts move too.
  for (int i = 0; i < 3; ++i) {
    Step(moved, host);
    Step(still, host);
  }
  Centre c = FindCentre(moved);
  // Rules out a shift by a multiple of 16 on either axis, and with it a shift of 0 that would
  // prove nothing.
  ASSERT_NE(c.x % 16, 0);
  ASSERT_NE(c.y % 16, 0);
  Recentre(moved);
  ExpectSound(moved, true);
  for (int i = 0; i < 5; ++i) {
    Step(moved, host);
    Step(still, host);
    EXPECT_EQ(lifetest::LiveSet(moved), Shifted(lifetest::LiveSet(still), -c.x, -c.y));
  }
  // A toggle finds its neighbours through the chains after the shift as well.
  ToggleCell(moved, 3, 3, host);
  ExpectSound(moved, true);
}

TEST(Recentre, SumsWrapAroundAndTheShapeSurvives) {
  // A blinker across the x edge of the plane: the sums wrap, the centre is not
  // the mean, but every node moves by the same amount.
  Universe u;
  CellSet start{{INT32_MAX, 5}, {INT32_MIN, 5}, {INT32_MIN + 1, 5}};
  ASSERT_TRUE(lifetest::Load(u, {start.begin(), start.end()}));
  // Added unsigned, because signed overflow is undefined. The sum is 0x80000000 and doubling it
  // wraps to 0, so here only y moves.
  uint32_t sx =
      static_cast<uint32_t>(INT32_MAX) + static_cast<uint32_t>(INT32_MIN) + static_cast<uint32_t>(INT32_MIN + 1);
  int32_t expectX = (static_cast<int32_t>(sx * 2u) / 3) / 2;
  Centre c = FindCentre(u);
  EXPECT_EQ(c.x, expectX);
  EXPECT_EQ(c.y, 5);
  Recentre(u);
  EXPECT_EQ(lifetest::LiveSet(u), Shifted(start, -c.x, -5));
  ExpectSound(u, true);
  lifetest::RecordingHost host;
  Step(u, host);
  EXPECT_EQ(lifetest::LiveSet(u), Shifted(lifetest::NaiveGeneration(start), -c.x, -5));

  // Large coordinates of one sign whose doubled sum wraps.
  Universe far;
  CellSet big{{INT32_MAX - 2, INT32_MAX - 1}, {INT32_MAX - 1, INT32_MAX - 1}, {INT32_MAX, INT32_MAX - 1}};
  ASSERT_TRUE(lifetest::Load(far, {big.begin(), big.end()}));
  // Both sums are 3 * 2^31 - 6. Doubled they wrap to -12, and -12 / 3 / 2 is -2, so the cells move
  // by +2, across the edge.
  Centre cf = FindCentre(far);
  uint32_t bx = 0, by = 0;
  for (const Cell& b : big) {
    bx += static_cast<uint32_t>(b.first);
    by += static_cast<uint32_t>(b.second);
  }
  EXPECT_EQ(cf.x, (static_cast<int32_t>(bx * 2u) / 3) / 2);
  EXPECT_EQ(cf.y, (static_cast<int32_t>(by * 2u) / 3) / 2);
  Recentre(far);
  EXPECT_EQ(lifetest::LiveSet(far), Shifted(big, -cf.x, -cf.y));
  ExpectSound(far, true);
}
