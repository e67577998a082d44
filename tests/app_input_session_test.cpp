// Whole-program scenarios of quick input: clicks and keys that arrive faster
// than the program looks, menu buttons, the lists' mouse actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dispatch.h"
#include "app/menu.h"
#include "tests/harness.h"

namespace {

class QuickInput : public ::testing::Test {
 protected:
  void SetUp() override { m().SetTimeLimit(5000); }
  Program& p() { return s.program; }
  platform::HeadlessMachine& m() { return s.machine; }
  // A click: press and release close together, at a screen position.
  void Click(double at, int16_t x, int16_t y, uint16_t button = 1) {
    m().Mouse(at, 0, x, y);
    m().Mouse(at + 0.01, button, x, y);
    m().Mouse(at + 0.02, 0, x, y);
  }
  ScopedTempDir dir;
  Session s;
};

}  // namespace

TEST_F(QuickInput, NoKeystrokeIsLostWhenEveryPollComesTicksLate) {
  // As in a long generation or a big redraw: between two polls 3.5 ticks pass.
  m().SetPollCost(3.5);
  m().Tap(2, scan::kSpace);
  m().Tap(2.1, scan::kRight, true);
  m().Tap(2.2, scan::kSpace);
  m().Tap(2.3, scan::kRight, true);
  m().Tap(2.4, scan::kSpace);
  int32_t population = -1;
  m().At(400, [&] { population = p().world.population; });
  m().Tap(410, scan::kF10);
  EXPECT_EQ(s.Run(), 0);
  EXPECT_FALSE(m().TimedOut());
  EXPECT_EQ(population, 3);
}

TEST_F(QuickInput, TwoClicksWithinOneTickSetTwoCells) {
  // Eight pairs of clicks, the two of a pair sent at once on two empty cells.
  for (int i = 0; i < 8; ++i) {
    const double at = 2 + 4 * i;
    Click(at, int16_t(102 + 10 * i), 102);
    Click(at + 0.03, int16_t(102 + 10 * i), 152);
  }
  int32_t population = -1;
  m().At(60, [&] { population = p().world.population; });
  m().Tap(62, scan::kF10);
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(population, 16);
}

TEST_F(QuickInput, AClickRightAfterMovingOntoAButtonRunsThatButton) {
  m().Mouse(2, 0, 540, 227);  // resting on Language, highlighted
  // Onto Load and a click, all before the next tick.
  m().Mouse(10.1, 0, 540, 147);
  m().Mouse(10.2, 1, 540, 147);
  m().Mouse(10.3, 0, 540, 147);
  CommandSet during{};
  m().At(14, [&] { during = p().commandSet; });
  m().Tap(16, scan::kEsc);
  m().Tap(20, scan::kF10);
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(during, FileDialogCommands) << "Load opened its dialog";
  EXPECT_EQ(p().Language, 0) << "Language did not run";
}

TEST_F(QuickInput, AClickRightAfterLeavingAButtonRunsNoButton) {
  m().Mouse(2, 0, 540, 227);     // resting on Language
  m().Mouse(10.1, 0, 540, 190);  // off every button, and a click at once
  m().Mouse(10.2, 1, 540, 190);
  m().Mouse(10.3, 0, 540, 190);
  m().Tap(20, scan::kF10);
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(p().Language, 0);
}

TEST_F(QuickInput, RunKeysDoNothingDuringALoadsNeighbourUpdate) {
  // About 11 000 cells: the neighbour update after reading takes some ticks.
  std::vector<std::pair<int32_t, int32_t>> cells;
  for (int r = 0; r < 60; ++r)
    for (int c = 0; c < 60; ++c)
      for (int d = -1; d <= 1; ++d) cells.push_back({c * 5, r * 5 + d});
  WriteCellList("big.lif", cells);
  m().SetPollCost(1.0 / 1024);
  bool inUpdate = false;
  m().At(2.5, [&] { inUpdate = p().world.progressCount != 0; });
  m().Tap(2, scan::kEnter, true);
  m().Tap(4, scan::kEnter);
  bool running = true;
  int32_t generation = -1;
  CommandSet after{};
  m().At(40, [&] {
    running = p().Running;
    generation = p().world.generation;
    after = p().commandSet;
  });
  m().Tap(42, scan::kF10);
  EXPECT_EQ(s.Run({"big.lif"}), 0);
  ASSERT_TRUE(inUpdate) << "the keys must arrive during the update";
  EXPECT_FALSE(running);
  EXPECT_EQ(generation, 0);
  EXPECT_EQ(after, BirthCommands);
}

TEST_F(QuickInput, QuickClicksInTheOrganismListActAsClicksUnlessOnTheSameRow) {
  std::vector<std::pair<int32_t, int32_t>> cells;
  for (int i = 0; i < 40; ++i) cells.push_back({3 * i, 0});
  WriteCellList("row.lif", cells);
  m().Tap(3, scan::kF7);
  // The down arrow, four quick clicks: four rows down.
  for (int i = 0; i < 4; ++i) Click(6 + 2 * i, 615, 368);
  int32_t top = 0, selected = 0, originX = 0, originBefore = 0, originAfter = 0;
  m().At(16, [&] { top = p().organismList.Top; });
  // A quick click on a second row selects that row.
  Click(20, 520, 125);
  Click(22, 520, 155);
  m().At(26, [&] {
    selected = p().organismList.Selected;
    originX = p().field.originX;
  });
  m().At(19, [&] { originBefore = p().field.originX; });
  // Two quick clicks on one row: the double click jumps to that cell.
  Click(30, 520, 155);
  Click(31, 520, 155);
  m().At(36, [&] { originAfter = p().field.originX; });
  m().Tap(40, scan::kEsc);
  m().Tap(44, scan::kF10);
  EXPECT_EQ(s.Run({"row.lif"}), 0);
  EXPECT_EQ(top, 5);
  EXPECT_EQ(selected, 7);
  EXPECT_EQ(originX, originBefore) << "no jump";
  // Cell 7 is (18, 0); the cursor was on (0, 0).
  EXPECT_EQ(originAfter, originBefore + 18);
}

TEST_F(QuickInput, AQuickClickOnASecondFileRowSelectsItAndTakesNoName) {
  WriteCellList("ALPHA.LIF", {{0, 0}});
  WriteCellList("BRAVO.LIF", {{1, 1}});
  m().Tap(2, scan::kF3);
  // Rows of the file list start at y = 143, 15 pixels each.
  Click(6, 520, 150);
  Click(8, 520, 165);
  int32_t selected = 0;
  std::string afterTwo, afterDouble, second;
  m().At(12, [&] {
    selected = p().fileList.Selected;
    afterTwo = p().nameField.text;
    second = p().fileList.ItemText(2);
  });
  Click(14, 520, 165);
  Click(16, 520, 165);
  m().At(20, [&] { afterDouble = p().nameField.text; });
  m().Tap(22, scan::kEsc);
  m().Tap(26, scan::kF10);
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(afterTwo, "") << "no name taken by two clicks on two rows";
  EXPECT_FALSE(second.empty());
  EXPECT_EQ(afterDouble, second);
}
