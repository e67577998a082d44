/*
 * Drives a ListBox through keys, mouse presses and held-button tracking, and checks its window
 * (Top to Bottom), its selection, the scroll bar parts and the painted pixels. NumberList supplies
 * the rows, and the fixture joins it to a headless machine and a Program that carries the pending
 * key and the mouse position. Items are numbered from 1, and Top and Bottom are both inclusive. A
 * test calls Open first, since that sets the length and draws the list before input is sent.
 */
#include "ui/list_box.h"

#include <gtest/gtest.h>

#include <string>

#include "app/program.h"
#include "platform/headless.h"
#include "platform/scan_codes.h"

namespace {

// A list of `items` numbered rows, at the file list's place (15 rows at (470, 143)).
class NumberList : public ListBox {
 public:
  NumberList() : ListBox(470, 143, 15, 1, 1) {}
  // The list learns its length through this call: a request outside 1..items stores the length in
  // the inherited Count and returns an empty text. Drawing asks for item 0 to trigger that.
  std::string ItemText(int32_t n) override {
    ++calls;
    if (n < 1 || n > items) {
      Count = items;
      return {};
    }
    return "ROW" + std::to_string(n);
  }
  int32_t items = 0;
  int calls = 0;
};

// machine must stay declared before p, because members are built in order and p is constructed
// from it.
struct ListBoxTest : ::testing::Test {
  platform::HeadlessMachine machine;
  Program p{machine};
  NumberList list;

  void SetUp() override { ASSERT_TRUE(machine.OpenGraphics()); }
  // The list object is kept between calls, so a second Open changes the length while the old
  // window and selection carry over.
  void Open(int32_t items) {
    list.items = items;
    list.Draw(p.screen);
    list.DrawScrollBar(p.gfx);
  }
  // HandleKey gets PendingKey itself and zeroes it when it consumes the key, which the tests read
  // back from p.
  void Key(uint8_t code) {
    p.PendingKey = code;
    list.HandleKey(p.screen, p.PendingKey);
  }
  // No release is simulated. A MouseTrack call afterwards acts as the button still held, at
  // whatever position p.mouse then has.
  void Click(int16_t x, int16_t y) {
    p.mouse.MouseX = x;
    p.mouse.MouseY = y;
    list.MousePress(p.screen, p.PendingKey);
  }
  uint8_t Pixel(int x, int y) { return machine.Screen().Pixel(x, y); }
};

namespace scan = platform::scan;
using scan::kDown;
using scan::kEnd;
using scan::kHome;
using scan::kPageDown;
using scan::kPageUp;
using scan::kUp;

TEST(ListBoxGeometry, ConstructorLaysOutTheRowsAndTheScrollBar) {
  NumberList l;
  EXPECT_EQ(l.Bounds.x1, 470);
  // Fifteen rows of 15 pixels give 225; the item area ends one pixel earlier, at 367.
  EXPECT_EQ(l.Bounds.y2, 143 + 225);
  EXPECT_EQ(l.ItemArea.x2, 609);
  EXPECT_EQ(l.ItemArea.y2, 367);
  EXPECT_EQ(l.Bottom, 15);
  EXPECT_EQ(l.UpArrow.rect.y1, 143);
  EXPECT_EQ(l.UpArrow.rect.y2, 153);
  EXPECT_EQ(l.PageUpArea.rect.y1, 153);
  EXPECT_EQ(l.DownArrow.rect.y1, 358);
  EXPECT_EQ(l.DownArrow.rect.y2, 368);
  EXPECT_EQ(l.PageDownArea.rect.y2, 357);
  EXPECT_EQ(l.UpArrow.rect.x1, 610);
  // The arrows have codes of their own because they scroll the window, whereas kUp and kDown move
  // the selection.
  EXPECT_EQ(l.UpArrow.code, kUpArrowCode);
  EXPECT_EQ(l.PageUpArea.code, kPageUp);
  EXPECT_EQ(l.PageDownArea.code, kPageDown);
  EXPECT_EQ(l.DownArrow.code, kDownArrowCode);
  // -1 means that no thumb drag is in progress.
  EXPECT_EQ(l.DragOffset, -1);
}

struct KeyCase {
  const char* name;
  int32_t items;
  std::vector<uint8_t> keys;
  int32_t top, bottom, selected;
};

class ListBoxKeys : public ListBoxTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ListBoxKeys, MoveTheWindowAndTheSelection) {
  const KeyCase& c = GetParam();
  Open(c.items);
  for (uint8_t k : c.keys) Key(k);
  EXPECT_EQ(list.Top, c.top);
  EXPECT_EQ(list.Bottom, c.bottom);
  EXPECT_EQ(list.Selected, c.selected);
  EXPECT_EQ(p.PendingKey, 0);
}

