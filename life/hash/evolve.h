// The future of a square: a node of level n, advanced 2^j generations
// (j <= n - 2), gives its centre, a node of level n - 1. Each result is
// remembered in the node, keyed by j, so that a square met again, anywhere
// and at any time, costs nothing. The squares of level 5 (32 x 32 cells) are
// computed cell by cell with the bit-parallel kernel of the tile engine.
#pragma once
#include <cstdint>

#include "life/hash/node_store.h"

namespace life::hash {

class Evolver {
 public:
  explicit Evolver(NodeStore& s) : s_(s) {}

  // The wrapping plane (a node of level 32) 2^k generations on, 0 <= k <= 63;
  // kNone when memory ran out. The plane must be held by the caller; the
  // answer is held by nobody yet.
  Ref AdvancePlane(Ref plane, int k);

  // Called now and then while computing (also by collections).
  void SetPoller(Poller* p) { poller_ = p; }

 private:
  Ref Result(Ref n, int level);
  Ref Base(Ref n, int j);
  Ref Combine(Ref n, int level, int j);
  void Tick() {
    if (poller_ != nullptr && (++ticks_ & 0x3FF) == 0) poller_->Poll();
  }

  NodeStore& s_;
  int k_ = 0;
  Poller* poller_ = nullptr;
  uint32_t ticks_ = 0;
};

// The middle 16 x 16 cells of four leaves side by side (nw, ne, sw, se).
Leaf CentreOf(const Leaf& nw, const Leaf& ne, const Leaf& sw, const Leaf& se);

}  // namespace life::hash
