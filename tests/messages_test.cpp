/*
 * Checks the help page and the header messages by counting black, white and other pixels inside
 * fixed screen rectangles and by reading the program's dialog state. The help tests queue keys,
 * clicks and checks in a script, and the queue runs only when RunToQuit is called, so each check
 * lambda sees the state at its own place in the queue. The message tests start the session in
 * SetUp, queue input a few ticks ahead and then call ShowMessage, which holds the thread until
 * that input ends it.
 */
#include "panels/messages.h"

#include <gtest/gtest.h>

#include "app/dialogs.h"
#include "app/dispatch.h"
#include "panels/captions.h"
#include "tests/dialog_script.h"

namespace {

struct Census {
  int black = 0, white = 0, other = 0;
};
// Both corners are included: Count(s, 470, 95, 620, 113) looks at 151 by 19, or 2869, pixels. The
// three counts add up to that area.
Census Count(Session& s, int x1, int y1, int x2, int y2) {
  Census c;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      const uint8_t v = s.Pixel(x, y);
      (v == 0 ? c.black : v == 15 ? c.white : c.other)++;
    }
  return c;
}

TEST(CreditLine, NamesTheProgramAndFitsTheBox) {
  platform::HeadlessMachine m;
  ASSERT_TRUE(m.OpenGraphics());
  EXPECT_LE(m.Screen().TextWidth(kCreditLine), 150);
  // rfind with position 0 can match only at the very start, so a result of 0 means the line begins
  // with the name.
  EXPECT_EQ(std::string(kCreditLine).rfind("lifeplane", 0), 0u);
}

class HelpScenario : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so the directory object outlives the
  // session and the script.
  ScopedTempDir dir;
  Session s;
  DialogScript script{s};
  Program& p = s.program;
};

TEST_F(HelpScenario, F1ShowsTheHotKeysInBlackOnWhiteAndOnlyEscClosesIt) {
  script.Key(scan::kF1);
  script.Check([&] {
    EXPECT_EQ(p.DialogRequest, 5);
    EXPECT_EQ(p.commandSet, MessageCommands);
    // Records 1 to 11 on the upper box, the credit line on the lower one.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
      const Rect& r = GetCaption(n).rect;
      const Census c = Count(s, 470, r.y1 + 1, 620, r.y2 - 1);
      EXPECT_GT(c.black, 10) << n;
      EXPECT_EQ(c.other, 0) << n;
    }
    const Census credit = Count(s, 470, 400, 620, 415);
    EXPECT_GT(credit.black, 10);
    EXPECT_EQ(credit.other, 0);
    EXPECT_GT(Count(s, 470, 381, 620, 399).black, 10);  // "О ПРОГРАММЕ" on the grey strip
  });
  script.Key(scan::kF1);
  script.Key(scan::kEnter);
  script.Key(scan::kSpace);
  script.Wait(20);
  script.Check([&] {
    EXPECT_EQ(p.DialogRequest, 5);
    EXPECT_EQ(p.world.population, 0);
  });
  // Keys the page ignores stay unconsumed, so the machine holds the next ones
  // back for a few ticks each.
  script.Key(scan::kEsc);
  script.Wait(30);
  script.Check([&] {
    EXPECT_EQ(p.DialogRequest, 0);
    EXPECT_EQ(p.commandSet, EmptyFieldCommands);
    EXPECT_EQ(p.PendingKey, 0);
  });
  EXPECT_TRUE(script.RunToQuit());
}

TEST_F(HelpScenario, InEnglishRecordsTenAndElevenAreEmpty) {
  script.Key(scan::kRightShift);
  script.Key(scan::kF1);
  script.Check([&] {
    EXPECT_EQ(p.Language, 1);
    EXPECT_EQ(Count(s, 470, 300, 620, 330).black, 0);
    EXPECT_GT(Count(s, 470, 285, 620, 299).black, 10);  // record 9 says it all
  });
  script.Key(scan::kEsc);
  EXPECT_TRUE(script.RunToQuit());
}

TEST_F(HelpScenario, TheCancelButtonClosesIt) {
  script.Key(scan::kF1);
  script.Click(540, 427);
  script.Check([&] { EXPECT_EQ(p.DialogRequest, 0); });
  EXPECT_TRUE(script.RunToQuit());
}

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.Start());
    // ShowMessage waits for input, so a test whose input never ends the message stops at this
    // limit and shows up in TimedOut instead of hanging.
    s.machine.SetTimeLimit(s.machine.Time() + 500);
  }
  ScopedTempDir dir;
  Session s;
  Program& p = s.program;
};

TEST_F(MessageTest, AQuestionShowsOverTheHeaderAndLeavesTheKeyForTheCaller) {
  p.gfx.SetColour(4);  // whatever came before, the text is black
  // Queued before the call, because nothing after ShowMessage runs until the message has ended.
  s.machine.Tap(s.machine.Time() + 3, scan::kY);
  ShowMessage(p, 18, ConfirmCommands);
  EXPECT_FALSE(s.machine.TimedOut());
  EXPECT_EQ(p.PendingKey, scan::kY);
  EXPECT_TRUE(p.ActionFlags & KeyPending);
  EXPECT_EQ(p.commandSet, ConfirmCommands);
  const Census c = Count(s, 470, 95, 620, 113);
  EXPECT_GT(c.black, 10);
  EXPECT_EQ(c.other, 0);
}

TEST_F(MessageTest, AnyKeyEndsAMessage) {
  s.machine.Tap(s.machine.Time() + 3, scan::kF2);
  ShowMessage(p, 20, MessageCommands);
  EXPECT_EQ(p.PendingKey, scan::kF2);
  EXPECT_EQ(p.commandSet, MessageCommands);
}

TEST_F(MessageTest, AClickOnTheYesButtonCountsAsY) {
  // The pointer comes to the button with nothing pressed, then presses and releases at the same
  // point.
  s.machine.Mouse(s.machine.Time() + 2, 0, 540, 407);
  s.machine.Mouse(s.machine.Time() + 4, 1, 540, 407);
  s.machine.Mouse(s.machine.Time() + 5, 0, 540, 407);
  ShowMessage(p, 19, ConfirmCommands);
  EXPECT_FALSE(s.machine.TimedOut());
  EXPECT_EQ(p.PendingKey, scan::kY);
}

TEST_F(HelpScenario, AMessageInTheFileDialogCoversOnlyTheHeader) {
  WriteCellList("ONE.LIF", {{0, 0}});  // a row, selected
  script.Key(scan::kF8);
  script.Type("NOPE");
  script.Key(scan::kEnter);
  script.Check([&] {
    // "FILE NOT FOUND" in the header; the name field and the list stay.
    const Census header = Count(s, 470, 95, 620, 113);
    EXPECT_GT(header.black, 10);
    EXPECT_EQ(header.other, 0);
    EXPECT_GT(Count(s, 471, 119, 619, 137).black, 10);
    EXPECT_EQ(s.Pixel(472, 150), 9);  // the list's selection bar
    EXPECT_EQ(p.commandSet, MessageCommands);
  });
  // This one Enter ends the message and the dialog together, with nothing loaded.
  script.Key(scan::kEnter);
  script.Check([&] {
    EXPECT_EQ(p.DialogRequest, 0);
    EXPECT_EQ(p.world.population, 0);
  });
  EXPECT_TRUE(script.RunToQuit());
}

}  // namespace
