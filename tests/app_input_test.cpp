// Input capture: the keyboard bytes, the tick's order of work, pointer zones
// and the mouse actions, driven directly on a started program.
#include <gtest/gtest.h>

#include <cstring>

#include "app/dispatch.h"
#include "app/input.h"
#include "app/menu.h"
#include "tests/harness.h"

namespace {

// Raw keyboard bytes: the prefixes and the releases the cases use.
constexpr uint8_t kE0 = scan::kExtendedPrefix, kE1 = scan::kPausePrefix, kCtrl = scan::kCtrl;
constexpr uint8_t kUpReleased = scan::Released(scan::kUp), kCtrlReleased = scan::Released(scan::kCtrl);
constexpr uint8_t kNumLockReleased = scan::Released(scan::kNumLock);

// No main loop runs in these tests: the handlers are called by hand, so a test decides when a tick
// falls and when raised actions are served. dir is declared before s, so it is built first and
// destroyed last.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(s.Start()); }
  Program& p() { return s.program; }
  // The bytes reach the handler back to back with no tick between them, which lets a test put a
  // press and its release inside one tick.
  void Bytes(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) KeyboardHandler(p(), b);
  }
  // One event, then one tick. With the default of no buttons this also counts as a release, so the
  // next event with a button bit is a new press.
  void MoveTo(int16_t x, int16_t y, uint16_t buttons = 0) {
    MouseEventHandler(p(), 0x7F, buttons, x, y);
    TickHandler(p());
  }
  ScopedTempDir dir;
  Session s;
};

// PendingKey holds the last make code until a release clears it; ExtendedKey says whether an E0
// came right before that make. In the Num Lock case the first E0 belongs to the Left Shift byte,
// and Up is extended through its own E0.
TEST_F(InputTest, KeyBytes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint8_t pending, extended;
  };
  const Case cases[] = {
      {"grey Up", {kE0, scan::kUp}, scan::kUp, 1},
      {"keypad Up after a release", {kE0, kUpReleased, scan::kUp}, scan::kUp, 0},
      {"keypad Enter", {kE0, scan::kEnter}, scan::kEnter, 1},
      {"main Enter", {scan::Released(scan::kEnter), scan::kEnter}, scan::kEnter, 0},
      {"grey Up with Num Lock", {kE0, scan::kLeftShift, kE0, scan::kUp}, scan::kUp, 1},
      {"press and release", {scan::kSpace, scan::Released(scan::kSpace)}, 0, 0},
      {"grey key released", {kE0, scan::kUp, kE0, kUpReleased}, 0, 0},
      {"E1 prefix", {kE1}, 0, 0},
  };
  for (const Case& c : cases) {
    // LastKeyByte is not reset here. The one case that ends in a prefix byte, the lone E1, stands
    // last, so no case starts right after a prefix.
    p().PendingKey = 0;
    p().ExtendedKey = 0;
    for (uint8_t b : c.bytes) KeyboardHandler(p(), b);
    EXPECT_EQ(p().PendingKey, c.pending) << c.what;
    EXPECT_EQ(p().ExtendedKey, c.extended) << c.what;
  }
}

// A make without E0 does not clear the flag: it is 1 before the byte and still 1 after it. In the
// cases above it is a release that brings it back to 0.
TEST_F(InputTest, KeypadKeyLeavesExtendedFlagAsItWas) {
  p().ExtendedKey = 1;
  Bytes({scan::kUp});
  EXPECT_EQ(p().ExtendedKey, 1);
}

// KeyPending goes by PendingKey at the moment of the tick. Space and its release leave PendingKey
// at 0, so the first tick finds nothing to raise.
TEST_F(InputTest, TickRaisesKeyPendingOnlyForAHeldMake) {
  p().ActionFlags = 0;
  Bytes({scan::kSpace, scan::Released(scan::kSpace)});  // released before the tick: never seen
  TickHandler(p());
  EXPECT_FALSE(p().ActionFlags & KeyPending);
  Bytes({scan::kSpace});
  TickHandler(p());
  EXPECT_TRUE(p().ActionFlags & KeyPending);
}

