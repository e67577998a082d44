// The field below one pixel a cell, the block queries behind it, and Fit.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "tests/view_fixture.h"
#include "view/blocks.h"

namespace {

// Each test draws through the field's own calls and checks the pixels and the frame state against
// what the test placed. The list of cells mirrors the world: Add writes to both and ClearCells
// empties both, so a cell put in by any other route would be missing from the reference picture.
class ZoomOutTest : public ViewTest {
 protected:
  // Shows the given level around the cursor as a zoom change does.
  void ShowLevel(int level) {
    // Below level 1 the zoom value stays at 1 and the shift carries the level: level -1 gives
    // shift 2, so a pixel covers 4 cells a side. From level 1 up the shift is 0.
    p.field.ZoomShift = uint8_t(level < 1 ? 1 - level : 0);
    p.zoom.value = level < 1 ? 1 : level;
    ComputeZoom(p.field);
    CentreOnCursor(p.field);
    DrawField(p.field);
    RedrawAllCells(p.field);
  }
  // The naive picture: every live cell's window cell by 64-bit division, and
  // whether any cell falls outside.
  std::set<std::pair<int64_t, int64_t>> Reference(const std::vector<std::pair<int32_t, int32_t>>& cells,
                                                  bool& outside) const {
    const int64_t per = int64_t(1) << p.field.ZoomShift;
    const int64_t plane = int64_t(1) << 32;
    std::set<std::pair<int64_t, int64_t>> lit;
    outside = false;
    for (const auto& [x, y] : cells) {
      // The window's first cell is origin + 1, hence the - 1. The double remainder brings a
      // negative difference into 0..2^32 - 1, so a window over the edge still counts on: with
      // originX = INT32_MAX - 1, the cell at INT32_MIN gets dx = 1.
      const int64_t dx = ((int64_t(x) - p.field.originX - 1) % plane + plane) % plane;
      const int64_t dy = ((int64_t(y) - p.field.originY - 1) % plane + plane) % plane;
      const int64_t c = dx / per, r = dy / per;
      if (c < p.field.CellsPerSide && r < p.field.CellsPerSide)
        lit.insert({c, r});
      else
        outside = true;
    }
    return lit;
  }
  std::vector<std::pair<int32_t, int32_t>> cells;
  void ClearCells() {
    p.world.Clear();
    cells.clear();
  }
  void Add(int64_t x, int64_t y) {
    // The trip through uint32_t wraps the coordinate modulo 2^32, so callers may add offsets in 64
    // bits and run over the edge: INT32_MAX + 1 is stored as INT32_MIN.
    cells.push_back({int32_t(uint32_t(uint64_t(x))), int32_t(uint32_t(uint64_t(y)))});
    AddLive(cells.back().first, cells.back().second);
  }
};

TEST_F(ZoomOutTest, EveryLevelLightsExactlyThePixelsOfOccupiedBlocks) {
  std::mt19937 random(12);
  // The cursor near the corner of the plane, so that the window crosses the 32-bit edges.
  p.field.cursor.planeX = INT32_MAX - 40;
  p.field.cursor.planeY = INT32_MIN + 17;
  for (int level = 1; level >= kBottomZoomLevel; --level) {
    SCOPED_TRACE(level);
    ClearCells();
    const int64_t per = int64_t(1) << (level < 1 ? 1 - level : 0);
    // Clusters round the cursor a little wider than the window, a few anywhere.
    std::uniform_int_distribution<int64_t> near(-260 * per, 260 * per), any(INT32_MIN, INT32_MAX);
    const FieldCursor& c = p.field.cursor;
    // The offsets grow with the cells per pixel, so at each level the cluster reaches up to 260
    // pixels either way; the coordinates past the plane's edge wrap in Add.
    for (int n = 0; n < 150; ++n) Add(int64_t(c.planeX) + near(random), int64_t(c.planeY) + near(random));
    for (int n = 0; n < 5; ++n) Add(any(random), any(random));
    ShowLevel(level);
    bool outside = false;
    const auto lit = Reference(cells, outside);
    int wrong = 0;
    for (int r = 0; r < p.field.CellsPerSide; ++r)
      for (int c = 0; c < p.field.CellsPerSide; ++c) {
        const FieldCursor& b = p.field.cursor;
        // Window cell 0 is drawn at screen pixel 20. Pixels under the cursor's box are left out,
        // as they need not show a cell colour.
        if (20 + c >= b.boxX1 && 20 + c <= b.boxX2 && 20 + r >= b.boxY1 && 20 + r <= b.boxY2) continue;  // the box
        // Colour 4 marks a block with at least one live cell, 11 an empty one.
        const uint8_t want = lit.count({c, r}) ? 4 : 11;
        // The increment runs only on a mismatch, so wrong counts them all while only the first
        // four are reported.
        if (gfx.Pixel(20 + c, 20 + r) != want && ++wrong < 5)
          ADD_FAILURE() << "pixel of window cell (" << c + 1 << ", " << r + 1 << ") is "
                        << int(gfx.Pixel(20 + c, 20 + r));
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(p.field.frame.drawn, outside ? 1 : 0) << "the frame is red exactly when a cell is outside";
  }
}

// For 256 pixels to span the 2^32 cells of an axis, each pixel must stand for 2^24 of them. The
// corner cells use both extremes of each axis, where an error in the wrapping would put one
// outside.
TEST_F(ZoomOutTest, AtTheLowestLevelTheWholePlaneTakes256Pixels) {
  ShowLevel(kBottomZoomLevel);
  EXPECT_EQ(p.field.CellsPerSide, 256);
  Add(INT32_MIN, INT32_MAX);
  Add(0, 0);
  Add(INT32_MAX, INT32_MIN);
  RedrawAllCells(p.field);
  EXPECT_EQ(p.field.frame.drawn, 0) << "no cell can lie outside";
}

TEST_F(ZoomOutTest, FrameTurnsRedForOneCellJustOutside) {
  // One cell each just inside and just outside the window's last column, at a level
  // where the window's edge cuts through the blocks asked first.
  ShowLevel(-3);
  // Columns count from 1, so column CellsPerSide + 1 is the first one past the window.
  // PlaneOfColumn gives its first cell, and one less is the last cell still inside.
  const int32_t last = PlaneOfColumn(p.field, p.field.originX, p.field.CellsPerSide + 1) - 1;
  Add(last, p.field.cursor.planeY);
  RedrawAllCells(p.field);
  EXPECT_EQ(p.field.frame.drawn, 0);
  Add(last + 1, p.field.cursor.planeY);
  RedrawAllCells(p.field);
  EXPECT_EQ(p.field.frame.drawn, 1);
}

TEST_F(ZoomOutTest, ADeathIsDecidedWithTheRestOfItsBlock) {
  ShowLevel(-1);  // 4 cells a pixel
  // Column 10 is screen pixel 20 + 10 - 1 = 29. The block starts at x, so x + 1 falls in the same
  // pixel.
  const int32_t x = PlaneOfColumn(p.field, p.field.originX, 10), y = PlaneOfColumn(p.field, p.field.originY, 10);
  Add(x, y);
  Add(x + 1, y);
  RedrawAllCells(p.field);
  ASSERT_EQ(gfx.Pixel(29, 29), 4);
  // The first cell dies: its pixel stays red while the other lives.
  ClearCells();
  Add(x + 1, y);
  // The world already holds the state after the death when the field is told of it. DrawCell is
  // given the empty colour for one cell, but the pixel may only change if the whole block is
  // empty, so it is read after RefreshStaleBlocks.
  DrawCell(p.field, x, y, 11);
  RefreshStaleBlocks(p.field);
  EXPECT_EQ(gfx.Pixel(29, 29), 4);
  ClearCells();
  DrawCell(p.field, x + 1, y, 11);
  RefreshStaleBlocks(p.field);
  EXPECT_EQ(gfx.Pixel(29, 29), 11);
}

// The values lie on a circle of 2^32, and the shortest arc holding them all is the circle without
// its widest gap. Lengths count both ends: 3 to 10 is 8, and 0xFFFFFFF0 to 4 is 16 values before
// zero plus 5 from zero on, 21.
TEST(LiveSpans, SmallestWrappedSpanTakesTheWidestGapOut) {
  struct Case {
    const char* what;
    std::vector<uint32_t> values;
    uint32_t start;
    uint64_t length;
  };
  const Case cases[] = {
      {"one value", {7}, 7, 1},
      {"plain interval", {3, 10, 5}, 3, 8},
      {"across the 32-bit edge", {0x7FFFFFFEu, 0x80000003u}, 0x7FFFFFFEu, 6},
      {"across zero", {0xFFFFFFF0u, 4}, 0xFFFFFFF0u, 21},
      {"repeated values", {9, 9, 9}, 9, 1},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> v = c.values;
    const Span s = SmallestWrappedSpan(v);
    EXPECT_EQ(s.start, c.start) << c.what;
    EXPECT_EQ(s.length, c.length) << c.what;
  }
}

TEST_F(ZoomOutTest, LiveBoundsAgreeWithSortingWhereverTheGapIs) {
  std::mt19937 random(3);
  struct Case {
    const char* what;
    int64_t centre, spread;
    int count;
  };
  const Case cases[] = {
      {"small pattern across the signed edge", int64_t(INT32_MAX), 30, 40},
      {"small pattern across zero", 0, 100000, 50},
      {"cells all over the plane", 0, int64_t(1) << 31, 70000},
      {"every 65536-wide stretch used", 0, 0, 0},
  };
  for (const Case& c : cases) {
    ClearCells();
    std::uniform_int_distribution<int64_t> d(-c.spread, c.spread);
    // Only the offset is halved, not the centre, so the two axes get different spans and a mix-up
    // of x and y would show.
    for (int n = 0; n < c.count; ++n) Add(c.centre + d(random), c.centre + d(random) / 2);
    if (c.count == 0) {
      // Both ends of every stretch and the middle of all but one: the widest
      // gap lies inside that one stretch.
      for (int64_t b = 0; b < 65536; ++b) {
        Add(b << 16, b);
        Add((b << 16) | 0xFFFF, b);
        // With its middle cell left out, stretch 4321 has 65534 empty columns in a row, while the
        // others have at most 32767. The expected x span therefore starts at that stretch's last
        // column and wraps round to its first.
        if (b != 4321) Add((b << 16) | 0x8000, b);
      }
    }
    Span xs, ys;
    ASSERT_TRUE(LiveBounds(p.world, xs, ys));
    std::vector<uint32_t> vx, vy;
    for (const auto& [x, y] : cells) {
      vx.push_back(uint32_t(x));
      vy.push_back(uint32_t(y));
    }
    const Span ex = SmallestWrappedSpan(vx), ey = SmallestWrappedSpan(vy);
    EXPECT_EQ(xs.start, ex.start) << c.what;
    EXPECT_EQ(xs.length, ex.length) << c.what;
    EXPECT_EQ(ys.start, ey.start) << c.what;
    EXPECT_EQ(ys.length, ey.length) << c.what;
  }
}

TEST_F(ZoomOutTest, AnyLiveOutsideSeesACellOutsideTheRectangleOnly) {
  Add(100, -50);
  Add(INT32_MIN, 0);
  const uint64_t plane = uint64_t(1) << 32;
  struct Case {
    Span xs, ys;
    bool want;
  };
  // The first rectangle just holds both cells: INT32_MIN with length 2^31 + 101 ends at column
  // 100, and -50 with length 51 ends at row 0. The next two lose one column at the right or the
  // left. A length of 2^32 takes in the whole axis whatever the start, as with {7, plane}.
  const Case cases[] = {
      {{uint32_t(INT32_MIN), (1u << 31) + 101}, {uint32_t(-50), 51}, false},
      {{uint32_t(INT32_MIN), (1u << 31) + 100}, {uint32_t(-50), 51}, true},
      {{uint32_t(INT32_MIN) + 1, (1u << 31) + 100}, {uint32_t(-50), 51}, true},
      {{0, plane}, {uint32_t(-50), 51}, false},
      {{0, plane}, {uint32_t(-49), 51}, true},
      {{uint32_t(INT32_MIN), (1u << 31) + 101}, {7, plane}, false},
      {{0, plane}, {0, plane}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AnyLiveOutside(p.world, c.xs, c.ys), c.want)
        << c.xs.start << "+" << c.xs.length << ", " << c.ys.start << "+" << c.ys.length;
}

}  // namespace
