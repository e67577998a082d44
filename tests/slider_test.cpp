/*
 * Checks the sliders, the progress bar and the small drawing and pointer helpers around them,
 * mostly by reading pixels back. A drag turns the pointer's distance from the anchor into a
 * pending delta and raises an action flag; ApplyDelta then turns that delta into a new value,
 * thumb position and anchor. The tests call DrawSlider before they rely on a thumb position. The
 * last test runs whole pattern loads in a session and watches the bar from timed callbacks.
 */
#include "ui/slider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "app/dispatch.h"
#include "app/input.h"
#include "app/load_pattern.h"
#include "panels/captions.h"
#include "tests/harness.h"
#include "tests/view_fixture.h"
#include "ui/rect.h"

namespace {

using SliderTest = ViewTest;

// One drag from the startup value, zoom 5 or speed 40. The delta is already limited to the range:
// zoom can rise by at most 7 to 12, and speed can fall by at most 40 to 0.
struct DragRow {
  const char* name;
  bool zoom;
  int dx;          // pointer movement from where the drag started
  int32_t delta;   // pending delta after Drag
  int32_t value;   // value after ApplyDelta
  int anchorMove;  // anchor after ApplyDelta, relative to the start
};

// The anchor follows whole steps, not the pointer: 20 px of zoom drag is 2 steps and moves it 2 *
// 9 = 18, so the pixels left over still count in the next drag call. A speed step is 2 px.
TEST_F(SliderTest, DragArithmetic) {
  const DragRow rows[] = {
      {"zoom +10 px", true, 10, 1, 6, 9},           {"zoom +9 px", true, 9, 0, 5, 0},
      {"zoom -10 px", true, -10, -1, 4, -9},        {"zoom +20 px", true, 20, 2, 7, 18},
      {"zoom far right", true, 300, 7, 12, 63},     {"zoom far left", true, -300, -4, 1, -36},
      {"speed +1 px", false, 1, 0, 40, 0},          {"speed +2 px", false, 2, 1, 41, 2},
      {"speed -2 px", false, -2, -1, 39, -2},       {"speed far right", false, 200, 10, 50, 20},
      {"speed far left", false, -400, -40, 0, -80},
  };
  for (const DragRow& r : rows) {
    SCOPED_TRACE(r.name);
    DrawStartupLayout(p);
    Slider& s = r.zoom ? p.zoom : p.speed;
    DrawSlider(p.gfx, s, p.Language);
    const int16_t start = s.position;
    // Stands in for the button press that starts a drag; an anchor of 0 would mean that no drag is
    // on.
    s.anchor = start;
    p.mouse.MouseX = int16_t(start + r.dx);
    p.ActionFlags = 0;
    if (r.zoom)
      DragZoomSlider(p);
    else
      DragSpeedSlider(p);
    EXPECT_EQ(s.delta, r.delta);
    // A drag too short for a step must not raise a flag, hence the exact comparison after
    // ActionFlags was cleared.
    EXPECT_EQ(p.ActionFlags, r.delta == 0 ? 0 : (r.zoom ? ZoomDue : SpeedDue));
    ApplyDelta(p.screen, s);
    EXPECT_EQ(s.value, r.value);
    EXPECT_EQ(s.anchor, start + r.anchorMove);
    // The thumb never leaves the track.
    EXPECT_GE(s.position, s.frame.x1 + 10);
    EXPECT_LE(s.position, s.frame.x2 - 10);
  }
}

// Anchor 0 means no drag, so a delta left from earlier is dropped and no zoom is requested.
TEST_F(SliderTest, DragWithoutAnchorClearsTheDelta) {
  p.zoom.delta = 3;
  p.zoom.anchor = 0;
  p.mouse.MouseX = 120;
  DragZoomSlider(p);
  EXPECT_EQ(p.zoom.delta, 0);
  EXPECT_EQ(p.ActionFlags & ZoomDue, 0);
}

// The value goes from 40 to 39 but the delta stays at -1: ApplyDelta does not use it up. The
// anchor stays 0, so a change made without the mouse does not look like a drag.
TEST_F(SliderTest, ApplyDeltaWithoutDragLeavesTheAnchorAndTheDelta) {
  DrawSlider(p.gfx, p.speed, p.Language);
  p.speed.delta = -1;
  ApplyDelta(p.screen, p.speed);
  EXPECT_EQ(p.speed.value, 39);
  EXPECT_EQ(p.speed.anchor, 0);
  EXPECT_EQ(p.speed.delta, -1);
}

// The deltas are set by hand, past the limit that dragging puts on them, so this tests
// ApplyDelta's own clamp: 12 + 1 stays 12, and 12 - 20 ends at 1.
TEST_F(SliderTest, ApplyDeltaNeverLeavesTheRange) {
  DrawSlider(p.gfx, p.zoom, p.Language);
  p.zoom.value = 12;
  p.zoom.delta = 1;
  ApplyDelta(p.screen, p.zoom);
  EXPECT_EQ(p.zoom.value, 12);
  p.zoom.delta = -20;
  ApplyDelta(p.screen, p.zoom);
  EXPECT_EQ(p.zoom.value, 1);
}

// Centres run between points 10 inside the frame's ends. Zoom has 11 steps over 25..125, so value
// 5 sits at 25 + 4 * 100 / 11 = 61, cut to a whole pixel. Speed has 50 steps over 335..435, so 40
// sits at 335 + 80 = 415. The thumb reaches 3 px to each side.
TEST_F(SliderTest, ThumbCentres) {
  DrawSlider(p.gfx, p.zoom, p.Language);
  DrawSlider(p.gfx, p.speed, p.Language);
  EXPECT_EQ(p.zoom.position, 61);
  EXPECT_EQ(p.speed.position, 415);
  EXPECT_EQ(p.zoom.thumb.x1, 58);
  EXPECT_EQ(p.zoom.thumb.x2, 64);
  EXPECT_EQ(p.zoom.thumb.y1, 462);
  EXPECT_EQ(p.zoom.thumb.y2, 478);
  const struct {
    Slider* s;
    int32_t v;
    int centre;
  } rows[] = {{&p.zoom, 1, 25}, {&p.zoom, 12, 125}, {&p.speed, 0, 335}, {&p.speed, 50, 435}};
  for (const auto& r : rows) {
    // Erase first, while the slider still holds the old position; SetSliderValue changes it and
    // draws the thumb at the new one.
    EraseThumb(p.gfx, *r.s);
    SetSliderValue(p.gfx, *r.s, r.v);
    EXPECT_EQ(r.s->position, r.centre);
    EXPECT_EQ(gfx.Pixel(r.centre - 3, 470), 6);  // thumb outline
    EXPECT_EQ(gfx.Pixel(r.centre, 470), 7);      // track cut inside it
  }
}

TEST_F(SliderTest, DrawShowsCaptionTrackAndThumb) {
  DrawSlider(p.gfx, p.zoom, p.Language);
  EXPECT_TRUE(ShowsText(15, 448, 135, 461, 80, 454, p.zoom.caption.russian, 6));
  EXPECT_EQ(gfx.Pixel(20, 470), 6);   // track start
  EXPECT_EQ(gfx.Pixel(130, 470), 6);  // track end
  EXPECT_EQ(gfx.Pixel(100, 470), 6);
  EXPECT_EQ(gfx.Pixel(61, 470), 7);
  EXPECT_EQ(gfx.Pixel(58, 462), 6);
  EXPECT_EQ(gfx.Pixel(64, 478), 6);
  EraseThumb(p.gfx, p.zoom);
  EXPECT_EQ(gfx.Pixel(61, 470), 6);  // the track is whole again
  EXPECT_EQ(gfx.Pixel(58, 462), 7);
  // Disabling clears the track and the caption too, down to background 7.
  DrawSliderDisabled(p.gfx, p.zoom);
  for (int y = 450; y < 480; ++y)
    for (int x = 15; x <= 135; ++x) ASSERT_EQ(gfx.Pixel(x, y), 7) << x << "," << y;
}

TEST_F(SliderTest, TrackRunsFromFiveInsideToFiveInsideAndMeetsTheThumbOutline) {
  DrawSlider(p.gfx, p.zoom, p.Language);  // frame 15..135, thumb 58..64
  for (int y = 469; y <= 471; ++y) {
    EXPECT_EQ(gfx.Pixel(19, y), 7) << y;
    EXPECT_EQ(gfx.Pixel(131, y), 7) << y;
    for (int x = 20; x <= 130; ++x) {
      // Columns 58 and 64 are the thumb's outline, which has the track's colour 6, so only 59..63
      // differ.
      const uint8_t want = x > 58 && x < 64 ? 7 : 6;  // cut inside the thumb only
      ASSERT_EQ(gfx.Pixel(x, y), want) << x << "," << y;
    }
  }
}

TEST_F(SliderTest, ProgressLineIsRedFromItsStartToTheFilledLength) {
  ProgressBar& b = p.progress;
  // The amounts are totals, not increments: 10 and then 20 fill up to 166 + 20 = 186, not 196.
  AdvanceProgress(p.screen, b, 10);
  AdvanceProgress(p.screen, b, 20);
  for (int y = 464; y <= 466; ++y)
    for (int x = 163; x <= 297; ++x) ASSERT_EQ(gfx.Pixel(x, y), x >= 166 && x <= 186 ? 4 : 7) << x << "," << y;
}

TEST_F(SliderTest, ProgressGrowsOnlyAndResetGreysTheLine) {
  ProgressBar& b = p.progress;
  AdvanceProgress(p.screen, b, 64);
  EXPECT_EQ(b.filled, 64);
  EXPECT_EQ(gfx.Pixel(166, 465), 4);
  EXPECT_EQ(gfx.Pixel(230, 465), 4);
  EXPECT_EQ(gfx.Pixel(240, 465), 7);
  const auto before = Snapshot();
  // An equal or smaller total must leave the screen and the count alone.
  AdvanceProgress(p.screen, b, 64);
  AdvanceProgress(p.screen, b, 10);
  EXPECT_TRUE(Unchanged(before));
  EXPECT_EQ(b.filled, 64);
  AdvanceProgress(p.screen, b, 128);
  EXPECT_EQ(gfx.Pixel(294, 465), 4);
  ResetProgress(p.screen, b);
  EXPECT_EQ(b.filled, 0);
  for (int x = 166; x <= 294; ++x)
    for (int y = 464; y <= 466; ++y) ASSERT_EQ(gfx.Pixel(x, y), 7) << x << "," << y;
  EXPECT_EQ(gfx.Pixel(161, 465), 1);  // the frame stays
}

TEST_F(SliderTest, ProgressNeverPassesTheEndOfItsLine) {
  ProgressBar& b = p.progress;
  // Ten times the full length: the count stops at 128, which puts the last red pixel at 166 + 128
  // = 294.
  AdvanceProgress(p.screen, b, 1280);
  EXPECT_EQ(b.filled, 128);
  for (int y = 464; y <= 466; ++y)
    for (int x = 295; x < 450; ++x) ASSERT_NE(gfx.Pixel(x, y), 4) << x << "," << y;
  EXPECT_EQ(gfx.Pixel(294, 465), 4);
}

// The margin counts on all four sides and includes its last pixel: left of 100, x = 84 hides and
// 83 does not.
TEST_F(SliderTest, HidePointerNearUsesSixteenPixels) {
  const Rect r{100, 200, 150, 220};
  const struct {
    int16_t x, y;
    bool hides;
  } rows[] = {{84, 200, true},  {83, 200, false},  {166, 220, true}, {167, 220, false},
              {120, 184, true}, {120, 183, false}, {120, 236, true}, {120, 237, false}};
  ResetMouse(p.mouse);
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.x << "," << row.y);
    // Shown again for each row, as a row that hid the pointer would spoil the next one.
    ShowPointer(p.mouse);
    ASSERT_TRUE(machine.PointerShown());
    p.mouse.MouseX = row.x;
    p.mouse.MouseY = row.y;
    HidePointerNear(p.mouse, r);
    EXPECT_EQ(machine.PointerShown(), !row.hides);
  }
}