// The count must stop at 0 and not wrap: PanelPress takes a countdown other than 0 as an open
// double-click window.
TEST_F(InputTest, ClickCountdownRunsOutInEightTicks) {
  p().ClickCountdown = 8;
  for (int i = 0; i < 7; ++i) TickHandler(p());
  EXPECT_EQ(p().ClickCountdown, 1);
  TickHandler(p());
  EXPECT_EQ(p().ClickCountdown, 0);
  TickHandler(p());
  EXPECT_EQ(p().ClickCountdown, 0);
}

// Two conditions hold together: changeCount above 200 and StepCountdown at 0. With 100000 changes
// and a countdown of 3 the tick raises nothing and only lowers the countdown to 2.
TEST_F(InputTest, ProgressRequestNeedsMoreThan200ChangesAndNoCountdown) {
  struct Case {
    int32_t changes;
    uint8_t countdown;
    bool raised;
  };
  // 200 and 201 pin the limit. -5 needs a signed comparison, since read as unsigned 32-bit it
  // would be 4294967291 and raise the flag.
  const Case cases[] = {{200, 0, false}, {201, 0, true}, {100000, 3, false}, {-5, 0, false}};
  for (const Case& c : cases) {
    p().ActionFlags = 0;
    p().world.changeCount = c.changes;
    p().StepCountdown = c.countdown;
    TickHandler(p());
    EXPECT_EQ((p().ActionFlags & ProgressDue) != 0, c.raised) << c.changes;
    if (c.countdown) {
      EXPECT_EQ(p().StepCountdown, c.countdown - 1);
    }
  }
  p().world.changeCount = 0;
}

TEST_F(InputTest, PointerZonesAndShapes) {
  struct Case {
    int16_t x, y;
    uint8_t zone;
  };
  // The points sit on the zone edges. The field, zone 1, runs from pixel 21 to 439 each way; the
  // strips around it take 10 to 20 and 440 to 450, with zones 6 to 9 at the corners. Pixel 9,
  // pixel 451 and the menu panel give zone 0.
  const Case cases[] = {
      {20, 100, 2},  {21, 100, 1}, {20, 20, 6},  {5, 100, 0},   {439, 439, 1}, {440, 439, 3}, {100, 10, 4},
      {100, 450, 5}, {450, 10, 7}, {10, 450, 8}, {450, 450, 9}, {451, 450, 0}, {540, 227, 0}, {9, 9, 0},
  };
  for (const Case& c : cases) {
    MoveTo(c.x, c.y);
    EXPECT_EQ(p().mouse.PointerZone, c.zone) << c.x << "," << c.y;
    // The tick finds the zone and raises ShapeDue; the machine shows the new image once that is
    // served, so this comes before Shape() is read.
    ServeActions(p(), kMainLoopMask);
    const platform::PointerImage& shown = s.machine.Shape();
    const platform::PointerImage& want = kPointerShapes[c.zone].image;
    EXPECT_EQ(shown.hotX, want.hotX) << c.x << "," << c.y;
    EXPECT_EQ(shown.hotY, want.hotY) << c.x << "," << c.y;
    EXPECT_EQ(std::memcmp(shown.screenMask, want.screenMask, sizeof want.screenMask), 0);
    EXPECT_EQ(std::memcmp(shown.pointerMask, want.pointerMask, sizeof want.pointerMask), 0);
  }
  // The boundary shapes that matter most: the left arrow and the sight.
  EXPECT_EQ(kPointerShapes[2].image.hotX, 9);
  EXPECT_EQ(kPointerShapes[1].image.hotX, 8);
  EXPECT_EQ(kPointerShapes[1].image.hotY, 7);
}

// (100, 100) and (120, 130) both lie in zone 1, (15, 130) in zone 2. The flags are cleared after
// the first move because that move may itself change the zone.
TEST_F(InputTest, ZoneChangeRaisesShapeDueOnlyOnChange) {
  MoveTo(100, 100);
  p().ActionFlags = 0;
  MoveTo(120, 130);
  EXPECT_FALSE(p().ActionFlags & ShapeDue);
  MoveTo(15, 130);
  EXPECT_TRUE(p().ActionFlags & ShapeDue);
}

