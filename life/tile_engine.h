// The fast engine: the plane in 64 x 64 bit tiles, each generation computed
// bit-parallel for the tiles near a change only. The order of the cell list
// is kept as a sequence number (key) per node, touched only when a cell
// changes, so every visible result is the list engine's.
#pragma once
#include "life/world.h"

namespace life {

std::unique_ptr<Engine> MakeTileEngine(Counters& counters);
// Tests: keys below range only (2^32 normally), so that their renumbering runs
// often; false for another engine.
bool SetTileKeyRange(const Engine& e, uint64_t range);

}  // namespace life
