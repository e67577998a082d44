#include "life/list/step.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

#include "life/list/toggle.h"
#include "tests/life_check.h"

using namespace life;
using lifetest::Cell;
using lifetest::CellSet;
using lifetest::ExpectSound;
using lifetest::RecordingHost;
using lifetest::Shifted;

TEST(Step, BlinkerOscillatesWithFourChanges) {
  Universe u;
  ASSERT_TRUE(lifetest::Load(u, {{-1, 0}, {0, 0}, {1, 0}}));
  for (int g = 1; g <= 4; ++g) {
    RecordingHost host;
    host.u = &u;
    Step(u, host);
    EXPECT_EQ(host.changeAtCount, 4);
    EXPECT_EQ(host.stops, 0);
    EXPECT_EQ(host.handled, 4);
    EXPECT_EQ(host.progressSeen, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(u.population, 3);
    EXPECT_EQ(u.generation, g);
    EXPECT_EQ(u.changeCount, 0);
    EXPECT_EQ(u.progressCount, 0);
    CellSet want = g % 2 ? CellSet{{0, -1}, {0, 0}, {0, 1}} : CellSet{{-1, 0}, {0, 0}, {1, 0}};
    EXPECT_EQ(lifetest::LiveSet(u), want);
    ExpectSound(u, true);
  }
}

TEST(Step, DrawsEveryCellOfBothPassesWithItsColour) {
  Universe u;
  ASSERT_TRUE(lifetest::Load(u, {{-1, 0}, {0, 0}, {1, 0}}));
  RecordingHost host;
  Step(u, host);
  std::map<Cell, uint8_t> drawn;
  for (auto& d : host.draws) drawn[{d.x, d.y}] = d.colour;
  EXPECT_EQ(drawn, (std::map<Cell, uint8_t>{{{-1, 0}, 11}, {{0, 0}, 0}, {{1, 0}, 11}, {{0, -1}, 4}, {{0, 1}, 4}}));
  // The live part first, in list order, then the births.
  ASSERT_EQ(host.draws.size(), 5u);
  EXPECT_EQ(host.draws[0].colour, 11);
  EXPECT_EQ(host.draws[1].colour, 0);
  EXPECT_EQ(host.draws[2].colour, 11);
}

TEST(Step, BlockChangesNothingAndStops) {
  Universe u;
  ASSERT_TRUE(lifetest::Load(u, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
  RecordingHost host;
  host.u = &u;
  Step(u, host);
  EXPECT_EQ(host.stops, 1);
  EXPECT_EQ(host.changeAtCount, 0);
  EXPECT_EQ(u.generation, 1);
  EXPECT_EQ(u.population, 4);
  EXPECT_EQ(lifetest::LiveOrder(u), (std::vector<Cell>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
  ExpectSound(u, true);
}

TEST(Step, SingleCellDiesAndLeavesNineEmptyNodes) {
  Universe u;
  ASSERT_TRUE(lifetest::Load(u, {{4, 4}}));
  RecordingHost host;
  Step(u, host);
  EXPECT_EQ(host.stops, 1);
  EXPECT_EQ(u.population, 0);
  EXPECT_EQ(u.generation, 1);
  EXPECT_EQ(u.liveEnd, kHeadLink);
  EXPECT_EQ(NodesInUse(u), 9u);
  for (auto& n : lifetest::WalkList(u)) EXPECT_EQ(u.Node(n.ref).neighbours, 0);
  EXPECT_EQ(u.Node(u.head).x, 4);  // the dead cell is the first candidate
  ExpectSound(u, true);
  // The next generation frees them all.
  Step(u, host);
  EXPECT_EQ(NodesInUse(u), 0u);
  EXPECT_EQ(u.tail, kHeadLink);
  ExpectSound(u, true);
}

TEST(Step, GliderMovesOneCellDiagonallyEveryFourGenerations) {
  Universe u;
  CellSet glider{{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
  ASSERT_TRUE(lifetest::Load(u, {glider.begin(), glider.end()}));
  for (int period = 1; period <= 5; ++period) {
    RecordingHost host;
    for (int i = 0; i < 4; ++i) Step(u, host);
    EXPECT_EQ(lifetest::LiveSet(u), Shifted(glider, period, period));
    EXPECT_EQ(host.stops, 0);
  }
  ExpectSound(u, true);
}

TEST(Step, CountsWrapAroundTheEdgesOfThePlane) {
  Universe u;
  // A blinker lying across x = INT32_MAX | INT32_MIN and a glider across y's edge.
  CellSet start{{INT32_MAX, 5},  {INT32_MIN, 5},  {INT32_MIN + 1, 5}, {11, INT32_MAX - 1},
                {12, INT32_MAX}, {10, INT32_MIN}, {11, INT32_MIN},    {12, INT32_MIN}};
  ASSERT_TRUE(lifetest::Load(u, {start.begin(), start.end()}));
  CellSet ref = start;
  RecordingHost host;
  for (int g = 0; g < 12; ++g) {
    Step(u, host);
    ref = lifetest::NaiveGeneration(ref);
    ASSERT_EQ(lifetest::LiveSet(u), ref) << "generation " << g + 1;
  }
  ExpectSound(u, true);
}

class SoupTest : public ::testing::TestWithParam<uint32_t> {};

// A random soup against the naive reference, with the first index and with
// the index forced to grow early and often.
TEST_P(SoupTest, MatchesTheReferenceForAHundredGenerations) {
  const uint32_t loadPercent = GetParam();
  auto cells = lifetest::RandomSoup(12345, -20, 13, 48, 37);
  Universe u;
  SetIndexLoadPercent(u, loadPercent);
  ASSERT_TRUE(lifetest::Load(u, cells));
  CellSet ref(cells.begin(), cells.end());
  ExpectSound(u, true);
  for (int g = 1; g <= 100; ++g) {
    RecordingHost host;
    host.u = &u;
    int32_t before = u.population;
    Step(u, host);
    CellSet next = lifetest::NaiveGeneration(ref);
    ASSERT_EQ(lifetest::LiveSet(u), next) << "generation " << g;
    int changes = 0;
    for (const Cell& c : next) changes += !ref.count(c);
    for (const Cell& c : ref) changes += !next.count(c);
    EXPECT_EQ(host.changeAtCount, changes);
    EXPECT_EQ(host.handled, changes);
    EXPECT_EQ(u.population, static_cast<int32_t>(next.size()));
    EXPECT_EQ(host.stops, next.empty() || changes == 0 ? 1 : 0);
    (void)before;
    ref = next;
    if (g % 10 == 0) ExpectSound(u, true);
  }
  if (loadPercent < 100) {
    EXPECT_GE(BucketCount(u), 4096u);
  }
}

INSTANTIATE_TEST_SUITE_P(IndexLoads, SoupTest, ::testing::Values(100u, 1u));

TEST(Step, BirthsIntoAnOtherwiseEmptyCandidatePartEndAtTheLastBirth) {
  // Hand-made store: no live cell, three candidates that all count 3 (as if
  // their neighbours had just died). They are born, and the new candidates of
  // the update go in behind liveEnd rather than into the births run.
  Universe u;
  for (int x = 0; x < 3; ++x) ASSERT_TRUE(InsertNode(u, x, 0, u.tail, 3));
  RecordingHost host;
  Step(u, host);
  EXPECT_EQ(u.population, 3);
  EXPECT_EQ(lifetest::LiveOrder(u), (std::vector<Cell>{{0, 0}, {1, 0}, {2, 0}}));
  EXPECT_EQ(host.handled, 3);
  // Every neighbour of the three has a node; the list discipline holds.
  ExpectSound(u, false);
  EXPECT_EQ(NodesInUse(u), 15u);
  EXPECT_EQ(u.Node(Lookup(u, 1, -1)).neighbours, 3);
  EXPECT_EQ(u.Node(Lookup(u, -1, 0)).neighbours, 1);
}

// Every cap that runs out during a generation's neighbour update leaves the
// list and the chains sound, and the generation's cells and counters complete.
TEST(Step, RunningOutOfNodesMidUpdateKeepsTheListAndChains) {
  auto cells = lifetest::RandomSoup(99, 0, 0, 30, 40);
  CellSet next = lifetest::NaiveGeneration(CellSet(cells.begin(), cells.end()));
  int failures = 0;
  for (uint64_t extra = 0; extra < 60; extra += 3) {
    SCOPED_TRACE(extra);
    Universe u;
    ASSERT_TRUE(lifetest::Load(u, cells));
    RecordingHost host;
    host.u = &u;
    // Freed candidates come back to the pool first, so allow for them.
    SetNodeCap(u, NodesInUse(u) + extra);
    Step(u, host);
    if (host.outOfMemory == 0) continue;
    ++failures;
    EXPECT_EQ(host.outOfMemory, 1);
    EXPECT_EQ(lifetest::LiveSet(u), next);
    EXPECT_EQ(u.population, static_cast<int32_t>(next.size()));
    EXPECT_NE(u.changeCount, 0);  // not zeroed on failure
    EXPECT_EQ(u.progressCount, host.handled);
    ExpectSound(u, false);
    // Later edits stay safe: toggles skip neighbours without a node.
    SetNodeCap(u, UINT64_MAX);
    RecordingHost again;
    for (const Cell& c : next) ToggleCell(u, c.first, c.second, again);
    EXPECT_EQ(u.population, 0);
    ExpectSound(u, false);
  }
  EXPECT_GT(failures, 5);
}

// A store whose candidate part is empty (as an allocation failure can leave
// it): a live cell that dies, not the last one, goes behind the last live cell
// into tail's link. The step must return and leave the list sound; the step
// runs in a child process so that a step that never returns fails the test.
TEST(Step, ADeathIntoAnEmptyCandidatePartKeepsTailRight) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);
    Universe u;
    // Three lone live cells with count 0 and no candidates: all die.
    for (const Cell& c : {Cell{0, 0}, Cell{100, 100}, Cell{200, 200}})
      if (!InsertNode(u, c.first, c.second, u.liveEnd, 0)) _exit(3);
    u.population = 3;
    u.tail = u.liveEnd;
    StepHost none;
    Step(u, none);
    if (u.population != 0 || u.Link(u.tail) != kNull) _exit(4);
    if (lifetest::WalkList(u).size() != NodesInUse(u)) _exit(5);
    // The next generation frees the three dead nodes.
    Step(u, none);
    _exit(NodesInUse(u) == 0 && u.Link(u.tail) == kNull ? 0 : 6);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the step did not return (signal " << WTERMSIG(status) << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
