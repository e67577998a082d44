// One generation of rule 23/3 from the stored counts, and the neighbour update
// that toggling and loading share.
#pragma once
#include "life/universe.h"

namespace life {

// What the step needs of the program around it. The batch front end passes
// a host that does nothing but remember the stop request.
class StepHost {
 public:
  virtual ~StepHost() = default;
  virtual void DrawCell(int32_t, int32_t, uint8_t /*colour*/) {}
  // Before the pass over the live part: frame flag cleared, pointer hidden over the field.
  virtual void BeginCellPasses() {}
  // After both passes: pointer shown.
  virtual void EndCellPasses() {}
  // The generation left no cell or changed nothing.
  virtual void RequestStop() {}
  // Counters updated and generation counted: menu, status panel, frame.
  virtual void GenerationCounted() {}
  // Start of the neighbour update (speed countdown), each handled cell (poll), the end (progress, wait).
  virtual void UpdateStarted() {}
  virtual void CellHandled() {}
  virtual void UpdateFinished() {}
  // The neighbour update of Step ran out of memory.
  virtual void OutOfMemory() {}
};

void Step(Universe& u, StepHost& host);
bool UpdateNeighbours(Universe& u, LinkCursor birthsStart, LinkCursor deathsEnd, StepHost& host);

}  // namespace life
