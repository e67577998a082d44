#include "life/hash/evolve.h"

#include <algorithm>

#include "life/kernel/tile_rows.h"

namespace life::hash {

namespace {

alignas(64) const uint64_t kNoRows[64] = {};

}  // namespace

Leaf CentreOf(const Leaf& nw, const Leaf& ne, const Leaf& sw, const Leaf& se) {
  Leaf out;
  for (int i = 0; i < 8; ++i) {
    out.rows[i] = uint16_t((nw.rows[i + 8] >> 8) | (ne.rows[i + 8] << 8));
    out.rows[i + 8] = uint16_t((sw.rows[i] >> 8) | (se.rows[i] << 8));
  }
  return out;
}

// 32 x 32 cells in the upper left of a tile with empty tiles around, so the
// kernel sees nothing beyond them; after 2^j <= 8 generations the middle
// 16 x 16 are exact.
Ref Evolver::Base(Ref n, int j) {
  const Node& N = s_.node(n);
  const Leaf &a = s_.leaf(N.child[0]), &b = s_.leaf(N.child[1]), &c = s_.leaf(N.child[2]), &d = s_.leaf(N.child[3]);
  alignas(32) uint64_t rows[2][64];
  for (int r = 0; r < 16; ++r) {
    rows[0][r] = a.rows[r] | uint64_t{b.rows[r]} << 16;
    rows[0][r + 16] = c.rows[r] | uint64_t{d.rows[r]} << 16;
  }
  std::fill(rows[0] + 32, rows[0] + 64, uint64_t{0});
  const uint64_t* around[9] = {kNoRows, kNoRows, kNoRows, kNoRows, nullptr, kNoRows, kNoRows, kNoRows, kNoRows};
  tilerows::TileSums sums;
  int cur = 0;
  for (int g = 0; g < (1 << j); ++g) {
    around[4] = rows[cur];
    tilerows::Next(around, 0, 32, false, rows[cur ^ 1], sums);
    cur ^= 1;
  }
  Leaf out;
  for (int i = 0; i < 16; ++i) out.rows[i] = uint16_t(rows[cur][i + 8] >> 8);
  return s_.MakeLeaf(out);
}

Ref Evolver::Result(Ref n, int level) {
  Node& node = s_.node(n);
  const int j = std::min(k_, level - 2);
  if (node.step == j) return node.result;
  if (n == s_.Empty(level)) return s_.Empty(level - 1);
  const Ref res = level == kLeafLevel + 1 ? Base(n, j) : Combine(n, level, j);
  if (res == kNone) return kNone;
  // Nodes never move, and a held node is never freed.
  node.result = res;
  node.step = uint8_t(j);
  Tick();
  return res;
}

// The nine overlapping squares of level - 1 inside the node, each advanced;
// then either four squares of those advanced again (2^(level - 2)
// generations in all) or the middles of four of them (2^j).
Ref Evolver::Combine(Ref n, int level, int j) {
  const NodeStore::Mark mark = s_.Top();
  const int sub = level - 1, part = level - 2;
  const Node& N = s_.node(n);
  const Node &A = s_.node(N.child[0]), &B = s_.node(N.child[1]), &C = s_.node(N.child[2]), &D = s_.node(N.child[3]);
  Ref m[9];
  m[0] = N.child[0];
  m[2] = N.child[1];
  m[6] = N.child[2];
  m[8] = N.child[3];
  const Ref inner[5][4] = {{A.child[1], B.child[0], A.child[3], B.child[2]},
                           {A.child[2], A.child[3], C.child[0], C.child[1]},
                           {A.child[3], B.child[2], C.child[1], D.child[0]},
                           {B.child[2], B.child[3], D.child[0], D.child[1]},
                           {C.child[1], D.child[0], C.child[3], D.child[2]}};
  // The nine squares' children, which their futures read next, come in while the lookups wait.
  const Node* quarter[4] = {&A, &B, &C, &D};
  for (const Node* g : quarter)
    for (Ref c : g->child) {
      if (part == kLeafLevel)
        s_.PrefetchLeaf(c);
      else
        s_.PrefetchNode(c);
    }
  Ref made[5];
  if (!s_.MakeNodes(sub, inner, 5, made)) return s_.PopTo(mark), kNone;
  m[1] = made[0];
  m[3] = made[1];
  m[4] = made[2];
  m[5] = made[3];
  m[7] = made[4];

  static constexpr int kQuads[4][4] = {{0, 1, 3, 4}, {1, 2, 4, 5}, {3, 4, 6, 7}, {4, 5, 7, 8}};
  // In this order each square of four results is complete as early as it can be, and
  // its lookup starts while the others are computed.
  static constexpr int kOrder[9] = {0, 1, 3, 4, 2, 5, 6, 7, 8};
  static constexpr int kSquareDone[9] = {-1, -1, -1, 0, -1, 1, -1, 2, 3};
  const bool full = j == level - 2;
  Ref r[9];
  for (int o = 0; o < 9; ++o) {
    const int i = kOrder[o];
    r[i] = Result(m[i], sub);
    if (r[i] == kNone) return s_.PopTo(mark), kNone;
    s_.Hold(r[i], part);
    if (full && kSquareDone[o] >= 0) {
      const int* k = kQuads[kSquareDone[o]];
      s_.PrefetchHead(sub, r[k[0]], r[k[1]], r[k[2]], r[k[3]]);
    }
  }
  Ref q[4];
  if (full) {
    Ref quads[4][4], squares[4];
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 4; ++k) quads[i][k] = r[kQuads[i][k]];
    if (!s_.MakeNodes(sub, quads, 4, squares)) return s_.PopTo(mark), kNone;
    for (int i = 0; i < 4; ++i) {
      q[i] = Result(squares[i], sub);
      if (q[i] == kNone) return s_.PopTo(mark), kNone;
      s_.Hold(q[i], part);
    }
  } else if (part == kLeafLevel) {
    for (int i = 0; i < 4; ++i) {
      const int* k = kQuads[i];
      q[i] = s_.MakeLeaf(CentreOf(s_.leaf(r[k[0]]), s_.leaf(r[k[1]]), s_.leaf(r[k[2]]), s_.leaf(r[k[3]])));
      if (q[i] == kNone) return s_.PopTo(mark), kNone;
      s_.Hold(q[i], part);
    }
  } else {
    Ref middles[4][4];
    for (int i = 0; i < 4; ++i) {
      const int* k = kQuads[i];
      middles[i][0] = s_.Child(r[k[0]], 3);
      middles[i][1] = s_.Child(r[k[1]], 2);
      middles[i][2] = s_.Child(r[k[2]], 1);
      middles[i][3] = s_.Child(r[k[3]], 0);
    }
    if (!s_.MakeNodes(part, middles, 4, q)) return s_.PopTo(mark), kNone;
  }
  const Ref res = s_.MakeNode(sub, q[0], q[1], q[2], q[3]);
  s_.PopTo(mark);
  return res;
}

