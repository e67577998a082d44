// Drawing by dragging with the left button: whole-program scenarios on the
// headless machine (positions between ticks, the window's edge, undo, where
// it is not offered), and the interrupt-context side driven directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "app/dispatch.h"
#include "app/edit_history.h"
#include "app/input.h"
#include "app/menu.h"
#include "app/stroke.h"
#include "tests/dialog_script.h"

namespace {

using Points = std::vector<life::Point>;
using CellSet = std::set<std::pair<int32_t, int32_t>>;

// The view after start-up: 5 pixels a cell, window cell (c, r) is plane cell
// (c - 42, r - 42). The middle pixel of a plane cell's square.
int16_t Px(int32_t plane) { return int16_t(20 + (plane + 42 - 1) * 5 + 3); }

CellSet AsSet(const Points& v) {
  CellSet s;
  for (life::Point c : v) s.insert({c.x, c.y});
  return s;
}

// The window cells of an 8-connected line, as a reference: one cell a step
// along the longer axis, the other axis rounded to the nearest cell.
CellSet LineCells(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  CellSet s;
  const int32_t n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int32_t i = 0; i <= n; ++i) {
    const double t = n == 0 ? 0 : double(i) / n;
    s.insert({int32_t(std::lround(x0 + t * (x1 - x0))), int32_t(std::lround(y0 + t * (y1 - y0)))});
  }
  return s;
}

class StrokeScenario : public ::testing::Test {
 protected:
  Program& p() { return s.program; }
  platform::HeadlessMachine& m() { return s.machine; }

  // The left button pressed at the first position (where the next tick sees
  // it, so the press toggles that cell), moved through the others and
  // released at the last. `spread` ticks between positions; 0 delivers them
  // all at one instant, as the window system hands over a fast hand's motion
  // in one batch between two ticks.
  void Drag(const std::vector<std::pair<int16_t, int16_t>>& path, double spread = 0) {
    double t = script.Time() + 0.1;
    m().Mouse(t, 0, path.front().first, path.front().second);
    m().Mouse(t + 0.05, 1, path.front().first, path.front().second);
    t = std::ceil(t) + 0.1;
    for (size_t i = 1; i < path.size(); ++i) {
      m().Mouse(t, 1, path[i].first, path[i].second);
      t += spread;
    }
    m().Mouse(t + 0.3, 0, path.back().first, path.back().second);
    script.Wait(t - script.Time() + 4);
  }
  void Ctrl(uint8_t code) {
    m().KeyBytes(script.Time(), {scan::kCtrl});
    script.Key(code);
    m().KeyBytes(script.Time(), {scan::Released(scan::kCtrl)});
    script.Wait(2);
  }
  void Keep(Points& into) {
    script.Check([&] { into = LiveCells(p()); });
  }

  ScopedTempDir dir;
  Session s;
  DialogScript script{s};
};

TEST_F(StrokeScenario, AFastDragDrawsAConnectedLineOfCells) {
  // All the motion between two ticks, in one jump: the tick sees only where it ended.
  Drag({{Px(0), Px(0)}, {Px(20), Px(7)}});
  Points line;
  Keep(line);
  CommandSet set{};
  std::string name;
  int32_t population = 0;
  uint8_t colour = 0;
  script.Check([&] {
    set = p().commandSet;
    name = p().world.name;
    population = p().world.population;
    colour = CellColour(s, 10, 4);
  });
  ASSERT_TRUE(script.RunToQuit());
  EXPECT_EQ(AsSet(line), LineCells(0, 0, 20, 7));
  EXPECT_EQ(line.size(), 21u) << "one cell a column, each next to the one before";
  EXPECT_EQ(population, 21);
  EXPECT_EQ(set, BirthCommands);
  EXPECT_EQ(name, "WORK");
  EXPECT_EQ(colour, 4);
}

TEST_F(StrokeScenario, EveryPositionBetweenTicksCountsNotOnlyWhatTheTicksSee) {
  // Three sides of a square within one tick: the ticks before and after see
  // only its two ends, a straight line between them would be one side.
  Drag({{Px(0), Px(0)}, {Px(10), Px(0)}, {Px(10), Px(10)}, {Px(0), Px(10)}});
  Points drawn;
  Keep(drawn);
  ASSERT_TRUE(script.RunToQuit());
  CellSet want = LineCells(0, 0, 10, 0);
  for (const auto& c : LineCells(10, 0, 10, 10)) want.insert(c);
  for (const auto& c : LineCells(10, 10, 0, 10)) want.insert(c);
  EXPECT_EQ(AsSet(drawn), want);
  EXPECT_EQ(drawn.size(), 31u);
}

