/*
 * Tests the list of live cells: how a row's text is built, how Count, Selected, Top and Bottom
 * follow the world, and how the dialog marks the selected cell on the field. Rows are numbered
 * from 1 and follow the world's own order of live cells. Some tests call the list directly on a
 * started session, while the scenarios queue input and checks that run inside RunToQuit. The last
 * test holds back the worker that keeps the order, to see which rows can be shown without it.
 */
#include "panels/organism_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>
#include <future>

#include "app/dialogs.h"
#include "app/dispatch.h"
#include "life/tiles/tiles_engine.h"
#include "life_check.h"
#include "tests/dialog_script.h"

namespace {

TEST(OrganismText, NumbersAreRightAlignedInSixAndACutIsMarked) {
  // A number longer than six characters keeps its first five and a mark for
  // the cut, so it never reads as another number.
  struct Case {
    int32_t n, x, y;
    const char* text;
  };
  // Three fields of six characters with a space between, the third being y negated. So (7,
  // -1234567, 4) gives 7 padded to six, then "-1234>" because eight characters do not fit, then -4
  // padded to six.
  const Case cases[] = {
      {12, 5, -3, "    12      5      3"},
      {1, 0, 0, "     1      0      0"},
      {999999, -99999, 99999, "999999 -99999 -99999"},
      {7, -1234567, 4, "     7 -1234>     -4"},
      {1234567, 999999, -1234567, "12345> 999999 12345>"},
      {8, -100000, 100000, "     8 -1000> -1000>"},
      {3, INT32_MIN, INT32_MIN, "     3 -2147> -2147>"},  // -y wraps as the coordinates do
      {4, INT32_MAX, INT32_MAX, "     4 21474> -2147>"},
  };
  for (const Case& c : cases) EXPECT_EQ(OrganismText(c.n, c.x, c.y), c.text) << c.n;
}

class OrganismListTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(s.Start()); }
  void AddLive(int32_t x, int32_t y) { ASSERT_TRUE(p.world.AddLoaded(x, y)); }
  ScopedTempDir dir;
  Session s;
  Program& p = s.program;
  OrganismList& list = s.program.organismList;
};

TEST_F(OrganismListTest, ItemsFollowTheLiveCellsInListOrder) {
  const std::pair<int32_t, int32_t> cells[] = {{5, -3}, {-2, 7}, {100, 0}};
  for (auto [x, y] : cells) AddLive(x, y);
  std::vector<std::string> want;
  int32_t k = 0;
  life::ForEachLive(p.world, [&](const life::Point& c) { want.push_back(OrganismText(++k, c.x, c.y)); });
  for (int32_t n = 1; n <= 3; ++n) EXPECT_EQ(list.ItemText(n), want[size_t(n - 1)]);
  EXPECT_EQ(list.ItemText(4), "");
  EXPECT_EQ(list.Count, 3);
  // Count is spoiled by hand: asking even for row 0, which has no text, brings it back to 3.
  list.Count = 0;
  EXPECT_EQ(list.ItemText(0), "");
  EXPECT_EQ(list.Count, 3);
}

TEST_F(OrganismListTest, AnEmptyUniverseShowsAnEmptyListAndMarksNothing) {
  list.Selected = 5;
  list.Draw(p.screen);
  list.DrawScrollBar(p.gfx);
  // With no rows the selection rests at 1 while Count is 0, so Selected alone does not prove that
  // a row exists.
  EXPECT_EQ(list.Selected, 1);
  EXPECT_EQ(list.Count, 0);
  MarkSelectedCell(p.organismList, 9);
  p.ActionFlags = 0;
  JumpToOrganism(p);
  EXPECT_EQ(p.ActionFlags & ScrollDue, 0);
  p.TargetX = p.TargetY = 0;
  LocateInList(p.organismList, p.TargetX, p.TargetY);
  for (uint8_t code : {scan::kUp, scan::kDown, scan::kPageUp, scan::kPageDown, scan::kHome, scan::kEnd, kUpArrowCode,
                       kDownArrowCode}) {
    p.PendingKey = code;
    list.HandleKey(p.screen, p.PendingKey);
  }
  EXPECT_EQ(list.Selected, 1);
  // Colour 9 is the mark of the selected cell. Sampling every third pixel gives 140 by 140 points,
  // and a mark at least three pixels wide and high inside that area covers one of them.
  for (int y = 21; y < 440; y += 3)
    for (int x = 21; x < 440; x += 3) ASSERT_NE(s.Pixel(x, y), 9) << x << "," << y;
}

