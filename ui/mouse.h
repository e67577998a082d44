// The mouse driver as the program uses it, where its pointer is, and the ten
// pointer shapes.
#pragma once
#include <cstdint>

#include "platform/machine.h"
#include "ui/rect.h"

// The driver's answers and where the pointer is: the driver's callback writes
// the position at poll points, the tick the zone under it.
struct Mouse {
  explicit Mouse(platform::Machine& m) : machine(m) {}
  platform::Machine& machine;
  bool present = false;
  bool shown = false;
  uint8_t buttonCount = 0;
  volatile int16_t MouseX = 0, MouseY = 0;
  // Which of the shapes' zones holds the pointer: 1 the field, 0 the rest.
  uint8_t PointerZone = 1;
};

struct PointerShape {
  Rect zone;
  platform::PointerImage image;
};
// Index n is pointer zone n.
extern const PointerShape kPointerShapes[10];
constexpr uint8_t kFieldZone = 1;

bool MousePresent(Mouse& m);
void ShowPointer(Mouse& m);
void HidePointer(Mouse& m);
void ResetMouse(Mouse& m);
void InstallMouseHandler(Mouse& m, platform::InterruptSink* sink, uint16_t mask);
void RemoveMouseHandler(Mouse& m);
void SetPointerShape(Mouse& m, const PointerShape& shape);

bool PointInRect(const Mouse& m, const Rect& r);
// Hides the pointer when its image may reach into the rectangle.
void HidePointerNear(Mouse& m, const Rect& r);
