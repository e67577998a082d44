// A whole pattern as a quadtree in a store of its own: what a macrocell file
// reads into, and what the far-in-time engine can take over without copying.
#pragma once
#include <cstdint>
#include <memory>

#include "life/hash/node_store.h"

namespace life::hash {

struct Tree {
  std::unique_ptr<NodeStore> store;
  Ref plane = kNone;        // a node of level 32: the wrapping plane (see plane.h for its coordinates)
  uint64_t generation = 0;  // as the file says
};

}  // namespace life::hash