TEST_F(OrganismListTest, APageAtTheEndOfALargePatternShowsItsCells) {
  const int32_t n = 100000;
  for (int32_t i = 0; i < n; ++i) AddLive(i % 1000, i / 1000);
  list.Selected = n - 3;
  // A page of 17 rows that runs six past the end: 99990 to 100006. Draw moves the whole page up by
  // six, to 99984 to 100000, and the selected row 99997 is still on it.
  list.Top = n - 10;
  list.Bottom = n + 6;
  list.Draw(p.screen);
  EXPECT_EQ(list.Bottom, n);
  EXPECT_EQ(list.Top, n - 16);
  EXPECT_EQ(list.ItemText(n), OrganismText(n, 999, 99));
}

TEST_F(OrganismListTest, LocatingACellSelectsItsRowAndScrollsTheListToIt) {
  // Cell i is (i, -i) and lands in row i + 1, so (30, -30) is row 31, beyond a first page of 17
  // rows.
  for (int32_t i = 0; i < 40; ++i) AddLive(i, -i);
  list.Draw(p.screen);
  p.TargetX = 30;
  p.TargetY = -30;
  LocateInList(p.organismList, p.TargetX, p.TargetY);
  EXPECT_EQ(list.Selected, 31);
  EXPECT_LE(list.Top, 31);
  EXPECT_GE(list.Bottom, 31);
  EXPECT_EQ(list.Bottom - list.Top + 1, 17);
  p.TargetX = 30;
  p.TargetY = 30;  // not a live cell: nothing happens
  LocateInList(p.organismList, p.TargetX, p.TargetY);
  EXPECT_EQ(list.Selected, 31);
}

// Whole-program scenarios: a pattern loaded from the command line, then F7.
class OrganismDialogScenario : public ::testing::Test {
 protected:
  void SetUp() override { WriteCellList("PAT.LIF", {{3, -2}, {-4, 5}, {10, 10}, {0, -7}}); }
  struct Cell {
    int32_t x, y;
  };
  std::vector<Cell> Cells() {
    std::vector<Cell> out;
    life::ForEachLive(p.world, [&](const life::Point& c) { out.push_back({c.x, c.y}); });
    return out;
  }
  uint8_t Colour(const Cell& c) { return CellColour(s, c.x, c.y); }
  ScopedTempDir dir;
  Session s;
  DialogScript script{s};
  Program& p = s.program;
};

TEST_F(OrganismDialogScenario, ListsEveryCellAndEnterBringsTheSelectedOneUnderTheCursor) {
  script.Key(scan::kF7);
  script.Check([&] {
    ASSERT_EQ(p.DialogRequest, 4);
    EXPECT_EQ(p.commandSet, ListDialogCommands);
    const std::vector<Cell> cells = Cells();
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(p.organismList.Count, 4);
    for (size_t k = 0; k < cells.size(); ++k)
      EXPECT_EQ(p.organismList.ItemText(int32_t(k + 1)), OrganismText(int32_t(k + 1), cells[k].x, cells[k].y));
    EXPECT_EQ(Colour(cells[0]), 9);
    for (size_t k = 1; k < cells.size(); ++k) EXPECT_EQ(Colour(cells[k]), 4);
  });
  script.Key(scan::kDown, true);  // grey Down: the next cell
  script.Check([&] {
    EXPECT_EQ(p.organismList.Selected, 2);
    EXPECT_EQ(Colour(Cells()[0]), 4);
    EXPECT_EQ(Colour(Cells()[1]), 9);
  });
  script.Key(scan::kEnter);
  script.Check([&] {
    const Cell c = Cells()[1];
    EXPECT_EQ(p.field.cursor.planeX, c.x);
    EXPECT_EQ(p.field.cursor.planeY, c.y);
    EXPECT_EQ(p.DialogRequest, 4);  // the dialog stays open
    EXPECT_EQ(Colour(c), 9);
  });
  script.Key(scan::kEsc);
  script.Check([&] {
    EXPECT_EQ(p.DialogRequest, 0);
    EXPECT_EQ(Colour(Cells()[1]), 4);
    EXPECT_EQ(p.commandSet, BirthCommands);
  });
  // Reopening keeps the selection.
  script.Key(scan::kF7);
  script.Check([&] {
    EXPECT_EQ(p.organismList.Selected, 2);
    EXPECT_EQ(Colour(Cells()[1]), 9);
  });
  script.Key(scan::kEsc);
  EXPECT_TRUE(script.RunToQuit({"PAT.LIF"}));
}

