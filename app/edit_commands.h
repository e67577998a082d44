// The additions carried by Ctrl combinations and the window: paste, copy,
// undo, redo, edit from here, and a file dropped on the window.
#pragma once
#include <cstdint>
#include <string>

struct Program;
namespace life {
class World;
}

// In the main loop: Ctrl+V, Ctrl+C, Ctrl+Z, Ctrl+Y or Ctrl+E with a Ctrl key held.
// True when the key was one of them; it is used up then, offered or not, and
// no command of the key alone runs.
bool HandleCtrlKeys(Program& p);
// During a generation only a copy is taken note of; it is served after it.
bool HandleCtrlStepKeys(Program& p);

// Whether a copy of every live cell, at this many bytes a cell, fits the
// memory the store leaves free (the node cap's, 64 bytes a node).
bool CellCopyFits(const life::World& u, uint64_t bytesPerCell);
// A cell in memory and its share of a pattern's text: what a copy or a save
// as text needs a cell.
constexpr uint64_t kCopyBytesPerCell = 16;

// Ctrl+V: the clipboard's pattern set in with its origin at the cursor box.
void PastePattern(Program& p);
// Ctrl+C: the live cells onto the clipboard as run-length text with their position.
void CopyPattern(Program& p);
// A drop delivered at a poll point: kept while Load is offered, else ignored.
void TakeDroppedFile(Program& p, const std::string& path);
// Loads a kept drop as Load loads a name (from the main loop).
void ServeDroppedFile(Program& p);