TEST_F(StrokeScenario, ASlowDragAlsoFollowsThePointerAcrossTicks) {
  std::vector<std::pair<int16_t, int16_t>> path;
  for (int32_t x = -5; x <= 5; ++x) path.push_back({Px(x), Px(x < 0 ? -x : x)});
  Drag(path, 0.7);
  Points drawn;
  Keep(drawn);
  ASSERT_TRUE(script.RunToQuit());
  CellSet want;
  for (int32_t x = -5; x <= 5; ++x) want.insert({x, x < 0 ? -x : x});
  EXPECT_EQ(AsSet(drawn), want);
}

TEST_F(StrokeScenario, AStrokeThatSetsNeverClearsAndOneThatClearsNeverSets) {
  // A row of five live cells and a lone cell under it.
  WriteCellList("row.lif", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {2, 3}});
  // Pressed on a live cell: the stroke clears, over empty cells too, which stay empty.
  Drag({{Px(1), Px(0)}, {Px(3), Px(0)}, {Px(3), Px(-2)}});
  Points cleared;
  Keep(cleared);
  // Pressed on an empty cell: the stroke sets, and the lone live cell it crosses stays.
  Drag({{Px(0), Px(3)}, {Px(4), Px(3)}});
  Points set;
  Keep(set);
  ASSERT_TRUE(script.RunToQuit({"row.lif"}));
  // The cells left keep their order; the cleared ones are gone.
  EXPECT_EQ(cleared, (Points{{0, 0}, {4, 0}, {2, 3}}));
  EXPECT_EQ(AsSet(set), (CellSet{{0, 0}, {4, 0}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}));
  // The new ones join at the end, in the order the stroke passed them.
  EXPECT_EQ(Points(set.begin() + 3, set.end()), (Points{{0, 3}, {1, 3}, {3, 3}, {4, 3}}));
}

TEST_F(StrokeScenario, TheWholeStrokeIsOneUndoStep) {
  script.Key(scan::kSpace);  // (0, 0), a step of its own
  Drag({{Px(2), Px(2)}, {Px(12), Px(2)}});
  Points stroke;
  Keep(stroke);
  Ctrl(scan::kZ);
  Points undone;
  Keep(undone);
  Ctrl(scan::kY);
  Points redone;
  Keep(redone);
  Ctrl(scan::kZ);
  Ctrl(scan::kZ);
  Points empty;
  CommandSet set{};
  script.Check([&] {
    empty = LiveCells(p());
    set = p().commandSet;
  });
  // A clearing stroke over part of it, undone: the cells come back in their places.
  Ctrl(scan::kY);
  Ctrl(scan::kY);
  Drag({{Px(4), Px(2)}, {Px(8), Px(2)}});
  Points clearedPart;
  Keep(clearedPart);
  Ctrl(scan::kZ);
  Points restored;
  Keep(restored);
  ASSERT_TRUE(script.RunToQuit());
  ASSERT_EQ(stroke.size(), 12u);
  EXPECT_EQ(undone, (Points{{0, 0}}));
  EXPECT_EQ(redone, stroke);
  EXPECT_EQ(empty, Points{});
  EXPECT_EQ(set, EmptyFieldCommands);
  EXPECT_EQ(clearedPart.size(), 7u);
  EXPECT_EQ(restored, stroke);
}

TEST_F(StrokeScenario, TheLineStopsAtTheWindowsEdgeAndResumesWhereItComesBackIn) {
  // Window columns 80 to 84 are plane 38 to 42; the pointer goes out over the
  // menu panel (no strip in between at any tick) and back in nine rows lower.
  Drag({{Px(38), Px(0)}, {560, Px(0)}, {560, Px(9)}, {Px(38), Px(9)}});
  Points drawn;
  Keep(drawn);
  // Out over the top strip and in again: the cells at the top edge only.
  Drag({{Px(-2), Px(-40)}, {Px(-2), 5}, {Px(2), 5}, {Px(2), Px(-40)}});
  Points top;
  Keep(top);
  ASSERT_TRUE(script.RunToQuit());
  CellSet want;
  for (int32_t x = 38; x <= 42; ++x) want.insert({x, 0}), want.insert({x, 9});
  EXPECT_EQ(AsSet(drawn), want);
  CellSet wantTop = want;
  for (int32_t y = -41; y <= -40; ++y) wantTop.insert({-2, y}), wantTop.insert({2, y});
  EXPECT_EQ(AsSet(top), wantTop);
}

