// Start-up, the main loop and shutdown.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class Machine;
}
namespace life {
struct Point;
enum class ToggleResult;
class StepHost;
}  // namespace life
struct Program;

// Runs the whole program on the machine; the result is the exit code.
int RunProgram(platform::Machine& machine, const std::vector<std::string>& args);
// The same with a program record the caller owns, so tests can look at its state.
int RunProgram(Program& p, const std::vector<std::string>& args);

// Start-up up to the command line: handlers, graphics, layout, cursor box, empty
// universe. -1 when the program is ready, otherwise the exit code (the machine
// has been left as it was found).
int StartProgram(Program& p);
// Shutdown: cursor buffer freed, tick, mouse callback and keyboard restored.
void ShutDownProgram(Program& p);

// Poll points: deliver what is due; PollOrIdle waits when nothing is pending.
void PollInput(Program& p);
// The same after a stretch of work of its own: the machine looks at once.
void PollInputNow(Program& p);
void PollOrIdle(Program& p);
// How many of the coming polls after a cell would only count down (nothing
// to serve, no close asked): a host may let them pass with PassPolls.
uint64_t PollsWithoutEffect(const Program& p);
void PassPolls(Program& p, uint64_t n);
// The universe operations that draw: Clear (store, flags, view, status) and one generation.
void Clear(Program& p);
void StepUniverse(Program& p);
// The action of ToggleDue: toggle TargetCell, then name, menu and status.
void ToggleTarget(Program& p);
// One toggle as ToggleTarget makes it, drawn, without the rest.
life::ToggleResult ToggleCell(Program& p, int32_t x, int32_t y);
// The place of the live cell (x, y) in the list, from 0.
uint32_t LiveIndex(Program& p, int32_t x, int32_t y);
// After toggles that had their memory: the name "WORK" (none once the field is
// empty) and the menu of the field.
void ShowToggled(Program& p);
// Makes the cells live as toggles would, each drawn as a toggle draws it.
life::ToggleResult AddLiveCells(Program& p, const life::Point* cells, size_t count);
// The host that connects the step and the neighbour update to the screen and input.
life::StepHost& ScreenHost(Program& p);
