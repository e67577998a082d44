#include <gtest/gtest.h>

#include "app/menu.h"
#include "tests/view_fixture.h"
#include "ui/slider.h"

namespace {

using FieldTest = ViewTest;

struct ZoomRow {
  int value, cellSize, cellsPerSide, scrollStep, centre;
};

TEST_F(FieldTest, ZoomValuesGiveCellSizeCellsAndScrollStep) {
  const ZoomRow rows[] = {
      {1, 1, 420, 5, 210}, {2, 2, 210, 3, 105}, {3, 3, 140, 2, 70},  {4, 4, 105, 2, 52},
      {5, 5, 84, 1, 42},   {6, 6, 70, 1, 35},   {7, 7, 60, 1, 30},   {8, 10, 42, 1, 21},
      {9, 12, 35, 1, 17},  {10, 14, 30, 1, 15}, {11, 15, 28, 1, 14}, {12, 20, 21, 1, 10},
  };
  for (const ZoomRow& r : rows) {
    SCOPED_TRACE(r.value);
    p.field.cursor.planeX = 7;
    p.field.cursor.planeY = -3;
    p.zoom.value = r.value;
    ComputeZoom(p.field);
    CentreOnCursor(p.field);
    EXPECT_EQ(p.field.CellSize, r.cellSize);
    EXPECT_EQ(p.field.CellsPerSide, r.cellsPerSide);
    EXPECT_EQ(p.field.ScrollStep, r.scrollStep);
    EXPECT_EQ(p.field.cursor.column, r.centre);
    EXPECT_EQ(p.field.cursor.row, r.centre);
    // The cursor keeps its plane cell; the view moves around it.
    EXPECT_EQ(p.field.originX + p.field.cursor.column, 7);
    EXPECT_EQ(p.field.originY + p.field.cursor.row, -3);
  }
}

TEST_F(FieldTest, AtOnePixelACellTheWindowRunsFrom20To439) {
  SetZoomValue(1);
  AddLive(p.field.originX + 1, p.field.originY + 1);
  AddLive(p.field.originX + 420, p.field.originY + 420);
  RedrawAllCells(p.field);
  EXPECT_EQ(gfx.Pixel(20, 20), 4);
  EXPECT_EQ(gfx.Pixel(21, 21), 11);
  EXPECT_EQ(gfx.Pixel(439, 439), 4);
  EXPECT_EQ(gfx.Pixel(440, 440), 11);
  EXPECT_EQ(gfx.Pixel(438, 438), 11);
  // Both cells are inside: the frame stays light cyan.
  EXPECT_EQ(gfx.Pixel(17, 17), 11);
}

TEST_F(FieldTest, NoGridBelowFivePixelsACell) {
  for (int v = 1; v <= 4; ++v) {
    SCOPED_TRACE(v);
    SetZoomValue(v);
    int grey = 0;
    for (int y = 20; y <= 440; ++y)
      for (int x = 20; x <= 440; ++x) grey += gfx.Pixel(x, y) == 7;
    EXPECT_EQ(grey, 0);
  }
}

TEST_F(FieldTest, GridLinesStayBetweenLiveCells) {
  for (int v : {5, 8, 12}) {
    SCOPED_TRACE(v);
    SetZoomValue(v);
    const int s = p.field.CellSize;
    // Two neighbours away from the cursor box: window cells (3, 3) and (4, 3).
    AddLive(p.field.originX + 3, p.field.originY + 3);
    AddLive(p.field.originX + 4, p.field.originY + 3);
    DrawAllCells(p.field, 4);
    const int between = 20 + 3 * s;  // grid line between columns 3 and 4
    const int y = 20 + 2 * s + s / 2;
    EXPECT_EQ(gfx.Pixel(between, y), 7);
    EXPECT_EQ(gfx.Pixel(between - 1, y), 4);
    EXPECT_EQ(gfx.Pixel(between + 1, y), 4);
    EXPECT_EQ(gfx.Pixel(20 + 2 * s, y), 7);               // left line of column 3
    EXPECT_EQ(gfx.Pixel(20 + 2 * s + 1, y), 4);           // first inside pixel
    EXPECT_EQ(gfx.Pixel(20 + 3 * s - 1, 20 + 2 * s), 7);  // top line of row 3
    p.world.Clear();
  }
}

TEST_F(FieldTest, ColourZeroDrawsNothingInsideAndWarnsOutside) {
  AddLive(1, 1);
  DrawAllCells(p.field, 4);
  const auto before = Snapshot();
  DrawCell(p.field, 1, 1, 0);
  DrawCell(p.field, 2, 2, 0);
  EXPECT_TRUE(Unchanged(before));
  EXPECT_EQ(p.field.frame.wanted, 0);

  DrawCell(p.field, p.field.originX + p.field.CellsPerSide + 1, 0, 0);
  EXPECT_TRUE(Unchanged(before));  // noted, not drawn
  EXPECT_EQ(p.field.frame.wanted, 1);
  UpdateFrame(p.field);
  EXPECT_EQ(gfx.Pixel(17, 17), 4);
  EXPECT_EQ(gfx.Pixel(443, 230), 4);
}

TEST_F(FieldTest, ErasingOutsideNeverTurnsTheFrameRed) {
  DrawCell(p.field, p.field.originX, p.field.originY, 11);
  DrawCell(p.field, p.field.originX + p.field.CellsPerSide + 1, p.field.originY + 1, 11);
  DrawCell(p.field, -2000000000, 2000000000, 11);
  EXPECT_EQ(p.field.frame.wanted, 0);
  UpdateFrame(p.field);
  EXPECT_EQ(gfx.Pixel(17, 17), 11);

  // Once red, erasing leaves it red until a full redraw finds nothing outside.
  DrawCell(p.field, p.field.originX, p.field.originY, 4);
  UpdateFrame(p.field);
  EXPECT_EQ(gfx.Pixel(17, 17), 4);
  DrawCell(p.field, p.field.originX, p.field.originY, 11);
  UpdateFrame(p.field);
  EXPECT_EQ(gfx.Pixel(17, 17), 4);
  RedrawAllCells(p.field);
  EXPECT_EQ(gfx.Pixel(17, 17), 11);
}

TEST_F(FieldTest, RedrawAllCellsWarnsExactlyWhenACellIsOutside) {
  AddLive(0, 0);
  RedrawAllCells(p.field);
  EXPECT_EQ(gfx.Pixel(16, 100), 11);
  AddLive(p.field.originX + p.field.CellsPerSide + 1, 0);
  RedrawAllCells(p.field);
  EXPECT_EQ(gfx.Pixel(16, 100), 4);
}

TEST_F(FieldTest, FrameCoversExactlyTheThreePixelRing) {
  const auto before = Snapshot();
  p.field.frame.wanted = 1;
  UpdateFrame(p.field);
  EXPECT_EQ(p.field.frame.drawn, 1);
  const auto after = Snapshot();
  for (int y = 0; y < platform::kScreenHeight; ++y)
    for (int x = 0; x < platform::kScreenWidth; ++x) {
      const bool inOuter = x >= 16 && x <= 444 && y >= 16 && y <= 444;
      const bool inInner = x >= 19 && x <= 441 && y >= 19 && y <= 441;
      const size_t i = size_t(y) * platform::kScreenWidth + x;
      if (inOuter && !inInner)
        ASSERT_EQ(after[i], 4) << x << "," << y;
      else
        ASSERT_EQ(after[i], before[i]) << x << "," << y;
    }
  // Asking again for what is drawn changes nothing.
  const auto again = Snapshot();
  UpdateFrame(p.field);
  EXPECT_TRUE(Unchanged(again));
}

TEST_F(FieldTest, UpdateFrameLeavesThePointerHiddenOnlyWhenItDraws) {
  ResetMouse(p.mouse);
  ShowPointer(p.mouse);
  UpdateFrame(p.field);  // nothing to do
  EXPECT_TRUE(machine.PointerShown());
  p.field.frame.wanted = 1;
  UpdateFrame(p.field);
  EXPECT_FALSE(machine.PointerShown());
  // Over the field, a zoom change hides the pointer for its repaint and shows it again.
  p.mouse.MouseX = 200;
  p.mouse.MouseY = 200;
  p.zoom.delta = 1;
  ChangeZoom(p.field, TakeZoomRequest(p));
  EXPECT_TRUE(machine.PointerShown());
}

TEST_F(FieldTest, CellTouchingTheBoxIsKeptUnderIt) {
  // At 4 pixels a cell the box reaches into the cells right of and below the cursor.
  SetZoomValue(4);
  const FieldCursor& c = p.field.cursor;
  const int boxX2 = c.boxX2, boxY2 = c.boxY2;
  DrawCell(p.field, c.planeX + 1, c.planeY + 1, 4);
  EXPECT_EQ(gfx.Pixel(boxX2, boxY2), 1);  // the box stays on top
  EXPECT_EQ(gfx.Pixel(boxX2 + 1, boxY2 + 1), 4);
  MoveCursor(p.field, -2, -2);
  // The saved block held the new picture: red comes back, not the old light cyan.
  EXPECT_EQ(gfx.Pixel(boxX2, boxY2), 4);
  for (int d = 0; d < p.field.CellSize; ++d) {
    EXPECT_EQ(gfx.Pixel(boxX2 + d, boxY2), 4);
    EXPECT_EQ(gfx.Pixel(boxX2, boxY2 + d), 4);
  }
}

TEST_F(FieldTest, ChangeZoomKeepsTheCursorCell) {
  AddLive(3, -2);
  MoveCursor(p.field, 3, -2);
  p.zoom.delta = 1;
  ChangeZoom(p.field, TakeZoomRequest(p));
  EXPECT_EQ(p.zoom.value, 6);
  EXPECT_EQ(p.field.CellSize, 6);
  EXPECT_EQ(p.field.cursor.planeX, 3);
  EXPECT_EQ(p.field.cursor.planeY, -2);
  EXPECT_EQ(p.field.cursor.column, 35);
  EXPECT_EQ(p.field.originX, 3 - 35);
  EXPECT_EQ(p.field.originY, -2 - 35);
  EXPECT_EQ(WindowCellPixel(35, 35), 4);  // the live cell under the box, re-centred
  EXPECT_EQ(gfx.Pixel(p.field.cursor.boxX1, p.field.cursor.boxY1), 1);
  EXPECT_TRUE(ShowsText(450, 460, 639, 476, 540, 468, CursorPointText(3, -2)));
  // The thumb moved to the new value.
  EXPECT_EQ(p.zoom.position, 15 + 5 * 100 / 11 + 10);
}

TEST_F(FieldTest, ChangeZoomRepaintsTheOrganismMark) {
  AddLive(0, 0);
  AddLive(1, 0);
  p.commandSet = ListDialogCommands;
  p.zoom.delta = -1;
  ChangeZoom(p.field, TakeZoomRequest(p));
  // The first live cell is the selected one while the list starts at item 1.
  EXPECT_EQ(PlaneCellPixel(0, 0), 9);
  EXPECT_EQ(PlaneCellPixel(1, 0), 4);
}

}  // namespace
