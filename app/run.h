// Start-up, the main loop and shutdown.
#pragma once
#include <string>
#include <vector>

namespace platform {
class Machine;
}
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
void PollOrIdle(Program& p);
// The universe operations that draw: Clear (store, flags, view, status) and one generation.
void Clear(Program& p);
void StepUniverse(Program& p);
// The action of ToggleDue: toggle TargetCell, then name, menu and status.
void ToggleTarget(Program& p);
// Makes the cells live as toggles would, each drawn as a toggle draws it.
namespace life { struct Point; enum class ToggleResult; }
life::ToggleResult AddLiveCells(Program& p, const life::Point* cells, size_t count);
// The host that connects the step and the neighbour update to the screen and input.
namespace life { class StepHost; }
life::StepHost& ScreenHost(Program& p);