TEST_F(SliderTest, PointInRectIncludesTheEdges) {
  const Rect r{10, 20, 30, 40};
  const struct {
    int16_t x, y;
    bool in;
  } rows[] = {{10, 20, true}, {30, 40, true}, {9, 20, false}, {31, 40, false}, {20, 19, false}, {20, 41, false}};
  for (const auto& row : rows) {
    p.mouse.MouseX = row.x;
    p.mouse.MouseY = row.y;
    EXPECT_EQ(PointInRect(p.mouse, r), row.in) << row.x << "," << row.y;
  }
}

// This caption has no text in language 1, so the snapshot must still match; language 0 does draw.
TEST_F(SliderTest, CaptionFollowsLanguageAndEmptyDrawsNothing) {
  const CaptionText& c = GetCaption(10);
  p.gfx.SetColour(0);
  p.Language = 1;
  const auto before = Snapshot();
  DrawCaption(p.gfx, c, p.Language);
  EXPECT_TRUE(Unchanged(before));
  p.Language = 0;
  DrawCaption(p.gfx, c, p.Language);
  EXPECT_FALSE(Unchanged(before));
  // Centred at ((x1 + x2) div 2 + 5, (y1 + y2) div 2 - 2) in the caller's colour.
  EXPECT_TRUE(ShowsText(460, 300, 630, 315, 550, 305, c.russian, 0, 7));
}

