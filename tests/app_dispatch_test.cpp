// Dispatch: the key tables gated by the command sets, the masks and the
// deferred actions, on a started program without its main loop.
#include <gtest/gtest.h>

#include <string>

#include "app/dispatch.h"
#include "app/menu.h"
#include "app/run.h"
#include "tests/harness.h"

namespace {

// Each test gets its own directory and a session that has been started but runs no main loop.
// Nothing happens by itself: a key or a raised flag stays pending until the test calls HandleKeys,
// HandleStepKeys or ServeActions.
class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(s.Start()); }
  Program& p() { return s.program; }
  // Stands in for the keyboard: fills the single pending slot and raises KeyPending. A second call
  // before a handler runs overwrites the first key.
  void Key(uint8_t code, bool extended) {
    p().PendingKey = code;
    p().ExtendedKey = extended ? 1 : 0;
    Raise(p(), KeyPending);
  }
  // Declared before the session, so it is made first and destroyed last; the session starts and
  // ends while the directory exists.
  ScopedTempDir dir;
  Session s;
};

struct KeyCase {
  const char* name;
  uint8_t code;
  bool extended;
};
// The position here is the position of the mark in the acts strings below. A key added or moved
// needs its mark moved in every row, and a new code needs a case in the switch of the test.
const KeyCase kKeys[] = {
    {"Space", scan::kSpace, false},
    {"grey Ins", scan::kIns, true},
    {"right Shift", scan::kRightShift, false},
    {"F1", scan::kF1, false},
    {"F2", scan::kF2, false},
    {"F3", scan::kF3, false},
    {"F7", scan::kF7, false},
    {"F8", scan::kF8, false},
    {"Enter", scan::kEnter, false},
    {"keypad Enter", scan::kEnter, true},
    {"grey Del", scan::kDel, true},
    {"comma", scan::kComma, false},
    {"full stop", scan::kPeriod, false},
    {"F10", scan::kF10, false},
};

struct SetCase {
  const char* name;
  CommandSet set;
  const char* acts;  // one mark per key above: x acts, - does nothing
};
// To read a row, count marks from 0: Evolved has x at 3, 6, 8, 9, 10 and 13, so F1, F7, both
// Enters, grey Del and F10 act after a generation and the other keys do nothing.
const SetCase kSets[] = {
    {"EmptyField", EmptyFieldCommands, "xxxx-x-x-----x"},   {"Birth", BirthCommands, "xxxxxxxxxxx--x"},
    {"Evolved", EvolvedCommands, "---x--x-xxx--x"},         {"Running", RunningCommands, "--------xxxxxx"},
    {"OutOfMemory", OutOfMemoryCommands, "x-xxxxxx--x--x"}, {"Message", MessageCommands, "-------------x"},
    {"ListDialog", ListDialogCommands, "-------------x"},
};

