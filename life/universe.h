// The cell store: every live cell and every candidate (an empty cell with a live
// neighbour), each a node with its live-neighbour count, in one singly linked
// list split by two link cursors, found through a bucket index.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace life {

// Nodes are named by 32-bit indexes into a pool; 0 is the null node.
using NodeRef = uint32_t;
constexpr NodeRef kNull = 0;

struct CellNode {
  int32_t x;
  int32_t y;
  NodeRef next;
  NodeRef bucketNext;
  int16_t neighbours;
};

// A link cursor names a link: the head link of the Universe (kHeadLink) or the
// next field of a node (the node's own index). Cursors compare as integers.
using LinkCursor = uint32_t;
constexpr LinkCursor kHeadLink = 0;

struct Universe {
  Universe();
  ~Universe();
  Universe(const Universe&) = delete;
  Universe& operator=(const Universe&) = delete;

  NodeRef head = kNull;
  LinkCursor liveEnd = kHeadLink;
  LinkCursor tail = kHeadLink;
  int32_t population = 0;
  int32_t changeCount = 0;
  int32_t generation = 0;
  int32_t progressCount = 0;
  std::string name;  // at most 8 characters

  CellNode& Node(NodeRef r);
  const CellNode& Node(NodeRef r) const;
  // The node that the link named by the cursor holds.
  NodeRef Link(LinkCursor c) const;
  void SetLink(LinkCursor c, NodeRef r);

  // Pool and index internals live in the implementation.
  struct Store;
  Store* store;
};

// Empties the store: frees every node, both cursors on the head link, the index
// back to its first size. Counters other than population, generation and name are
// left alone (the caller resets what its operation says).
void ClearStore(Universe& u);
// Adds a node at the cursor; false when no memory is left (nothing changed then).
bool InsertNode(Universe& u, int32_t x, int32_t y, LinkCursor& cursor, int16_t count);
void MoveNode(Universe& u, LinkCursor& source, LinkCursor& destination);
// The node of cell (x, y), or kNull.
NodeRef Lookup(const Universe& u, int32_t x, int32_t y);
// Frees a node that has already been unlinked from the cell list; unlinks it from its chain.
void FreeNode(Universe& u, NodeRef r);

// Live cells in list order.
template <typename F>
void ForEachLive(const Universe& u, F&& f) {
  for (LinkCursor p = kHeadLink; p != u.liveEnd;) {
    NodeRef n = u.Link(p);
    f(u.Node(n));
    p = n;
  }
}

// Node pool limits: a cap on live nodes (LIFEPLANE_MAX_NODES by default).
void SetNodeCap(Universe& u, uint64_t maxNodes);
uint64_t NodesInUse(const Universe& u);
// Number of buckets of the index now (256 while the store is small).
uint32_t BucketCount(const Universe& u);
uint32_t BucketOf(const Universe& u, int32_t x, int32_t y);

}  // namespace life
