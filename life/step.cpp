#include "life/step.h"

namespace life {

namespace {

inline int32_t Wrap(int32_t v, int32_t d) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(d));
}

// Unlinks a node of the candidate part with count 0 from its chain and from the
// list at p, and frees it.
inline void FreeCandidate(Universe& u, LinkCursor p, NodeRef n) {
  const NodeRef following = u.Node(n).next;
  if (u.tail == n) u.tail = p;
  u.SetLink(p, following);
  FreeNode(u, n);
}

}  // namespace

void Step(Universe& u, StepHost& host) {
  LinkCursor q = u.liveEnd;
  int32_t births = 0;
  int32_t deaths = 0;
  LinkCursor p = kHeadLink;

  host.BeginCellPasses();

  // The live part: survivors stay, the dying gather behind liveEnd in a run ending at q.
  while (p != u.liveEnd) {
    const NodeRef n = u.Link(p);
    CellNode& node = u.Node(n);
    if (node.neighbours == 2 || node.neighbours == 3) {
      host.DrawCell(node.x, node.y, 0);
      p = n;
    } else {
      host.DrawCell(node.x, node.y, 11);
      ++deaths;
      if (u.liveEnd == n) {
        u.liveEnd = p;  // the last live cell already stands first in the candidate part
      } else {
        MoveNode(u, p, q);
      }
    }
  }

  const LinkCursor s = u.liveEnd;
  p = q;

  // The previous candidates: free the empty ones, move the born to the end of the live part.
  while (p != u.tail) {
    const NodeRef n = u.Link(p);
    CellNode& node = u.Node(n);
    if (node.neighbours == 0) {
      FreeCandidate(u, p, n);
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

  if (q == s) q = u.liveEnd;  // no deaths: the death run must not cover the births

  u.changeCount = static_cast<int32_t>(static_cast<uint32_t>(births) + static_cast<uint32_t>(deaths));
  u.population = static_cast<int32_t>(static_cast<uint32_t>(u.population) + static_cast<uint32_t>(births) -
                                      static_cast<uint32_t>(deaths));
  if (u.population == 0 || u.changeCount == 0) host.RequestStop();
  u.generation = static_cast<int32_t>(static_cast<uint32_t>(u.generation) + 1u);
  host.GenerationCounted();

  if (!UpdateNeighbours(u, s, q, host)) host.OutOfMemory();
}

bool UpdateNeighbours(Universe& u, LinkCursor birthsStart, LinkCursor deathsEnd, StepHost& host) {
  host.UpdateStarted();
  NodeRef n = u.Link(birthsStart);

  // Births. liveEnd's link is read again at every test: with no candidates left,
  // the first new candidate goes into that very link and ends the run.
  while (n != u.Link(u.liveEnd)) {
    const CellNode& node = u.Node(n);  // the pool never moves nodes, so this stays good
    const int32_t x = node.x, y = node.y;
    for (const Offset& o : NeighbourOffsets) {
      const int32_t nx = Wrap(x, o.dx), ny = Wrap(y, o.dy);
      const NodeRef m = Lookup(u, nx, ny);
      if (m != kNull) {
        ++u.Node(m).neighbours;
      } else if (!InsertNode(u, nx, ny, u.tail, 1)) {
        return false;
      }
    }
    u.progressCount = static_cast<int32_t>(static_cast<uint32_t>(u.progressCount) + 1u);
    host.CellHandled();
    n = u.Node(n).next;
  }

  // Deaths; likewise the end link is read again, since new candidates may have
  // gone in right behind the last dying cell.
  while (n != u.Link(deathsEnd)) {
    const CellNode& node = u.Node(n);
    const int32_t x = node.x, y = node.y;
    for (const Offset& o : NeighbourOffsets) {
      const NodeRef m = Lookup(u, Wrap(x, o.dx), Wrap(y, o.dy));
      if (m != kNull) --u.Node(m).neighbours;  // missing only after an allocation failure
    }
    u.progressCount = static_cast<int32_t>(static_cast<uint32_t>(u.progressCount) + 1u);
    host.CellHandled();
    n = u.Node(n).next;
  }

  u.progressCount = 0;
  u.changeCount = 0;
  host.UpdateFinished();
  return true;
}

}  // namespace life