TEST_F(OrganismDialogScenario, KeypadKeysScrollAndZoomAndTheMarkSurvives) {
  int32_t originY = 0, zoom = 0;
  script.Key(scan::kF7);
  script.Key(scan::kDown, true);
  script.Check([&] {
    originY = p.field.originY;
    zoom = p.zoom.value;
  });
  script.Key(scan::kDown);  // keypad Down: the view scrolls, the selection stays
  script.Check([&] {
    EXPECT_EQ(p.field.originY, originY + p.field.ScrollStep);
    EXPECT_EQ(p.organismList.Selected, 2);
    EXPECT_EQ(Colour(Cells()[1]), 9);
  });
  script.Key(scan::kKeypadPlus);
  script.Check([&] {
    EXPECT_EQ(p.zoom.value, zoom + 1);
    EXPECT_EQ(p.organismList.Selected, 2);
    EXPECT_EQ(Colour(Cells()[1]), 9);
    EXPECT_EQ(Colour(Cells()[0]), 4);
  });
  script.Key(scan::kLeft);  // keypad Left scrolls too
  script.Check([&] { EXPECT_EQ(Colour(Cells()[1]), 9); });
  script.Key(scan::kEsc);
  EXPECT_TRUE(script.RunToQuit({"PAT.LIF"}));
}

TEST_F(OrganismDialogScenario, ALeftClickOnALiveCellSelectsItsRowAndOnAnEmptyCellNothing) {
  script.Key(scan::kF7);
  const double t = script.Time();
  // t is captured by value. The first click ends at t + 3 and the second runs from t + 8 to t +
  // 10, so the waits of 6 and 8 put one check between the clicks and one after both.
  script.Check([&, t] {
    // Clicks are laid out now that the view is known.
    const Cell c = Cells()[3];
    const auto [x, y] = CellPoint(p, c.x, c.y);
    s.machine.Mouse(t + 1, 0, x, y);
    s.machine.Mouse(t + 2, 1, x, y);
    s.machine.Mouse(t + 3, 0, x, y);
    // None of the four cells has a live neighbour one step along both axes, so this point is empty
    // whichever cell row 4 holds.
    const auto [ex, ey] = CellPoint(p, c.x + 1, c.y + 1);
    s.machine.Mouse(t + 8, 0, ex, ey);
    s.machine.Mouse(t + 9, 1, ex, ey);
    s.machine.Mouse(t + 10, 0, ex, ey);
  });
  script.Wait(6);
  script.Check([&] {
    EXPECT_EQ(p.organismList.Selected, 4);
    EXPECT_EQ(Colour(Cells()[3]), 9);
    EXPECT_EQ(Colour(Cells()[0]), 4);
    EXPECT_EQ(p.world.population, 4);  // nothing toggled
  });
  script.Wait(8);
  script.Check([&] {
    EXPECT_EQ(p.organismList.Selected, 4);
    EXPECT_EQ(p.world.population, 4);
  });
  script.Key(scan::kEsc);
  EXPECT_TRUE(script.RunToQuit({"PAT.LIF"}));
}

TEST_F(OrganismDialogScenario, ReachedWithAnEmptyUniverseItClosesOnEsc) {
  // No file name is passed, so the pattern from SetUp is not loaded. DialogRequest is set by hand
  // and RunModalAction runs the dialog until the queued Esc; Down and Enter come before it, while
  // there are no rows.
  ASSERT_TRUE(s.Start());
  p.DialogRequest = 4;
  s.machine.Tap(s.machine.Time() + 3, scan::kDown, true);
  s.machine.Tap(s.machine.Time() + 5, scan::kEnter);
  s.machine.Tap(s.machine.Time() + 7, scan::kEsc);
  s.machine.SetTimeLimit(s.machine.Time() + 500);
  RunModalAction(p);
  EXPECT_FALSE(s.machine.TimedOut());
  EXPECT_EQ(p.DialogRequest, 0);
  EXPECT_EQ(p.organismList.Selected, 1);
  EXPECT_EQ(p.organismList.Count, 0);
  EXPECT_EQ(p.commandSet, EmptyFieldCommands);
}

