/*
 * Ties the program's state to its event sources: platform input and field view events are
 * forwarded to free functions that take the Program. The keyboard, mouse and tick handlers only
 * record state and raise flags, served later.
 */
#include "app/program.h"

#include <algorithm>

#include "app/edit_commands.h"
#include "app/file_browser.h"
#include "app/input.h"
#include "life/engine.h"
#include "panels/layout.h"
#include "panels/organism_list.h"
#include "platform/colours.h"

Program::Program(platform::Machine& m, life::World::MakeFn engine) : machine(m), gfx(m.Screen()), world({}, engine) {
  // The undo steps may keep half as many cells as the store may have nodes.
  const uint64_t nodes = world.NodeCap();
  // A cap of UINT64_MAX sets no budget here; a cap of 1 halves to 0 and is raised to 1.
  if (nodes != UINT64_MAX) history.SetCellBudget(std::max<uint64_t>(nodes / 2, 1));
}

// Destroying screenHost needs the complete StepHost, which the header only forward-declares.
Program::~Program() = default;

void Program::KeyboardInterrupt(uint8_t byte) { KeyboardHandler(*this, byte); }

void Program::MouseInterrupt(uint16_t condition, uint16_t buttons, int16_t x, int16_t y) {
  MouseEventHandler(*this, condition, buttons, x, y);
}

void Program::TimerInterrupt() { TickHandler(*this); }

void Program::FileDropped(const std::string& path) { TakeDroppedFile(*this, path); }

void Program::TextInput(const std::string& utf8) { TakeBrowserText(*this, utf8); }

void Program::CursorMoved() { DrawCursorPoint(gfx, field.cursor); }

void Program::WindowRepainted() {
  // The repaint covered the organism list's light-blue mark.
  if (commandSet == ListDialogCommands) MarkSelectedCell(organismList, platform::kLightBlue);
}
