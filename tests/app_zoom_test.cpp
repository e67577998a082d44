// Whole-program scenarios of the field below one pixel a cell, Fit, the wheel,
// the middle-button pan and the laptop keys, on the headless machine.
#include <gtest/gtest.h>

#include <climits>

#include "app/input.h"
#include "app/menu.h"
#include "tests/dialog_script.h"

namespace {

using Cells = std::vector<std::pair<int32_t, int32_t>>;

// Plays keys, clicks, wheel turns and drags against a complete program and reads the outcome from
// its state and its screen pixels. A test that loads cells writes their file first, then lines up
// input and checks along the script's clock; they take effect once RunToQuit starts the program.
// The checks therefore run late and hand values to one another through locals captured by
// reference, which must live until RunToQuit returns. One Session serves the fixture's helpers,
// except in the test that needs a new program for each pattern. Column 1 of the field begins at
// pixel 20, which is where the 19 and 20 in the pixel sums come from.
class ZoomScenario : public ::testing::Test {
 protected:
  Program& p() { return s.program; }
  platform::HeadlessMachine& m() { return s.machine; }
  // Ctrl held around one key.
  void CtrlKey(DialogScript& script, uint8_t code) {
    m().KeyBytes(script.Time(), {scan::kCtrl});
    script.Wait(2);
    script.Key(code);
    m().KeyBytes(script.Time(), {scan::Released(scan::kCtrl)});
    script.Wait(2);
  }
  // Looks at the eight pixels round (px, py), which must all have the box's colour 1, and at the
  // middle one, which must not: the box surrounds its pixel and leaves the cell's colour visible.
  bool CursorBoxAround(int px, int py) {
    platform::Surface& g = m().Screen();
    for (int d = -1; d <= 1; ++d)
      if (g.Pixel(px + d, py - 1) != 1 || g.Pixel(px + d, py + 1) != 1 || g.Pixel(px - 1, py + d) != 1 ||
          g.Pixel(px + 1, py + d) != 1)
        return false;
    return g.Pixel(px, py) != 1;
  }
  // Every live cell's pixel red and the frame light cyan: the window shows them all.
  void ExpectAllShown(const Cells& cells) {
    EXPECT_EQ(p().field.frame.drawn, 0) << "no live cell outside the window";
    // Columns and rows count from 1, and the pixel tested is the middle of the cell: at 20 pixels
    // a cell, column 1 is read at 20 + 0 + 10 = 30. A failed ASSERT leaves only this helper, not
    // the test that called it.
    for (const auto& [x, y] : cells) {
      const FieldView& v = p().field;
      const int64_t c = ColumnOfPlane(v, v.originX, x), r = ColumnOfPlane(v, v.originY, y);
      ASSERT_LE(c, p().field.CellsPerSide);
      ASSERT_LE(r, p().field.CellsPerSide);
      const int s = p().field.CellSize;
      EXPECT_EQ(m().Screen().Pixel(int(20 + (c - 1) * s + s / 2), int(20 + (r - 1) * s + s / 2)), 4) << x << "," << y;
    }
  }
  // Declared before the session, so the directory is made first and outlives the program that uses
  // files in it.
  ScopedTempDir dir;
  Session s;
};

TEST_F(ZoomScenario, CursorBoxAndArrowsBelowLevelOne) {
  WriteCellList("b.lif", {{0, 0}, {1, 0}, {2, 0}});
  DialogScript script(s);
  for (int n = 0; n < 6; ++n) script.Key(scan::kMinus);  // 5 .. 1, then 2 and 4 cells a pixel
  script.Check([&] {
    EXPECT_EQ(p().field.ZoomShift, 2);
    EXPECT_EQ(p().zoom.value, 1);
    EXPECT_EQ(p().zoom.position, p().zoom.frame.x1 + 10) << "the thumb at its left end";
    // Column 210 is drawn at pixel 19 + 210 = 229, the centre of the box tested below.
    EXPECT_EQ(p().field.cursor.column, 210);
    EXPECT_EQ(p().field.cursor.planeX, 0);
    EXPECT_TRUE(CursorBoxAround(229, 229)) << "one pixel wide round the cursor's pixel";
    EXPECT_EQ(m().Screen().Pixel(229, 229), 4) << "the pixel holding cells 0..3 of row 0";
  });
  script.Key(scan::kRight, true);
  script.Key(scan::kDown, true);
  script.Check([&] {
    EXPECT_EQ(p().field.cursor.column, 211);
    EXPECT_EQ(p().field.cursor.planeX, 4) << "one pixel is one block of four";
    EXPECT_EQ(p().field.cursor.planeY, 4);
    // The new box covers pixels 229 to 231 both ways, so the two pixels at x = 228 read below
    // belonged to the old box only and must be background again.
    EXPECT_TRUE(CursorBoxAround(230, 230));
    EXPECT_EQ(m().Screen().Pixel(228, 228), 11) << "the old box taken away";
    EXPECT_EQ(m().Screen().Pixel(228, 229), 11);
  });
  // Neither the key nor the left click may change a cell, hence the population of 3 below. The
  // click with button 2 still moves the cursor, to column 100 - 19 = 81.
  script.Key(scan::kSpace);
  script.Click(100, 120);  // left: no editing below level 1
  script.Click(100, 120, 2);
  script.Check([&] {
    EXPECT_EQ(p().world.population, 3);
    EXPECT_EQ(p().field.cursor.column, 81);
    EXPECT_EQ(p().field.cursor.planeX, PlaneOfColumn(p().field, p().field.originX, 81)) << "the block's first cell";
    // Blocks of four are counted from the first visible cell, originX + 1, not from plane
    // coordinate 0, so the distance from there must divide by 4.
    EXPECT_EQ((p().field.cursor.planeX - p().field.originX - 1) % 4, 0);
  });
  script.Key(scan::kRight, true);
  int32_t planeX = 0, planeY = 0;
  script.Check([&] {
    planeX = p().field.cursor.planeX;
    planeY = p().field.cursor.planeY;
  });
  // Two steps in: from 4 cells a pixel to 2, then to 1. The cell noted before them must still be
  // the cursor's afterwards, although one pixel stood for four cells a side.
  script.Key(scan::kEquals);
  script.Key(scan::kEquals);
  script.Check([&] {
    EXPECT_EQ(p().field.ZoomShift, 0);
    EXPECT_EQ(p().field.CellSize, 1);
    EXPECT_EQ(p().field.cursor.planeX, planeX) << "zooming in keeps the cursor's cell under the box";
    EXPECT_EQ(p().field.cursor.planeY, planeY);
    // From level 1 upwards a column is one cell, so origin plus column gives the cursor's cell
    // without any scaling.
    EXPECT_EQ(WrapAdd(p().field.originX, p().field.cursor.column), planeX);
  });
  EXPECT_TRUE(script.RunToQuit({"b.lif"}));
}

TEST_F(ZoomScenario, WheelKeepsTheCellUnderThePointer) {
  // The cell under (302, 138) at the start (zoom 5, origin -42): column 57, row 24.
  const int32_t cx = 15, cy = -18;
  WriteCellList("b.lif", {{cx, cy}, {-300, 200}});
  DialogScript script(s);
  script.Move(302, 138);
  const auto expectUnderPointer = [&](const char* when) {
    // The text is captured by value because it is a parameter of this lambda and is gone by the
    // time the check runs.
    script.Check([&, when] {
      const Cell c = CellUnderPointer(p());
      EXPECT_EQ(c.x, cx) << when << " level " << ZoomLevel(p().field);
      EXPECT_EQ(c.y, cy) << when << " level " << ZoomLevel(p().field);
      const FieldCursor& b = p().field.cursor;
      // Where the cursor's box lies over the pointer, the pixel may show the box instead of the
      // cell, so the colour is only tested outside it.
      const bool underBox = 302 >= b.boxX1 && 302 <= b.boxX2 && 138 >= b.boxY1 && 138 <= b.boxY2;
      if (p().field.CellSize <= 4 && !underBox) {
        EXPECT_EQ(m().Screen().Pixel(302, 138), 4) << when << " level " << ZoomLevel(p().field);
      }
    });
  };
  expectUnderPointer("at the start");
  for (int n = 0; n < 9; ++n) {  // towards the user: out, 5 .. 1, then 2, 4, 8, 16, 32 cells a pixel
    m().Wheel(script.Time(), 1, 302, 138);
    script.Wait(2);
    expectUnderPointer("out");
  }
  script.Check([&] { EXPECT_EQ(p().field.ZoomShift, 5); });
  m().Wheel(script.Time(), -3, 302, 138);  // three clicks at once
  script.Wait(2);
  expectUnderPointer("in by three");
  script.Check([&] { EXPECT_EQ(p().field.ZoomShift, 2); });
  // From 4 cells a pixel it takes 2 clicks to level 1 and 11 more to level 12. The fourteenth is
  // one too many and must change nothing, the cell under the pointer included.
  for (int n = 0; n < 14; ++n) {
    m().Wheel(script.Time(), -1, 302, 138);
    script.Wait(2);
    expectUnderPointer("in");
  }
  script.Check([&] {
    EXPECT_EQ(p().zoom.value, 12) << "stops at the table's top";
    EXPECT_EQ(WrapAdd(p().field.originX, p().field.cursor.column), p().field.cursor.planeX)
        << "the cursor stays in the window";
  });
  EXPECT_TRUE(script.RunToQuit({"b.lif"}));
}

TEST_F(ZoomScenario, MiddleDragMovesTheViewCellExact) {
  WriteCellList("b.lif", {{0, 0}});
  DialogScript script(s);
  Cell grabbed{};
  int32_t originX = 0;
  // Drags along the path with the middle button, mask 4. After every move the cell under the
  // pointer must be the one grabbed, which catches an error that would cancel out by the end of
  // the path.
  const auto drag = [&](std::vector<std::pair<int16_t, int16_t>> path) {
    const auto [x0, y0] = path.front();
    m().Mouse(script.Time(), 0, x0, y0);
    // The button goes down 1.5 ticks after the pointer arrives, and the check that notes the
    // grabbed cell is set at 1 tick, so the cell is taken before the drag can move the view.
    m().Mouse(script.Time() + 1.5, 4, x0, y0);
    script.Wait(1);
    script.Check([&] { grabbed = CellUnderPointer(p()); });
    script.Wait(2);
    for (const auto& [x, y] : path) {
      m().Mouse(script.Time(), 4, x, y);
      script.Wait(2);
      script.Check([&] {
        const Cell c = CellUnderPointer(p());
        EXPECT_EQ(c.x, grabbed.x) << "level " << ZoomLevel(p().field) << " at " << p().mouse.MouseX;
        EXPECT_EQ(c.y, grabbed.y) << "level " << ZoomLevel(p().field) << " at " << p().mouse.MouseY;
      });
    }
    m().Mouse(script.Time(), 0, path.back().first, path.back().second);
    script.Wait(2);
  };
  script.Check([&] { originX = p().field.originX; });
  // The view moves by whole cells: (200 - 20) / 5 = 36 gives column 37 and (131 - 20) / 5 = 22
  // gives column 23. The 69 pixels between them are only 13.8 cells, but the cell under the
  // pointer has changed by 14 columns.
  drag({{200, 200}, {237, 211}, {260, 180}, {131, 402}});
  script.Check([&] {
    // From column 37 to column 23 at 5 pixels a cell.
    EXPECT_EQ(p().field.originX, originX + 14);
  });
  for (int n = 0; n < 7; ++n) script.Key(scan::kMinus);  // 8 cells a pixel
  script.Check([&] {
    ASSERT_EQ(p().field.ZoomShift, 3);
    originX = p().field.originX;
  });
  drag({{300, 300}, {301, 290}, {250, 333}});
  script.Check([&] { EXPECT_EQ(p().field.originX, originX + 50 * 8) << "every pixel is 8 cells"; });
  EXPECT_TRUE(script.RunToQuit({"b.lif"}));
}

TEST_F(ZoomScenario, FitShowsAPatternAcrossThe32BitEdges) {
  struct Case {
    const char* what;
    Cells cells;
    // The level ZoomLevel must report after Fit. Below 1 it goes on downwards, 1 - n standing for
    // 2^n cells a pixel: 0 is 2 cells, -2 is 8. The 500 columns need level 0, as level 1 shows 420
    // and level 0 shows 840.
    int level;
  };
  const Case cases[] = {
      {"a few cells round the corner of the plane",
       {{INT32_MAX - 2, INT32_MIN + 1}, {INT32_MIN + 3, INT32_MAX}, {INT32_MAX, INT32_MAX - 4}},
       12},
      {"3000 cells wide across the edge, 400 across zero",
       {{INT32_MAX - 1500, -200}, {INT32_MIN + 1498, 199}, {INT32_MIN, 0}},
       -2},  // 8 cells a pixel: 3360 of them; 4 a pixel show only 1680
      {"a single cell", {{77, -5}}, 12},
      {"columns 500 apart", {{0, 0}, {499, 0}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each pattern gets its own program, because RunToQuit takes a program through to its end. The
    // file is simply written over.
    Session fresh;
    Session& t = fresh;
    WriteCellList("b.lif", c.cells);
    DialogScript script(t);
    m();  // the fixture's session stays unused here
    // Ctrl is pressed by hand here, since CtrlKey sends its bytes to the fixture's machine and not
    // to this session's.
    t.machine.KeyBytes(script.Time(), {scan::kCtrl});
    script.Wait(2);
    script.Key(scan::kF);
    t.machine.KeyBytes(script.Time(), {scan::Released(scan::kCtrl)});
    script.Wait(2);
    script.Check([&] {
      Program& q = t.program;
      EXPECT_EQ(ZoomLevel(q.field), c.level);
      EXPECT_EQ(q.field.frame.drawn, 0) << "every live cell inside the window";
      for (const auto& [x, y] : c.cells) {
        EXPECT_LE(ColumnOfPlane(q.field, q.field.originX, x), q.field.CellsPerSide);
        EXPECT_LE(ColumnOfPlane(q.field, q.field.originY, y), q.field.CellsPerSide);
      }
      EXPECT_EQ(WrapAdd(q.field.originX, 0), q.field.originX);
      EXPECT_LE(ColumnOfPlane(q.field, q.field.originX, q.field.cursor.planeX), q.field.CellsPerSide)
          << "the cursor in the window";
    });
    EXPECT_TRUE(script.RunToQuit({"b.lif"}));
  }
}

TEST_F(ZoomScenario, FitCentresAndShowsEveryCell) {
  // The columns run across the edge of the plane: 11 from INT32_MAX - 10 to INT32_MAX and 10 from
  // INT32_MIN to INT32_MIN + 9.
  const Cells cells = {{INT32_MAX - 10, 5}, {INT32_MIN + 9, 5}, {INT32_MIN + 9, 14}};
  WriteCellList("b.lif", cells);
  DialogScript script(s);
  CtrlKey(script, scan::kF);
  script.Check([&] {
    EXPECT_EQ(p().zoom.value, 12);
    // 20 columns wide, 10 rows tall in a window of 21: the spare columns go before and after.
    EXPECT_EQ(ColumnOfPlane(p().field, p().field.originX, INT32_MAX - 10), 1);
    // Rows 5 to 14 leave 11 of the 21 rows spare. Five go before the pattern, so its first row is
    // the window's sixth, and six after it.
    EXPECT_EQ(ColumnOfPlane(p().field, p().field.originY, 5), 6);
    ExpectAllShown(cells);
  });
  EXPECT_TRUE(script.RunToQuit({"b.lif"}));
}

TEST_F(ZoomScenario, LaptopKeysInTheMainMenu) {
  // Three cells in a line turn over and back for ever, so the run goes on until Enter stops it. A
  // pattern that settled could end the run by itself.
  WriteCellList("b.lif", {{0, -1}, {0, 0}, {0, 1}});
  DialogScript script(s);
  script.Key(scan::kEquals);
  script.Check([&] { EXPECT_EQ(p().zoom.value, 6) << "= as keypad +"; });
  script.Key(scan::kMinus);
  script.Key(scan::kMinus);
  script.Check([&] { EXPECT_EQ(p().zoom.value, 4) << "- as keypad -"; });
  CtrlKey(script, scan::kEnter);
  script.Check([&] {
    EXPECT_EQ(p().commandSet, RunningCommands) << "Ctrl+Enter runs as keypad Enter, not as Enter";
    EXPECT_TRUE(p().Running);
  });
  script.Wait(20);
  script.Key(scan::kEnter);
  script.Wait(10);
  script.Check([&] {
    EXPECT_FALSE(p().Running);
    EXPECT_EQ(p().commandSet, EvolvedCommands);
    // More than one generation tells a continuous run from the single step that plain Enter makes.
    EXPECT_GT(p().world.generation, 1);
  });
  EXPECT_TRUE(script.RunToQuit({"b.lif"}));
}

TEST_F(ZoomScenario, LaptopKeysKeepTheirMeaningInTheFileDialog) {
  DialogScript script(s);
  script.Key(scan::kF3);
  script.Type("A");
  script.Key(scan::kMinus);
  script.Key(scan::kEquals);
  script.Type("B");
  script.Check([&] {
    EXPECT_EQ(p().nameField.text, "A-B") << "- types itself, = types nothing";
    EXPECT_EQ(p().zoom.value, 5);
    EXPECT_EQ(p().field.ZoomShift, 0);
  });
  script.Key(scan::kEsc);
  // Checked again with the dialog closed: had - or = been kept for the main menu, the zoom would
  // have moved by now.
  script.Check([&] { EXPECT_EQ(p().zoom.value, 5) << "nothing was left to serve"; });
  EXPECT_TRUE(script.RunToQuit());
}

TEST_F(ZoomScenario, KeypadMinusStopsAtOneAndKeypadPlusReturnsToTheTable) {
  DialogScript script(s);
  // Four presses lead from 5 to 1, and the other two must have no effect.
  for (int n = 0; n < 6; ++n) script.Key(scan::kKeypadMinus);
  script.Check([&] {
    EXPECT_EQ(p().zoom.value, 1);
    EXPECT_EQ(p().field.ZoomShift, 0);
  });
  script.Key(scan::kMinus);
  script.Key(scan::kMinus);
  script.Check([&] { EXPECT_EQ(p().field.ZoomShift, 2); });
  script.Key(scan::kKeypadMinus);
  script.Check([&] { EXPECT_EQ(p().field.ZoomShift, 2) << "keypad - does not go below 1"; });
  // One press is enough to leave 4 cells a pixel: the table's value had stayed at 1 all along and
  // goes to 2, passing over level 1 itself.
  script.Key(scan::kKeypadPlus);
  script.Check([&] {
    EXPECT_EQ(p().field.ZoomShift, 0);
    EXPECT_EQ(p().zoom.value, 2);
  });
  EXPECT_TRUE(script.RunToQuit());
}

TEST_F(ZoomScenario, AnUndoneCellLeavesItsPixelBelowLevelOne) {
  DialogScript script(s);
  script.Key(scan::kSpace);
  // Walks the cursor off the new cell, whose pixel its box could otherwise cover.
  for (int n = 0; n < 3; ++n) script.Key(scan::kRight, true);
  for (int n = 0; n < 5; ++n) script.Key(scan::kMinus);  // 2 cells a pixel
  // Works out the pixel anew at each call, from the origin at that moment. One column is one pixel
  // here, so column c lies at 19 + c.
  const auto pixel = [&] {
    const FieldView& v = p().field;
    const int64_t c = ColumnOfPlane(v, v.originX, 0), r = ColumnOfPlane(v, v.originY, 0);
    return m().Screen().Pixel(int(19 + c), int(19 + r));
  };
  script.Check([&] {
    ASSERT_EQ(p().field.ZoomShift, 1);
    EXPECT_EQ(pixel(), 4);
  });
  CtrlKey(script, scan::kZ);
  script.Check([&] {
    EXPECT_EQ(p().world.population, 0);
    EXPECT_EQ(pixel(), 11);
  });
  EXPECT_TRUE(script.RunToQuit());
}

TEST_F(ZoomScenario, WheelAndDragWorkDuringARun) {
  // Forty upright lines of three, five columns apart, too far to touch one another. Each keeps
  // turning, so the run cannot settle while the wheel and the drag are tried.
  Cells cells;
  for (int i = 0; i < 40; ++i)
    for (int d = -1; d <= 1; ++d) cells.push_back({i * 5, d});
  WriteCellList("b.lif", cells);
  DialogScript script(s);
  script.Key(scan::kEnter, true);  // keypad Enter: run continuously
  script.Move(200, 230);
  Cell under{};
  int32_t originY = 0;
  script.Check([&] {
    ASSERT_EQ(p().commandSet, RunningCommands);
    under = CellUnderPointer(p());
  });
  for (int n = 0; n < 6; ++n) {
    m().Wheel(script.Time(), 1, 200, 230);
    script.Wait(3);
  }
  script.Check([&] {
    EXPECT_TRUE(p().Running);
    EXPECT_EQ(p().field.ZoomShift, 2);
    EXPECT_EQ(CellUnderPointer(p()).x, under.x);
    EXPECT_EQ(CellUnderPointer(p()).y, under.y);
    originY = p().field.originY;
  });
  m().Mouse(script.Time() + 0.5, 4, 200, 230);
  script.Wait(2);
  m().Mouse(script.Time() + 0.5, 4, 200, 200);
  script.Wait(3);
  m().Mouse(script.Time() + 0.5, 0, 200, 200);
  script.Wait(3);
  script.Check([&] {
    EXPECT_TRUE(p().Running);
    // The origin grows when the pointer goes up, since the grabbed cell must follow it: 30 * 4 =
    // 120 rows.
    EXPECT_EQ(p().field.originY, originY + 30 * 4) << "30 pixels up at 4 cells a pixel";
    EXPECT_GT(p().world.generation, 1) << "generations went on meanwhile";
  });
  script.Key(scan::kEnter);
  EXPECT_TRUE(script.RunToQuit({"b.lif"}));
}

TEST_F(ZoomScenario, FitInTheOrganismListKeepsItsMark) {
  // Column 300 lies far outside the 84 columns shown at the start, so Fit has to move the view as
  // well as zoom.
  const Cells cells = {{300, 7}, {301, 7}, {302, 7}};
  WriteCellList("b.lif", cells);
  DialogScript script(s);
  script.Key(scan::kF7);
  CtrlKey(script, scan::kF);
  script.Check([&] {
    EXPECT_EQ(p().commandSet, ListDialogCommands) << "the list stays open";
    EXPECT_EQ(p().zoom.value, 12);
    // The selected first cell in light blue, the others red.
    const FieldView& v = p().field;
    const int64_t c = ColumnOfPlane(v, v.originX, 300), r = ColumnOfPlane(v, v.originY, 7);
    EXPECT_EQ(m().Screen().Pixel(int(20 + (c - 1) * 20 + 10), int(20 + (r - 1) * 20 + 10)), 9);
    // One cell further right, column c + 1: cell 301, which is not selected and must stay red.
    EXPECT_EQ(m().Screen().Pixel(int(20 + c * 20 + 10), int(20 + (r - 1) * 20 + 10)), 4);
  });
  script.Key(scan::kEsc);
  EXPECT_TRUE(script.RunToQuit({"b.lif"}));
}

TEST_F(ZoomScenario, AGenerationBelowLevelOneTurnsTheFrameRedForSurvivorsOutside) {
  // Still lifes: blocks inside the window at 8 cells a pixel but far outside
  // 420 cells, and one block beyond the window.
  Cells cells;
  const auto block = [&](int32_t x, int32_t y) {
    // d counts through the four cells of a 2 by 2 block: d % 2 is the column, d / 2 the row.
    for (int d = 0; d < 4; ++d) cells.push_back({x + d % 2, y + d / 2});
  };
  for (int i = -3; i <= 3; ++i)
    if (i != 0) block(i * 400, i * 300);
  // At 8 cells a pixel the window ends at x = 1680, so this is the only block outside it. The
  // others reach no further than 1201.
  block(3000, 0);
  WriteCellList("b.lif", cells);
  DialogScript script(s);
  for (int n = 0; n < 7; ++n) script.Key(scan::kMinus);  // 8 cells a pixel: 3360 across, from -1679
  script.Check([&] {
    ASSERT_EQ(p().field.ZoomShift, 3);
    EXPECT_EQ(p().field.frame.drawn, 1);
  });
  script.Key(scan::kEnter);
  script.Wait(5);
  script.Check([&] {
    EXPECT_EQ(p().world.generation, 1);
    EXPECT_EQ(p().field.frame.drawn, 1) << "the block at x = 3000 survived outside";
  });
  // Brings the shift from 3 to 24. The plane's 2^32 cells then take 256 of the 420 pixels; one
  // step earlier, 420 * 2^23 cells would still fall short of it.
  for (int n = 0; n < 21; ++n) script.Key(scan::kMinus);  // 2^24 cells a pixel: the whole plane
  script.Key(scan::kEnter);
  script.Wait(5);
  script.Check([&] {
    EXPECT_EQ(ZoomLevel(p().field), kBottomZoomLevel);
    EXPECT_EQ(p().world.generation, 2);
    EXPECT_EQ(p().field.frame.drawn, 0) << "nothing can lie outside the whole plane";
  });
  EXPECT_TRUE(script.RunToQuit({"b.lif"}));
}

}  // namespace
