/*
 * Maps a value on a range to a thumb position and back, and draws a progress line. During a drag,
 * Drag runs in interrupt context and only leaves a pending delta; ApplyDelta later reads it,
 * redraws the thumb and moves the anchor along. The delta and the anchor are shared between the
 * two, so ApplyDelta touches them with interrupts off.
 */
#include "ui/slider.h"

#include "platform/colours.h"
#include "platform/font.h"
#include "platform/machine.h"
#include "platform/surface.h"
#include "ui/mouse.h"

using platform::InterruptsOff;
using platform::kBlue;
using platform::kBrown;
using platform::kLightGrey;
using platform::kRed;
using platform::Surface;

namespace {

int32_t Length(const Slider& s) { return int32_t(s.frame.x2) - s.frame.x1; }
int32_t TrackY(const Slider& s) { return int32_t(s.frame.y1) + 20; }

}  // namespace

void InitSlider(Slider& s, int16_t x, int16_t y, int16_t length, int32_t minimum, int32_t maximum, int32_t value,
                const char* russianUtf8, const char* englishUtf8) {
  s.frame = {x, y, int16_t(x + length), int16_t(y + 30)};
  s.caption.rect = {x, y, int16_t(x + length), int16_t(y + 12)};
  s.caption.russian = platform::Utf8ToCp866(russianUtf8);
  s.caption.english = platform::Utf8ToCp866(englishUtf8);
  // Only the thumb's height is set here. Its x comes from SetSliderValue, which DrawSlider calls,
  // so a slider is drawn before its thumb is erased or moved.
  s.thumb.y1 = int16_t(y + 12);
  s.thumb.y2 = int16_t(y + 28);
  s.minimum = minimum;
  s.maximum = maximum;
  s.value = value;
  s.delta = 0;
  s.anchor = 0;
}

void DrawSlider(Surface& g, Slider& s, uint8_t language) {
  FillRect(g, s.caption.rect, kLightGrey);
  g.SetColour(kBrown);
  DrawCaption(g, s.caption, language);
  g.SetLineThickness(3);
  // The whole track is drawn first, because SetSliderValue then cuts the gap for the thumb.
  g.Line(s.frame.x1 + 5, TrackY(s), s.frame.x1 + Length(s) - 5, TrackY(s));
  SetSliderValue(g, s, s.value);
}

void DrawSliderDisabled(Surface& g, Slider& s) { FillRect(g, s.frame, kLightGrey); }

void SetSliderValue(Surface& g, Slider& s, int32_t v) {
  s.value = v;
  // The thumb's centre travels the length less 10 pixels at each end. With length 120 and range 0
  // to 10, value 5 lands at 5 * 100 / 10 + 10 = 60. The maximum must differ from the minimum, as
  // their difference is the divisor.
  s.position = int16_t(s.frame.x1 + (s.value - s.minimum) * (Length(s) - 20) / (s.maximum - s.minimum) + 10);
  s.thumb.x1 = int16_t(s.position - 3);
  s.thumb.x2 = int16_t(s.position + 3);
  // The track is cut inside the thumb.
  g.SetLineThickness(3);
  g.SetColour(kLightGrey);
  g.Line(s.thumb.x1, TrackY(s), s.thumb.x2, TrackY(s));
  g.SetLineThickness(1);
  g.SetColour(kBrown);
  g.Rectangle(s.thumb.x1, s.thumb.y1, s.thumb.x2, s.thumb.y2);
}

void EraseThumb(Surface& g, Slider& s) {
  FillRect(g, s.thumb, kLightGrey);
  g.SetLineThickness(3);
  g.SetColour(kBrown);
  g.Line(s.thumb.x1, TrackY(s), s.thumb.x2, TrackY(s));
}

void ApplyDelta(Screen& screen, Slider& s) {
  HidePointerNear(screen.mouse, s.frame);
  // Must run while the thumb still holds its old place, before SetSliderValue moves it.
  EraseThumb(screen.gfx, s);
  int32_t d;
  {
    InterruptsOff held;  // the tick writes the delta; read it once, whole
    d = s.delta;
  }
  // Keep the value on its range whatever a writer left in the delta, so no
  // caller ever indexes past the zoom table or counts a negative pause.
  if (d > s.maximum - s.value) d = s.maximum - s.value;
  if (d < s.minimum - s.value) d = s.minimum - s.value;
  SetSliderValue(screen.gfx, s, s.value + d);
  ShowPointer(screen.mouse);
  InterruptsOff held;  // the tick reads the anchor while a drag goes on
  // The anchor moves by the pixels the value has just used up, so the next Drag does not count
  // them again. With 100 pixels of travel over a range of 10, a pull of 25 gives a delta of 2, the
  // anchor moves 20 and 5 pixels stay pending.
  if (s.anchor != 0) s.anchor = int16_t(s.anchor + d * (Length(s) - 20) / (s.maximum - s.minimum));
}

void Drag(Slider& s, int16_t pointerX) {
  if (s.anchor == 0) {
    s.delta = 0;
    return;
  }
  int32_t d = (int32_t(pointerX) - s.anchor) * (s.maximum - s.minimum) / (Length(s) - 20);
  // The clamping is done on the local copy, so the shared delta only receives a finished value
  // within range.
  if (s.value + d > s.maximum)
    d = s.maximum - s.value;
  else if (s.value + d < s.minimum)
    d = s.minimum - s.value;
  s.delta = d;
}

void InitProgressBar(ProgressBar& b, int16_t x, int16_t y) {
  b.frame = {x, y, int16_t(x + 140), int16_t(y + 10)};
  b.lineStart = int16_t(x + 6);
  b.lineEnd = int16_t(b.frame.x2 - 6);
  b.lineY = int16_t(y + 5);
  b.filled = 0;
}

void DrawProgressFrame(Surface& g, const ProgressBar& b) {
  g.SetColour(kBlue);
  g.SetLineThickness(3);
  g.Rectangle(b.frame.x1 + 1, b.frame.y1 + 1, b.frame.x2 - 1, b.frame.y2 - 1);
}

void ResetProgress(Screen& screen, ProgressBar& b) {
  Surface& g = screen.gfx;
  g.SetColour(kLightGrey);
  g.SetLineThickness(3);
  HidePointerNear(screen.mouse, b.frame);
  g.Line(b.lineStart, b.lineY, b.lineEnd, b.lineY);
  ShowPointer(screen.mouse);
  b.filled = 0;
}

void AdvanceProgress(Screen& screen, ProgressBar& b, int16_t n) {
  // A count past the figure it is measured against fills the line, no more.
  const int16_t full = int16_t(b.lineEnd - b.lineStart);
  if (n > full) n = full;
  // The count is a total in pixels, not a step, and the line only grows: from 40, a count of 50
  // draws just 40 to 50. A repeated or smaller count returns before the pointer is hidden, which
  // avoids flicker.
  if (n <= b.filled) return;
  Surface& g = screen.gfx;
  g.SetColour(kRed);
  g.SetLineThickness(3);
  HidePointerNear(screen.mouse, b.frame);
  g.Line(b.lineStart + b.filled, b.lineY, b.lineStart + n, b.lineY);
  ShowPointer(screen.mouse);
  b.filled = n;
}
