/*
 * Draws bars, lines, rectangles, text and saved blocks on a fresh Surface in each test and reads
 * the result back through Pixel. Some tests scan the whole screen for one colour and compare its
 * bounding box and pixel count; others work out the wanted colour of every pixel in a region.
 * Colour, fill style, line thickness and font are state held by the surface, so a setter has to
 * come before the drawing call it is meant for. Pixels that nothing has drawn are expected to read
 * 0.
 */
#include "platform/surface.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/font.h"

using platform::kScreenHeight;
using platform::kScreenWidth;
using platform::Surface;

namespace {

// The pixels of colour c, as their bounding box and count.
struct Ink {
  // The bounds start inverted, so the first matching pixel sets all four. A colour that is absent
  // leaves x2 and y2 at -1 and count at 0.
  int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1, count = 0;
};
Ink InkOf(const Surface& s, uint8_t c) {
  Ink k;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (s.Pixel(x, y) == c) {
        k.x1 = std::min(k.x1, x), k.y1 = std::min(k.y1, y);
        k.x2 = std::max(k.x2, x), k.y2 = std::max(k.y2, y);
        ++k.count;
      }
  return k;
}

}  // namespace

TEST(Surface, BarCornersAreInclusive) {
  Surface s;
  s.SetFillStyle(4);
  // Columns 10 to 13 and rows 20 to 22 make 4 x 3 pixels; with exclusive end corners it would be 3
  // x 2.
  s.Bar(10, 20, 13, 22);
  const Ink k = InkOf(s, 4);
  EXPECT_EQ(k.x1, 10);
  EXPECT_EQ(k.y1, 20);
  EXPECT_EQ(k.x2, 13);
  EXPECT_EQ(k.y2, 22);
  EXPECT_EQ(k.count, 4 * 3);
}

TEST(Surface, BarPastTheRightEdgeIsClippedNotWrapped) {
  Surface s;
  s.SetFillStyle(7);
  // Only columns 450 to 639 are on the screen, which is 190 in each of the two rows.
  s.Bar(450, 100, 700, 101);
  const Ink k = InkOf(s, 7);
  EXPECT_EQ(k.x1, 450);
  EXPECT_EQ(k.x2, 639);
  EXPECT_EQ(k.y1, 100);
  EXPECT_EQ(k.y2, 101);
  EXPECT_EQ(k.count, 190 * 2);  // nothing spilled into the next rows
  // Clips at the left and the bottom at once, leaving columns 0 to 3 and rows 470 to 479. The box
  // k was measured before this bar, so using colour 7 again does not disturb it.
  s.Bar(-5, 470, 3, 600);
  EXPECT_EQ(s.Pixel(0, 479), 7);
  EXPECT_EQ(s.Pixel(3, 470), 7);
  EXPECT_EQ(s.Pixel(4, 470), 0);
}

TEST(Surface, ThickRectangleLiesExactlyOnTheFrameAroundTheFieldWindow) {
  Surface s;
  s.SetFillStyle(11);
  s.Bar(20, 20, 440, 440);  // the window the frame surrounds
  s.SetColour(4);
  s.SetLineThickness(3);
  s.Rectangle(17, 17, 443, 443);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      // A line three pixels thick covers 16 to 18 around 17 and 442 to 444 around 443, so the
      // frame is what lies within 16 to 444 but outside 19 to 441. The window begins at 20, which
      // leaves a ring one pixel wide at 19 and 441 that must stay 0.
      const bool outer = x >= 16 && x <= 444 && y >= 16 && y <= 444;
      const bool inner = x >= 19 && x <= 441 && y >= 19 && y <= 441;
      const bool window = x >= 20 && x <= 440 && y >= 20 && y <= 440;
      const uint8_t want = outer && !inner ? 4 : window ? 11 : 0;
      ASSERT_EQ(s.Pixel(x, y), want) << "at " << x << "," << y;
    }
}

TEST(Surface, ThickLineIsCentredOnItsCoordinates) {
  Surface s;
  s.SetColour(2);
  s.SetLineThickness(3);
  s.Line(100, 50, 200, 50);
  s.Line(300, 100, 300, 150);
  // Both lines share colour 2, so this box spans the two: its top is the horizontal line's 50 - 1,
  // its bottom the vertical line's end.
  Ink h = InkOf(s, 2);
  EXPECT_EQ(h.y1, 49);
  EXPECT_EQ(h.y2, 150);  // the vertical line ends at its end point
  for (int x = 100; x <= 200; ++x)
    for (int y = 49; y <= 51; ++y) ASSERT_EQ(s.Pixel(x, y), 2) << x << "," << y;
  for (int y = 100; y <= 150; ++y)
    for (int x = 299; x <= 301; ++x) ASSERT_EQ(s.Pixel(x, y), 2) << x << "," << y;
  EXPECT_EQ(s.Pixel(150, 48), 0);
  EXPECT_EQ(s.Pixel(150, 52), 0);
  EXPECT_EQ(s.Pixel(298, 125), 0);
  EXPECT_EQ(s.Pixel(302, 125), 0);
}

