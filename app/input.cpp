#include "app/input.h"

#include "app/program.h"

// Stub: input capture is built by the app work.
void KeyboardHandler(Program&, uint8_t) {}
void MouseEventHandler(Program&, uint16_t, uint16_t, int16_t, int16_t) {}
void TickHandler(Program&) {}
void UpdatePointerZone(Program&) {}
void PanelPress(Program&) {}
void FieldPress(Program&) {}
