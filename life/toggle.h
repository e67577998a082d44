#pragma once
#include "life/step.h"

namespace life {

enum class ToggleResult {
  MadeLive,
  MadeEmpty,
  NoMemoryForCell,        // nothing changed, nothing drawn
  NoMemoryForNeighbours,  // the cell changed and was drawn; counts are incomplete
};

// Toggles cell (x, y), keeping the list discipline and the counts exact; draws
// the cell through the host (red when made live, light cyan when made empty).
ToggleResult ToggleCell(Universe& u, int32_t x, int32_t y, StepHost& host);

}  // namespace life