// With 40 items and 15 rows the last full page starts at 40 - 15 + 1 = 26. Two page-downs move the
// selection 1, 16, 31, but the window stops at 26; a third takes the selection to 40. An empty
// list keeps Top and Selected at 1 with Bottom at 0. The names become test names, so they must be
// unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, ListBoxKeys,
    ::testing::Values(KeyCase{"PgDnMovesByTheVisibleRows", 40, {kPageDown}, 16, 30, 16},
                      KeyCase{"PgDnNearTheEndStopsAtTheLastFullPage", 40, {kPageDown, kPageDown}, 26, 40, 31},
                      KeyCase{"PgDnAtTheLastPageSelectsTheLastItem", 40, {kPageDown, kPageDown, kPageDown}, 26, 40, 40},
                      KeyCase{"PgUpBackToTheFirstPage", 40, {kPageDown, kPageUp}, 1, 15, 1},
                      KeyCase{"EndShowsTheLastPage", 40, {kEnd}, 26, 40, 40},
                      KeyCase{"HomeShowsTheFirstPage", 40, {kEnd, kHome}, 1, 15, 1},
                      KeyCase{"DownOnTheLastRowScrollsByOneRow", 40, std::vector<uint8_t>(15, kDown), 2, 16, 16},
                      KeyCase{"DownOnTheLastItemChangesNothing", 40, {kEnd, kDown}, 26, 40, 40},
                      KeyCase{"UpOnTheFirstItemChangesNothing", 40, {kUp}, 1, 15, 1},
                      KeyCase{"UpArrowAtTopOneMovesTheSelection", 40, {kDown, kDown, kUpArrowCode}, 1, 15, 2},
                      KeyCase{"DownArrowScrollsWindowAndSelection", 40, {kDown, kDownArrowCode}, 2, 16, 3},
                      KeyCase{"DownArrowAtTheEndMovesTheSelection", 40, {kEnd, kUp, kUp, kDownArrowCode}, 26, 40, 39},
                      KeyCase{"ShortListEndAndPgDn", 5, {kEnd, kPageDown, kDownArrowCode}, 1, 5, 5},
                      KeyCase{"ShortListHome", 5, {kEnd, kHome, kUpArrowCode}, 1, 5, 1},
                      KeyCase{"EmptyListEveryKey",
                              0,
                              {kUp, kDown, kPageUp, kPageDown, kHome, kEnd, kUpArrowCode, kDownArrowCode},
                              1,
                              0,
                              1}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

TEST_F(ListBoxTest, EscStaysForTheDialogLoopAndEveryOtherKeyIsConsumed) {
  Open(40);
  Key(scan::kEsc);
  // The scan code of Esc is 1, and it must survive so that the caller can still see it.
  EXPECT_EQ(p.PendingKey, 1);
  for (uint8_t k : {scan::kEnter, scan::kSpace, scan::kIns, scan::kF1, kDown}) {
    Key(k);
    EXPECT_EQ(p.PendingKey, 0) << int(k);
  }
}

TEST_F(ListBoxTest, TheExtendedFlagPlaysNoPart) {
  Open(40);
  p.ExtendedKey = 1;
  Key(kDown);
  p.ExtendedKey = 0;
  Key(kDown);
  EXPECT_EQ(list.Selected, 3);
}

TEST_F(ListBoxTest, AShortListKeepsItsRowsWhiteAndItsThumbFillsTheTrack) {
  Open(5);
  EXPECT_EQ(list.Top, 1);
  EXPECT_EQ(list.Bottom, 5);
  EXPECT_EQ(list.Thumb.rect.y1, 154);
  EXPECT_EQ(list.Thumb.rect.y2, 154 + 204);
  // Row 1 carries the bar, rows 6..15 are white.
  EXPECT_EQ(Pixel(472, 144), 9);
  // row counts from 0, so 5 is the sixth row; the sample lies 7 pixels down, in the middle of the
  // row.
  for (int row = 5; row < 15; ++row) EXPECT_EQ(Pixel(472, 143 + row * 15 + 7), 15) << row;
  // Only the visible rows and item 0 were asked for.
  EXPECT_EQ(list.calls, 1 + 5);
}

TEST_F(ListBoxTest, ThumbFollowsTheWindow) {
  Open(100);
  EXPECT_EQ(list.Thumb.rect.y1, 154);
  // The thumb takes the visible share of the 204-pixel track, rounded down: 3060 / 100 gives 30.
  EXPECT_EQ(list.Thumb.rect.y2, 154 + (15 * 204) / 100);
  Key(kEnd);  // Top 86, Bottom 100
  // Top 86 has 85 items above it, and 17340 / 100 gives 173, so the thumb runs from 327 to 357.
  EXPECT_EQ(list.Thumb.rect.y1, 154 + (85 * 204) / 100);
  EXPECT_EQ(list.Thumb.rect.y2, list.Thumb.rect.y1 + (15 * 204) / 100);
  EXPECT_EQ(list.PageUpArea.rect.y2, list.Thumb.rect.y1 - 1);
  EXPECT_EQ(list.PageDownArea.rect.y1, list.Thumb.rect.y2 + 1);
}

TEST_F(ListBoxTest, DrawPaintsTheBarBehindTheSelectedRowAndTheTextInBlack) {
  Open(40);
  Key(kDown);
  Key(kDown);  // item 3, third row
  const int rowTop = 143 + 2 * 15;
  EXPECT_EQ(Pixel(471, rowTop), 9);
  EXPECT_EQ(Pixel(471, rowTop + 14), 9);
  EXPECT_EQ(Pixel(471, rowTop + 15), 15);
  EXPECT_EQ(Pixel(471, 143), 15);  // the bar left the first row
  int black = 0;
  for (int y = rowTop; y < rowTop + 15; ++y)
    for (int x = 470; x < 610; ++x) black += Pixel(x, y) == 0;
  // A loose lower bound shows that text was drawn without tying the test to exact glyph shapes.
  EXPECT_GT(black, 10);
}

TEST_F(ListBoxTest, AClickBelowTheLastItemSelectsTheLastItem) {
  Open(5);
  Click(500, 143 + 10 * 15 + 3);
  EXPECT_EQ(list.Selected, 5);
  // Offset 14 is the last pixel of the second row and must still count as that row.
  Click(500, 143 + 1 * 15 + 14);
  EXPECT_EQ(list.Selected, 2);
}

TEST_F(ListBoxTest, AClickOnARowSelectsItInAScrolledWindow) {
  Open(40);
  Key(kPageDown);  // Top 16
  Click(470, 143 + 4 * 15);
  // Top 16 plus four rows down is item 20; the click leaves the window where it was.
  EXPECT_EQ(list.Selected, 20);
  EXPECT_EQ(list.Top, 16);
}

TEST_F(ListBoxTest, DraggingTheThumbOverTheWholeTrackStopsAtTheEnd) {
  Open(100);
  Click(615, list.Thumb.rect.y1 + 2);
  // DragOffset holds the distance from the thumb's top to the pointer, so the thumb does not jump
  // when grabbed.
  EXPECT_EQ(list.DragOffset, 2);
  p.mouse.MouseY = int16_t(p.mouse.MouseY + 204);
  list.MouseTrack(p.screen, p.PendingKey);
  // The pointer asks for a position past the end, so Top is held at 100 - 15 + 1 = 86, and the
  // selection follows it.
  EXPECT_EQ(list.Top, 86);
  EXPECT_EQ(list.Bottom, 100);
  EXPECT_EQ(list.Selected, 86);
  // Dragging back up past the start stops at the first page.
  p.mouse.MouseY = 100;
  list.MouseTrack(p.screen, p.PendingKey);
  EXPECT_EQ(list.Top, 1);
  EXPECT_EQ(list.Selected, 1);
}

TEST_F(ListBoxTest, ADragIgnoresThePointerOutsideTheScrollBarColumn) {
  Open(100);
  Click(615, list.Thumb.rect.y1);
  p.mouse.MouseX = 500;
  p.mouse.MouseY = 300;
  list.MouseTrack(p.screen, p.PendingKey);
  EXPECT_EQ(list.Top, 1);
  p.mouse.MouseX = 606;  // just inside: UpArrow x1 - 5 < x
  list.MouseTrack(p.screen, p.PendingKey);
  EXPECT_GT(list.Top, 1);
}

TEST_F(ListBoxTest, ArrowsAndPageAreasActWhileTheButtonIsHeld) {
  Open(100);
  Click(615, 360);  // down arrow
  EXPECT_EQ(list.Top, 2);
  // Tracking with the pointer still on the arrow repeats the scroll, as a held button does.
  list.MouseTrack(p.screen, p.PendingKey);
  EXPECT_EQ(list.Top, 3);
  Click(615, 350);  // page-down area below the thumb
  // The two arrow steps took the selection from 1 to 3 along with the window, and the page adds
  // 15.
  EXPECT_EQ(list.Selected, 3 + 15);
  Click(615, 145);  // up arrow
  EXPECT_EQ(list.Top, 17);
  EXPECT_EQ(p.PendingKey, 0);
  EXPECT_EQ(list.DragOffset, -1);
}

TEST_F(ListBoxTest, TheLastPixelRowOfTheUpArrowIsTheArrowAlone) {
  // That row is also the page-up area's first: one click there scrolls by one row only.
  Open(100);
  Key(kEnd);
  ASSERT_EQ(list.Top, 86);
  ASSERT_EQ(list.PageUpArea.rect.y1, list.UpArrow.rect.y2);
  Click(615, int16_t(list.UpArrow.rect.y2));
  // A page step would have moved Top by 15, to 71, so 85 proves that only the arrow acted.
  EXPECT_EQ(list.Top, 85);
  EXPECT_EQ(list.Selected, 99);
}

TEST_F(ListBoxTest, AnEmptyListIsHarmless) {
  Open(0);
  EXPECT_EQ(list.Selected, 1);
  EXPECT_EQ(list.Top, 1);
  EXPECT_EQ(list.Bottom, 0);
  // No selection to show: every row white, no bar.
  for (int y = 143; y <= 367; y += 7) EXPECT_EQ(Pixel(472, y), 15) << y;
  EXPECT_EQ(list.Thumb.rect.y1, 154);
  // With no items the thumb covers the whole track, 154 + 204, as it does for a list that fits.
  EXPECT_EQ(list.Thumb.rect.y2, 358);
  // These positions cover both arrows and the thumb.
  for (int16_t y : {int16_t(150), int16_t(200), int16_t(360), int16_t(145), int16_t(340)}) Click(615, y);
  Click(500, 300);
  p.mouse.MouseY = 400;
  list.MouseTrack(p.screen, p.PendingKey);
  list.Scroll(p.screen, 5);
  list.Scroll(p.screen, -5);
  list.MoveSelection(p.screen, 3);
  EXPECT_EQ(list.Selected, 1);
  EXPECT_EQ(list.Top, 1);
  EXPECT_EQ(list.Bottom, 0);
}

TEST_F(ListBoxTest, TheWindowGrowsBackWhenAShortListHasGrown) {
  Open(0);
  Open(3);
  EXPECT_EQ(list.Bottom, 3);
  Open(40);
  EXPECT_EQ(list.Top, 1);
  EXPECT_EQ(list.Bottom, 15);
  Key(kPageDown);
  EXPECT_EQ(list.Selected, 16);
}

TEST_F(ListBoxTest, TheNextDrawBringsTheWindowBackInsideAShorterList) {
  Open(100);
  Key(kEnd);
  list.items = 50;
  // Draw alone must repair the window, with no key in between: 50 - 15 + 1 gives Top 36, and the
  // selection drops from 100 to the last item.
  list.Draw(p.screen);
  EXPECT_EQ(list.Top, 36);
  EXPECT_EQ(list.Bottom, 50);
  EXPECT_EQ(list.Selected, 50);
}

}  // namespace