TEST_F(SliderTest, RaisedFrameAndItsErasure) {
  const Rect r{500, 200, 560, 230};
  // EraseFrame is given no colour, so the ground is made 7 first; the final comparison holds only
  // if erasing paints the same 7.
  FillRect(p.gfx, r, 7);
  const auto before = Snapshot();
  // Light edges (15) run along the top and left. The shadow (6) is two pixels thick, at x 559..560
  // and y 229..230, and its outer line starts one pixel late, which leaves the corners (560,200)
  // and (500,230) untouched.
  DrawRaisedFrame(p.gfx, r, 6);
  EXPECT_EQ(gfx.Pixel(500, 200), 15);
  EXPECT_EQ(gfx.Pixel(558, 200), 15);
  EXPECT_EQ(gfx.Pixel(500, 228), 15);
  EXPECT_EQ(gfx.Pixel(559, 200), 6);
  EXPECT_EQ(gfx.Pixel(560, 230), 6);
  EXPECT_EQ(gfx.Pixel(501, 230), 6);
  EXPECT_EQ(gfx.Pixel(500, 229), 6);
  EXPECT_EQ(gfx.Pixel(560, 200), 7);  // the shadow stops short of the top
  EXPECT_EQ(gfx.Pixel(500, 230), 7);
  EXPECT_EQ(gfx.Pixel(530, 215), 7);
  EraseFrame(p.gfx, r);
  EXPECT_TRUE(Unchanged(before));
}

}  // namespace

