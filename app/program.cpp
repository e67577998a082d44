#include "app/program.h"

#include "app/input.h"
#include "life/step.h"

Program::Program(platform::Machine& m) : machine(m), gfx(m.Screen()) {}

Program::~Program() = default;

void Program::KeyboardInterrupt(uint8_t byte) { KeyboardHandler(*this, byte); }

void Program::MouseInterrupt(uint16_t condition, uint16_t buttons, int16_t x, int16_t y) {
  MouseEventHandler(*this, condition, buttons, x, y);
}

void Program::TimerInterrupt() { TickHandler(*this); }