TEST_F(StrokeScenario, HeldInAStripTheViewScrollsAndTheLineGoesOnOverWhatItShows) {
  // Out to the right strip for a few ticks: the view scrolls right by a cell
  // a tick, as a held button there always does, and nothing is drawn outside.
  const double t0 = script.Time() + 0.1;
  m().Mouse(t0, 0, Px(40), Px(0));
  m().Mouse(t0 + 0.1, 1, Px(40), Px(0));
  m().Mouse(t0 + 1.5, 1, 445, Px(0));  // in the strip from tick t0 + 2 on
  int32_t originAtReturn = 0;
  m().At(t0 + 5.5, [&] { originAtReturn = p().field.originX; });
  m().Mouse(t0 + 5.6, 1, Px(40), Px(0));
  m().Mouse(t0 + 5.7, 0, Px(40), Px(0));
  script.Wait(12);
  Points drawn;
  Keep(drawn);
  ASSERT_TRUE(script.RunToQuit());
  const int32_t scrolled = originAtReturn + 42;
  ASSERT_GT(scrolled, 0);
  // Back in at the column it left from: the same window cells, now further right on the plane.
  CellSet want{{40, 0}, {41, 0}, {42, 0}};
  for (int32_t x = 40; x <= 42; ++x) want.insert({x + scrolled, 0});
  EXPECT_EQ(AsSet(drawn), want);
}

TEST_F(StrokeScenario, NotOfferedAfterAGenerationBelowOnePixelOrInTheOrganismList) {
  struct Case {
    const char* what;
    std::vector<uint8_t> keys;  // (plain keys) pressed before the drag
    bool drawn;
  };
  const Case cases[] = {
      {"at generation 0", {}, true},
      {"after a generation", {scan::kEnter}, false},
      {"below one pixel a cell", {scan::kMinus, scan::kMinus, scan::kMinus, scan::kMinus, scan::kMinus}, false},
      {"in the organism list", {scan::kF7}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir d;
    WriteCellList("still.lif", {{-10, -10}, {-9, -10}, {-10, -9}, {-9, -9}});
    Session one;
    DialogScript e(one);
    for (uint8_t key : c.keys) e.Key(key);
    e.Wait(4);
    double t = e.Time();
    // Motion within one tick from the press on: at 2 pixels a cell too the path stays in the window.
    one.machine.Mouse(t + 0.1, 0, Px(0), Px(0));
    one.machine.Mouse(t + 0.15, 1, Px(0), Px(0));
    one.machine.Mouse(t + 0.5, 1, Px(6), Px(0));
    one.machine.Mouse(t + 1.5, 1, Px(12), Px(0));
    one.machine.Mouse(t + 2.5, 0, Px(12), Px(0));
    e.Wait(5);
    e.Key(scan::kEsc);  // closes the list; elsewhere nothing
    int32_t population = -1;
    e.Check([&] { population = one.program.world.population; });
    ASSERT_TRUE(e.RunToQuit({"still.lif"}));
    EXPECT_EQ(population, c.drawn ? 4 + 13 : 4);
  }
}

TEST_F(StrokeScenario, AStrokeEndsWhenARunStartsUnderIt) {
  // Pressed and held: a line, then Enter computes a generation while the
  // button is still down; what the pointer passes after that draws nothing.
  const double t0 = script.Time() + 0.1;
  m().Mouse(t0, 0, Px(0), Px(0));
  m().Mouse(t0 + 0.1, 1, Px(0), Px(0));
  m().Mouse(t0 + 0.5, 1, Px(2), Px(0));
  m().Tap(t0 + 3, scan::kEnter);
  m().Mouse(t0 + 8, 1, Px(2), Px(6));
  m().Mouse(t0 + 9, 0, Px(2), Px(6));
  script.Wait(14);
  Points after;
  int32_t generation = -1;
  script.Check([&] {
    after = LiveCells(p());
    generation = p().world.generation;
  });
  ASSERT_TRUE(script.RunToQuit());
  EXPECT_EQ(generation, 1);
  // Three in a row turned into a column of three: nothing joined it.
  EXPECT_EQ(AsSet(after), (CellSet{{1, -1}, {1, 0}, {1, 1}}));
}

TEST_F(StrokeScenario, AStrokeThatClearsTheLastCellEmptiesTheField) {
  WriteCellList("pair.lif", {{0, 0}, {1, 0}});
  Drag({{Px(0), Px(0)}, {Px(1), Px(0)}});
  CommandSet set{};
  std::string name = "unset";
  int32_t population = -1;
  script.Check([&] {
    set = p().commandSet;
    name = p().world.name;
    population = p().world.population;
  });
  ASSERT_TRUE(script.RunToQuit({"pair.lif"}));
  EXPECT_EQ(population, 0);
  EXPECT_EQ(set, EmptyFieldCommands);
  EXPECT_EQ(name, "");
}

// The callback and the tick only record and request; the cells change in the main flow.
class StrokeInput : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(s.Start()); }
  Program& p() { return s.program; }
  void Event(uint16_t buttons, int16_t x, int16_t y) { MouseEventHandler(p(), 0x7F, buttons, x, y); }
  ScopedTempDir dir;
  Session s;
};