TEST(Surface, ThickLineEndsExactlyAtItsEndPoints) {
  // Either direction, mostly horizontal or mostly vertical: the ink spans the
  // end points along the line and one pixel to each side across it.
  struct Case {
    int x1, y1, x2, y2;
    Ink want;
  };
  // The last number is the pixel count, three for each step along the longer axis with both ends
  // included. From (10,10) to (20,14) there are 11 columns, hence 33, and the thickness widens y
  // to 9..15; from (40,60) to (43,40) there are 21 rows, hence 63, and it widens x to 39..44. A
  // single point is treated as horizontal: three pixels, one above another.
  const Case cases[] = {
      {100, 50, 200, 50, {100, 49, 200, 51, 303}},
      {200, 50, 100, 50, {100, 49, 200, 51, 303}},
      {300, 100, 300, 150, {299, 100, 301, 150, 153}},
      {300, 150, 300, 100, {299, 100, 301, 150, 153}},
      {10, 10, 20, 14, {10, 9, 20, 15, 33}},
      {40, 60, 43, 40, {39, 40, 44, 60, 63}},
      {5, 5, 5, 5, {5, 4, 5, 6, 3}},
  };
  for (const Case& c : cases) {
    Surface s;
    s.SetColour(2);
    s.SetLineThickness(3);
    s.Line(c.x1, c.y1, c.x2, c.y2);
    const Ink k = InkOf(s, 2);
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
    EXPECT_EQ(k.x1, c.want.x1);
    EXPECT_EQ(k.y1, c.want.y1);
    EXPECT_EQ(k.x2, c.want.x2);
    EXPECT_EQ(k.y2, c.want.y2);
    EXPECT_EQ(k.count, c.want.count);
  }
}

TEST(Surface, ThickRectangleClosesItsCorners) {
  Surface s;
  s.SetColour(5);
  s.SetLineThickness(3);
  s.Rectangle(60, 40, 30, 70);  // corners in any order
  // The scan reaches one pixel beyond the expected ink on every side, so a corner that sticks out
  // fails as well as one with a gap.
  for (int y = 38; y <= 72; ++y)
    for (int x = 28; x <= 62; ++x) {
      const bool band = x <= 31 || x >= 59 || y <= 41 || y >= 69;
      const bool ink = x >= 29 && x <= 61 && y >= 39 && y <= 71 && band;
      ASSERT_EQ(s.Pixel(x, y), ink ? 5 : 0) << x << "," << y;
    }
}

