// The engine in the editor: what the field shows when the screen is redrawn
// while a toggle or a generation still has control (a scroll served during
// the neighbour update). Every engine must draw what the list draws.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "life/list/list_engine.h"
#include "life/tiles/tiles_engine.h"
#include "tests/pattern_files_fixture.h"

namespace {

// Red pixels inside the field window (the frame left out).
int RedInField(Session& s) {
  int n = 0;
  for (int y = 21; y < 440; ++y)
    for (int x = 21; x < 440; ++x) n += s.Pixel(x, y) == 4;
  return n;
}

class EngineInTheEditor : public pftest::Scenario {};

// A scroll during the toggle's update redraws the cells: the new one among
// them, once.
TEST_F(EngineInTheEditor, AScrollDuringAToggleShowsTheNewCellOnce) {
  // A slow machine: a tick passes at every poll, so one comes during the update.
  s.machine.SetPollCost(1.0);
  script.Move(445, 200);  // the right scroll strip
  s.machine.Mouse(script.Time(), 1, 445, 200);
  script.Wait(3);
  script.Key(scan::kSpace);
  script.Wait(3);
  s.machine.Mouse(script.Time(), 0, 445, 200);
  script.Wait(3);
  script.Check([&] {
    EXPECT_EQ(p.world.population, 1);
    EXPECT_EQ(RedInField(s), 16);
  });
  EXPECT_TRUE(script.RunToQuit());
}

// The blocks of the live cells inside the window, as a redraw shows them
// below one pixel a cell.
int OccupiedPixels(Session& s) {
  const Program& p = s.program;
  std::set<std::pair<uint64_t, uint64_t>> lit;
  life::ForEachCell(p.world, [&](life::Point c) {
    const uint64_t i = uint32_t(uint32_t(c.x) - uint32_t(p.field.originX) - 1u) >> p.field.ZoomShift;
    const uint64_t j = uint32_t(uint32_t(c.y) - uint32_t(p.field.originY) - 1u) >> p.field.ZoomShift;
    if (i < uint64_t(p.field.CellsPerSide) && j < uint64_t(p.field.CellsPerSide)) lit.insert({i, j});
  });
  return int(lit.size());
}

// The generation that runs out of nodes redraws the field from that very
// generation: the lone cell is gone, the blinker turned.
TEST_F(EngineInTheEditor, TheGenerationThatRunsOutOfNodesIsDrawnFromItself) {
  script.Check([&] { p.world.SetNodeCap(29); });
  for (int i = 0; i < 3; ++i) {
    script.Key(scan::kSpace);
    script.Key(scan::kRight);
  }
  for (int i = 0; i < 8; ++i) script.Key(scan::kRight);
  script.Key(scan::kSpace);
  // Four cells a pixel, the blinker in both phases inside one pixel's block.
  script.Key(scan::kUp, true);
  for (int i = 0; i < 6; ++i) script.Key(scan::kMinus);
  script.Check([&] {
    EXPECT_EQ(p.field.ZoomShift, 2);
    EXPECT_EQ(OccupiedPixels(s), 2);
    EXPECT_EQ(RedInField(s), 2);
  });
  script.Key(scan::kEnter);
  script.Wait(5);
  script.Check([&] {
    EXPECT_TRUE(p.OutOfMemory);
    EXPECT_EQ(p.world.generation, 1);
    EXPECT_EQ(lifetest::LiveSet(p.world), (lifetest::CellSet{{1, -1}, {1, 0}, {1, 1}}));
    EXPECT_EQ(OccupiedPixels(s), 1);
    EXPECT_EQ(RedInField(s), 1);
  });
  EXPECT_TRUE(script.RunToQuit());
}

// The generation that runs out of nodes, with a scroll served during its
// update: the redraw shows that generation's cells, each once.
TEST_F(EngineInTheEditor, AScrollDuringTheGenerationThatRunsOutOfNodesShowsItsCells) {
  const std::vector<lifetest::Cell> acorn = {{1, 0}, {3, 1}, {0, 2}, {1, 2}, {4, 2}, {5, 2}, {6, 2}};
  pftest::Spit("ACORN.LIF", pftest::Records(acorn));
  script.Check([&] { p.world.SetNodeCap(300); });
  for (int i = 0; i < 38; ++i) script.Key(scan::kEnter);
  script.Wait(5);
  script.Check([&] {
    EXPECT_EQ(p.world.generation, 38);
    EXPECT_FALSE(p.OutOfMemory);
    s.machine.SetPollCost(1.0);
  });
  // The button held in the right scroll strip while the generation's update runs.
  s.machine.Mouse(script.Time(), 0, 445, 200);
  s.machine.Mouse(script.Time() + 1, 1, 445, 200);
  script.Wait(1);
  script.Key(scan::kEnter);
  s.machine.Mouse(script.Time() + 2, 0, 445, 200);
  script.Wait(300);  // a tick a poll: the update takes a tick a cell
  script.Check([&] {
    EXPECT_TRUE(p.OutOfMemory);
    EXPECT_EQ(p.world.generation, 39);
    const uint32_t side = uint32_t(p.field.CellsPerSide);
    const uint64_t shown = p.world.CountLiveIn(int32_t(uint32_t(p.field.originX) + 1u),
                                               int32_t(uint32_t(p.field.originY) + 1u), side, side);
    EXPECT_EQ(shown, 96u);
    EXPECT_EQ(RedInField(s), int(16 * shown));
  });
  EXPECT_TRUE(script.RunToQuit({"ACORN.LIF"}));
}

// On a machine that delivers every 64 polls, the polls the default engine
// skips while nothing is to be served stand for the list's poll after each
// cell: a scroll and the stop arrive at the same cell of the same
// generation, and the clock, the picture and the counters agree.
TEST(EngineInTheEditorStrided, SkippedPollsDeliverWhereTheListsPollsDo) {
  ScopedTempDir dir;
  pftest::Spit("SOUP.LIF", pftest::Records(lifetest::RandomSoup(5, -50, -50, 100, 35)));
  struct Outcome {
    int32_t generation = 0, population = 0, originX = 0, originY = 0;
    double time = 0;
    uint64_t ticks = 0, picture = 0;
  };
  auto run = [](life::World::MakeFn engine) {
    Session s(engine);
    s.machine.SetPollStride(64);
    s.machine.SetPollCost(1.0 / 64);  // 4096 cells a tick, a generation in one or two
    DialogScript script(s);
    Outcome o;
    script.Check([&] { s.program.speed.value = s.program.speed.maximum; });  // no pause between generations
    script.Key(scan::kEnter, true);
    for (uint8_t key : {scan::kUp, scan::kLeft, scan::kUp, scan::kRight}) script.Key(key);
    script.Key(scan::kEnter);
    script.Wait(10);
    script.Check([&] {
      const Program& p = s.program;
      o = {p.world.generation,
           p.world.population,
           p.field.originX,
           p.field.originY,
           s.machine.Time(),
           s.machine.TickCount(),
           0};
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) o.picture = o.picture * 31 + s.Pixel(x, y);
    });
    EXPECT_TRUE(script.RunToQuit({"SOUP.LIF"}));
    return o;
  };
  const Outcome list = run(life::MakeListEngine), tiles = run(life::MakeTilesEngine);
  EXPECT_GT(list.generation, 3);
  EXPECT_NE(list.originX, -210);  // the scroll was served
  EXPECT_EQ(tiles.generation, list.generation);
  EXPECT_EQ(tiles.population, list.population);
  EXPECT_EQ(tiles.originX, list.originX);
  EXPECT_EQ(tiles.originY, list.originY);
  EXPECT_EQ(tiles.time, list.time);
  EXPECT_EQ(tiles.ticks, list.ticks);
  EXPECT_EQ(tiles.picture, list.picture);
}

}  // namespace
