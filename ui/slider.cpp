#include "ui/slider.h"

#include "app/program.h"

// Stub: sliders are built by the view work.
void InitSlider(Slider&, int16_t, int16_t, int16_t, int32_t, int32_t, int32_t, const char*, const char*) {}
void DrawSlider(Program&, Slider&) {}
void DrawSliderDisabled(Program&, Slider&) {}
void SetSliderValue(Program&, Slider&, int32_t) {}
void EraseThumb(Program&, Slider&) {}
void ApplyDelta(Program&, Slider&) {}
void Drag(Program&, Slider&) {}
void DragZoomSlider(Program&) {}
void DragSpeedSlider(Program&) {}
void InitProgressBar(ProgressBar&, int16_t, int16_t) {}
void DrawProgressFrame(Program&, ProgressBar&) {}
void ResetProgress(Program&, ProgressBar&) {}
void AdvanceProgress(Program&, ProgressBar&, int16_t) {}
