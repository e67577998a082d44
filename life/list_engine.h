// The reference engine: the cell list as designed (life/universe.h), behind
// the engine interface.
#pragma once
#include "life/universe.h"
#include "life/world.h"

namespace life {

std::unique_ptr<Engine> MakeListEngine(Counters& counters);
// The list behind a list engine, for tests that pin its internals; null for another engine.
const Universe* ListStoreOf(const Engine& e);

}  // namespace life
