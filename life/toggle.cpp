#include "life/toggle.h"

// Stub: toggling is built by the life work.
namespace life {
ToggleResult ToggleCell(Universe&, int32_t, int32_t, StepHost&) { return ToggleResult::NoMemoryForCell; }
}  // namespace life
