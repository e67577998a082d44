// The menu panel: the button table, what each command set draws, the
// highlight, and the language switch seen in pixels.
#include <gtest/gtest.h>

#include <vector>

#include "app/dispatch.h"
#include "app/input.h"
#include "app/menu.h"
#include "tests/harness.h"
#include "ui/rect.h"

namespace {

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(s.Start()); }
  Program& p() { return s.program; }
  // Both corners are included. The row-by-row order matters: the language test below walks two
  // such areas with one running index.
  std::vector<uint8_t> Area(int x1, int y1, int x2, int y2) {
    std::vector<uint8_t> v;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) v.push_back(s.Pixel(x, y));
    return v;
  }
  // Captions are drawn in colour 6, brown, so a count above 0 serves here as the sign that
  // something is drawn in the rectangle.
  int Count(const Rect& r, uint8_t colour) {
    int n = 0;
    for (int y = r.y1; y <= r.y2; ++y)
      for (int x = r.x1; x <= r.x2; ++x) n += s.Pixel(x, y) == colour;
    return n;
  }
  ScopedTempDir dir;
  Session s;
};

// Buttons 0 to 11 form the main menu with 21 characters each, 12 to 15 the dialogs' buttons with
// 20.
TEST(MenuButtons, CaptionsAreCodePage866OfTheFixedLengths) {
  for (int b = 0; b < 16; ++b) {
    const MenuButton& m = GetMenuButton(b);
    const size_t length = b < 12 ? 21 : 20;
    EXPECT_EQ(m.caption.russian.size(), length) << b;
    EXPECT_EQ(m.caption.english.size(), length) << b;
  }
  // Code page 866: capital Es is 0x91, small er 0xE0.
  EXPECT_EQ(uint8_t(GetMenuButton(0).caption.russian[0]), 0x91);
  // The cast is needed where char is signed: there the byte 0xE0 reads as -32 and would not equal
  // 224.
  EXPECT_EQ(uint8_t(GetMenuButton(0).caption.russian[2]), 0xE0);
  EXPECT_EQ(GetMenuButton(10).caption.english, "Autogeneration  WhEnt");
  EXPECT_EQ(GetMenuButton(15).scanCode, scan::kEsc);
  EXPECT_EQ(GetMenuButton(6).extended, 1);
  EXPECT_EQ(GetMenuButton(8).caption.rect.y1, GetMenuButton(9).caption.rect.y1);
}

// The sets follow each other on one screen, so a caption left over from the set before fails as
// surely as a missing one.
TEST_F(MenuTest, OnlyOfferedButtonsAreDrawn) {
  for (CommandSet set : {EmptyFieldCommands, BirthCommands, EvolvedCommands, RunningCommands}) {
    SetCommandSet(p(), set);
    for (int b = 0; b < 12; ++b) {
      // In their shared rectangle the brown of the one offered would be counted for the other as
      // well.
      if (b == 8 || b == 9) continue;  // they share one place
      const int brown = Count(GetMenuButton(b).caption.rect, 6);
      EXPECT_EQ(brown > 0, set.Has(b)) << set.bits << " button " << b;
    }
  }
}

TEST_F(MenuTest, SlidersByCommandSet) {
  // The thumbs are centred on x = 61 and x = 415, the places where the input tests press to start
  // a drag.
  const Rect zoomThumb{58, 462, 64, 478}, speedThumb{412, 462, 418, 478};
  struct Case {
    CommandSet set;
    bool zoom, speed;
  };
  const Case cases[] = {{EmptyFieldCommands, true, false},
                        {RunningCommands, true, true},
                        {ListDialogCommands, true, false},
                        {FileDialogCommands, false, false},
                        {MessageCommands, false, false}};
  for (const Case& c : cases) {
    SetCommandSet(p(), c.set);
    EXPECT_EQ(Count(zoomThumb, 6) > 0, c.zoom) << c.set.bits;
    EXPECT_EQ(Count(speedThumb, 6) > 0, c.speed) << c.set.bits;
  }
}

TEST_F(MenuTest, OutOfMemoryCaptionTakesTheRunButtonsPlace) {
  const Rect place{460, 350, 630, 370};
  SetCommandSet(p(), BirthCommands);
  const auto birth = Area(460, 350, 630, 370);
  SetCommandSet(p(), OutOfMemoryCommands);
  EXPECT_GT(Count(place, 6), 0);
  // Brown alone proves little, since the run button drawn before had some too; the picture must
  // also have changed.
  EXPECT_NE(Area(460, 350, 630, 370), birth);
  EXPECT_EQ(Count(GetMenuButton(10).caption.rect, 6), 0) << "no run buttons";
}

