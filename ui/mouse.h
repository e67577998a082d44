// The mouse driver as the program uses it, and the ten pointer shapes.
#pragma once
#include <cstdint>

#include "platform/machine.h"
#include "ui/rect.h"

struct Program;

struct MouseState {
  bool present = false;
  bool shown = false;
  uint8_t buttonCount = 0;
};

struct PointerShape {
  Rect zone;
  platform::PointerImage image;
};
extern const PointerShape kPointerShapes[10];

bool MousePresent(Program& p);
void ShowPointer(Program& p);
void HidePointer(Program& p);
void ResetMouse(Program& p);
void InstallMouseHandler(Program& p, uint16_t mask);
void RemoveMouseHandler(Program& p);
void SetPointerShape(Program& p, const PointerShape& shape);
