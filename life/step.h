// One generation of rule 23/3 from the stored counts, and the neighbour update
// that toggling and loading share.
#pragma once
#include "life/universe.h"

namespace life {

// The eight neighbours in the order their counts are adjusted: the row above
// from left to right, the two beside, the row below.
struct Offset {
  int32_t dx, dy;
};
constexpr Offset NeighbourOffsets[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                        {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

// Which survivors a host wants to see as DrawCell(x, y, 0). Every one (the
// default); or, for a host that only notices survivors outside its window, at
// least one outside the window when any lies there, others left out; or none.
enum class SurvivorReports { Every, OneOutside, None };
// Cells (x, y) with x - x0 < w and y - y0 < h (32-bit, wrapping) are inside.
struct CellWindow {
  int32_t x0 = 0, y0 = 0;
  uint32_t w = 0, h = 0;
};

// What the step needs of the program around it. The batch front end passes
// a host that does nothing but remember the stop request.
class StepHost {
 public:
  virtual ~StepHost() = default;
  // Asked once a step, before the passes; an engine may always report more.
  virtual SurvivorReports SurvivorsWanted(CellWindow& /*window*/) const { return SurvivorReports::Every; }
  // True for a host whose DrawCell and CellHandled do nothing (the batch
  // program): an engine may then leave those calls out, progressCount too.
  virtual bool Quiet() const { return false; }
  // 0 survivor (draws nothing, may turn the frame red), 4 birth, 11 death or made empty.
  virtual void DrawCell(int32_t, int32_t, uint8_t /*colour*/) {}
  // Before the pass over the live part: frame flag cleared, pointer hidden over the field.
  virtual void BeginCellPasses() {}
  // After both passes: pointer shown.
  virtual void EndCellPasses() {}
  // The generation left no cell or changed nothing (StopAfterStep := true).
  virtual void RequestStop() {}
  // Counters updated and generation counted: a stopped run leaves the running
  // menu, then the status panel and the frame.
  virtual void GenerationCounted() {}
  // Start of the neighbour update (speed countdown), after each handled cell
  // (progressCount already raised: the poll), the end (counters already zeroed:
  // progress reset and the wait). None of them may add, remove or move nodes.
  virtual void UpdateStarted() {}
  virtual void CellHandled() {}
  virtual void UpdateFinished() {}
  // The neighbour update of Step ran out of memory.
  virtual void OutOfMemory() {}
};

void Step(Universe& u, StepHost& host);
// +1 around every node from births start's node up to liveEnd's node, then -1
// around every node from there up to deaths end's node. False when a candidate
// node could not be allocated (the counters are then left as they are).
bool UpdateNeighbours(Universe& u, LinkCursor birthsStart, LinkCursor deathsEnd, StepHost& host);

}  // namespace life