// The block of colour 4 lies above the dialog buttons. It must survive the change of set, while
// the button area is drawn anew with button 15 and without 13.
TEST_F(MenuTest, DialogSetClearsOnlyTheButtonArea) {
  p().gfx.SetFillStyle(4);
  p().gfx.Bar(470, 100, 480, 110);  // stands for a dialog's contents
  SetCommandSet(p(), MessageCommands);
  EXPECT_EQ(s.Pixel(475, 105), 4);
  EXPECT_GT(Count(GetMenuButton(15).caption.rect, 6), 0);
  EXPECT_EQ(Count(GetMenuButton(13).caption.rect, 6), 0);
}

TEST_F(MenuTest, HighlightFollowsThePointerAndSurvivesASetChangeThatKeepsTheButton) {
  MouseEventHandler(p(), 0x7F, 0, 540, 427);  // Quit
  TickHandler(p());
  ServeActions(p(), kMainLoopMask);
  ASSERT_EQ(p().HighlightedButton, 11);
  const Rect quit = GetMenuButton(11).caption.rect;
  EXPECT_EQ(s.Pixel(quit.x1, quit.y1), 15) << "light top-left edge";
  EXPECT_EQ(s.Pixel(quit.x2, quit.y2), 6) << "brown shadow";
  // From here to the next mouse event the pointer rests at (540, 427), so SetCommandSet itself has
  // to look up which offered button lies under it: 11, then 15, then 11 again.
  SetCommandSet(p(), BirthCommands);  // Quit stays offered
  EXPECT_EQ(p().HighlightedButton, 11);
  EXPECT_EQ(s.Pixel(quit.x2, quit.y2), 6);
  SetCommandSet(p(), ConfirmCommands);  // Quit goes; Cancel takes a smaller part of its place
  EXPECT_EQ(p().HighlightedButton, 15);
  SetCommandSet(p(), EvolvedCommands);
  EXPECT_EQ(p().HighlightedButton, 11);
  // Moving away erases the frame.
  SetCommandSet(p(), BirthCommands);
  MouseEventHandler(p(), 0x7F, 0, 540, 260);  // between Language and Clear
  TickHandler(p());
  ServeActions(p(), kMainLoopMask);
  EXPECT_EQ(p().HighlightedButton, kNoButton);
  // Back to panel grey, 7, where the brown shadow was.
  EXPECT_EQ(s.Pixel(quit.x2, quit.y2), 7);
}

TEST_F(MenuTest, RightShiftRepaintsEveryCaptionInTheOtherLanguageInPlace) {
  SetCommandSet(p(), BirthCommands);
  const auto russian = Area(458, 88, 632, 442);
  // The key is planted and its flag raised by hand, so HandleKeys runs without a keyboard byte or
  // a tick.
  p().PendingKey = scan::kRightShift;
  Raise(p(), KeyPending);
  HandleKeys(p());
  ASSERT_EQ(p().Language, 1);
  const auto english = Area(458, 88, 632, 442);
  EXPECT_NE(russian, english);
  for (int b = 0; b < 12; ++b) {
    if (!BirthCommands.Has(b)) continue;
    const Rect r = GetMenuButton(b).caption.rect;
    // Each button's text stays inside its own area, in both languages.
    EXPECT_GT(Count(r, 6), 0) << b;
  }
  // Outside the button areas the column is plain panel grey in both languages
  // (the sliders and the progress bar live below it).
  auto inButton = [&](int x, int y) {
    // The areas of the dialog buttons are left out of the grey check too, though this set does not
    // offer them.
    for (int b = 0; b < 16; ++b) {
      const Rect r = GetMenuButton(b).caption.rect;
      if (x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2) return true;
    }
    return false;
  };
  // The index must advance for skipped pixels too, hence the ++i in the loop header. With 175
  // columns, pixel (x, y) is at (y - 88) * 175 + (x - 458).
  size_t i = 0;
  for (int y = 88; y <= 442; ++y)
    for (int x = 458; x <= 632; ++x, ++i) {
      if (inButton(x, y)) continue;
      ASSERT_EQ(russian[i], 7) << x << "," << y;
      ASSERT_EQ(english[i], 7) << x << "," << y;
    }
  p().PendingKey = scan::kRightShift;
  Raise(p(), KeyPending);
  HandleKeys(p());
  EXPECT_EQ(p().Language, 0);
  // An exact match also shows that no pixel of the English captions is left behind.
  EXPECT_EQ(Area(458, 88, 632, 442), russian) << "switching back restores the same picture";
}

}  // namespace
