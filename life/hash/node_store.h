// The store of the far-in-time engine: hash-consed quadtree nodes, so that a
// square of cells that occurs many times, at any place or time, is held once
// and its future is computed once. Leaves are 16 x 16 cells; a node of level
// n is a square of 2^n cells a side made of four nodes (or leaves) of level
// n - 1. Nodes never move, so a reference stays good while others are made;
// a collection frees what no root reaches, in place.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/address_space.h"

namespace life::hash {

using Ref = uint32_t;
// No node: memory ran out (also after a collection), or no result is known.
constexpr Ref kNone = UINT32_MAX;

constexpr int kLeafLevel = 4;
constexpr int kLeafSide = 16;
// The wrapping plane of 2^32 cells a side.
constexpr int kPlaneLevel = 32;
// Advancing the plane by 2^63 generations takes a node of level 65.
constexpr int kMaxLevel = 66;
constexpr uint8_t kNoStep = 0xFF;

// Bit i of rows[r] is cell (i, r) of the leaf.
struct Leaf {
  uint16_t rows[16];
  bool operator==(const Leaf&) const = default;
};

struct Node {
  Ref child[4];  // nw, ne, sw, se: leaves under a node of level 5
  Ref result;    // its centre 2^step generations on, when step is not kNoStep
  Ref next;      // the hash chain; the free list for a slot not in use
  uint8_t level;
  uint8_t step;
  uint8_t mark;
  uint8_t spare;
  uint32_t pop;  // population (levels up to 15), else an index of the wide counts; kUnknown when not counted
};
static_assert(sizeof(Node) == 32, "two nodes a cache line");

namespace detail {
inline uint64_t Mix(uint64_t h) {
  h ^= h >> 31;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}
inline uint64_t HashNode(int level, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return Mix(uint64_t(a) * 0xC2B2AE3D27D4EB4Full + uint64_t(b) * 0x165667B19E3779F9ull +
             uint64_t(c) * 0xD6E8FEB86659FD93ull + uint64_t(d) * 0x9E3779B97F4A7C15ull + uint64_t(level));
}
}  // namespace detail

// Something that wants the processor now and then during a long computation.
class Poller {
 public:
  virtual ~Poller() = default;
  virtual void Poll() = 0;
};

class NodeStore {
 public:
  // A store that may hold up to budget bytes (nodes, leaves, indexes, counts).
  explicit NodeStore(uint64_t budgetBytes);
  ~NodeStore();
  NodeStore(const NodeStore&) = delete;
  NodeStore& operator=(const NodeStore&) = delete;

  // Frees everything; the budget stays.
  void Clear();
  void SetBudget(uint64_t bytes) { budget_ = bytes; }
  uint64_t Budget() const { return budget_; }
  // Bytes held now (what the system backs).
  uint64_t Bytes() const;
  uint64_t NodesInUse() const { return nodesInUse_; }
  uint64_t Collections() const { return collections_; }

  // The one leaf or node with these contents, made when new. kNone when no
  // memory is left even after a collection; every argument must be reachable
  // from a root (Hold, Pin).
  Ref MakeLeaf(const Leaf& l);
  Ref MakeNode(int level, Ref nw, Ref ne, Ref sw, Ref se) {
    // Empty squares are common and need no lookup.
    const Ref e = Empty(level - 1);
    if (nw == e && ne == e && sw == e && se == e) return empty_[level];
    const uint64_t h = detail::HashNode(level, nw, ne, sw, se);
    const Ref r = Find(h, level, nw, ne, sw, se);
    return r != kNone ? r : NewNode(h, level, nw, ne, sw, se);
  }
  // n nodes of one level at once (kids: four a node), their lookups
  // overlapped; each answer is held as it is made (popped with the caller's
  // mark). False when memory ran out (the answers from there on are kNone).
  bool MakeNodes(int level, const Ref (*kids)[4], int n, Ref* out);

  const Leaf& leaf(Ref r) const { return leaves_[r].leaf; }
  Node& node(Ref r) { return nodes_[r]; }
  const Node& node(Ref r) const { return nodes_[r]; }
  // The empty square of a level (leaf 0 at level 4).
  Ref Empty(int level) const { return level == kLeafLevel ? 0 : empty_[level]; }
  bool IsEmpty(Ref r, int level) const { return r == Empty(level); }
  void PrefetchNode(Ref r) const { __builtin_prefetch(&nodes_[r]); }
  // The chain head a MakeNode of these will read.
  void PrefetchHead(int level, Ref nw, Ref ne, Ref sw, Ref se) const {
    if (nodeHeadCount_ != 0)
      __builtin_prefetch(&nodeHeads_[detail::HashNode(level, nw, ne, sw, se) & (nodeHeadCount_ - 1)]);
  }
  void PrefetchLeaf(Ref r) const { __builtin_prefetch(&leaves_[r]); }
  // A child of a node of level > 4 (a leaf when level is 5).
  Ref Child(Ref r, int i) const { return nodes_[r].child[i]; }