// Tries every set with every key, 7 x 14 = 98 pairs, and decides from the state left behind
// whether the key acted.
TEST_F(DispatchTest, KeysAreGatedByTheCommandSet) {
  for (const SetCase& sc : kSets) {
    // Guards the indexing by k below: a row of another length would be read out of step or past
    // its end.
    ASSERT_EQ(std::string(sc.acts).size(), std::size(kKeys));
    for (size_t k = 0; k < std::size(kKeys); ++k) {
      const KeyCase& kc = kKeys[k];
      // Everything a key can change is put back for each pair. Otherwise the dialog request or the
      // set left by one key would be taken for the effect of the next.
      p().commandSet = sc.set;
      p().DialogRequest = 0;
      p().Language = 0;
      p().Running = false;
      p().StopAfterStep = false;
      p().ClearRequested = false;
      p().QuitRequested = false;
      p().ActionFlags = 0;
      Key(kc.code, kc.extended);
      HandleKeys(p());

      // Each key is recognised by its own trace: a raised flag, a request number, or a state field
      // that was reset above.
      bool acted = false;
      switch (kc.code) {
        case scan::kSpace: acted = p().ActionFlags & ToggleDue; break;
        case scan::kIns: acted = p().DialogRequest == 6; break;
        case scan::kRightShift: acted = p().Language == 1; break;
        case scan::kF1: acted = p().DialogRequest == 5; break;
        case scan::kF2: acted = p().DialogRequest == 2; break;
        case scan::kF3: acted = p().DialogRequest == 1; break;
        case scan::kF7: acted = p().DialogRequest == 4; break;
        case scan::kF8: acted = p().DialogRequest == 3; break;
        case scan::kEnter:
          acted = p().Running;
          if (acted) {
            // Both Enters start a run. The plain one also sets StopAfterStep, so it makes one step
            // and the menu goes straight to the Evolved set; the keypad one runs on under the
            // Running set.
            EXPECT_EQ(p().StopAfterStep, !kc.extended) << sc.name << " " << kc.name;
            EXPECT_EQ(p().commandSet, kc.extended ? RunningCommands : EvolvedCommands) << sc.name;
          }
          break;
        case scan::kDel: acted = p().ClearRequested; break;
        case scan::kComma:
        case scan::kPeriod: acted = p().ActionFlags & SpeedDue; break;
        // F10 counts as acting only when it asks for the field to be cleared as well as for the
        // quit.
        case scan::kF10: acted = p().QuitRequested && p().ClearRequested; break;
      }
      EXPECT_EQ(acted, sc.acts[k] == 'x') << sc.name << ": " << kc.name;
      // Used up whether it acted or not.
      EXPECT_EQ(p().PendingKey, 0) << sc.name << ": " << kc.name;
      EXPECT_EQ(p().ExtendedKey, 0);
      EXPECT_FALSE(p().ActionFlags & KeyPending);
    }
  }
  p().Language = 0;
}

// The Birth set lets both grey keys act, as its row above shows, so the missing extended flag is
// the sole reason for nothing happening here.
TEST_F(DispatchTest, KeypadInsAndDelAreNotTheGreyKeys) {
  p().commandSet = BirthCommands;
  Key(scan::kIns, false);
  HandleKeys(p());
  EXPECT_EQ(p().DialogRequest, 0);
  Key(scan::kDel, false);
  HandleKeys(p());
  EXPECT_FALSE(p().ClearRequested);
}

TEST_F(DispatchTest, UnknownKeyIsConsumedWithoutEffect) {
  p().commandSet = BirthCommands;
  // Cleared before Key raises KeyPending, so the comparison with 0 below proves both that the key
  // was taken and that it raised nothing else.
  p().ActionFlags = 0;
  Key(scan::kQ, false);
  HandleKeys(p());
  EXPECT_EQ(p().ActionFlags, 0);
  EXPECT_EQ(p().PendingKey, 0);
  EXPECT_EQ(p().DialogRequest, 0);
  EXPECT_FALSE(p().Running);
}

// F1 acts under the Birth set through HandleKeys. The same key and set through HandleStepKeys do
// nothing, so the difference lies in the handler and not in the set.
TEST_F(DispatchTest, StepKeysIgnoreTheMainStateKeys) {
  p().commandSet = BirthCommands;
  Key(scan::kF1, false);
  HandleStepKeys(p());
  EXPECT_EQ(p().DialogRequest, 0);
  EXPECT_EQ(p().PendingKey, 0) << "lost, not deferred";
  EXPECT_FALSE(p().ActionFlags & KeyPending);
}

