// The horizontal slider (Zoom and Speed) and the progress bar.
#pragma once
#include <cstdint>

#include "ui/rect.h"

struct Slider {
  Rect frame;
  CaptionText caption;
  Rect thumb;
  int32_t minimum = 0, maximum = 0, value = 0;
  int16_t position = 0;
  int16_t anchor = 0;  // 0: no drag
  int32_t delta = 0;   // pending delta
};

void InitSlider(Slider& s, int16_t x, int16_t y, int16_t length, int32_t minimum, int32_t maximum,
                int32_t value, const char* russianUtf8, const char* englishUtf8);
void DrawSlider(Program& p, Slider& s);
void DrawSliderDisabled(Program& p, Slider& s);
void SetSliderValue(Program& p, Slider& s, int32_t v);
void EraseThumb(Program& p, Slider& s);
void ApplyDelta(Program& p, Slider& s);
// Interrupt context: the pending delta from MouseX and the anchor.
void Drag(Program& p, Slider& s);
void DragZoomSlider(Program& p);
void DragSpeedSlider(Program& p);

struct ProgressBar {
  Rect frame;
  int16_t lineStart = 0, lineEnd = 0, lineY = 0;
  int16_t filled = 0;
};

void InitProgressBar(ProgressBar& b, int16_t x, int16_t y);
void DrawProgressFrame(Program& p, ProgressBar& b);
void ResetProgress(Program& p, ProgressBar& b);
void AdvanceProgress(Program& p, ProgressBar& b, int16_t n);