TEST_F(InputTest, PointedButtonIsTheLowestOfferedButtonUnderThePointer) {
  // Empty field: Language (5) is offered at (470, 218)-(610, 236); Save (1) is not.
  MoveTo(540, 227);
  // The highlight is read after serving, not straight after the tick. The second move goes
  // directly from an offered button to one that is not, so it also shows that the 5 does not
  // linger.
  ServeActions(p(), kMainLoopMask);
  EXPECT_EQ(p().HighlightedButton, 5);
  MoveTo(540, 127);  // over Save, which is not offered
  ServeActions(p(), kMainLoopMask);
  EXPECT_EQ(p().HighlightedButton, kNoButton);
}

// A press on the highlighted button becomes that button's scan code in PendingKey, so from there
// on a click on Quit is handled as F10 from the keyboard.
TEST_F(InputTest, MenuButtonPressIsItsKeyOnce) {
  MoveTo(540, 427);  // Quit
  ServeActions(p(), kMainLoopMask);
  ASSERT_EQ(p().HighlightedButton, 11);
  p().ActionFlags = 0;
  MouseEventHandler(p(), 0x7F, 1, 540, 427);
  // This single tick both puts F10 in PendingKey and raises KeyPending, so a click waits no longer
  // than a typed key.
  TickHandler(p());
  EXPECT_EQ(p().PendingKey, scan::kF10);
  EXPECT_EQ(p().ExtendedKey, 0);
  EXPECT_TRUE(p().ActionFlags & KeyPending);
  EXPECT_EQ(p().ClickCountdown, 0) << "a button click opens no double-click window";
  // ConsumeKey empties PendingKey while the mouse button stays down. Without the new-press rule
  // the next tick would enter F10 again and a held button would act as a repeating key.
  ConsumeKey(p());
  TickHandler(p());  // still held: no repeat
  EXPECT_EQ(p().PendingKey, 0);
}

TEST_F(InputTest, FieldPressActsOnTheFirstTickOnly) {
  p().commandSet = EmptyFieldCommands;  // Load offered
  // Column (47 - 20) / 5 + 1 = 6 and row (33 - 20) / 5 + 1 = 3, both in whole numbers. The plane
  // cell is the field's origin plus these.
  MoveTo(47, 33);                       // column 6, row 3 at cell size 5
  p().ActionFlags = 0;
  MouseEventHandler(p(), 0x7F, 3, 47, 33);  // both buttons
  TickHandler(p());
  EXPECT_TRUE(p().ActionFlags & ToggleDue);
  EXPECT_TRUE(p().ActionFlags & PointerJumpDue);
  EXPECT_EQ(p().TargetX, p().field.originX + 6);
  EXPECT_EQ(p().TargetY, p().field.originY + 3);
  p().ActionFlags = 0;
  // The right button goes up but the left stays down, so this is no full release and hence no new
  // press, although the pointer has moved to another cell.
  MouseEventHandler(p(), 0x7F, 1, 80, 80);
  TickHandler(p());
  EXPECT_EQ(p().ActionFlags & (ToggleDue | PointerJumpDue), 0);
}

// The tick that sees the press stores the target cell, and serving uses the stored cell rather
// than the pointer's place at that time.
TEST_F(InputTest, RightPressServedLateJumpsToWhereThePressWas) {
  MoveTo(101, 56);
  p().ActionFlags = 0;
  MouseEventHandler(p(), 0x7F, 2, 101, 56);
  TickHandler(p());
  ASSERT_TRUE(p().ActionFlags & PointerJumpDue);
  // The pointer moves on into the menu panel before the main flow serves the jump.
  MouseEventHandler(p(), 0x7F, 0, 600, 300);
  // No tick runs after the last event, so PointerJumpDue still stands from the press. The column
  // must be 81 / 5 + 1 = 17; one worked out from x = 600 would be 117, far past the 84 that the
  // field's last pixel, 439, gives.
  ServeActions(p(), kMainLoopMask);
  EXPECT_EQ(p().field.cursor.column, (101 - 20) / 5 + 1);
  EXPECT_EQ(p().field.cursor.row, (56 - 20) / 5 + 1);
  EXPECT_EQ(p().field.cursor.planeX, p().field.originX + p().field.cursor.column);
}