TEST_F(DispatchTest, SliderKeysStopAtTheEnds) {
  SetCommandSet(p(), RunningCommands);
  struct Case {
    uint8_t code;
    int32_t zoom, speed;
    // Compared with the whole flag word, so 0 also means that KeyPending was cleared.
    uint16_t raised;
  };
  // Cases come in pairs, at the end of the range and one short of it: plus at zoom 12 raises
  // nothing, at 11 it raises ZoomDue. The ranges held to are 1 to 12 for zoom and 0 to 50 for
  // speed.
  const Case cases[] = {
      {scan::kKeypadPlus, 12, 40, 0}, {scan::kKeypadPlus, 11, 40, ZoomDue},
      {scan::kKeypadMinus, 1, 40, 0}, {scan::kKeypadMinus, 2, 40, ZoomDue},
      {scan::kComma, 5, 0, 0},        {scan::kComma, 5, 1, SpeedDue},
      {scan::kPeriod, 5, 50, 0},      {scan::kPeriod, 5, 49, SpeedDue},
  };
  for (const Case& c : cases) {
    p().zoom.value = c.zoom;
    p().speed.value = c.speed;
    p().ActionFlags = 0;
    Key(c.code, false);
    HandleStepKeys(p());
    EXPECT_EQ(p().ActionFlags, c.raised) << int(c.code) << " " << c.zoom << " " << c.speed;
  }
  p().zoom.value = 5;
  p().speed.value = 40;
}

TEST_F(DispatchTest, GreyLeftMovesTheCursorUntilColumnOneThenScrolls) {
  const int32_t originX = p().field.originX;
  p().field.cursor.column = 2;
  // The column counts from 1 at the window's left edge, so planeX is originX + column. Both are
  // set together to keep the cursor consistent.
  p().field.cursor.planeX = p().field.originX + 2;
  Key(scan::kLeft, true);
  HandleKeys(p());
  EXPECT_EQ(p().field.cursor.column, 1);
  EXPECT_FALSE(p().ActionFlags & ScrollDue);
  Key(scan::kLeft, true);
  HandleKeys(p());
  EXPECT_EQ(p().field.cursor.column, 1);
  ASSERT_TRUE(p().ActionFlags & ScrollDue);
  // The key only records the request; the origin moves when ServeActions runs.
  EXPECT_EQ(p().scrollRequest.dx, -p().field.ScrollStep);
  ServeActions(p(), kMainLoopMask);
  EXPECT_EQ(p().field.originX, originX - p().field.ScrollStep);
}

// Unlike the grey arrow, the keypad arrow leaves the cursor's column alone and asks for a scroll
// wherever the cursor stands.
TEST_F(DispatchTest, KeypadArrowAlwaysScrolls) {
  const int16_t column = p().field.cursor.column;
  Key(scan::kRight, false);
  HandleKeys(p());
  EXPECT_EQ(p().field.cursor.column, column);
  EXPECT_TRUE(p().ActionFlags & ScrollDue);
  EXPECT_EQ(p().scrollRequest.dx, p().field.ScrollStep);
}

TEST_F(DispatchTest, MainLoopMaskDropsProgressAndStepMaskServesIt) {
  p().world.changeCount = 300;
  p().world.progressCount = 150;
  Raise(p(), ProgressDue | KeyPending | SpeedDue | FileListClick);
  // Flags outside the mask are discarded, not kept for later: the whole word is 0 afterwards
  // although the bar was not drawn. That is why ProgressDue has to be raised again for the step
  // mask.
  ServeActions(p(), kMainLoopMask);
  EXPECT_EQ(p().ActionFlags, 0);
  EXPECT_EQ(p().progress.filled, 0);
  Raise(p(), ProgressDue);
  ServeActions(p(), kStepMask);
  // The bar is 128 wide, so 150 of 300 changes fill 150 * 128 / 300 = 64.
  EXPECT_EQ(p().progress.filled, 150 * 128 / 300);
  p().world.changeCount = 0;
  Raise(p(), ProgressDue);
  ServeActions(p(), kStepMask);  // nothing to divide by: nothing drawn
  EXPECT_EQ(p().progress.filled, 150 * 128 / 300);
  ResetProgress(p().screen, p().progress);
  p().world.progressCount = 0;
}