// After a run that left the order behind, F7 shows the first page at once
// where its cells stayed live since a generation the order had reached, and
// they are the list's; a key in the list waits for the order (the bar under
// the field moving), and then the next page is the list's too.
TEST(OrganismDialogBehind, TheFirstPageComesAtOnceAndAKeyWaitsForTheOrder) {
  ScopedTempDir dir;
  std::vector<std::pair<int32_t, int32_t>> cells;
  // Thirty 2 by 2 blocks in three lines of ten, four cells apart, with corners from (-200, -100)
  // to (-164, -92). Two empty lines lie between neighbours, so each block is a still life and its
  // cells stay live unless something else reaches them.
  for (int k = 0; k < 30; ++k)
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}})
      cells.push_back({x + 4 * (k % 10) - 200, y + 4 * (k / 10) - 100});
  for (const auto& c : lifetest::RandomSoup(3, 0, 0, 100, 35)) cells.push_back(c);
  WriteCellList("RUN.LIF", cells);
  Session s;
  Program& p = s.program;
  life::Engine& impl = const_cast<life::Engine&>(p.world.Impl());
  DialogScript script{s};
  // The order has the load and two generations, then stays where it is
  // while the plane runs on.
  script.Key(scan::kEnter, true);
  script.Wait(25);
  script.Key(scan::kEnter);
  script.Wait(5);
  script.Key(scan::kF7);
  script.Key(scan::kEsc);
  // Stays false when the engine's order cannot be held; the checks below then return early and the
  // test ends as skipped.
  bool held = false;
  // Should F7 wait for the held order after all, the order is let go in the end.
  std::promise<void> let;
  std::future<void> watch;
  bool letGo = false;
  // Called from several places: letGo keeps set_value to one call, since a promise throws on the
  // second.
  auto letGoNow = [&] {
    life::HoldOrderWorker(impl, false);
    if (!letGo) let.set_value();
    letGo = true;
  };
  script.Check([&] {
    held = life::HoldOrderWorker(impl, true);
    // This needs a second thread, because a dialog stuck waiting for the order would block the
    // thread that runs the script. After ten seconds without a signal it lets the worker go
    // itself.
    if (held)
      watch = std::async(std::launch::async, [&impl, f = let.get_future()] {
        if (f.wait_for(std::chrono::seconds(10)) != std::future_status::ready) life::HoldOrderWorker(impl, false);
      });
  });
  script.Key(scan::kEnter, true);
  script.Wait(400);
  script.Key(scan::kEnter);
  script.Wait(20);
  // Were the first page not known, F7 would wait for the held order for ever.
  script.Check([&] {
    // Asked before F7 is pressed. If the page is not known the test fails here, and clearing held
    // makes the later checks return at once.
    if (held && !p.world.OrderKnownBelow(uint32_t(p.organismList.Rows))) {
      ADD_FAILURE() << "the first page is not known while the order is behind";
      letGoNow();
      held = false;
    }
  });
  life::World list("list");
  // Rows count from 1 and LiveCellAt from 0, hence n - 1. Usable only after the F7 check has
  // loaded this second world and stepped it to the program's generation; the Page Down check
  // relies on that too.
  auto expected = [&](int32_t n) {
    life::Point c;
    EXPECT_TRUE(list.LiveCellAt(uint32_t(n - 1), c));
    return OrganismText(n, c.x, c.y);
  };
  script.Key(scan::kF7);
  script.Check([&] {
    if (!held) return;
    // Its destructor lets the order go however the lambda ends, also when an ASSERT returns early.
    // Without that, Page Down would wait until the ten seconds are over.
    struct Release {
      std::function<void()> f;
      ~Release() { f(); }
    } release{letGoNow};
    ASSERT_EQ(p.DialogRequest, 4);
    ASSERT_GT(p.world.generation, 20);
    // The order still being behind while the dialog is open proves that the page came without
    // waiting. It is asked again after the rows are read.
    EXPECT_FALSE(p.world.OrderReady()) << "F7 waited for the order";
    EXPECT_EQ(p.progress.filled, 0);
    lifetest::RecordingHost h;
    list.BeginLoad();
    for (const auto& [x, y] : cells) ASSERT_TRUE(list.AddLoaded(x, y));
    ASSERT_TRUE(list.FinishLoad(h));
    while (list.generation < p.world.generation) list.Step(h);
    OrganismList& l = p.organismList;
    for (int32_t n = l.Top; n <= l.Bottom; ++n) EXPECT_EQ(l.ItemText(n), expected(n)) << "row " << n;
    EXPECT_FALSE(p.world.OrderReady());
  });
  script.Key(scan::kPageDown, true);
  script.Wait(20);
  script.Check([&] {
    if (!held) return;
    EXPECT_TRUE(p.world.OrderReady());
    OrganismList& l = p.organismList;
    EXPECT_GT(l.Top, 1) << "selected " << l.Selected << " of " << l.Count << ", rows " << l.Top << " to " << l.Bottom;
    for (int32_t n = l.Top; n <= l.Bottom; ++n) EXPECT_EQ(l.ItemText(n), expected(n)) << "row " << n;
  });
  script.Key(scan::kEsc);
  EXPECT_TRUE(script.RunToQuit({"RUN.LIF"}));
  // The watcher uses the engine inside s, so it is signalled if that has not happened yet and
  // waited for while s is still alive.
  if (watch.valid()) {
    if (!letGo) letGoNow();
    watch.wait();
  }
  if (!held) GTEST_SKIP() << "another engine";
}

}  // namespace
