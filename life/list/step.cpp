/*
 * Instantiates the step templates for the virtual StepHost, so callers such as ToggleCell need
 * only the declarations.
 */
#include "life/list/step.h"

#include "life/list/step_body.h"

namespace life {

void Step(Universe& u, StepHost& host) { detail::StepWith(u, host); }

bool UpdateNeighbours(Universe& u, LinkCursor birthsStart, LinkCursor deathsEnd, StepHost& host) {
  return detail::UpdateNeighboursWith(u, birthsStart, deathsEnd, host);
}

}  // namespace life