// The plane wraps: a node of four copies of it, and of four of those, and so
// on, is the plane repeated without end, and its future is the plane's
// future repeated. A node of level L gives 2^(L - 2) generations at most.
Ref Evolver::AdvancePlane(Ref plane, int k) {
  const NodeStore::Mark mark = s_.Top();
  const int top = std::max(kPlaneLevel + 1, k + 2);
  Ref t = plane;
  for (int level = kPlaneLevel + 1; level <= top; ++level) {
    t = s_.MakeNode(level, t, t, t, t);
    if (t == kNone) return s_.PopTo(mark), kNone;
    s_.Hold(t, level);
  }
  k_ = k;
  const Ref r = Result(t, top);
  if (r == kNone) return s_.PopTo(mark), kNone;
  s_.Hold(r, top - 1);
  Ref out = r;
  if (top == kPlaneLevel + 1) {
    // The middle of four planes is the plane moved by half its side both ways.
    const Node& R = s_.node(r);
    out = s_.MakeNode(kPlaneLevel, R.child[3], R.child[2], R.child[1], R.child[0]);
  } else {
    for (int level = top - 1; level > kPlaneLevel; --level) out = s_.Child(out, 0);
  }
  s_.PopTo(mark);
  return out;
}

}  // namespace life::hash
