/*
 * Toggles single cells in the list-based universe and checks the effect on the node list, the
 * neighbour counts, the population and the draws sent to the host. The list holds live cells
 * first, up to liveEnd, and then candidates: empty cells that have a node because they are or were
 * next to a live one, or were live themselves. Helpers read the list either in order, where the
 * order is part of the result, or as a map by coordinates, where it is not. After edits,
 * ExpectSound checks the structure as a whole.
 */
#include "life/list/toggle.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/life_check.h"

using namespace life;
using lifetest::Cell;
using lifetest::CellSet;
using lifetest::ExpectSound;
using lifetest::RecordingHost;

namespace {

// Keeps list order, because tests compare the whole sequence or look at its front.
std::vector<Cell> Candidates(const Universe& u) {
  std::vector<Cell> v;
  for (auto& n : lifetest::WalkList(u))
    if (!n.live) v.push_back({u.Node(n.ref).x, u.Node(n.ref).y});
  return v;
}

// Every node with its coordinates, count and state, regardless of list order.
std::map<Cell, std::pair<int, bool>> Nodes(const Universe& u) {
  std::map<Cell, std::pair<int, bool>> m;
  // Keyed by coordinates, so two universes built in different orders compare equal if their counts
  // and states agree.
  for (auto& n : lifetest::WalkList(u)) m[{u.Node(n.ref).x, u.Node(n.ref).y}] = {u.Node(n.ref).neighbours, n.live};
  return m;
}

}  // namespace

TEST(Toggle, FirstCellOnAnEmptyField) {
  Universe u;
  RecordingHost host;
  EXPECT_EQ(ToggleCell(u, 0, 0, host), ToggleResult::MadeLive);
  EXPECT_EQ(u.population, 1);
  ASSERT_NE(u.head, kNull);
  EXPECT_EQ(u.Node(u.head).x, 0);
  EXPECT_EQ(u.Node(u.head).y, 0);
  // With one live cell, the live part of the list is just the head node.
  EXPECT_EQ(u.liveEnd, u.head);
  // The eight neighbours, in the order their counts are adjusted, each with count 1.
  std::vector<Cell> want;
  for (const Offset& o : NeighbourOffsets) want.push_back({o.dx, o.dy});
  EXPECT_EQ(Candidates(u), want);
  for (auto& n : lifetest::WalkList(u)) {
    if (!n.live) {
      EXPECT_EQ(u.Node(n.ref).neighbours, 1);
    }
  }
  ASSERT_EQ(host.draws.size(), 1u);
  EXPECT_EQ(host.draws[0].colour, 4);
  ExpectSound(u, true);
}

TEST(Toggle, SameCellAgainBecomesTheFirstCandidate) {
  Universe u;
  RecordingHost host;
  ToggleCell(u, 0, 0, host);
  EXPECT_EQ(ToggleCell(u, 0, 0, host), ToggleResult::MadeEmpty);
  EXPECT_EQ(u.population, 0);
  // With no live cell left, liveEnd falls back to the head link itself and the whole list is
  // candidates.
  EXPECT_EQ(u.liveEnd, kHeadLink);
  // Emptying the cell frees nothing: its own node and its eight neighbours remain, now all with
  // count 0.
  EXPECT_EQ(NodesInUse(u), 9u);
  EXPECT_EQ(Candidates(u).front(), Cell(0, 0));
  for (auto& n : lifetest::WalkList(u)) EXPECT_EQ(u.Node(n.ref).neighbours, 0);
  EXPECT_EQ(host.draws.back().colour, 11);
  ExpectSound(u, true);
}

TEST(Toggle, CandidateMadeLiveKeepsItsCount) {
  Universe u;
  ASSERT_TRUE(lifetest::Load(u, {{-1, -1}, {1, -1}, {0, 1}}));
  RecordingHost host;
  // All three loaded cells touch (0,0) but not one another, so its count is 3 and theirs are 0
  // until it becomes live.
  ASSERT_EQ(u.Node(Lookup(u, 0, 0)).neighbours, 3);
  EXPECT_EQ(ToggleCell(u, 0, 0, host), ToggleResult::MadeLive);
  EXPECT_EQ(u.Node(Lookup(u, 0, 0)).neighbours, 3);
  EXPECT_EQ(u.Node(Lookup(u, -1, -1)).neighbours, 1);
  EXPECT_EQ(u.Node(Lookup(u, 0, 1)).neighbours, 1);
  // A cell made live joins at the end of the live part.
  EXPECT_EQ(lifetest::LiveOrder(u).back(), Cell(0, 0));
  ExpectSound(u, true);
}

