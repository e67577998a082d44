#pragma once
#include "life/engine.h"
#include "life/list/universe.h"

namespace life {

// Mean position of the live cells, truncated toward zero; needs population >= 1.
Centre FindCentre(const Universe& u);
// Moves every node by minus the centre and re-files the index.
void Recentre(Universe& u);

}  // namespace life
