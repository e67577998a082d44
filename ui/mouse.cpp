#include "ui/mouse.h"

#include "app/program.h"

// Stub: the mouse interface is built by the app work.
const PointerShape kPointerShapes[10] = {};
bool MousePresent(Program&) { return false; }
void ShowPointer(Program&) {}
void HidePointer(Program&) {}
void ResetMouse(Program&) {}
void InstallMouseHandler(Program&, uint16_t) {}
void RemoveMouseHandler(Program&) {}
void SetPointerShape(Program&, const PointerShape&) {}
