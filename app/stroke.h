// Drawing by dragging: while the left button stays down after a press in the
// field that set (or cleared) a cell, every cell the pointer passes over is
// set (or cleared) too, along the straight line between successive pointer
// positions, where a click would toggle. A stroke never toggles a cell the
// other way, and it is one undo step.
//
// The mouse callback only records the positions (with the view they were
// seen over), the tick arms and ends a stroke, and the main loop toggles.
#pragma once
#include <cstdint>

struct Program;

// One position of the pointer while the left button was down.
struct StrokePoint {
  int16_t x = 0, y = 0;              // on the surface
  int32_t originX = 0, originY = 0;  // the view it was over
  int16_t cellSize = 0;
  uint8_t zoomShift = 0;
};

struct Stroke {
  enum Phase : uint8_t {
    kIdle,
    kGathering,  // the left button went down; the next tick tells whether its press toggled
    kHeld,       // the press toggled: positions are recorded while the button stays down
    kReleased,   // the button came up: what was recorded is drawn, then the stroke ends
    kCancelled,  // editing stopped being offered: the stroke ends, nothing more is drawn
  };
  // Enough for the motion of many ticks; when full, the newest position
  // replaces the last one kept, so the line stays connected.
  static constexpr int kPoints = 256;

  volatile uint8_t phase = kIdle;
  // The cell the press asked to toggle (from the tick).
  int32_t pressX = 0, pressY = 0;
  // Positions not yet drawn, oldest first (from the callback).
  StrokePoint points[kPoints];
  volatile uint16_t count = 0;

  // The main flow's: the press's own toggle was made, which way it went, and
  // the position the line goes on from.
  bool started = false;
  bool sets = false;
  bool haveLast = false;
  StrokePoint last;
};

// Interrupt context. From the mouse callback, after the new buttons and
// position are stored: starts gathering on a left press, records a position
// while the left button is down, notes its release.
void RecordStrokePoint(Program& p, uint16_t buttonsBefore);
// From the tick's field press that asked for a left toggle at (x, y).
void ArmStroke(Program& p, int32_t x, int32_t y);
// From every tick, after the press actions: a press that toggled nothing
// starts no stroke, and a stroke ends where editing is not offered.
void StrokeTick(Program& p);

// Main flow. The press's toggle was made (born: the cell became live).
void StrokePressToggled(Program& p, int32_t x, int32_t y, bool born);
// Draws what was recorded and ends a stroke that is over; true when it did anything.
bool ServeStroke(Program& p);
