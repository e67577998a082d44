// The reference engine: the cell list as designed (life/list/universe.h),
// behind the engine interface. The one header of life/list/ that other
// engines and the World include.
#pragma once
#include <memory>

#include "life/engine.h"

namespace life {

struct Universe;

std::unique_ptr<Engine> MakeListEngine(Counters& counters);
// The list behind a list engine, for tests that pin its internals; null for another engine.
const Universe* ListStoreOf(const Engine& e);
// Nodes the list engine's pool has room for (its reservation of address
// space), 0 for another engine.
uint64_t ListPoolRoom(const Engine& e);

}  // namespace life
