// The hot-keys pages: F1's page as described with one line on its free row,
// and the additions' page behind PgDn, in both languages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/menu.h"
#include "panels/additions_page.h"
#include "panels/captions.h"
#include "panels/messages.h"
#include "platform/colours.h"
#include "tests/dialog_script.h"

namespace {

using Picture = std::vector<uint8_t>;

// The dialog column above the Cancel button: the header, both boxes, the strip between them.
constexpr int kLeft = 458, kRight = 632, kTop = 88, kBottom = 417;

Picture Column(const platform::Surface& g) {
  Picture v;
  for (int y = kTop; y <= kBottom; ++y)
    for (int x = kLeft; x <= kRight; ++x) v.push_back(g.Pixel(x, y));
  return v;
}

// The described page as drawn inside its frame: records 1 to 12 and the credit line.
Picture DescribedPage(uint8_t language) {
  platform::HeadlessMachine m;
  EXPECT_TRUE(m.OpenGraphics());
  platform::Surface& g = m.Screen();
  g.SetFillStyle(platform::kLightGrey);
  g.Bar(kLeft, kTop, kRight, 442);
  g.SetColour(platform::kRed);
  g.SetLineThickness(3);
  g.Rectangle(460, 90, 630, 440);
  DrawCaption(g, GetCaption(17), language);
  g.SetFillStyle(platform::kWhite);
  g.Bar(470, 115, 620, 380);
  g.Bar(470, 400, 620, 415);
  g.SetColour(platform::kBlack);
  for (int n = 1; n <= 12; ++n) DrawCaption(g, GetCaption(n), language);
  g.OutText(550, 407, kCreditLine);
  return Column(g);
}

int BlackIn(const platform::Surface& g, int x1, int y1, int x2, int y2) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += g.Pixel(x, y) == platform::kBlack;
  return n;
}

class HelpPages : public ::testing::TestWithParam<uint8_t> {
 protected:
  platform::Surface& g() { return s.machine.Screen(); }
  ScopedTempDir dir;
  Session s;
  DialogScript script{s};
};

TEST_P(HelpPages, F1ShowsTheDescribedPageWithOneLineOnItsFreeRow) {
  const uint8_t language = GetParam();
  if (language == 1) script.Key(scan::kRightShift);
  script.Key(scan::kF1);
  Picture shown;
  script.Check([&] { shown = Column(g()); });
  script.Key(scan::kEsc);
  ASSERT_TRUE(script.RunToQuit());
  const Picture described = DescribedPage(language);
  const Rect& hint = AdditionsPageHint().rect;
  int differ = 0, outside = 0;
  for (int y = kTop; y <= kBottom; ++y)
    for (int x = kLeft; x <= kRight; ++x) {
      const size_t at = size_t(y - kTop) * (kRight - kLeft + 1) + size_t(x - kLeft);
      if (shown[at] == described[at]) continue;
      ++differ;
      // Black on the white row, inside the box.
      if (y <= hint.y1 || y >= hint.y2 || x < 471 || x > 619 || shown[at] != platform::kBlack) ++outside;
    }
  EXPECT_GT(differ, 30) << "the line to the second page";
  EXPECT_EQ(outside, 0) << "everything else as described";
  // The row between record 11 and the new line stays blank.
  EXPECT_GT(hint.y1, GetCaption(11).rect.y2 + 10);
}

TEST_P(HelpPages, PgDnShowsTheAdditionsPageAndPgUpTurnsBack) {
  const uint8_t language = GetParam();
  if (language == 1) script.Key(scan::kRightShift);
  script.Key(scan::kF1);
  Picture first;
  script.Check([&] { first = Column(g()); });
  script.Key(scan::kPageDown, true);  // the grey key
  Picture second;
  CommandSet set{};
  script.Check([&] {
    second = Column(g());
    set = s.program.commandSet;
    const std::vector<CaptionText>& lines = AdditionsPageLines();
    for (const CaptionText& line : lines) {
      SCOPED_TRACE(language ? line.english : line.russian);
      // Each line's text on its row of the white box, and nothing beside the box.
      EXPECT_GT(BlackIn(g(), 471, line.rect.y1 + 1, 619, line.rect.y2 - 1), 20);
      EXPECT_EQ(BlackIn(g(), 458, line.rect.y1, 470, line.rect.y2), 0);
      EXPECT_EQ(BlackIn(g(), 620, line.rect.y1, 632, line.rect.y2), 0);
    }
    // Under the last line the box is empty; the header and the lower box stay.
    EXPECT_EQ(BlackIn(g(), 470, lines.back().rect.y2 + 1, 620, 380), 0);
    EXPECT_GT(BlackIn(g(), 470, 400, 620, 415), 20);
  });
  script.Key(scan::kPageDown);  // the keypad's (3 without Num Lock): already there
  Picture again;
  script.Check([&] { again = Column(g()); });
  script.Key(scan::kPageUp, true);
  Picture back;
  uint8_t request = 0;
  script.Check([&] {
    back = Column(g());
    request = s.program.DialogRequest;
  });
  script.Key(scan::kPageDown);
  script.Key(scan::kEsc);  // closes from the second page too
  uint8_t closed = 99;
  script.Check([&] { closed = s.program.DialogRequest; });
  ASSERT_TRUE(script.RunToQuit());
  EXPECT_NE(second, first);
  EXPECT_EQ(set, MessageCommands);
  EXPECT_EQ(again, second);
  EXPECT_EQ(back, first);
  EXPECT_EQ(request, kHotKeysDialog);
  EXPECT_EQ(closed, kNoDialog);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, HelpPages, ::testing::Values(uint8_t{0}, uint8_t{1}),
                         [](const auto& info) { return info.param ? std::string("English") : std::string("Russian"); });

TEST(AdditionsPage, TheLanguagesDifferAndEachTextFitsTheBox) {
  platform::HeadlessMachine m;
  ASSERT_TRUE(m.OpenGraphics());
  std::vector<CaptionText> texts = AdditionsPageLines();
  texts.push_back(AdditionsPageHint());
  // Seventeen rows fit the box under the header, 15 pixels each.
  EXPECT_LE(texts.size() - 1, 17u);
  for (const CaptionText& t : texts) {
    SCOPED_TRACE(t.english);
    for (const std::string& text : {t.russian, t.english}) {
      EXPECT_FALSE(text.empty());
      EXPECT_LE(text.size(), kAdditionsLineWidth);
      // Centred where captions are: inside the white box with a pixel to spare.
      const int centre = (t.rect.x1 + t.rect.x2) / 2 + 5, w = m.Screen().TextWidth(text);
      EXPECT_GE(centre - w / 2, 471);
      EXPECT_LE(centre - w / 2 + w - 1, 619);
    }
    EXPECT_NE(t.russian, t.english);
    EXPECT_LE(t.rect.y2, 380);
    // Russian in code page 866 (its Cyrillic letters are bytes from 0x80), English in ASCII.
    bool cyrillic = false;
    for (unsigned char c : t.russian) cyrillic = cyrillic || c >= 0x80;
    for (unsigned char c : t.english) EXPECT_LT(c, 0x80);
    EXPECT_TRUE(cyrillic);
  }
}

}  // namespace
