#include "life/universe.h"

// Stub: the cell store is built by the life work.
namespace life {
struct Universe::Store {
  std::vector<CellNode> nodes{1};
};
Universe::Universe() : store(new Store) {}
Universe::~Universe() { delete store; }
CellNode& Universe::Node(NodeRef r) { return store->nodes[r]; }
const CellNode& Universe::Node(NodeRef r) const { return store->nodes[r]; }
NodeRef Universe::Link(LinkCursor c) const { return c == kHeadLink ? head : Node(c).next; }
void Universe::SetLink(LinkCursor c, NodeRef r) { (c == kHeadLink ? head : Node(c).next) = r; }
void ClearStore(Universe&) {}
bool InsertNode(Universe&, int32_t, int32_t, LinkCursor&, int16_t) { return false; }
void MoveNode(Universe&, LinkCursor&, LinkCursor&) {}
NodeRef Lookup(const Universe&, int32_t, int32_t) { return kNull; }
void FreeNode(Universe&, NodeRef) {}
void SetNodeCap(Universe&, uint64_t) {}
uint64_t NodesInUse(const Universe&) { return 0; }
uint32_t BucketCount(const Universe&) { return 256; }
uint32_t BucketOf(const Universe&, int32_t, int32_t) { return 0; }
}  // namespace life
