// The default engine: generations on a bit plane, the list's order kept by
// the keyed tile engine and brought up to date only when someone needs it.
#pragma once
#include "life/world.h"

namespace life {

std::unique_ptr<Engine> MakeLazyOrderEngine(Counters& counters);
// Tests: the engine that keeps the order (null for another kind), and how many
// generations it is behind.
const Engine* OrderedEngineOf(const Engine& e);
uint32_t GenerationsBehind(const Engine& e);

}  // namespace life
