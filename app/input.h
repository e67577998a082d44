// The three event sources, run from the platform's poll points.
#pragma once
#include <cstdint>

struct Program;

void KeyboardHandler(Program& p, uint8_t byte);
void MouseEventHandler(Program& p, uint16_t condition, uint16_t buttons, int16_t x, int16_t y);
void TickHandler(Program& p);

// Pointer zones and the mouse actions of the tick.
void UpdatePointerZone(Program& p);
// The lowest offered menu button whose area holds the pointer, or kNoButton.
uint8_t ButtonUnderPointer(const Program& p);
void PanelPress(Program& p);
void FieldPress(Program& p);
// The tick's additions: the middle button held in the field pans the view,
// the wheel there zooms by levels keeping the cell under the pointer. Both only
// while the Zoom slider is offered, the states that serve zooming and scrolling.
void MiddleDragPan(Program& p);
void WheelZoom(Program& p);
// A held button drags the slider's thumb: the pending delta from the pointer.
void DragZoomSlider(Program& p);
void DragSpeedSlider(Program& p);

struct Cell {
  int32_t x, y;
};
// The plane cell under the pointer while it is in the field zone.
Cell CellUnderPointer(const Program& p);