// The same left click toggles a cell, locates one or does nothing, depending on the command set
// alone. The sets are assigned directly, so no menu is drawn here.
TEST_F(InputTest, LeftClickInFieldByCommandSet) {
  struct Case {
    CommandSet set;
    uint16_t raised;
  };
  const Case cases[] = {{EmptyFieldCommands, ToggleDue},
                        {BirthCommands, ToggleDue},
                        {OutOfMemoryCommands, ToggleDue},
                        {EvolvedCommands, 0},
                        {RunningCommands, 0},
                        {ListDialogCommands, LocateDue}};
  for (const Case& c : cases) {
    p().commandSet = c.set;
    MoveTo(100, 100);
    TickHandler(p());
    // Cleared after the move and its ticks, so that what is found below comes from the press.
    p().ActionFlags = 0;
    MouseEventHandler(p(), 0x7F, 1, 100, 100);
    TickHandler(p());
    EXPECT_EQ(p().ActionFlags & (ToggleDue | LocateDue), c.raised) << c.set.bits;
    // Without a release the next case's press would be a held button and raise nothing.
    MouseEventHandler(p(), 0x7F, 0, 100, 100);
    TickHandler(p());
  }
}

// Neighbouring cells share their border pixel, and it counts for the later one: (25 - 20) / 5 + 1
// = 2, while y = 21 gives 1 / 5 + 1 = 1. The negative origin shows that the column is added as it
// is: -42 + 2 = -40.
TEST_F(InputTest, CellUnderPointerOnTheSharedPixelIsTheLowerRightCell) {
  p().field.originX = -42;
  p().field.originY = 7;
  p().mouse.MouseX = 25;  // the grid line between columns 1 and 2 at cell size 5
  p().mouse.MouseY = 21;
  const Cell c = CellUnderPointer(p());
  EXPECT_EQ(c.x, -42 + 2);
  EXPECT_EQ(c.y, 7 + 1);
}

// Unlike a field press, scrolling does not ask for a new press: the second and third passes repeat
// an unchanged held button and still raise ScrollDue.
TEST_F(InputTest, HeldButtonInAStripScrollsEveryTick) {
  MoveTo(15, 200);
  ASSERT_EQ(p().mouse.PointerZone, 2);
  for (int i = 0; i < 3; ++i) {
    p().ActionFlags = 0;
    // Starting from an empty request, each pass sees only what its own tick asked for: one
    // ScrollStep to the left.
    p().scrollRequest = {};
    MouseEventHandler(p(), 0x7F, 4, 15, 200);  // any button, the middle one too
    TickHandler(p());
    EXPECT_TRUE(p().ActionFlags & ScrollDue);
    EXPECT_EQ(p().scrollRequest.dx, -p().field.ScrollStep);
    EXPECT_EQ(p().scrollRequest.dy, 0);
  }
}

// The drags are planted by hand and ended by one release outside the field, so the place of the
// release does not matter. At rest a slider's anchor is 0 but a list's DragOffset is -1; the two
// must not be tested alike. NewPress back at 1 arms the next press.
TEST_F(InputTest, ReleaseEndsEveryDrag) {
  MoveTo(300, 300, 1);
  p().zoom.anchor = 61;
  p().speed.anchor = 415;
  p().organismList.DragOffset = 3;
  p().fileList.DragOffset = 4;
  MouseEventHandler(p(), 0x7F, 0, 600, 20);
  TickHandler(p());
  EXPECT_EQ(p().zoom.anchor, 0);
  EXPECT_EQ(p().speed.anchor, 0);
  EXPECT_EQ(p().organismList.DragOffset, -1);
  EXPECT_EQ(p().fileList.DragOffset, -1);
  EXPECT_EQ(p().NewPress, 1);
}

