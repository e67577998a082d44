#pragma once
#include "life/list/step.h"

namespace life {

// Toggles cell (x, y), keeping the list discipline and the counts exact; draws
// the cell through the host (red when made live, light cyan when made empty).
ToggleResult ToggleCell(Universe& u, int32_t x, int32_t y, StepHost& host);

}  // namespace life