TEST_F(StrokeInput, TheCallbackOnlyRecordsPositionsAndTheMainFlowToggles) {
  p().commandSet = EmptyFieldCommands;
  Event(0, Px(0), Px(0));
  TickHandler(p());
  p().ActionFlags = 0;
  Event(1, Px(0), Px(0));
  Event(1, Px(3), Px(0));
  TickHandler(p());  // the press: its toggle is requested
  EXPECT_EQ(p().ActionFlags & ToggleDue, ToggleDue);
  EXPECT_EQ(p().TargetX, 3);
  EXPECT_EQ(p().stroke.phase, Stroke::kHeld);
  ClearBits(p(), ToggleDue);
  for (int32_t x = 4; x <= 9; ++x) Event(1, Px(x), Px(0));
  TickHandler(p());
  EXPECT_EQ(p().ActionFlags & ToggleDue, 0) << "later ticks request no toggle";
  EXPECT_EQ(p().stroke.count, 8);
  EXPECT_EQ(p().world.population, 0) << "nothing toggled in interrupt context";
  // The press's own toggle, then the stroke's line from where the press was.
  RequestToggle(p(), 3, 0);
  ServeActions(p(), kMainLoopMask);
  EXPECT_TRUE(ServeStroke(p()));
  EXPECT_EQ(AsSet(LiveCells(p())), LineCells(0, 0, 9, 0));
  EXPECT_EQ(p().stroke.count, 0);
  Event(0, Px(9), Px(0));
  EXPECT_EQ(p().stroke.phase, Stroke::kReleased);
  EXPECT_TRUE(ServeStroke(p()));
  EXPECT_EQ(p().stroke.phase, Stroke::kIdle);
  EXPECT_EQ(p().history.UndoSteps(), 1u);
}

TEST_F(StrokeInput, APressThatTogglesNothingStartsNoStroke) {
  struct Case {
    const char* what;
    CommandSet set;
    int16_t x, y;
  };
  const Case cases[] = {
      {"after a generation", EvolvedCommands, Px(0), Px(0)},
      {"on a strip", EmptyFieldCommands, 15, 200},
      {"on the menu panel", EmptyFieldCommands, 560, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p().commandSet = c.set;
    Event(0, c.x, c.y);
    TickHandler(p());
    Event(1, c.x, c.y);
    Event(1, Px(5), Px(5));  // into the field before the tick: the tick sees the field
    Event(1, c.x, c.y);
    TickHandler(p());
    EXPECT_EQ(p().stroke.phase, Stroke::kIdle);
    Event(0, c.x, c.y);
    TickHandler(p());
  }
}

TEST_F(StrokeInput, AFullRecordKeepsTheLineConnectedToTheNewestPosition) {
  p().commandSet = EmptyFieldCommands;
  Event(0, Px(0), Px(0));
  TickHandler(p());
  Event(1, Px(0), Px(0));
  TickHandler(p());
  RequestToggle(p(), 0, 0);
  ServeActions(p(), kMainLoopMask);
  // More positions than the record holds before the main flow takes any: a
  // zig-zag along row 0 to 2, then one far position.
  for (int i = 0; i < 3 * Stroke::kPoints; ++i) Event(1, Px(i % 2), Px(i % 3));
  Event(1, Px(0), Px(20));
  EXPECT_EQ(p().stroke.count, Stroke::kPoints);
  EXPECT_TRUE(ServeStroke(p()));
  const CellSet drawn = AsSet(LiveCells(p()));
  // Whatever the zig-zag left out, the newest position is reached by a line.
  EXPECT_TRUE(drawn.count({0, 20}));
  for (int32_t y = 3; y <= 20; ++y) EXPECT_TRUE(drawn.count({0, y}) || drawn.count({1, y})) << y;
}

}  // namespace