TEST_F(InputTest, PanelPressRoutesListClicksByDialog) {
  MoveTo(520, 200);  // inside the panel, on no offered button
  ServeActions(p(), kMainLoopMask);
  p().commandSet = ListDialogCommands;
  // A highlighted button would take the press as its own click, and that path leaves
  // ClickCountdown alone.
  ASSERT_EQ(p().HighlightedButton, kNoButton);
  struct Case {
    uint8_t dialog, countdown;
    uint16_t raised;
  };
  const Case cases[] = {{4, 0, OrganismListClick},
                        {4, 5, OrganismListDoubleClick},
                        {1, 0, FileListClick},
                        {3, 2, FileListDoubleClick},
                        {0, 0, 0}};
  // Dialog 4 goes to the organism list, 1 and 3 to the file list, 0 to neither. A countdown other
  // than 0 makes the click a double one. In each case the window is opened again at 8, even after
  // a double click.
  for (const Case& c : cases) {
    p().DialogRequest = c.dialog;
    p().ClickCountdown = c.countdown;
    p().ActionFlags = 0;
    p().NewPress = 1;
    // Called without a tick, so the countdown set above is not lowered before the press reads it.
    PanelPress(p());
    EXPECT_EQ(p().ActionFlags & 0x03F0, c.raised) << int(c.dialog) << " " << int(c.countdown);
    EXPECT_EQ(p().ClickCountdown, 8);
  }
  p().DialogRequest = 0;
}

// NewPress is 0, so these calls stand for a button held down. No tick runs, so the count of four
// advances in PanelPress itself. Twelve calls are three full rounds and give 3 repeats wherever
// the count happens to start.
TEST_F(InputTest, HeldPanelPressRepeatsListEveryFourthTick) {
  p().DialogRequest = 4;
  p().commandSet = ListDialogCommands;
  p().mouse.MouseX = 520;
  p().mouse.MouseY = 200;
  p().NewPress = 0;
  int repeats = 0;
  for (int i = 0; i < 12; ++i) {
    p().ActionFlags = 0;
    PanelPress(p());
    if (p().ActionFlags & OrganismListHeld) ++repeats;
  }
  EXPECT_EQ(repeats, 3);
  p().DialogRequest = 0;
}

// A press on a shown thumb stores the pointer's x as the anchor; 0 means no drag. The speed slider
// needs the running set, the zoom slider a set that shows it.
TEST_F(InputTest, SliderAnchorsOnlyWhereTheSliderIsShown) {
  // Speed thumb at 415 when not running: no drag.
  p().commandSet = BirthCommands;
  p().mouse.MouseX = 415;
  p().mouse.MouseY = 470;
  p().NewPress = 1;
  // With no button highlighted, the press is free to reach the sliders.
  p().HighlightedButton = kNoButton;
  PanelPress(p());
  EXPECT_EQ(p().speed.anchor, 0);
  SetCommandSet(p(), RunningCommands);  // draws the Speed slider, thumb at 415
  p().NewPress = 1;
  PanelPress(p());
  EXPECT_EQ(p().speed.anchor, 415);
  // Zoom thumb at 61: shown with Quit offered, not in the file dialog.
  p().mouse.MouseX = 61;
  p().commandSet = FileDialogNamedCommands;
  p().DialogRequest = 1;
  p().NewPress = 1;
  PanelPress(p());
  EXPECT_EQ(p().zoom.anchor, 0);
  p().DialogRequest = 0;
  SetCommandSet(p(), EvolvedCommands);
  p().NewPress = 1;
  PanelPress(p());
  EXPECT_EQ(p().zoom.anchor, 61);
}

}  // namespace

