#include "life/list/recentre.h"

namespace life {

Centre FindCentre(const Universe& u) {
  // An empty store has no mean; answer the origin rather than divide by zero.
  if (u.population <= 0) return {0, 0};
  // Sums wrap around in 32 bits, as every counter of the store does.
  uint32_t sx = 0, sy = 0;
  ForEachLive(u, [&](const CellNode& n) {
    sx += static_cast<uint32_t>(n.x);
    sy += static_cast<uint32_t>(n.y);
  });
  sx *= 2u;
  sy *= 2u;
  // Doubling and halving keep the truncation toward zero of one division.
  const int32_t cx = (static_cast<int32_t>(sx) / u.population) / 2;
  const int32_t cy = (static_cast<int32_t>(sy) / u.population) / 2;
  return {cx, cy};
}

void Recentre(Universe& u) {
  const Centre c = FindCentre(u);
  for (NodeRef r = u.head; r != kNull; r = u.Node(r).next) {
    CellNode& n = u.Node(r);
    n.x = static_cast<int32_t>(static_cast<uint32_t>(n.x) - static_cast<uint32_t>(c.x));
    n.y = static_cast<int32_t>(static_cast<uint32_t>(n.y) - static_cast<uint32_t>(c.y));
  }
  RefileAll(u);
}

}  // namespace life
