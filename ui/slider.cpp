#include "ui/slider.h"

#include "app/dispatch.h"
#include "app/program.h"
#include "platform/font.h"
#include "ui/mouse.h"

namespace {

int32_t Length(const Slider& s) { return int32_t(s.frame.x2) - s.frame.x1; }
int32_t TrackY(const Slider& s) { return int32_t(s.frame.y1) + 20; }

}  // namespace

void InitSlider(Slider& s, int16_t x, int16_t y, int16_t length, int32_t minimum, int32_t maximum,
                int32_t value, const char* russianUtf8, const char* englishUtf8) {
  s.frame = {x, y, int16_t(x + length), int16_t(y + 30)};
  s.caption.rect = {x, y, int16_t(x + length), int16_t(y + 12)};
  s.caption.russian = platform::Utf8ToCp866(russianUtf8);
  s.caption.english = platform::Utf8ToCp866(englishUtf8);
  s.thumb.y1 = int16_t(y + 12);
  s.thumb.y2 = int16_t(y + 28);
  s.minimum = minimum;
  s.maximum = maximum;
  s.value = value;
  s.delta = 0;
  s.anchor = 0;
}

void DrawSlider(Program& p, Slider& s) {
  FillRect(p, s.caption.rect, 7);
  p.gfx.SetColour(6);
  DrawCaption(p, s.caption);
  p.gfx.SetLineThickness(3);
  p.gfx.Line(s.frame.x1 + 5, TrackY(s), s.frame.x1 + Length(s) - 5, TrackY(s));
  SetSliderValue(p, s, s.value);
}

void DrawSliderDisabled(Program& p, Slider& s) { FillRect(p, s.frame, 7); }

void SetSliderValue(Program& p, Slider& s, int32_t v) {
  s.value = v;
  s.position = int16_t(s.frame.x1 + (s.value - s.minimum) * (Length(s) - 20) / (s.maximum - s.minimum) + 10);
  s.thumb.x1 = int16_t(s.position - 3);
  s.thumb.x2 = int16_t(s.position + 3);
  platform::Surface& g = p.gfx;
  // The track is cut inside the thumb.
  g.SetLineThickness(3);
  g.SetColour(7);
  g.Line(s.thumb.x1, TrackY(s), s.thumb.x2, TrackY(s));
  g.SetLineThickness(1);
  g.SetColour(6);
  g.Rectangle(s.thumb.x1, s.thumb.y1, s.thumb.x2, s.thumb.y2);
}

void EraseThumb(Program& p, Slider& s) {
  FillRect(p, s.thumb, 7);
  p.gfx.SetLineThickness(3);
  p.gfx.SetColour(6);
  p.gfx.Line(s.thumb.x1, TrackY(s), s.thumb.x2, TrackY(s));
}

void ApplyDelta(Program& p, Slider& s) {
  HidePointerNear(p, s.frame);
  EraseThumb(p, s);
  int32_t d;
  {
    InterruptsOff held(p);  // the tick writes the delta; read it once, whole
    d = s.delta;
  }
  // Keep the value on its range whatever a writer left in the delta, so no
  // caller ever indexes past the zoom table or counts a negative pause.
  if (d > s.maximum - s.value) d = s.maximum - s.value;
  if (d < s.minimum - s.value) d = s.minimum - s.value;
  SetSliderValue(p, s, s.value + d);
  ShowPointer(p);
  InterruptsOff held(p);  // the tick reads the anchor while a drag goes on
  if (s.anchor != 0)
    s.anchor = int16_t(s.anchor + d * (Length(s) - 20) / (s.maximum - s.minimum));
}

void Drag(Program& p, Slider& s) {
  if (s.anchor == 0) {
    s.delta = 0;
    return;
  }
  int32_t d = (int32_t(p.MouseX) - s.anchor) * (s.maximum - s.minimum) / (Length(s) - 20);
  if (s.value + d > s.maximum)
    d = s.maximum - s.value;
  else if (s.value + d < s.minimum)
    d = s.minimum - s.value;
  s.delta = d;
}

void DragZoomSlider(Program& p) {
  Drag(p, p.zoom);
  if (p.zoom.delta != 0) Raise(p, ZoomDue);
}

void DragSpeedSlider(Program& p) {
  Drag(p, p.speed);
  if (p.speed.delta != 0) Raise(p, SpeedDue);
}

void InitProgressBar(ProgressBar& b, int16_t x, int16_t y) {
  b.frame = {x, y, int16_t(x + 140), int16_t(y + 10)};
  b.lineStart = int16_t(x + 6);
  b.lineEnd = int16_t(b.frame.x2 - 6);
  b.lineY = int16_t(y + 5);
  b.filled = 0;
}

void DrawProgressFrame(Program& p, ProgressBar& b) {
  p.gfx.SetColour(1);
  p.gfx.SetLineThickness(3);
  p.gfx.Rectangle(b.frame.x1 + 1, b.frame.y1 + 1, b.frame.x2 - 1, b.frame.y2 - 1);
}

void ResetProgress(Program& p, ProgressBar& b) {
  p.gfx.SetColour(7);
  p.gfx.SetLineThickness(3);
  HidePointerNear(p, b.frame);
  p.gfx.Line(b.lineStart, b.lineY, b.lineEnd, b.lineY);
  ShowPointer(p);
  b.filled = 0;
}

void AdvanceProgress(Program& p, ProgressBar& b, int16_t n) {
  // A count past the figure it is measured against fills the line, no more.
  const int16_t full = int16_t(b.lineEnd - b.lineStart);
  if (n > full) n = full;
  if (n <= b.filled) return;
  p.gfx.SetColour(4);
  p.gfx.SetLineThickness(3);
  HidePointerNear(p, b.frame);
  p.gfx.Line(b.lineStart + b.filled, b.lineY, b.lineStart + n, b.lineY);
  ShowPointer(p);
  b.filled = n;
}