namespace {

// CtrlDown is a pair of bits, 1 for the left key and 2 for the right one, which sends E0 first.
// With both held, releasing the left takes 3 to 2 and releasing the right takes 3 to 1.
TEST(CtrlKeys, HeldStateFollowsBothCtrlKeys) {
  ScopedTempDir dir;
  Session s;
  ASSERT_TRUE(s.Start());
  Program& p = s.program;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint8_t ctrl;
  };
  // A prefix applies to the next byte only, so Ctrl after E0 and Up is the left key. The Ctrl
  // bytes that follow E1 belong to Pause: they must neither set a bit nor clear the one of a left
  // Ctrl that is really held.
  const Case cases[] = {
      {"left pressed", {kCtrl}, 1},
      {"left repeated and released", {kCtrl, kCtrl, kCtrlReleased}, 0},
      {"right pressed", {kE0, kCtrl}, 2},
      {"both, left released", {kCtrl, kE0, kCtrl, kCtrlReleased}, 2},
      {"both, right released", {kCtrl, kE0, kCtrl, kE0, kCtrlReleased}, 1},
      {"left pressed while a grey key is held", {kE0, scan::kUp, kCtrl}, 1},
      {"left released after a grey key", {kCtrl, kE0, scan::kUp, kCtrlReleased}, 0},
      {"the Pause key's sequence", {kE1, kCtrl, scan::kNumLock, kE1, kCtrlReleased, kNumLockReleased}, 0},
      {"the Pause key while left is held",
       {kCtrl, kE1, kCtrl, scan::kNumLock, kE1, kCtrlReleased, kNumLockReleased},
       1},
  };
  for (const Case& c : cases) {
    // Start with no key held and no byte before the first, since a prefix changes how the next
    // byte is read.
    p.CtrlDown = 0;
    p.LastKeyByte = 0;
    for (uint8_t b : c.bytes) KeyboardHandler(p, b);
    EXPECT_EQ(p.CtrlDown, c.ctrl) << c.what;
  }
  // The Ctrl key itself is no command key: like any make code it is pending.
  KeyboardHandler(p, scan::kCtrl);
  EXPECT_EQ(p.PendingKey, scan::kCtrl);
}

}  // namespace

namespace {

class WheelInput : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(s.Start()); }
  Program& p() { return s.program; }
  ScopedTempDir dir;
  Session s;
};

// The wheel event's button word carries both the held buttons and the clicks. The handler must
// part them, or clicks would look like presses. Two clicks towards the user give -2 zoom levels.
TEST_F(WheelInput, WheelClicksAreNoButtonsAndZoomOnlyOverTheField) {
  struct Case {
    const char* what;
    int16_t x, y;
    uint16_t held;
    bool zooms;
  };
  const Case cases[] = {
      {"over the field", 200, 200, 0, true},
      {"over the field with the left button held", 200, 200, 1, true},
      {"over the menu", 540, 200, 0, false},
      {"over a scroll strip", 15, 200, 0, false},
  };
  for (const Case& c : cases) {
    p().ActionFlags = 0;
    p().zoomRequest = {};
    MouseEventHandler(p(), 0x01, c.held, c.x, c.y);
    MouseEventHandler(p(), platform::kWheelMoved, platform::WheelButtonWord(c.held, 2), c.x, c.y);
    EXPECT_EQ(p().MouseButtons, c.held) << c.what;
    TickHandler(p());
    EXPECT_EQ(bool(p().ActionFlags & ZoomDue), c.zooms) << c.what;
    EXPECT_EQ(p().zoomRequest.levels, c.zooms ? -2 : 0) << c.what << ": towards the user zooms out";
    // The tick uses up the clicks even where they do not zoom; left standing, they would zoom
    // later when the pointer came over the field.
    EXPECT_EQ(p().WheelClicks, 0) << c.what;
    MouseEventHandler(p(), 0x01, 0, c.x, c.y);
    TickHandler(p());
  }
}

// The pointer is over the field, where a wheel click would zoom, so it is the command set that
// prevents it here.
TEST_F(WheelInput, NoWheelZoomWhileTheZoomSliderIsHidden) {
  p().commandSet = FileDialogCommands;
  MouseEventHandler(p(), platform::kWheelMoved, platform::WheelButtonWord(0, -1), 200, 200);
  TickHandler(p());
  EXPECT_FALSE(p().ActionFlags & ZoomDue);
}

}  // namespace
