// The horizontal slider (Zoom and Speed) and the progress bar.
#pragma once
#include <cstdint>

#include "ui/rect.h"
#include "ui/screen.h"

struct Slider {
  Rect frame;
  CaptionText caption;
  Rect thumb;
  int32_t minimum = 0, maximum = 0, value = 0;
  int16_t position = 0;
  int16_t anchor = 0;  // 0: no drag
  int32_t delta = 0;   // pending delta
};

void InitSlider(Slider& s, int16_t x, int16_t y, int16_t length, int32_t minimum, int32_t maximum, int32_t value,
                const char* russianUtf8, const char* englishUtf8);
void DrawSlider(platform::Surface& g, Slider& s, uint8_t language);
void DrawSliderDisabled(platform::Surface& g, Slider& s);
void SetSliderValue(platform::Surface& g, Slider& s, int32_t v);
void EraseThumb(platform::Surface& g, Slider& s);
void ApplyDelta(Screen& screen, Slider& s);
// Interrupt context: the pending delta from the pointer's x and the anchor.
void Drag(Slider& s, int16_t pointerX);

struct ProgressBar {
  Rect frame;
  int16_t lineStart = 0, lineEnd = 0, lineY = 0;
  int16_t filled = 0;
};

void InitProgressBar(ProgressBar& b, int16_t x, int16_t y);
void DrawProgressFrame(platform::Surface& g, const ProgressBar& b);
void ResetProgress(Screen& screen, ProgressBar& b);
void AdvanceProgress(Screen& screen, ProgressBar& b, int16_t n);
