#include "life/recentre.h"

// Stub: recentring is built by the life work.
namespace life {
Centre FindCentre(const Universe&) { return {0, 0}; }
void Recentre(Universe&) {}
}  // namespace life