TEST(Surface, ThinLinesDrawBothEnds) {
  struct Case {
    int x1, y1, x2, y2, pixels;
  };
  // The count is the longer axis's distance plus one: (0,100) to (30,110) gives 30 + 1 = 31, and a
  // single point gives 1.
  const Case cases[] = {
      {10, 10, 20, 10, 11}, {20, 10, 10, 10, 11}, {5, 5, 5, 30, 26},   {5, 30, 5, 5, 26},
      {0, 0, 9, 9, 10},     {9, 0, 0, 9, 10},     {40, 40, 40, 40, 1}, {0, 100, 30, 110, 31},
  };
  for (const Case& c : cases) {
    Surface s;
    s.SetColour(15);
    s.SetLineThickness(1);
    s.Line(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(s.Pixel(c.x1, c.y1), 15) << c.x1 << "," << c.y1;
    EXPECT_EQ(s.Pixel(c.x2, c.y2), 15) << c.x2 << "," << c.y2;
    EXPECT_EQ(InkOf(s, 15).count, c.pixels) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
  }
}

TEST(Surface, ThinRectangleIsTheOutlineOnly) {
  Surface s;
  s.SetColour(1);
  s.SetLineThickness(1);
  s.Rectangle(30, 40, 35, 44);
  const Ink k = InkOf(s, 1);
  EXPECT_EQ(k.x1, 30);
  EXPECT_EQ(k.y1, 40);
  EXPECT_EQ(k.x2, 35);
  EXPECT_EQ(k.y2, 44);
  // Two full rows of 6, and two sides of 3 because the corners already belong to the rows.
  EXPECT_EQ(k.count, 2 * 6 + 2 * 3);
  EXPECT_EQ(s.Pixel(32, 42), 0);
}

TEST(Surface, TextIsCentredOnThePointAndDrawsOnlyItsStrokes) {
  platform::Font font;
  ASSERT_TRUE(font.Load());
  Surface s;
  s.SetFont(&font);
  s.SetFillStyle(7);
  s.Bar(0, 0, 639, 479);
  s.SetColour(4);
  // Full blocks show the cells the text occupies: one 6 x 12 cell a character.
  s.OutText(100, 100, "\xDB\xDB");
  Ink k = InkOf(s, 4);
  // Two cells are 12 pixels wide and 12 high, so centring on 100 runs from 100 - 6 = 94 to 105 on
  // both axes.
  EXPECT_EQ(k.x1, 94);
  EXPECT_EQ(k.x2, 105);
  EXPECT_EQ(k.y1, 94);
  EXPECT_EQ(k.y2, 105);
  EXPECT_EQ(k.count, 2 * 72);
  EXPECT_EQ(s.TextWidth("\xDB\xDB"), 12);

  s.SetColour(1);
  s.OutText(300, 200, "\xDB\xDB\xDB");
  k = InkOf(s, 1);
  // Three cells are 18 wide: 300 - 9 = 291 up to 308.
  EXPECT_EQ(k.x1, 291);
  EXPECT_EQ(k.x2, 308);
  EXPECT_EQ(k.y1, 194);
  EXPECT_EQ(k.y2, 205);

  // A letter leaves the background between its strokes.
  s.SetColour(15);
  s.OutText(400, 300, "A");
  k = InkOf(s, 15);
  EXPECT_GT(k.count, 5);
  EXPECT_LT(k.count, 72);
  EXPECT_GE(k.x1, 397);
  EXPECT_LE(k.x2, 402);
  // The top left corner of the letter's cell, (400 - 3, 300 - 6), must still show the bar behind
  // it.
  EXPECT_EQ(s.Pixel(397, 294), 7);
}

TEST(Surface, SavedBlockOf21By21FitsItsImageSizeAndRestoresExactly) {
  const unsigned size = Surface::ImageSize(0, 0, 20, 20);
  EXPECT_GE(size, 21u * 21u);
  // The size depends on the extent of the block, not on its position.
  EXPECT_EQ(Surface::ImageSize(100, 100, 120, 120), size);

  Surface s;
  // The colour changes by 7 per column and 3 per row, modulo 16, so a block restored one pixel off
  // or transposed would not match.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) s.SetPixel(200 + x, 150 + y, uint8_t((x * 7 + y * 3) % 16));
  std::vector<uint8_t> buffer(size);  // exactly the reported size
  s.GetImage(203, 152, 223, 172, buffer.data());

  s.SetFillStyle(9);
  // This bar covers the whole 30 x 30 pattern, so the pattern can only come back from the buffer.
  s.Bar(190, 140, 240, 190);
  s.PutImage(203, 152, buffer.data());
  for (int y = 140; y <= 190; ++y)
    for (int x = 190; x <= 240; ++x) {
      const bool inBlock = x >= 203 && x <= 223 && y >= 152 && y <= 172;
      const uint8_t want = inBlock ? uint8_t(((x - 200) * 7 + (y - 150) * 3) % 16) : 9;
      ASSERT_EQ(s.Pixel(x, y), want) << x << "," << y;
    }

  // Restored elsewhere, and clipped at the edge.
  s.PutImage(630, 470, buffer.data());
  EXPECT_EQ(s.Pixel(630, 470), s.Pixel(203, 152));
  // From (630,470) only 10 columns and 10 rows fit, so the last screen pixel shows offset (9,9) of
  // the block, which is (212,161) in the first copy.
  EXPECT_EQ(s.Pixel(639, 479), s.Pixel(212, 161));
}

TEST(Surface, EveryChangeBumpsTheVersion) {
  Surface s;
  uint64_t v = s.Version();
  // Takes the current version as the new base after comparing, so each expectation covers only the
  // calls made since the previous one.
  const auto changed = [&] {
    const bool c = s.Version() != v;
    v = s.Version();
    return c;
  };
  s.SetFillStyle(3);
  s.Bar(0, 0, 5, 5);
  EXPECT_TRUE(changed());
  s.Line(0, 0, 10, 10);
  EXPECT_TRUE(changed());
  s.SetPixel(1, 1, 5);
  EXPECT_TRUE(changed());
  std::vector<uint8_t> b(Surface::ImageSize(0, 0, 20, 20));
  s.GetImage(0, 0, 20, 20, b.data());
  // GetImage only reads the screen, so the version must stay as it was.
  EXPECT_FALSE(changed());
  s.PutImage(50, 50, b.data());
  EXPECT_TRUE(changed());
}
