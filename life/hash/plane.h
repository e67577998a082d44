// The wrapping plane as one node of level 32, and what the engine asks of
// it: cells by place, whole leaves written at once, the live cells in the
// canonical order, the n-th of them, and counts over areas.
//
// Tree coordinates: cell (x, y) of the plane is at X = x + 2^31, Y = y + 2^31 - 1
// (both modulo 2^32) in the tree, so that the tree's rows run from
// y = -2^31 + 1 at the top to y = 2^31 (which wraps to -2^31) at the bottom:
// the alignment macrocell files use, where the middle of a tree of level L
// sits between rows 2^(L-1) - 1 and 2^(L-1) and row r is y = r + 1 - 2^(L-1).
//
// The canonical order of live cells: row by row with y rising as a signed
// 32-bit number (so y = -2^31 first), each row with x rising the same way.
#pragma once
#include <cstdint>
#include <vector>

#include "life/hash/node_store.h"

namespace life::hash {

inline uint32_t TreeX(int32_t x) { return uint32_t(x) ^ 0x80000000u; }
inline uint32_t TreeY(int32_t y) { return uint32_t(y) + 0x7FFFFFFFu; }
inline int32_t PlaneX(uint32_t X) { return int32_t(X ^ 0x80000000u); }
inline int32_t PlaneY(uint32_t Y) { return int32_t(Y - 0x7FFFFFFFu); }

// A leaf by its place: key = the leaf's column and row (X / 16, Y / 16)
// interleaved bit by bit, the row's bits above, so that sorting by key puts
// the leaves of each quadrant together, nw, ne, sw, se.
struct PlacedLeaf {
  uint64_t key;
  Leaf leaf;
};
uint64_t LeafKey(uint32_t X, uint32_t Y);

// Leaves gathered by place before they go into the tree in one pass.
class LeafBatch {
 public:
  LeafBatch() = default;
  LeafBatch(const LeafBatch&) = delete;
  LeafBatch& operator=(const LeafBatch&) = delete;
  // The leaf at a key, made (from `initial`) when new; null when no memory.
  Leaf* At(uint64_t key, const Leaf& initial, bool& fresh);
  Leaf* Find(uint64_t key);
  size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  uint64_t Bytes() const;
  // The leaves sorted by key, then emptied.
  std::vector<PlacedLeaf> Take();
  void Clear();

 private:
  bool Grow();
  std::vector<uint64_t> keys_;
  std::vector<Leaf> leaves_;
  std::vector<uint32_t> index_;  // positions + 1, 0 free; a power of two of them
};

// The plane with the given leaves in place of what was there (sorted by key,
// each key once); kNone when memory ran out. The plane must be held.
Ref WriteLeaves(NodeStore& s, Ref plane, const std::vector<PlacedLeaf>& leaves);
// The leaf holding tree cell (X, Y) (its top-left at X & ~15, Y & ~15).
const Leaf& LeafOf(const NodeStore& s, Ref plane, uint32_t X, uint32_t Y);
bool CellOf(const NodeStore& s, Ref plane, uint32_t X, uint32_t Y);
// The plane with one cell set or cleared; kNone when memory ran out.
Ref SetCell(NodeStore& s, Ref plane, uint32_t X, uint32_t Y, bool live);

// Runs of a row: the 16 cells from tree column X (a multiple of 16) in row Y, bit i for X + i.
class RowVisitor {
 public:
  virtual ~RowVisitor() = default;
  // False stops the walk.
  virtual bool Bits(uint32_t Y, uint32_t X, uint16_t bits) = 0;
};
// Tree rows lo..hi (inclusive), each from left to right.
bool WalkRows(const NodeStore& s, Ref plane, uint32_t lo, uint32_t hi, RowVisitor& v);
// Every live cell in the canonical order, from canonical row `fromRow`
// (uint32(y) ^ 2^31) on. Plane coordinates.
class CellVisitor {
 public:
  virtual ~CellVisitor() = default;
  virtual bool Cell(int32_t x, int32_t y) = 0;
};
bool WalkCanonical(const NodeStore& s, Ref plane, uint32_t fromRow, CellVisitor& v);

// The n-th live cell in the canonical order (n < population); false past the end.
bool NthCell(NodeStore& s, Ref plane, uint64_t n, int32_t& x, int32_t& y);
// Live cells in the rectangle of tree cells from (X0, Y0), w x h, wrapping.
uint64_t CountIn(NodeStore& s, Ref plane, uint32_t X0, uint32_t Y0, uint64_t w, uint64_t h);
// out[j * w + i] = 1 when the 2^shift block (X0 + i 2^shift, Y0 + j 2^shift)
// holds a live cell, counting each cell once at its first place modulo 2^32.
void MarkBlocks(const NodeStore& s, Ref plane, uint32_t X0, uint32_t Y0, int shift, int w, int h, uint8_t* out);

}  // namespace life::hash
