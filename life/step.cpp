#include "life/step.h"

// Stub: the generation step is built by the life work.
namespace life {
void Step(Universe&, StepHost&) {}
bool UpdateNeighbours(Universe&, LinkCursor, LinkCursor, StepHost&) { return true; }
}  // namespace life
