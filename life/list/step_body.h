// The generation step and the neighbour update, written once for any host
// type. Step() and UpdateNeighbours() run them with the virtual StepHost; a
// front end with a final host class (the batch program) gets the same code
// with its empty hooks inlined away.
#pragma once
#include "life/list/step.h"

namespace life {
namespace detail {

inline int32_t Wrap(int32_t v, int32_t d) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(d));
}
inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline void Prefetch(const void* p) { __builtin_prefetch(p); }

// The lookup of one neighbour, started from a chain head read earlier.
inline NodeRef FindFrom(const Universe& u, NodeRef r, int32_t x, int32_t y) {
  while (r != kNull) {
    const CellNode& n = u.Node(r);
    if (n.x == x && n.y == y) return r;
    r = n.bucketNext;
  }
  return kNull;
}

// Reads the eight chain heads of a cell's neighbours up front, so that the
// memory accesses of the eight lookups overlap instead of queueing.
struct NeighbourHeads {
  int32_t nx[8], ny[8];
  NodeRef head[8];
  uint32_t bits;
  void Load(const Universe& u, int32_t x, int32_t y) {
    bits = u.bucketBits;
    uint32_t b[8];
    for (int k = 0; k < 8; ++k) {
      nx[k] = Wrap(x, NeighbourOffsets[k].dx);
      ny[k] = Wrap(y, NeighbourOffsets[k].dy);
      b[k] = BucketOf(u, nx[k], ny[k]);
      Prefetch(&u.buckets[b[k]]);
    }
    for (int k = 0; k < 8; ++k) {
      head[k] = u.buckets[b[k]];
      Prefetch(&u.Node(head[k]));
    }
  }
  // A head read before the index grew belongs to the old chains: look again.
  NodeRef Find(const Universe& u, int k) const {
    return bits == u.bucketBits ? FindFrom(u, head[k], nx[k], ny[k]) : Lookup(u, nx[k], ny[k]);
  }
};

template <typename Host>
bool UpdateNeighboursWith(Universe& u, LinkCursor birthsStart, LinkCursor deathsEnd, Host& host) {
  host.UpdateStarted();
  NodeRef n = u.Link(birthsStart);
  NeighbourHeads nb;

  // Births. liveEnd's link is read again at every test: with no candidates left,
  // the first new candidate goes into that very link and ends the run.
  while (n != u.Link(u.liveEnd)) {
    const CellNode& node = u.Node(n);  // the pool never moves nodes, so this stays good
    Prefetch(&u.Node(node.next));
    nb.Load(u, node.x, node.y);
    for (int k = 0; k < 8; ++k) {
      const NodeRef m = nb.Find(u, k);
      if (m != kNull) {
        ++u.Node(m).neighbours;
      } else if (!InsertNode(u, nb.nx[k], nb.ny[k], u.tail, 1)) {
        return false;
      }
    }
    u.progressCount = WrapAdd(u.progressCount, 1);
    host.CellHandled();
    n = u.Node(n).next;
  }

  // Deaths; likewise the end link is read again, since new candidates may have
  // gone in right behind the last dying cell.
  while (n != u.Link(deathsEnd)) {
    const CellNode& node = u.Node(n);
    Prefetch(&u.Node(node.next));
    nb.Load(u, node.x, node.y);
    for (int k = 0; k < 8; ++k) {
      const NodeRef m = nb.Find(u, k);
      if (m != kNull) --u.Node(m).neighbours;  // missing only after an allocation failure
    }
    u.progressCount = WrapAdd(u.progressCount, 1);
    host.CellHandled();
    n = u.Node(n).next;
  }

  u.progressCount = 0;
  u.changeCount = 0;
  host.UpdateFinished();
  return true;
}

// A step from one node to the next that leaves the few cache lines ahead.
inline bool FarStep(NodeRef from, NodeRef to) { return to - from - 1 >= 32u; }

template <typename Host>
void StepWith(Universe& u, Host& host) {
  MaybeCompactStore(u);
  NodeRef last = kNull;  // the node walked before, for NoteListWalk
  uint64_t walked = 0, far = 0;
  LinkCursor q = u.liveEnd;
  int32_t births = 0;
  int32_t deaths = 0;
  LinkCursor p = kHeadLink;

  host.BeginCellPasses();

  // The live part: survivors stay, the dying gather behind liveEnd in a run ending at q.
  while (p != u.liveEnd) {
    const NodeRef n = u.Link(p);
    CellNode& node = u.Node(n);
    far += FarStep(last, n);
    last = n;
    ++walked;
    if (node.neighbours == 2 || node.neighbours == 3) {
      host.DrawCell(node.x, node.y, 0);
      p = n;
    } else {
      host.DrawCell(node.x, node.y, 11);
      ++deaths;
      if (u.liveEnd == n) {
        u.liveEnd = p;  // the last live cell already stands first in the candidate part
      } else {
        // With no candidates q is tail's own link: the moved node becomes the
        // last of the list and tail moves behind it.
        const bool atTail = q == u.tail;
        MoveNode(u, p, q);
        if (atTail) u.tail = q;
      }
    }
  }

  const LinkCursor s = u.liveEnd;
  p = q;

  // The previous candidates: free the empty ones, move the born to the end of the live part.
  while (p != u.tail) {
    const NodeRef n = u.Link(p);
    CellNode& node = u.Node(n);
    far += FarStep(last, n);
    last = n;
    ++walked;
    if (node.neighbours == 0) {
      if (u.tail == n) u.tail = p;
      u.SetLink(p, node.next);
      FreeNode(u, n);
    } else if (node.neighbours == 3) {
      host.DrawCell(node.x, node.y, 4);
      ++births;
      if (u.tail == n && u.liveEnd != p) u.tail = p;
      MoveNode(u, p, u.liveEnd);
    } else {
      p = n;
    }
  }

  host.EndCellPasses();
  NoteListWalk(u, walked, far);

  if (q == s) q = u.liveEnd;  // no deaths: the death run must not cover the births

  u.changeCount = WrapAdd(births, deaths);
  u.population = static_cast<int32_t>(static_cast<uint32_t>(u.population) + static_cast<uint32_t>(births) -
                                      static_cast<uint32_t>(deaths));
  if (u.population == 0 || u.changeCount == 0) host.RequestStop();
  u.generation = WrapAdd(u.generation, 1);
  host.GenerationCounted();

  if (!UpdateNeighboursWith(u, s, q, host)) host.OutOfMemory();
}

}  // namespace detail
}  // namespace life
