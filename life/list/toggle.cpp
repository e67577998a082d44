#include "life/list/toggle.h"

namespace life {

ToggleResult ToggleCell(Universe& u, int32_t tx, int32_t ty, StepHost& host) {
  LinkCursor birthsStart, deathsEnd;
  uint8_t colour;
  ToggleResult result;

  // The search walks the list, live part first; it does not use the buckets.
  // It stops on the link that holds the cell, or at the end cursor.
  LinkCursor p = kHeadLink;
  auto search = [&](LinkCursor end) {
    for (; p != end; p = u.Link(p)) {
      const CellNode& n = u.Node(u.Link(p));
      if (n.x == tx && n.y == ty) return u.Link(p);
    }
    return kNull;
  };
  NodeRef found = search(u.liveEnd);

  if (found == kNull) {
    // Empty: it becomes live, as the last live cell.
    birthsStart = u.liveEnd;
    found = search(u.tail);
    if (found == kNull) {
      // No live cell is next to a cell without a node, so its count starts at 0.
      if (!InsertNode(u, tx, ty, u.liveEnd, 0)) return ToggleResult::NoMemoryForCell;
    } else {
      // A candidate keeps its count.
      if (u.tail == found) u.tail = p;
      MoveNode(u, p, u.liveEnd);
    }
    // The candidate part was empty: tail was the old liveEnd link, which now holds the cell.
    if (u.Link(u.tail) != kNull) u.tail = u.liveEnd;
    deathsEnd = u.liveEnd;
    colour = 4;
    u.population = static_cast<int32_t>(static_cast<uint32_t>(u.population) + 1u);
    result = ToggleResult::MadeLive;
  } else {
    // Live: it becomes the first candidate.
    LinkCursor e = u.liveEnd;
    if (u.liveEnd == found) u.liveEnd = p;
    birthsStart = u.liveEnd;
    MoveNode(u, p, e);
    if (u.Link(u.tail) != kNull) u.tail = e;
    deathsEnd = e;
    colour = 11;
    u.population = static_cast<int32_t>(static_cast<uint32_t>(u.population) - 1u);
    result = ToggleResult::MadeEmpty;
  }

  host.DrawCell(tx, ty, colour);
  if (!UpdateNeighbours(u, birthsStart, deathsEnd, host)) return ToggleResult::NoMemoryForNeighbours;
  return result;
}

}  // namespace life
