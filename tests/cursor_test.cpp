/*
 * Checks where the field cursor stands, what it draws and how the view scrolls, by comparing the
 * Program's fields with pixels of the drawn screen. The fixture tests put cells in the world,
 * redraw, and call the view functions directly; a scroll request is first taken out of the Program
 * and then served. The last test runs a whole session instead, with its actions laid out by tick.
 * Throughout, a plane cell is the origin plus the window column or row, and columns count from 1,
 * starting at pixel 20.
 */
#include <gtest/gtest.h>

#include "app/dispatch.h"
#include "app/menu.h"
#include "tests/harness.h"
#include "tests/view_fixture.h"

namespace {

using CursorTest = ViewTest;

TEST_F(CursorTest, BoxOutlinesTheCursorCellInBlue) {
  const FieldCursor& c = p.field.cursor;
  EXPECT_EQ(c.column, 42);
  // Column 42 at 5 pixels a cell ends at 20 + 210 = 230, so the box runs from 225 to 230.
  EXPECT_EQ(c.boxX2, 20 + 42 * 5);
  EXPECT_EQ(c.boxX1, c.boxX2 - 5);
  EXPECT_EQ(gfx.Pixel(c.boxX1, c.boxY1), 1);
  EXPECT_EQ(gfx.Pixel(c.boxX2, c.boxY2), 1);
  EXPECT_EQ(gfx.Pixel(c.boxX1 + 2, c.boxY1 + 2), 11);
  // The image buffer is sized for corners 0 to 20, well beyond the 5-pixel box of this zoom.
  EXPECT_EQ(c.image.size(), platform::Surface::ImageSize(0, 0, 20, 20));
}

TEST_F(CursorTest, MovingOverLiveCellsLeavesTheirColours) {
  for (int v : {1, 4, 5, 12}) {
    SCOPED_TRACE(v);
    p.world.Clear();
    SetZoomValue(v);
    const int32_t x0 = p.field.cursor.planeX, y0 = p.field.cursor.planeY;
    // A small block of cells around and right of the cursor.
    for (int dy = -1; dy <= 2; ++dy)
      for (int dx = -1; dx <= 2; ++dx)
        if ((dx + dy) % 2 == 0) AddLive(x0 + dx, y0 + dy);
    RedrawAllCells(p.field);
    DrawCursorPoint(p.gfx, p.field.cursor);
    // Taken with the cursor already drawn, so the walk must end on the starting cell for the
    // pictures to match.
    const auto before = Snapshot();
    // The steps add up to (1, 0) and stay within the block, crossing both live and empty cells;
    // the extra move left below closes the loop.
    const int path[][2] = {{1, 0}, {1, 0}, {0, 1}, {0, 1}, {-1, 0}, {-1, 0}, {-1, -1}, {1, 0}, {0, -1}, {1, 0}};
    for (const auto& step : path) MoveCursor(p.field, step[0], step[1]);
    EXPECT_EQ(p.field.cursor.planeX, x0 + 1);
    MoveCursor(p.field, -1, 0);
    EXPECT_EQ(p.field.cursor.planeX, x0);
    EXPECT_EQ(p.field.cursor.planeY, y0);
    EXPECT_TRUE(Unchanged(before));
  }
}

TEST_F(CursorTest, JumpToPointerTakesTheCellUnderThePointerAtThePress) {
  p.JumpX = 25;
  p.JumpY = 34;
  JumpToPointer(p.field, p.JumpX, p.JumpY);
  // (25 - 20) / 5 + 1 = 2, and for the row (34 - 20) / 5 = 2, rounded down, + 1 = 3.
  EXPECT_EQ(p.field.cursor.column, 2);
  EXPECT_EQ(p.field.cursor.row, 3);
  EXPECT_EQ(p.field.cursor.planeX, p.field.originX + 2);
  EXPECT_EQ(p.field.cursor.planeY, p.field.originY + 3);
  EXPECT_EQ(gfx.Pixel(25, 30), 1);  // new box's top edge
  EXPECT_TRUE(ShowsText(450, 460, 639, 476, 540, 468, CursorPointText(-40, -39)));
  // At one pixel a cell, pixel 21 is column 2.
  SetZoomValue(1);
  p.JumpX = 21;
  p.JumpY = 439;
  JumpToPointer(p.field, p.JumpX, p.JumpY);
  EXPECT_EQ(p.field.cursor.column, 2);
  EXPECT_EQ(p.field.cursor.row, 420);
}

TEST_F(CursorTest, ScrollMovesOriginAndCursorTogether) {
  AddLive(0, 0);
  AddLive(5, 1);
  RedrawAllCells(p.field);
  const int16_t column = p.field.cursor.column, row = p.field.cursor.row;
  // The origin is kept because the scroll must shift it by the request while the cursor's window
  // column and row stay put.
  const int32_t ox = p.field.originX, oy = p.field.originY;
  p.scrollRequest = {3, -2};
  ScrollView(p.field, TakeScrollRequest(p));
  EXPECT_EQ(p.field.originX, ox + 3);
  EXPECT_EQ(p.field.originY, oy - 2);
  EXPECT_EQ(p.field.cursor.planeX, 3);
  EXPECT_EQ(p.field.cursor.planeY, -2);
  EXPECT_EQ(p.field.cursor.column, column);
  EXPECT_EQ(p.field.cursor.row, row);
  // Old places erased, new places red; the grid is intact.
  EXPECT_EQ(WindowCellPixel(column, row), 11);
  // Cell (0, 0) now shows three columns left of the cursor and two rows below it.
  EXPECT_EQ(PlaneCellPixel(0, 0), 4);
  EXPECT_EQ(PlaneCellPixel(5, 1), 4);
  EXPECT_EQ(WindowCellPixel(column + 5, row + 1), 11);
  EXPECT_EQ(gfx.Pixel(20 + 10 * 5, 100), 7);
  // The box has not moved, the cursor line shows the new plane cell.
  EXPECT_EQ(gfx.Pixel(p.field.cursor.boxX1, p.field.cursor.boxY1), 1);
  EXPECT_TRUE(ShowsText(450, 460, 639, 476, 540, 468, CursorPointText(3, -2)));
}

TEST_F(CursorTest, ScrollingACellOutTurnsTheFrameRed) {
  AddLive(0, 0);
  RedrawAllCells(p.field);
  // From column 42, a scroll of 100 puts the cell at column -58, left of the window.
  p.scrollRequest = {100, 0};
  ScrollView(p.field, TakeScrollRequest(p));
  EXPECT_EQ(gfx.Pixel(17, 200), 4);
  p.scrollRequest = {-100, 0};
  ScrollView(p.field, TakeScrollRequest(p));
  EXPECT_EQ(gfx.Pixel(17, 200), 11);
  EXPECT_EQ(PlaneCellPixel(0, 0), 4);
}

TEST_F(CursorTest, TwoRequestsBeforeServingMoveOnceByTheLater) {
  const int32_t ox = p.field.originX, oy = p.field.originY;
  RequestScroll(p, 5, 0);
  RequestScroll(p, 0, 2);
  EXPECT_TRUE(p.ActionFlags & ScrollDue);
  ScrollView(p.field, TakeScrollRequest(p));
  // The second request replaces the first instead of adding to it: x stays, although 5 was asked
  // for earlier.
  EXPECT_EQ(p.field.originX, ox);
  EXPECT_EQ(p.field.originY, oy + 2);
  EXPECT_EQ(p.field.cursor.planeY, 2);
}

TEST_F(CursorTest, ScrollKeepsTheOrganismMarkInTheListDialog) {
  AddLive(0, 0);
  RedrawAllCells(p.field);
  // The command set decides the colour the scroll redraws with: 9 here, where the other scroll
  // tests find 4.
  p.commandSet = ListDialogCommands;
  p.scrollRequest = {1, 1};
  ScrollView(p.field, TakeScrollRequest(p));
  EXPECT_EQ(PlaneCellPixel(0, 0), 9);
}

// Whole program: the grey right arrow in the last column scrolls by ScrollStep.
struct EdgeCase {
  int zoomValue;
  int scrollStep;
};

class GreyRightAtTheEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(GreyRightAtTheEdge, ScrollsByScrollStep) {
  const EdgeCase e = GetParam();
  ScopedTempDir dir;
  Session s;
  Program& p = s.program;
  struct {
    int16_t column, cellsPerSide, scrollStep;
    int32_t x;
  } before{}, after{};
  // The braces fill the members in declaration order, so the two lists must stay in step.
  auto take = [&](auto& into) {
    into = {p.field.cursor.column, p.field.CellsPerSide, p.field.ScrollStep, p.field.cursor.planeX};
  };
  s.machine.At(5, [&] {
    // The zoom request is a difference from the present value, and the move to the last column
    // must come after it, since CellsPerSide depends on the zoom.
    p.zoom.delta = e.zoomValue - p.zoom.value;
    ChangeZoom(p.field, TakeZoomRequest(p));
    MoveCursor(p.field, p.field.CellsPerSide - p.field.cursor.column, 0);
    take(before);
  });
  s.machine.Tap(10, scan::kRight, true);
  // F10 clears the field as it ends the program, so look before it.
  s.machine.At(15, [&] { take(after); });
  s.machine.Tap(20, scan::kF10);
  s.machine.SetTimeLimit(200);
  ASSERT_EQ(s.Run(), 0);
  ASSERT_FALSE(s.machine.TimedOut());
  // Confirms the cursor stood in the last column before the key; with the column unchanged
  // afterwards, the gain in x can only come from the origin.
  EXPECT_EQ(before.column, before.cellsPerSide);
  EXPECT_EQ(after.scrollStep, e.scrollStep);
  EXPECT_EQ(after.column, before.column);
  EXPECT_EQ(after.x, before.x + e.scrollStep);
}

INSTANTIATE_TEST_SUITE_P(Zooms, GreyRightAtTheEdge, ::testing::Values(EdgeCase{1, 5}, EdgeCase{5, 1}, EdgeCase{12, 1}));

}  // namespace