namespace {

// n blinkers in a row, 3 n cells.
std::vector<std::pair<int32_t, int32_t>> BlinkerRow(int n) {
  std::vector<std::pair<int32_t, int32_t>> cells;
  // At 5 apart, neighbouring blinkers share not even a candidate cell: one reaches x -2..2 at
  // most, the next 3..7.
  for (int i = 0; i < n; ++i)
    for (int d = -1; d <= 1; ++d) cells.push_back({i * 5, d});
  return cells;
}

}  // namespace

TEST(ProgressBarInALoad, MeasuresTheLoadItselfAndStaysInsideItsFrame) {
  // The second load's neighbour update fills the bar for its own cells,
  // whatever the pattern before it left behind.
  ScopedTempDir dir;
  WriteCellList("small.lif", BlinkerRow(100));
  WriteCellList("large.lif", BlinkerRow(1000));
  Session s;
  ASSERT_TRUE(s.Start());
  s.machine.SetPollCost(1.0 / 256);  // the large update lasts about a dozen ticks
  int16_t most = 0;
  int reads = 0;
  // Queued before the loads, because LoadPattern returns only when the pattern is in, and the
  // bar's progress has to be read on the way.
  for (int t = 1; t < 200; ++t)
    s.machine.At(t * 0.25, [&] {
      most = std::max(most, s.program.progress.filled);
      ++reads;
    });
  LoadPattern(s.program, "small.lif");
  LoadPattern(s.program, "large.lif");
  // 1000 blinkers of 3 cells; the small pattern's 300 are gone, not added.
  ASSERT_EQ(s.program.world.population, 3000);
  // Without enough reads during the loads, the maximum below would prove little.
  ASSERT_GT(reads, 20);
  EXPECT_GT(most, 0) << "the bar moved";
  EXPECT_LE(most, 128);
  // Right of the frame up to the cursor point (red text of its own).
  for (int y = 462; y <= 468; ++y)
    for (int x = 298; x < 450; ++x) ASSERT_NE(s.Pixel(x, y), 4) << "red left at " << x << "," << y;
}
