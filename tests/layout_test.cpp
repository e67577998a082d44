/*
 * Checks the text and pixels of the main window: number formatting, the slider and progress bar
 * geometry after startup, the captions in both languages, and the status fields. The fixture tests
 * work on a program p already built by the fixture, change its state, call DrawRightPanel or
 * DrawStatus, and then look at the screen. Expected positions are literal pixel coordinates, so
 * moving a widget means changing them here too.
 */
#include <gtest/gtest.h>

#include <climits>

#include "panels/captions.h"
#include "platform/font.h"
#include "tests/view_fixture.h"
#include "ui/slider.h"

namespace {

using LayoutTest = ViewTest;

struct PointRow {
  int32_t x, y;
  const char* text;
};

// Each coordinate is padded to eight places with one space between them. Padding is a minimum and
// never cuts: nine-digit 123456789 pushes the second column right by one. INT32_MIN has no
// positive counterpart, so its negation stays INT32_MIN.
TEST(CursorPointText, RightAlignedXAndNegatedY) {
  const PointRow rows[] = {
      {0, 0, "       0        0"},
      {3, -2, "       3        2"},
      {-1, 5, "      -1       -5"},
      {99999999, -9999999, "99999999  9999999"},
      {-9999999, 99999999, "-9999999 -99999999"},
      {123456789, 0, "123456789        0"},
      {INT32_MAX, INT32_MIN + 1, "2147483647 2147483647"},
      // Negation wraps like every plane coordinate.
      {INT32_MIN, INT32_MIN, "-2147483648 -2147483648"},
  };
  for (const PointRow& r : rows) EXPECT_EQ(CursorPointText(r.x, r.y), r.text) << r.x << "," << r.y;
}

TEST_F(LayoutTest, StartupBuildsTheWidgetsInTheirPlaces) {
  EXPECT_EQ(p.zoom.frame.x1, 15);
  EXPECT_EQ(p.zoom.frame.y1, 450);
  EXPECT_EQ(p.zoom.frame.x2, 135);
  EXPECT_EQ(p.zoom.frame.y2, 480);
  EXPECT_EQ(p.zoom.minimum, 1);
  EXPECT_EQ(p.zoom.maximum, 12);
  EXPECT_EQ(p.zoom.value, 5);
  EXPECT_EQ(p.speed.frame.x1, 325);
  EXPECT_EQ(p.speed.frame.x2, 445);
  EXPECT_EQ(p.speed.minimum, 0);
  EXPECT_EQ(p.speed.maximum, 50);
  EXPECT_EQ(p.speed.value, 40);
  EXPECT_EQ(p.zoom.anchor, 0);
  EXPECT_EQ(p.speed.delta, 0);
  EXPECT_EQ(p.zoom.caption.english, "-      Zoom      +");
  EXPECT_EQ(p.zoom.caption.russian, platform::Utf8ToCp866("-   Увеличение   +"));
  EXPECT_EQ(p.speed.caption.english, "<      Speed     >");
  EXPECT_EQ(p.speed.caption.russian, platform::Utf8ToCp866("<    Скорость    >"));
  // CP866 uses one byte per character, so size() counts characters here. The UTF-8 source of the
  // zoom caption would take 28 bytes, as its ten Cyrillic letters need two each.
  EXPECT_EQ(p.zoom.caption.russian.size(), 18u);
  EXPECT_EQ(p.speed.caption.russian.size(), 18u);
  EXPECT_EQ(p.progress.frame.x1, 160);
  EXPECT_EQ(p.progress.frame.x2, 300);
  EXPECT_EQ(p.progress.frame.y2, 470);
  // The line is inset 6 pixels from either side of the frame: 160 + 6 and 300 - 6.
  EXPECT_EQ(p.progress.lineStart, 166);
  EXPECT_EQ(p.progress.lineEnd, 294);
  EXPECT_EQ(p.progress.lineY, 465);
  EXPECT_EQ(p.progress.filled, 0);
  // Background and panel are light grey; the progress frame is blue.
  EXPECT_EQ(gfx.Pixel(5, 5), 7);
  EXPECT_EQ(gfx.Pixel(639, 479), 7);
  EXPECT_EQ(gfx.Pixel(161, 465), 1);
  EXPECT_EQ(gfx.Pixel(299, 465), 1);
}

TEST_F(LayoutTest, RightPanelLabelsFollowTheLanguage) {
  for (uint8_t language : {0, 1}) {
    SCOPED_TRACE(int(language));
    p.Language = language;
    DrawRightPanel(p);
    for (int n : {21, 22, 23}) {
      const CaptionText& c = GetCaption(n);
      const Rect& r = c.rect;
      // The point is the middle of the caption's rectangle moved 5 right and 2 up; language 0
      // selects the Russian text.
      EXPECT_TRUE(ShowsText(r.x1, r.y1, r.x2, r.y2, (r.x1 + r.x2) / 2 + 5, (r.y1 + r.y2) / 2 - 2,
                            language ? c.english : c.russian))
          << n;
    }
  }
}

TEST_F(LayoutTest, StatusShowsNameAndRightAlignedNumbers) {
  p.world.name = "GLIDER";
  p.world.generation = 1234;
  p.world.population = 5;
  p.field.cursor.planeX = 3;
  // The status line negates y, so -2 must appear as 2.
  p.field.cursor.planeY = -2;
  DrawStatus(p);
  EXPECT_TRUE(ShowsText(450, 0, 639, 15, 535, 8, "GLIDER"));
  EXPECT_TRUE(ShowsText(450, 39, 639, 54, 520, 46, "        1234"));
  EXPECT_TRUE(ShowsText(450, 72, 639, 87, 520, 79, "           5"));
  EXPECT_TRUE(ShowsText(450, 460, 639, 476, 540, 468, "       3        2"));

  // A shorter text later leaves nothing of the longer one behind.
  p.world.name.clear();
  p.world.generation = 0;
  DrawStatus(p);
  EXPECT_TRUE(ShowsText(450, 0, 639, 15, 535, 8, ""));
  EXPECT_TRUE(ShowsText(450, 39, 639, 54, 520, 46, "           0"));

  // The counts go past 32 bits; a number longer than its twelve places keeps
  // eleven and the cut mark.
  p.world.SetGeneration64(uint64_t{1} << 32);
  DrawStatus(p);
  EXPECT_TRUE(ShowsText(450, 39, 639, 54, 520, 46, "  4294967296"));
  // This is the largest number that fills the twelve places without a cut mark.
  p.world.SetGeneration64(999999999999);
  DrawStatus(p);
  EXPECT_TRUE(ShowsText(450, 39, 639, 54, 520, 46, "999999999999"));
  // 2^40 is 1099511627776, thirteen digits, so the leading eleven stay and the mark takes the
  // twelfth place.
  p.world.SetGeneration64(uint64_t{1} << 40);
  DrawStatus(p);
  EXPECT_TRUE(ShowsText(450, 39, 639, 54, 520, 46, "10995116277>"));
  EXPECT_EQ(CountText(UINT64_MAX), "18446744073>");
  EXPECT_EQ(CountText(0), "           0");
}

TEST_F(LayoutTest, StatusKeepsTheLabelsAndTheMenuArea) {
  DrawRightPanel(p);
  // Taken after the labels are drawn, so any difference later comes from DrawStatus alone.
  const auto before = Snapshot();
  DrawStatus(p);
  const auto after = Snapshot();
  // Only the four text strips change.
  for (int y = 0; y < platform::kScreenHeight; ++y)
    for (int x = 0; x < platform::kScreenWidth; ++x) {
      const bool strip =
          x >= 450 && ((y <= 15) || (y >= 39 && y <= 54) || (y >= 72 && y <= 87) || (y >= 460 && y <= 476));
      if (!strip) {
        // ASSERT rather than EXPECT ends the test at the first changed pixel instead of reporting
        // thousands.
        ASSERT_EQ(after[size_t(y) * 640 + x], before[size_t(y) * 640 + x]) << x << "," << y;
      }
    }
}

}  // namespace
