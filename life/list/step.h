// One generation of rule 23/3 from the stored counts, and the neighbour update
// that toggling and loading share.
#pragma once
#include "life/engine.h"
#include "life/list/universe.h"

namespace life {

void Step(Universe& u, StepHost& host);
// +1 around every node from births start's node up to liveEnd's node, then -1
// around every node from there up to deaths end's node. False when a candidate
// node could not be allocated (the counters are then left as they are).
bool UpdateNeighbours(Universe& u, LinkCursor birthsStart, LinkCursor deathsEnd, StepHost& host);

}  // namespace life
