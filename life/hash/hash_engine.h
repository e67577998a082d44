// The far-in-time engine ("hash"): the wrapping plane as one hash-consed
// quadtree, advanced by any number of generations at once, memory bounded
// by the node cap at the bytes a list node stands for. Its live cells come
// in the canonical order (life/hash/plane.h), not in the list's order, and
// its counts go past 32 bits (Population64; the World counts generations).
// A step tells its host of every birth and death, as the list does, except
// to a host that asks for survivors outside a window only (OneOutside): it
// hears of the changes inside the window and of one live cell outside it
// (the frame), so that a step of 10^12 cells costs what its tree costs.
#pragma once
#include <cstdint>
#include <memory>

#include "life/hash/tree.h"
#include "life/world.h"

namespace life::hash {

class FarEngine;

std::unique_ptr<Engine> MakeHashEngine(Counters& counters);
// The engine as what it is, or null for another kind.
FarEngine* AsFar(Engine& e);
const FarEngine* AsFar(const Engine& e);

// What the World asks of it beyond the Engine interface.
class FarEngine {
 public:
  virtual ~FarEngine() = default;
  // n generations on (any n below 2^64), the step sizes powers of two, the largest
  // first. During the computation the host's CellHandled is called now and
  // then, as the poll, with the counters still those of the start. At the
  // end: the counters (changeCount the cells that differ, or for a quiet
  // host 1 when anything changed), RequestStop when nothing lives or nothing
  // changed, GenerationCounted. False when memory ran out: the plane is then
  // the last whole power of two reached, `done` generations on, and the host
  // was told (OutOfMemory).
  virtual bool Advance(uint64_t n, StepHost& host, uint64_t& done) = 0;
  virtual uint64_t Population64() const = 0;
  // Takes the tree's store over as its own (a load: Clear, then the cells);
  // false when it does not fit the node cap (the plane is then empty).
  virtual bool Adopt(Tree& tree) = 0;
  // Live cells of the canonical order by rows of 16-cell pieces (plane coordinates, bit i for x + i).
  class Runs {
   public:
    virtual ~Runs() = default;
    virtual bool Piece(int32_t x, int32_t y, uint16_t bits) = 0;
  };
  virtual bool VisitPieces(Runs& r) const = 0;
  // The plane as a tree of level 32 in the engine's store, for writers.
  virtual const NodeStore& Store() const = 0;
  virtual NodeStore& Store() = 0;
  virtual Ref Plane() const = 0;
};

}  // namespace life::hash
