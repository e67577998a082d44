// The default engine: generations on a bit plane, the list's order kept by
// the keyed tile engine and brought up to date only when someone needs it.
#pragma once
#include <cstddef>
#include <memory>

#include "life/engine.h"

namespace life {

std::unique_ptr<Engine> MakeTilesEngine(Counters& counters);
// Tests: the engine that keeps the order (null for another kind), and how many
// generations it is behind.
const Engine* OrderedEngineOf(const Engine& e);
uint32_t GenerationsBehind(const Engine& e);
// Tests: whether the list holds the store now (the tiles would hold too much),
// and the allowance of the tiles: a small store's bytes, the bytes for each
// node the list would hold (UINT64_MAX, 0: no allowance at all, the budget
// alone), list generations between looks back at the tiles (false for
// another kind).
bool StoreOnList(const Engine& e);
bool SetTilesAllowance(Engine& e, uint64_t smallStore, uint64_t perNode, uint32_t recheckEvery);
// Tests: the room the list's pool has, as if its address space were short
// (the tiles then keep a store they would hand over).
bool SetListRoom(Engine& e, uint64_t nodes);
// Tests: while held, the thread that brings the order up begins no generation
// (false for another kind).
bool HoldOrderWorker(Engine& e, bool hold);
// Tests: lets the held thread step n more generations (fewer if it has no
// more) and waits for them.
bool LetHeldOrderWorkerStep(Engine& e, uint32_t n);
// Tests: the fewest tiles whose generation the plane shares over the threads
// (the default 384), and the tiles a thread takes at a time (24).
void SetPlaneSharing(size_t fewestTiles, size_t tilesAPiece);

}  // namespace life
