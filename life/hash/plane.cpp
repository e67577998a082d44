/*
 * Reads and edits a plane held as a level 32 tree, whose cells have unsigned coordinates X and Y.
 * Edits never change a node: they make new leaves and the nodes above them, and return a new plane
 * that shares all the rest with the old one. LeafBatch gathers many changed leaves by key, and its
 * sorted output goes to WriteLeaves, which rebuilds each touched square once. Row walks go down
 * strip by strip to yield cells in row order, while counting and block marking skip empty squares
 * and settle whole squares without opening them where they can.
 */
#include "life/hash/plane.h"

#include <algorithm>
#include <bit>
#include <new>

namespace life::hash {

namespace {

constexpr uint64_t kSide = uint64_t{1} << kPlaneLevel;

// Moves bit i to bit 2i, leaving the odd bits for the other coordinate: 5 (binary 101) becomes 17
// (binary 10001).
uint64_t Spread(uint32_t v) {
  uint64_t x = v;
  x = (x | x << 16) & 0x0000FFFF0000FFFFull;
  x = (x | x << 8) & 0x00FF00FF00FF00FFull;
  x = (x | x << 4) & 0x0F0F0F0F0F0F0F0Full;
  x = (x | x << 2) & 0x3333333333333333ull;
  x = (x | x << 1) & 0x5555555555555555ull;
  return x;
}

inline uint64_t MixKey(uint64_t h) {
  h ^= h >> 31;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

// Bit level - 1 of each coordinate picks the half, in the child order nw, ne, sw, se: at level 5,
// X = 16 and Y = 0 give 1, the ne leaf.
inline int Quadrant(uint32_t X, uint32_t Y, int level) {
  return int(((Y >> (level - 1)) & 1) * 2 + ((X >> (level - 1)) & 1));
}

// Rebuilds one square from the non-empty, key-sorted run b..e of its leaves. The old tree must
// stay reachable, as its untouched children are used again. The answer comes back unheld, or kNone
// when memory ran out.
Ref Write(NodeStore& s, Ref node, int level, const PlacedLeaf* b, const PlacedLeaf* e) {
  s.PollNow();
  if (level == kLeafLevel) return s.MakeLeaf(b->leaf);
  // The two key bits that name the quadrant at this level: shift 0 at level 5, 54 at level 32.
  // Sorted keys put each quadrant's leaves in one run.
  const int shift = 2 * (level - kLeafLevel - 1);
  Ref ch[4];
  for (int q = 0; q < 4; ++q) ch[q] = s.Child(node, q);
  const NodeStore::Mark mark = s.Top();
  const PlacedLeaf* p = b;
  for (int q = 0; q < 4 && p < e; ++q) {
    const PlacedLeaf* start = p;
    while (p < e && int((p->key >> shift) & 3) == q) ++p;
    if (p == start) continue;
    ch[q] = Write(s, ch[q], level - 1, start, p);
    if (ch[q] == kNone) return s.PopTo(mark), kNone;
    // Writing the next quadrant may collect, and nothing else reaches this new square yet.
    s.Hold(ch[q], level - 1);
  }
  const Ref r = s.MakeNode(level, ch[0], ch[1], ch[2], ch[3]);
  s.PopTo(mark);
  return r;
}

struct Item {
  Ref ref;
  uint32_t x;
};

// The rows of a strip: the nodes of one level side by side (non-empty, left
// to right), its top row y0; rows outside lo..hi are left out.
class Strips {
 public:
  Strips(const NodeStore& s, uint32_t lo, uint32_t hi) : s_(s), lo_(lo), hi_(hi) {}

  bool Walk(Ref plane, RowVisitor& v) {
    if (plane == s_.Empty(kPlaneLevel)) return true;
    // One list a level is enough: a strip reads its own list while the recursion rewrites only the
    // lists below it.
    lists_[kPlaneLevel].assign(1, Item{plane, 0});
    return Strip(kPlaneLevel, 0, v);
  }

 private:
  bool Strip(int level, uint64_t y0, RowVisitor& v) {
    if (level == kLeafLevel) {
      // Clips the strip to the wanted rows: with lo 5 and hi 20, the strip at 0 gives rows 5..15
      // and the strip at 16 gives 0..4.
      const uint64_t from = std::max<uint64_t>(lo_, y0) - y0, to = std::min<uint64_t>(hi_, y0 + 15) - y0;
      // Rows outside, leaves inside: a row is finished across the whole plane before the next
      // begins.
      for (uint64_t r = from; r <= to; ++r)
        for (const Item& it : lists_[level]) {
          const uint16_t bits = s_.leaf(it.ref).rows[r];
          if (bits != 0 && !v.Bits(uint32_t(y0 + r), it.x, bits)) return false;
        }
      return true;
    }
    const uint64_t half = uint64_t{1} << (level - 1);
    for (int part = 0; part < 2; ++part) {
      const uint64_t top = y0 + part * half, bottom = top + half - 1;
      if (bottom < lo_ || top > hi_) continue;
      std::vector<Item>& next = lists_[level - 1];
      next.clear();
      for (const Item& it : lists_[level])
        for (int side = 0; side < 2; ++side) {
          const Ref c = s_.Child(it.ref, part * 2 + side);
          if (!s_.IsEmpty(c, level - 1)) next.push_back({c, it.x + uint32_t(side * half)});
        }
      if (!next.empty() && !Strip(level - 1, top, v)) return false;
    }
    return true;
  }

  const NodeStore& s_;
  uint64_t lo_, hi_;
  std::vector<Item> lists_[kPlaneLevel + 1];
};

class CellsOfRows final : public RowVisitor {
 public:
  explicit CellsOfRows(CellVisitor& v) : v_(v) {}
  bool Bits(uint32_t Y, uint32_t X, uint16_t bits) override {
    const int32_t y = PlaneY(Y);
    // Lowest bit first, so the cells of a row come with rising X.
    for (uint32_t b = bits; b != 0; b &= b - 1)
      if (!v_.Cell(PlaneX(X + uint32_t(std::countr_zero(b))), y)) return false;
    return true;
  }

 private:
  CellVisitor& v_;
};

class RowCount final : public RowVisitor {
 public:
  bool Bits(uint32_t, uint32_t, uint16_t bits) override {
    n += uint64_t(std::popcount(bits));
    return true;
  }
  uint64_t n = 0;
};

// The n-th set bit of a row segment.
class FindNth final : public RowVisitor {
 public:
  // n counts from 0; segments that end before the wanted cell are subtracted until it falls within
  // one.
  explicit FindNth(uint64_t n) : n_(n) {}
  bool Bits(uint32_t Y, uint32_t X, uint16_t bits) override {
    const uint64_t c = uint64_t(std::popcount(bits));
    if (n_ >= c) {
      n_ -= c;
      return true;
    }
    // Clears the n_ lowest set bits, then takes the next: for n_ = 2 and bits 10110 binary, 10000
    // is left, which is column 4.
    uint32_t b = bits;
    for (uint64_t k = 0; k < n_; ++k) b &= b - 1;
    X_ = X + uint32_t(std::countr_zero(b));
    Y_ = Y;
    found = true;
    return false;
  }
  bool found = false;
  uint32_t X_ = 0, Y_ = 0;

 private:
  uint64_t n_;
};

// The n-th cell in the tree's own row order, by the populations of strips.
bool SelectRowMajor(NodeStore& s, Ref plane, uint64_t n, uint32_t& X, uint32_t& Y) {
  // Goes down one level at a time, keeping the non-empty squares of a strip as wide as the plane.
  // If the upper half holds 5 cells and n is 7, the search goes on in the lower half with n = 2.
  if (plane == s.Empty(kPlaneLevel)) return false;
  std::vector<Item> cur{{plane, 0}}, next;
  uint64_t y0 = 0;
  for (int level = kPlaneLevel; level > kLeafLevel; --level) {
    const uint64_t half = uint64_t{1} << (level - 1);
    bool chosen = false;
    for (int part = 0; part < 2 && !chosen; ++part) {
      next.clear();
      uint64_t pop = 0;
      for (const Item& it : cur)
        for (int side = 0; side < 2; ++side) {
          const Ref c = s.Child(it.ref, part * 2 + side);
          if (s.IsEmpty(c, level - 1)) continue;
          next.push_back({c, it.x + uint32_t(side * half)});
          pop += s.Population(c, level - 1);
        }
      if (n < pop) {
        chosen = true;
        y0 += part * half;
      } else {
        n -= pop;
      }
    }
    // Neither half reached n, so there are not that many cells.
    if (!chosen) return false;
    cur.swap(next);
  }
  for (int r = 0; r < 16; ++r)
    for (const Item& it : cur) {
      const uint16_t bits = s.leaf(it.ref).rows[r];
      const uint64_t c = uint64_t(std::popcount(bits));
      if (n >= c) {
        n -= c;
        continue;
      }
      uint32_t b = bits;
      for (uint64_t k = 0; k < n; ++k) b &= b - 1;
      X = it.x + uint32_t(std::countr_zero(b));
      Y = uint32_t(y0 + r);
      return true;
    }
  return false;
}

// Cells of a node within the half-open ranges [x0, x1) x [y0, y1) of tree cells.
uint64_t CountRect(NodeStore& s, Ref r, int level, uint64_t nx, uint64_t ny, uint64_t x0, uint64_t x1, uint64_t y0,
                   uint64_t y1) {
  const uint64_t size = uint64_t{1} << level;
  // Squares outside add nothing and squares wholly inside give their remembered population, so
  // only those cut by the rectangle's edge are opened.
  if (s.IsEmpty(r, level) || nx >= x1 || ny >= y1 || nx + size <= x0 || ny + size <= y0) return 0;
  if (nx >= x0 && nx + size <= x1 && ny >= y0 && ny + size <= y1) return s.Population(r, level);
  if (level == kLeafLevel) {
    const Leaf& l = s.leaf(r);
    // Columns a up to but not including b of this leaf: a = 3 and b = 6 give the mask 111000
    // binary.
    const uint64_t a = std::max(x0, nx) - nx, b = std::min(x1, nx + size) - nx;
    const uint32_t mask = uint32_t(((uint64_t{1} << b) - 1) & ~((uint64_t{1} << a) - 1));
    uint64_t n = 0;
    for (uint64_t row = std::max(y0, ny) - ny; row < std::min(y1, ny + size) - ny; ++row)
      n += uint64_t(std::popcount(uint32_t(l.rows[row]) & mask));
    return n;
  }
  const uint64_t half = size / 2;
  uint64_t n = 0;
  for (int q = 0; q < 4; ++q)
    n += CountRect(s, s.Child(r, q), level - 1, nx + (q & 1) * half, ny + (q >> 1) * half, x0, x1, y0, y1);
  return n;
}

// Sets the byte of every block of 2^shift cells a side that holds a live cell, in a window of w by
// h blocks that may wrap round the plane.
class BlockMarker {
 public:
  BlockMarker(const NodeStore& s, uint32_t X0, uint32_t Y0, int shift, int w, int h, uint8_t* out)
      : s_(s), X0_(X0), Y0_(Y0), shift_(shift), w_(w), h_(h), out_(out) {}

  void Mark(Ref r, int level, uint32_t X, uint32_t Y) {
    if (s_.IsEmpty(r, level)) return;
    const uint64_t size = uint64_t{1} << level;
    // The 32-bit difference wraps as the plane does: with X0 = 2^32 - 16, a square at X = 0 lies
    // at offset 16.
    const uint64_t ox = uint32_t(X - X0_), oy = uint32_t(Y - Y0_);
    const bool wraps = ox + size > kSide || oy + size > kSide;
    if (!wraps) {
      if (ox >= (uint64_t(w_) << shift_) || oy >= (uint64_t(h_) << shift_)) return;
      const uint64_t i = ox >> shift_, j = oy >> shift_;
      // A non-empty square that fits in one block settles it without being opened.
      if (i == (ox + size - 1) >> shift_ && j == (oy + size - 1) >> shift_) {
        out_[j * uint64_t(w_) + i] = 1;
        return;
      }
    }
    // Reached by a leaf that spans several blocks or wraps past the window's origin, so each cell
    // finds its own block.
    if (level == kLeafLevel) {
      const Leaf& l = s_.leaf(r);
      for (uint32_t row = 0; row < 16; ++row)
        for (uint32_t b = l.rows[row]; b != 0; b &= b - 1) {
          const uint32_t cx = X + uint32_t(std::countr_zero(b)) - X0_, cy = Y + row - Y0_;
          const uint64_t i = cx >> shift_, j = cy >> shift_;
          if (i < uint64_t(w_) && j < uint64_t(h_)) out_[j * uint64_t(w_) + i] = 1;
        }
      return;
    }
    const uint32_t half = uint32_t(size / 2);
    for (int q = 0; q < 4; ++q) Mark(s_.Child(r, q), level - 1, X + (q & 1) * half, Y + (q >> 1) * half);
  }

 private:
  const NodeStore& s_;
  uint32_t X0_, Y0_;
  int shift_, w_, h_;
  uint8_t* out_;
};

}  // namespace

// X takes the even bits and Y the odd ones, 28 of each: X = 16, Y = 32 is leaf column 1, row 2,
// and gives 1 | 8 = 9.
uint64_t LeafKey(uint32_t X, uint32_t Y) { return Spread(X >> 4) | Spread(Y >> 4) << 1; }

// Index entries are positions plus one, with 0 for free. The probe ends because the index is never
// more than half full. The pointer holds only until a leaf is added, which may move the array.
Leaf* LeafBatch::Find(uint64_t key) {
  if (index_.empty()) return nullptr;
  const size_t mask = index_.size() - 1;
  for (size_t i = MixKey(key) & mask;; i = (i + 1) & mask) {
    const uint32_t at = index_[i];
    if (at == 0) return nullptr;
    if (keys_[at - 1] == key) return &leaves_[at - 1];
  }
}

bool LeafBatch::Grow() {
  try {
    const size_t n = std::max<size_t>(index_.size() * 2, 1024);
    std::vector<uint32_t> fresh(n, 0);
    const size_t mask = n - 1;
    for (size_t k = 0; k < keys_.size(); ++k) {
      size_t i = MixKey(keys_[k]) & mask;
      while (fresh[i] != 0) i = (i + 1) & mask;
      fresh[i] = uint32_t(k + 1);
    }
    // Swapped in only when complete, so a failed allocation leaves the batch as it was.
    index_.swap(fresh);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Returns the leaf already there and ignores initial, or adds a copy of initial and sets fresh.
// Null means memory ran out, with the batch unchanged in content.
Leaf* LeafBatch::At(uint64_t key, const Leaf& initial, bool& fresh) {
  fresh = false;
  if (Leaf* l = Find(key)) return l;
  // At most half full: 1024 entries serve 512 leaves, and the 513th doubles them.
  if ((keys_.size() + 1) * 2 > index_.size() && !Grow()) return nullptr;
  try {
    keys_.push_back(key);
    leaves_.push_back(initial);
  } catch (const std::bad_alloc&) {
    // The key went in but its leaf did not; both arrays must keep the same length.
    if (keys_.size() > leaves_.size()) keys_.pop_back();
    return nullptr;
  }
  const size_t mask = index_.size() - 1;
  size_t i = MixKey(key) & mask;
  while (index_[i] != 0) i = (i + 1) & mask;
  index_[i] = uint32_t(keys_.size());
  fresh = true;
  return &leaves_.back();
}

uint64_t LeafBatch::Bytes() const {
  return keys_.capacity() * sizeof(uint64_t) + leaves_.capacity() * sizeof(Leaf) + index_.capacity() * sizeof(uint32_t);
}

// Gives the leaves in the key order Write relies on, each key once, and leaves the batch empty.
std::vector<PlacedLeaf> LeafBatch::Take() {
  std::vector<PlacedLeaf> out;
  out.reserve(keys_.size());
  for (size_t k = 0; k < keys_.size(); ++k) out.push_back({keys_[k], leaves_[k]});
  Clear();
  std::sort(out.begin(), out.end(), [](const PlacedLeaf& a, const PlacedLeaf& b) { return a.key < b.key; });
  return out;
}

void LeafBatch::Clear() {
  // Swapping with an empty vector gives the memory back, which clear() would not.
  std::vector<uint64_t>().swap(keys_);
  std::vector<Leaf>().swap(leaves_);
  std::vector<uint32_t>().swap(index_);
}

// The old plane must be held or pinned during the call. On kNone it is still whole and can be
// kept.
Ref WriteLeaves(NodeStore& s, Ref plane, const std::vector<PlacedLeaf>& leaves) {
  if (leaves.empty()) return plane;
  return Write(s, plane, kPlaneLevel, leaves.data(), leaves.data() + leaves.size());
}

const Leaf& LeafOf(const NodeStore& s, Ref plane, uint32_t X, uint32_t Y) {
  Ref r = plane;
  // Empty squares have children too, so the descent needs no test for them.
  for (int level = kPlaneLevel; level > kLeafLevel; --level) r = s.Child(r, Quadrant(X, Y, level));
  return s.leaf(r);
}

bool CellOf(const NodeStore& s, Ref plane, uint32_t X, uint32_t Y) {
  return (LeafOf(s, plane, X, Y).rows[Y & 15] >> (X & 15)) & 1;
}

namespace {
Ref Set(NodeStore& s, Ref r, int level, uint32_t X, uint32_t Y, bool live) {
  if (level == kLeafLevel) {
    // Works on a copy, because the stored leaf may stand for many places of the plane.
    Leaf l = s.leaf(r);
    const uint16_t bit = uint16_t(1u << (X & 15));
    l.rows[Y & 15] = live ? uint16_t(l.rows[Y & 15] | bit) : uint16_t(l.rows[Y & 15] & ~bit);
    return s.MakeLeaf(l);
  }
  const int q = Quadrant(X, Y, level);
  Ref ch[4];
  for (int i = 0; i < 4; ++i) ch[i] = s.Child(r, i);
  const Ref c = Set(s, ch[q], level - 1, X, Y, live);
  if (c == kNone) return kNone;
  const NodeStore::Mark mark = s.Top();
  // Held while its parent is made; the other three children are reached through the old plane.
  s.Hold(c, level - 1);
  ch[q] = c;
  const Ref out = s.MakeNode(level, ch[0], ch[1], ch[2], ch[3]);
  s.PopTo(mark);
  return out;
}
}  // namespace

Ref SetCell(NodeStore& s, Ref plane, uint32_t X, uint32_t Y, bool live) {
  return Set(s, plane, kPlaneLevel, X, Y, live);
}

bool WalkRows(const NodeStore& s, Ref plane, uint32_t lo, uint32_t hi, RowVisitor& v) {
  Strips strips(s, lo, hi);
  return strips.Walk(plane, v);
}

// fromRow is a canonical row: 0 starts with the tree's last row, while 5 starts at tree row 4.
// False when the visitor stopped the walk.
bool WalkCanonical(const NodeStore& s, Ref plane, uint32_t fromRow, CellVisitor& v) {
  CellsOfRows rows(v);
  // Canonical row k is tree row k - 1: the tree's last row comes first.
  if (fromRow == 0 && !WalkRows(s, plane, uint32_t(kSide - 1), uint32_t(kSide - 1), rows)) return false;
  return WalkRows(s, plane, fromRow == 0 ? 0 : fromRow - 1, uint32_t(kSide - 2), rows);
}

bool NthCell(NodeStore& s, Ref plane, uint64_t n, int32_t& x, int32_t& y) {
  RowCount last;
  WalkRows(s, plane, uint32_t(kSide - 1), uint32_t(kSide - 1), last);
  uint32_t X = 0, Y = 0;
  if (n < last.n) {
    FindNth find(n);
    WalkRows(s, plane, uint32_t(kSide - 1), uint32_t(kSide - 1), find);
    if (!find.found) return false;
    X = find.X_;
    Y = find.Y_;
  } else {
    // Every other row comes before the last in the tree's order.
    if (n - last.n >= s.Population(plane, kPlaneLevel) - last.n) return false;
    // The last row's cells come first in canonical order: with 3 of them, n = 5 is cell 2 of the
    // tree's order.
    if (!SelectRowMajor(s, plane, n - last.n, X, Y)) return false;
  }
  x = PlaneX(X);
  y = PlaneY(Y);
  return true;
}

uint64_t CountIn(NodeStore& s, Ref plane, uint32_t X0, uint32_t Y0, uint64_t w, uint64_t h) {
  // A wider rectangle would overlap itself and count cells twice.
  w = std::min(w, kSide);
  h = std::min(h, kSide);
  // At most two pieces a side, split where the rectangle wraps.
  uint64_t xs[2][2] = {{X0, std::min<uint64_t>(X0 + w, kSide)}, {0, X0 + w > kSide ? X0 + w - kSide : 0}};
  // Y0 = 2^32 - 10 with h = 30 gives the last 10 rows and rows 0..19; without a wrap the second
  // range is empty and is skipped below.
  uint64_t ys[2][2] = {{Y0, std::min<uint64_t>(Y0 + h, kSide)}, {0, Y0 + h > kSide ? Y0 + h - kSide : 0}};
  uint64_t n = 0;
  for (auto& xr : xs)
    for (auto& yr : ys)
      if (xr[0] < xr[1] && yr[0] < yr[1]) n += CountRect(s, plane, kPlaneLevel, 0, 0, xr[0], xr[1], yr[0], yr[1]);
  return n;
}

void MarkBlocks(const NodeStore& s, Ref plane, uint32_t X0, uint32_t Y0, int shift, int w, int h, uint8_t* out) {
  std::fill(out, out + size_t(w) * size_t(h), uint8_t(0));
  if (w <= 0 || h <= 0) return;
  BlockMarker m(s, X0, Y0, shift, w, h, out);
  m.Mark(plane, kPlaneLevel, 0, 0);
}

}  // namespace life::hash
