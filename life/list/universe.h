// The cell store: every live cell and every candidate (an empty cell with a live
// neighbour), each a node with its live-neighbour count, in one singly linked
// list split by two link cursors, found through a bucket index.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "life/node_cap.h"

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
static_assert(sizeof(CellNode) <= 24, "a node must stay within 24 bytes");

// A link cursor names a link: the head link of the Universe (kHeadLink) or the
// next field of a node (the node's own index). Cursors compare as integers.
using LinkCursor = uint32_t;
constexpr LinkCursor kHeadLink = 0;

// The pool lies in one reserved range of address space and is backed with
// memory a chunk at a time; within a generation nodes never move, so a
// reference to a node stays good while other nodes are added (the neighbour
// update relies on it), and a node is found from its index with one addition.
// Before a generation the step may renumber the nodes (CompactStore), so no
// reference or cursor may be kept across a step.
constexpr uint32_t kChunkBits = 16;
constexpr uint32_t kChunkNodes = 1u << kChunkBits;
constexpr uint32_t kChunkTableSize = 1u << (32 - kChunkBits);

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

  CellNode& Node(NodeRef r) { return nodes[r]; }
  const CellNode& Node(NodeRef r) const { return nodes[r]; }
  // The node that the link named by the cursor holds.
  NodeRef Link(LinkCursor c) const { return c == kHeadLink ? head : Node(c).next; }
  void SetLink(LinkCursor c, NodeRef r) { (c == kHeadLink ? head : Node(c).next) = r; }

  // Pool and index internals. universe.cpp alone changes them; they are visible
  // here only so that node access and lookup inline into the step.
  struct Store;
  Store* store;
  CellNode* nodes;          // the pool's base: node r is nodes[r]
  NodeRef* buckets;         // 4^bucketBits chain heads
  uint32_t bucketBits = 4;  // 4 while the store is small: 256 buckets
};

// Empties the store: frees every node, both cursors on the head link, the index
// back to its first size. Counters other than population, generation and name are
// left alone (the caller resets what its operation says).
void ClearStore(Universe& u);
// Adds a node at the cursor; false when no memory is left (nothing changed then).
bool InsertNode(Universe& u, int32_t x, int32_t y, LinkCursor& cursor, int16_t count);
// Moves the node held by the source's link to the destination. The source's
// link then holds what followed the node; the destination lies behind it.
inline void MoveNode(Universe& u, LinkCursor& source, LinkCursor& destination) {
  const NodeRef n = u.Link(source);
  if (source == destination) {
    source = destination = n;
    return;
  }
  const NodeRef m = u.Link(destination);
  u.SetLink(destination, n);
  // When the destination was n's own next link it now holds n, so the source keeps n.
  u.SetLink(source, u.Node(n).next);
  u.Node(n).next = m;
  destination = n;
}
// Frees a node that has already been unlinked from the cell list; unlinks it from its chain.
void FreeNode(Universe& u, NodeRef r);

// The bucket of a cell: the low bucketBits bits of y pick the row of a square
// table, those of x the column (two's complement), so any compact square of
// cells spreads over distinct chains. In a grown table each square block of
// the table's size is also moved round the table by an amount drawn from the
// block's place: otherwise the cells of a long row (or column, or diagonal)
// would share the chains of one table row and every lookup would walk them.
inline uint32_t BucketOf(const Universe& u, int32_t x, int32_t y) {
  const uint32_t bits = u.bucketBits, mask = (1u << bits) - 1;
  uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
  if (bits > 4) {
    uint32_t h = (ux >> bits) * 0x9E3779B1u ^ (uy >> bits) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 13;
    ux += h;
    uy += h >> 16;
  }
  return ((uy & mask) << bits) | (ux & mask);
}

// The node of cell (x, y), or kNull. The newest node of a chain is found first.
inline NodeRef Lookup(const Universe& u, int32_t x, int32_t y) {
  NodeRef r = u.buckets[BucketOf(u, x, y)];
  while (r != kNull) {
    const CellNode& n = u.Node(r);
    if (n.x == x && n.y == y) return r;
    r = n.bucketNext;
  }
  return kNull;
}

// Live cells in list order.
template <typename F>
void ForEachLive(const Universe& u, F&& f) {
  for (LinkCursor p = kHeadLink; p != u.liveEnd;) {
    NodeRef n = u.Link(p);
    f(u.Node(n));
    p = n;
  }
}

// Node pool limits: a cap on nodes in use (LIFEPLANE_MAX_NODES when the Universe
// is built; when unset, what the machine's memory holds); SetNodeCap replaces it.
void SetNodeCap(Universe& u, uint64_t maxNodes);
uint64_t NodeCap(const Universe& u);
// Nodes the pool's reservation of address space can hold (less than 2^32 when
// the system granted less, as under an address-space limit).
uint64_t NodeCapacity(const Universe& u);
uint64_t NodesInUse(const Universe& u);
// Bytes the pool's chunks and the index hold now.
uint64_t StoreBytes(const Universe& u);
// Number of buckets of the index now (256 while the store is small).
uint32_t BucketCount(const Universe& u);
// Head of chain b, for walking the index (tests, diagnostics).
NodeRef BucketHead(const Universe& u, uint32_t b);
// The index grows fourfold when the node count passes percent/100 of the bucket
// count (default 50: chains stay short for patterns that spread wider than the
// table, at most 8 bytes of heads a node). Tests set a small value to force growth.
void SetIndexLoadPercent(Universe& u, uint32_t percent);
// Refiles every node in the chain of its current coordinates (after moving nodes).
void RefileAll(Universe& u);

// Renumbers the nodes 1, 2, ... in list order, so that walking the list walks
// memory upwards; links, chains (their order kept), bucket heads and both
// cursors follow. False, with nothing changed, when its scratch memory cannot
// be had.
bool CompactStore(Universe& u);
// What a step saw of the list's order: nodes walked and how many of them lay
// far from the one before in memory. The next step renumbers the store first
// when a large store's walk jumped often (MaybeCompactStore).
void NoteListWalk(Universe& u, uint64_t walked, uint64_t far);
void MaybeCompactStore(Universe& u);
// Renumbering is worth its walk only for a store larger than the caches; tests
// lower the size and the share of far steps that trigger it.
void SetCompactionTrigger(Universe& u, uint64_t minNodes, uint32_t farPercent);

}  // namespace life