TEST_F(DispatchTest, StepMaskDropsAToggleRequest) {
  RequestToggle(p(), 0, 0);
  ServeActions(p(), kStepMask);
  EXPECT_EQ(p().ActionFlags, 0);
  EXPECT_EQ(p().world.population, 0);
  // The first request is gone for good, so it is made anew. Under the main loop's mask the first
  // cell names the world and opens the Birth set; toggling it off again takes both back.
  RequestToggle(p(), 0, 0);
  ServeActions(p(), kMainLoopMask);
  EXPECT_EQ(p().world.population, 1);
  EXPECT_EQ(p().world.name, "WORK");
  EXPECT_EQ(p().commandSet, BirthCommands);
  RequestToggle(p(), 0, 0);
  ServeActions(p(), kMainLoopMask);
  EXPECT_EQ(p().world.population, 0);
  EXPECT_EQ(p().world.name, "");
  EXPECT_EQ(p().commandSet, EmptyFieldCommands);
}

// There is one request slot and no adding up: (5, 0) followed by (0, -3) moves the window by (0,
// -3), not by (5, -3).
TEST_F(DispatchTest, ANewerScrollRequestReplacesAnUnservedOne) {
  const int32_t x = p().field.originX, y = p().field.originY;
  RequestScroll(p(), 5, 0);
  RequestScroll(p(), 0, -3);
  ServeActions(p(), kMainLoopMask);
  EXPECT_EQ(p().field.originX, x);
  EXPECT_EQ(p().field.originY, y - 3);
}

TEST_F(DispatchTest, SpeedChangeCapsTheCountdown) {
  SetCommandSet(p(), RunningCommands);
  p().StepCountdown = 30;
  p().speed.delta = 1;
  Raise(p(), SpeedDue);
  ServeActions(p(), kStepMask);
  EXPECT_EQ(p().speed.value, 41);
  // At speed 41 the pause is 50 - 41 = 9, so a countdown of 30 drops to 9. Back at 40 the pause is
  // 10, and the 3 already reached stays.
  EXPECT_EQ(p().StepCountdown, 9);
  p().StepCountdown = 3;
  p().speed.delta = -1;
  Raise(p(), SpeedDue);
  ServeActions(p(), kStepMask);
  EXPECT_EQ(p().speed.value, 40);
  EXPECT_EQ(p().StepCountdown, 3) << "only lowered, never raised";
}

TEST_F(DispatchTest, OutOfMemoryStopsAndShowsItsSet) {
  p().Running = true;
  ReportOutOfMemory(p());
  EXPECT_TRUE(p().OutOfMemory);
  EXPECT_TRUE(p().StopAfterStep);
  EXPECT_EQ(p().commandSet, OutOfMemoryCommands);
  Clear(p());
  EXPECT_FALSE(p().OutOfMemory);
  EXPECT_FALSE(p().Running);
}

TEST_F(DispatchTest, ReturnToBirthWithoutSnapshotIsConsumed) {
  // Request 6 is the one grey Ins makes. The fresh directory holds no snapshot, yet the request
  // must still be cleared and the field stay empty.
  p().DialogRequest = 6;
  RunModalAction(p());
  EXPECT_EQ(p().DialogRequest, 0);
  EXPECT_EQ(p().world.population, 0);
}

}  // namespace

TEST(DispatchToggle, RunKeysDuringAToggleStartNoRun) {
  // The toggle's neighbour update serves the step keys; Enter there is no run.
  for (bool extended : {true, false}) {
    ScopedTempDir dir;
    Session s;
    ASSERT_TRUE(s.Start());
    Program& p = s.program;
    // One live cell brings the Birth set, under which Enter would normally start a run.
    RequestToggle(p, 0, 0);
    ServeActions(p, kMainLoopMask);
    ASSERT_EQ(p.commandSet, BirthCommands);
    // The key is left pending before the toggle, so it is met by the step keys served inside
    // ToggleTarget rather than by the main loop's handler.
    p.PendingKey = scan::kEnter;
    p.ExtendedKey = extended ? 1 : 0;
    Raise(p, KeyPending);
    p.TargetX = 1;
    p.TargetY = 0;
    ToggleTarget(p);
    // Two cells show that the toggle itself was completed despite the key.
    EXPECT_EQ(p.world.population, 2) << extended;
    EXPECT_FALSE(p.Running) << extended;
    EXPECT_EQ(p.commandSet, BirthCommands) << extended;
    EXPECT_EQ(p.PendingKey, 0) << "the key is used up: " << extended;
  }
}