TEST(Toggle, BlinkerByHandStepsLikeALoadedBlinker) {
  Universe typed, loaded;
  RecordingHost host;
  for (int x = -1; x <= 1; ++x) ASSERT_EQ(ToggleCell(typed, x, 0, host), ToggleResult::MadeLive);
  ASSERT_TRUE(lifetest::Load(loaded, {{-1, 0}, {0, 0}, {1, 0}}));
  // Typing creates nodes one cell at a time, in another way than loading, yet both must reach the
  // same counts before and after a step.
  EXPECT_EQ(Nodes(typed), Nodes(loaded));
  Step(typed, host);
  Step(loaded, host);
  EXPECT_EQ(Nodes(typed), Nodes(loaded));
  EXPECT_EQ(typed.population, 3);
  ExpectSound(typed, true);
}

TEST(Toggle, RemovingANonLastLiveCellKeepsTheOthersInOrder) {
  Universe u;
  // The cells are five apart, so no two share a neighbour, and only the list order is at stake.
  ASSERT_TRUE(lifetest::Load(u, {{0, 0}, {5, 0}, {10, 0}, {15, 0}}));
  RecordingHost host;
  EXPECT_EQ(ToggleCell(u, 5, 0, host), ToggleResult::MadeEmpty);
  EXPECT_EQ(lifetest::LiveOrder(u), (std::vector<Cell>{{0, 0}, {10, 0}, {15, 0}}));
  // The emptied cell has to leave the middle of the live part and go directly behind it, as the
  // first candidate.
  EXPECT_EQ(Candidates(u).front(), Cell(5, 0));
  ExpectSound(u, true);
  // And the last one, which stays where it stands.
  EXPECT_EQ(ToggleCell(u, 15, 0, host), ToggleResult::MadeEmpty);
  EXPECT_EQ(lifetest::LiveOrder(u), (std::vector<Cell>{{0, 0}, {10, 0}}));
  EXPECT_EQ(Candidates(u).front(), Cell(15, 0));
  ExpectSound(u, true);
}

TEST(Toggle, RandomEditsKeepEveryCountExact) {
  Universe u;
  RecordingHost host;
  std::mt19937 rng(4);
  CellSet ref;
  for (int i = 0; i < 400; ++i) {
    // Coordinates run from -6 to 5, only 144 cells, so 400 edits often hit a cell again and crowd
    // the neighbourhoods.
    Cell c{static_cast<int32_t>(rng() % 12) - 6, static_cast<int32_t>(rng() % 12) - 6};
    ToggleResult r = ToggleCell(u, c.first, c.second, host);
    // The reference set decides the expected result: erase succeeds only if the cell was live, and
    // then the toggle must have emptied it.
    if (ref.erase(c)) {
      EXPECT_EQ(r, ToggleResult::MadeEmpty);
    } else {
      ref.insert(c);
      EXPECT_EQ(r, ToggleResult::MadeLive);
    }
    ASSERT_EQ(lifetest::LiveSet(u), ref);
    if (i % 20 == 0) {
      ExpectSound(u, true);
      Step(u, host);  // frees the empty candidates, so the store also shrinks
      ref = lifetest::NaiveGeneration(ref);
    }
  }
  ExpectSound(u, true);
}

TEST(Toggle, NoMemoryForTheCellChangesNothing) {
  Universe u;
  RecordingHost host;
  ToggleCell(u, 0, 0, host);
  // The cap equals the nine nodes in use, so the cell at (20,20), which has no node yet, cannot
  // get one.
  SetNodeCap(u, NodesInUse(u));
  auto before = Nodes(u);
  EXPECT_EQ(ToggleCell(u, 20, 20, host), ToggleResult::NoMemoryForCell);
  EXPECT_EQ(Nodes(u), before);
  EXPECT_EQ(u.population, 1);
  // The single draw is from the first toggle; the refused one must not reach the host.
  EXPECT_EQ(host.draws.size(), 1u);
  ExpectSound(u, true);
}

TEST(Toggle, NoMemoryForNeighboursLeavesTheCellLiveAndTheListSound) {
  Universe u;
  RecordingHost host;
  // Four nodes are enough for the cell itself and three of its eight neighbours. The cell stays
  // live and is drawn, although the result reports the shortage.
  SetNodeCap(u, 4);
  EXPECT_EQ(ToggleCell(u, 0, 0, host), ToggleResult::NoMemoryForNeighbours);
  EXPECT_EQ(u.population, 1);
  EXPECT_EQ(host.draws.size(), 1u);
  EXPECT_EQ(NodesInUse(u), 4u);
  // Five neighbours have no node, so the neighbourhood is incomplete and the check is called with
  // false from here on.
  ExpectSound(u, false);
  SetNodeCap(u, UINT64_MAX);
  // Emptying the cell has to cope with neighbours that never got a node when it was made live.
  EXPECT_EQ(ToggleCell(u, 0, 0, host), ToggleResult::MadeEmpty);
  EXPECT_EQ(u.population, 0);
  ExpectSound(u, false);
}