  // Cells of a square of any level >= 4, counted once and remembered.
  uint64_t Population(Ref r, int level);

  // Roots of a collection: the owner's references and whatever a
  // computation holds, on two stacks (nodes, leaves). A mark is a height of
  // both; PopTo returns to it.
  struct Mark {
    size_t nodes, leaves;
  };
  Mark Top() const { return {nodeTop_, leafTop_}; }
  void PopTo(Mark m) {
    nodeTop_ = m.nodes;
    leafTop_ = m.leaves;
  }
  // Roots that stay across operations: slot 0..3 (kNone: unused), nodes of level > 4.
  void Pin(int slot, Ref r) { pinned_[slot] = r; }
  // The stacks are deep enough for every computation (a few dozen a level, 66 levels).
  void Hold(Ref r, int level) {
    if (level == kLeafLevel)
      leafRoots_[leafTop_++ & (kStackDepth - 1)] = r;
    else
      nodeRoots_[nodeTop_++ & (kStackDepth - 1)] = r;
  }

  // Frees every node and leaf that no root reaches. With keepResults the
  // remembered futures of what survives survive too (and what they reach);
  // without, only the trees of the roots. Polls as it goes.
  void Collect(bool keepResults);

  // Whether a full store may collect (a reader that needs every square it made says no).
  void SetCollection(bool allowed) { collectionAllowed_ = allowed; }
  void SetPoller(Poller* p) { poller_ = p; }
  Poller* poller() const { return poller_; }
  // Counts one piece of a long walk; the poller is called every so many.
  void PollNow();

  // For tests: the checks of the hash-consing (each node once, in its chain;
  // children of the right level), empty when they hold.
  std::string SelfCheck() const;

 private:
  struct LeafSlot {
    Leaf leaf;
    Ref next;  // top bit: marked
  };
  static constexpr uint32_t kUnknown = UINT32_MAX;
  static constexpr size_t kStackDepth = 8192;

  Ref Find(uint64_t h, int level, Ref nw, Ref ne, Ref sw, Ref se) const {
    if (nodeHeadCount_ == 0) return kNone;
    for (Ref r = nodeHeads_[h & (nodeHeadCount_ - 1)]; r != kNone;) {
      const Node& n = nodes_[r];
      if (n.child[0] == nw && n.child[1] == ne && n.child[2] == sw && n.child[3] == se && n.level == level) return r;
      r = n.next;
    }
    return kNone;
  }
  Ref NewNode(uint64_t h, int level, Ref nw, Ref ne, Ref sw, Ref se);
  static constexpr uint8_t kFreeLevel = 0xFF;

  bool GrowNodes();
  bool GrowLeaves();
  bool GrowHeads(platform::AddressSpace& space, Ref*& heads, uint64_t& count, uint64_t needed);
  Ref NewNodeSlot();
  Ref NewLeafSlot();
  bool MakeRoom();
  void MarkNode(Ref r, bool results);
  void MarkLeaf(Ref r) { leaves_[r].next |= 0x80000000u; }
  void Rehash();
  void RehashNodes();
  void RehashLeaves();
  void Reset();

  uint64_t budget_;
  platform::AddressSpace nodeSpace_, leafSpace_, nodeHeadSpace_, leafHeadSpace_;
  Node* nodes_ = nullptr;
  LeafSlot* leaves_ = nullptr;
  uint64_t nodeBytes_ = 0, leafBytes_ = 0;          // bytes backed with memory
  uint64_t nodeCommitted_ = 0, leafCommitted_ = 0;  // slots backed with memory
  uint64_t nodeHigh_ = 0, leafHigh_ = 0;            // slots ever handed out
  Ref freeNodes_ = kNone, freeLeaves_ = kNone;
  uint64_t nodesInUse_ = 0, leavesInUse_ = 0;
  Ref* nodeHeads_ = nullptr;  // chain heads, a power of two of them
  Ref* leafHeads_ = nullptr;
  uint64_t nodeHeadCount_ = 0, leafHeadCount_ = 0;
  Ref empty_[kMaxLevel + 1] = {};
  std::vector<uint64_t> wide_;  // populations of nodes above level 15
  Ref nodeRoots_[kStackDepth];
  Ref leafRoots_[kStackDepth];
  size_t nodeTop_ = 0, leafTop_ = 0;
  Ref pinned_[4] = {kNone, kNone, kNone, kNone};
  uint64_t collections_ = 0;
  bool collecting_ = false;
  bool collectionAllowed_ = true;
  Poller* poller_ = nullptr;
  uint32_t pollCount_ = 0;
};

}  // namespace life::hash
