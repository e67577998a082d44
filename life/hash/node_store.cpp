/*
 * Keeps each distinct leaf and node once, in two pools of slots that grow in place and are found
 * by contents through chained hash indexes. A request first walks its chain; only when nothing
 * matches does it take a slot, from the free list, from backed memory, from newly backed memory
 * within the budget, or after a collection. A collection marks from the roots, sweeps the rest
 * into the free lists and builds the chains again, so a reference must be held or pinned across
 * any call that can make something. The empty squares are made first and are roots of every
 * collection.
 */
#include "life/hash/node_store.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace life::hash {

namespace {

constexpr uint64_t kChunkBytes = uint64_t{1} << 20;
constexpr uint64_t kMostNodes = uint64_t{1} << 31;  // refs on the collection stacks stay below 2^31
constexpr uint64_t kMostLeaves = uint64_t{1} << 31;
// A leaf slot's next: a chain reference or kLeafEnd while in use (bit 31
// set while marked), kFreeTag while free (the free list then runs through
// the first row words).
constexpr uint32_t kLeafMark = 0x80000000u;
// Ends a leaf chain. Bit 31 is clear, and with the mark added it reads 0xFFFFFFFE, which still
// differs from kFreeTag.
constexpr Ref kLeafEnd = 0x7FFFFFFEu;
constexpr Ref kFreeTag = 0xFFFFFFFFu;
// A full level 15 square has 2^30 cells; a full level 16 one has 2^32, one more than 32 bits hold.
constexpr int kNarrowLevels = 15;  // a population up to level 15 fits 32 bits

using detail::HashNode;
using detail::Mix;

inline uint64_t HashLeaf(const Leaf& l) {
  uint64_t w[4];
  std::memcpy(w, l.rows, sizeof w);
  return Mix(w[0] * 0xC2B2AE3D27D4EB4Full + w[1] * 0x165667B19E3779F9ull + w[2] * 0xD6E8FEB86659FD93ull +
             (w[3] ^ (w[3] >> 32)) * 0x9E3779B97F4A7C15ull);
}

inline uint64_t LeafPop(const Leaf& l) {
  uint64_t w[4];
  std::memcpy(w, l.rows, sizeof w);
  return uint64_t(std::popcount(w[0]) + std::popcount(w[1]) + std::popcount(w[2]) + std::popcount(w[3]));
}

}  // namespace

NodeStore::NodeStore(uint64_t budgetBytes) : budget_(budgetBytes) {
  // Room for every reference a node can have; a system that grants less just
  // runs out sooner. Nothing is backed until it is used.
  nodeSpace_.Reserve(size_t(kMostNodes * sizeof(Node)), kChunkBytes);
  leafSpace_.Reserve(size_t(kMostLeaves * sizeof(LeafSlot)), kChunkBytes);
  nodeHeadSpace_.Reserve(size_t(kMostNodes * sizeof(Ref)), 1024 * sizeof(Ref));
  leafHeadSpace_.Reserve(size_t(kMostLeaves * sizeof(Ref)), 1024 * sizeof(Ref));
  nodes_ = reinterpret_cast<Node*>(nodeSpace_.Base());
  leaves_ = reinterpret_cast<LeafSlot*>(leafSpace_.Base());
  Reset();
}

NodeStore::~NodeStore() = default;

// Every reference given out before is void afterwards, pinned ones included, so the owner must pin
// its new plane again. The byte and head counts size the Decommit calls and are zeroed only after
// them.
void NodeStore::Clear() {
  nodeSpace_.Decommit(0, size_t(nodeBytes_));
  leafSpace_.Decommit(0, size_t(leafBytes_));
  nodeBytes_ = leafBytes_ = 0;
  nodeHeadSpace_.Decommit(0, size_t(nodeHeadCount_ * sizeof(Ref)));
  leafHeadSpace_.Decommit(0, size_t(leafHeadCount_ * sizeof(Ref)));
  nodeHeads_ = leafHeads_ = nullptr;
  nodeHeadCount_ = leafHeadCount_ = 0;
  nodeCommitted_ = leafCommitted_ = 0;
  nodeHigh_ = leafHigh_ = 0;
  freeNodes_ = freeLeaves_ = kNone;
  nodesInUse_ = leavesInUse_ = 0;
  wide_.clear();
  wide_.shrink_to_fit();
  nodeTop_ = leafTop_ = 0;
  for (Ref& r : pinned_) r = kNone;
  Reset();
}

// The empty leaf and the empty square of every level, which always stay.
void NodeStore::Reset() {
  // The squares that always stay are made whatever the budget.
  const uint64_t budget = budget_;
  // With no limit, the budget tests in GrowNodes and GrowLeaves cannot refuse the empty squares.
  budget_ = UINT64_MAX;
  Leaf none{};
  const Ref e = MakeLeaf(none);
  (void)e;  // leaf 0
  empty_[kLeafLevel] = 0;
  // Built from below, as each level needs the one under it: level 5 becomes node 0, level 66 node
  // 61. NewNode is called directly because MakeNode would answer four empty children with
  // empty_[level], which is not set yet.
  for (int level = kLeafLevel + 1; level <= kMaxLevel; ++level) {
    const Ref below = Empty(level - 1);
    empty_[level] = NewNode(HashNode(level, below, below, below, below), level, below, below, below, below);
  }
  budget_ = budget;
}

uint64_t NodeStore::Bytes() const {
  return nodeBytes_ + leafBytes_ + (nodeHeadCount_ + leafHeadCount_) * sizeof(Ref) +
         wide_.capacity() * sizeof(uint64_t);
}

// The index grows in place (its chains are then built again): no second copy.
bool NodeStore::GrowHeads(platform::AddressSpace& space, Ref*& heads, uint64_t& count, uint64_t needed) {
  // The entries added are not set here, so a caller must rebuild the chains straight after a true
  // answer. On failure the old index and its count stay in use.
  if (needed <= count) return true;
  uint64_t n = std::max<uint64_t>(count * 2, 1024);
  while (n < needed) n *= 2;
  if (!space.Commit(size_t(count * sizeof(Ref)), size_t((n - count) * sizeof(Ref)))) return false;
  heads = reinterpret_cast<Ref*>(space.Base());
  count = n;
  return true;
}

namespace {
// Where backing a pool of `bytes` goes on to: small steps while it is small,
// then up to the next 2 MiB boundary of the addresses, so that the system
// may back those ranges with large pages (fewer misses of the address
// translation in a store walked at random).
uint64_t NextEnd(const platform::AddressSpace& space, uint64_t bytes) {
  constexpr uint64_t kSmall = uint64_t{64} << 10, kLarge = uint64_t{2} << 20;
  if (bytes < kLarge) return bytes + kSmall;
  const uint64_t base = uint64_t(reinterpret_cast<uintptr_t>(space.Base()));
  // The result is an offset from the base, not an address. With a base 64 KiB past a boundary and
  // 2 MiB backed, the end is 4 MiB less 64 KiB, which lies on a boundary.
  return (base + bytes) / kLarge * kLarge + kLarge - base;
}
}  // namespace

bool NodeStore::GrowNodes() {
  const uint64_t end = std::min<uint64_t>(NextEnd(nodeSpace_, nodeBytes_), nodeSpace_.Size());
  const uint64_t slots = std::min<uint64_t>(end / sizeof(Node), kMostNodes);
  if (slots <= nodeCommitted_) return false;
  // Aims at one head or more for each backed slot: the first 64 KiB hold 2048 nodes and get 2048
  // heads. The budget test below counts both pools' bytes and this index growth before anything is
  // backed.
  const uint64_t heads = std::max<uint64_t>(nodeHeadCount_, std::bit_ceil(slots));
  const uint64_t more = (end - nodeBytes_) + (heads - nodeHeadCount_) * sizeof(Ref);
  if (Bytes() + more > budget_) return false;
  if (!nodeSpace_.Commit(size_t(nodeBytes_), size_t(end - nodeBytes_))) return false;
  nodeBytes_ = end;
  nodeCommitted_ = slots;
  // Without a larger index the chains just grow longer.
  if (heads != nodeHeadCount_ && GrowHeads(nodeHeadSpace_, nodeHeads_, nodeHeadCount_, heads)) RehashNodes();
  return true;
}

bool NodeStore::GrowLeaves() {
  const uint64_t end = std::min<uint64_t>(NextEnd(leafSpace_, leafBytes_), leafSpace_.Size());
  // Rounded down, so a slot cut by the end of the backed bytes is not handed out until the next
  // growth completes it: 64 KiB hold 1820 slots of 36 bytes, and the index then gets 2048 heads.
  const uint64_t slots = std::min<uint64_t>(end / sizeof(LeafSlot), kMostLeaves);
  if (slots <= leafCommitted_) return false;
  const uint64_t heads = std::max<uint64_t>(leafHeadCount_, std::bit_ceil(slots));
  const uint64_t more = (end - leafBytes_) + (heads - leafHeadCount_) * sizeof(Ref);
  if (Bytes() + more > budget_) return false;
  if (!leafSpace_.Commit(size_t(leafBytes_), size_t(end - leafBytes_))) return false;
  leafBytes_ = end;
  leafCommitted_ = slots;
  if (heads != leafHeadCount_ && GrowHeads(leafHeadSpace_, leafHeads_, leafHeadCount_, heads)) RehashLeaves();
  return true;
}

// Tries the cheapest source first and collects only when the pool cannot grow. The second round
// looks again after the collection has filled the free list. The slot returned is in no chain yet.
Ref NodeStore::NewNodeSlot() {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (freeNodes_ != kNone) {
      const Ref r = freeNodes_;
      freeNodes_ = nodes_[r].next;
      return r;
    }
    if (nodeHigh_ < nodeCommitted_ || GrowNodes()) return Ref(nodeHigh_++);
    if (attempt == 0 && !MakeRoom()) return kNone;
  }
  return kNone;
}

Ref NodeStore::NewLeafSlot() {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (freeLeaves_ != kNone) {
      const Ref r = freeLeaves_;
      std::memcpy(&freeLeaves_, leaves_[r].leaf.rows, sizeof(Ref));
      return r;
    }
    if (leafHigh_ < leafCommitted_ || GrowLeaves()) return Ref(leafHigh_++);
    if (attempt == 0 && !MakeRoom()) return kNone;
  }
  return kNone;
}

// A collection that keeps remembered futures first; when that frees too
// little, one that keeps only what the roots reach. Out of memory when even
// that leaves almost nothing free: the roots alone fill the store.
bool NodeStore::MakeRoom() {
  // No collection starts inside another, nor before both pools have slots, which also keeps one
  // from running while Reset is still making the first empty squares.
  if (collecting_ || !collectionAllowed_ || nodeCommitted_ == 0 || leafCommitted_ == 0) return false;
  // The scarcer pool decides, and slots backed but not yet handed out count as free. With 60% of
  // the nodes and 30% of the leaves free the share is 0.3, so the second, harsher collection
  // follows.
  auto freeShare = [&] {
    const uint64_t freeN = nodeCommitted_ - nodesInUse_, freeL = leafCommitted_ - leavesInUse_;
    return std::min(double(freeN) / double(nodeCommitted_), double(freeL) / double(leafCommitted_));
  };
  Collect(true);
  if (freeShare() >= 0.5) return true;
  Collect(false);
  return freeShare() >= 1.0 / 16;
}

Ref NodeStore::MakeLeaf(const Leaf& l) {
  const uint64_t h = HashLeaf(l);
  if (leafHeadCount_ != 0) {
    for (Ref r = leafHeads_[h & (leafHeadCount_ - 1)]; r != kLeafEnd; r = leaves_[r].next)
      if (leaves_[r].leaf == l) return r;
  }
  const Ref r = NewLeafSlot();
  if (r == kNone) return kNone;
  LeafSlot& s = leaves_[r];
  s.leaf = l;
  // The chain head is looked up only now, because taking the slot may have grown the index or
  // collected, and both rebuild the chains.
  Ref& head = leafHeads_[h & (leafHeadCount_ - 1)];
  s.next = head;
  head = r;
  ++leavesInUse_;
  return r;
}

// Expects h to be HashNode of the same arguments and no equal node to exist, or squares would be
// held twice. The children must be reachable, since taking the slot can collect. The new node is
// not held: the caller must hold it before making anything else.
Ref NodeStore::NewNode(uint64_t h, int level, Ref nw, Ref ne, Ref sw, Ref se) {
  const Ref r = NewNodeSlot();
  if (r == kNone || nodeHeadCount_ == 0) return kNone;
  Node& n = nodes_[r];
  n.child[0] = nw;
  n.child[1] = ne;
  n.child[2] = sw;
  n.child[3] = se;
  n.result = kNone;
  n.level = uint8_t(level);
  n.step = kNoStep;
  n.mark = 0;
  n.spare = 0;
  n.pop = kUnknown;
  Ref& head = nodeHeads_[h & (nodeHeadCount_ - 1)];
  n.next = head;
  head = r;
  ++nodesInUse_;
  return r;
}

// Takes at most 16 nodes, the size of h. The first pass fetches the chain heads, the second the
// first node of each chain, and the third does the lookups, so the memory waits overlap. Growth of
// the index midway only wastes the fetches, as the third pass masks the hash anew. On failure the
// answers made so far stay held until the caller pops them.
bool NodeStore::MakeNodes(int level, const Ref (*kids)[4], int n, Ref* out) {
  uint64_t h[16];
  const Ref e = Empty(level - 1);
  for (int i = 0; i < n; ++i) {
    h[i] = HashNode(level, kids[i][0], kids[i][1], kids[i][2], kids[i][3]);
    if (kids[i][0] == e && kids[i][1] == e && kids[i][2] == e && kids[i][3] == e) continue;
    if (nodeHeadCount_ != 0) __builtin_prefetch(&nodeHeads_[h[i] & (nodeHeadCount_ - 1)]);
  }
  if (nodeHeadCount_ != 0)
    for (int i = 0; i < n; ++i) {
      if (kids[i][0] == e && kids[i][1] == e && kids[i][2] == e && kids[i][3] == e) continue;
      const Ref first = nodeHeads_[h[i] & (nodeHeadCount_ - 1)];
      if (first != kNone) __builtin_prefetch(&nodes_[first]);
    }
  for (int i = 0; i < n; ++i) {
    const Ref* k = kids[i];
    Ref found = kNone;
    // The empty square is not held, since every collection marks it anyway.
    if (k[0] == e && k[1] == e && k[2] == e && k[3] == e) {
      out[i] = empty_[level];
      continue;
    }
    // The head is read again: a node made earlier in the batch may lead the chain now.
    if (nodeHeadCount_ != 0)
      for (Ref r = nodeHeads_[h[i] & (nodeHeadCount_ - 1)]; r != kNone;) {
        const Node& node = nodes_[r];
        if (node.child[0] == k[0] && node.child[1] == k[1] && node.child[2] == k[2] && node.child[3] == k[3] &&
            node.level == level) {
          found = r;
          break;
        }
        r = node.next;
      }
    if (found == kNone) found = NewNode(h[i], level, k[0], k[1], k[2], k[3]);
    out[i] = found;
    if (found == kNone) {
      for (int j = i + 1; j < n; ++j) out[j] = kNone;
      return false;
    }
    // Held at once, because making a later node of the batch may collect.
    Hold(found, level);
  }
  return true;
}

// The count is kept in the node, so a square that occurs many times is walked once and later only
// read.
uint64_t NodeStore::Population(Ref r, int level) {
  if (level == kLeafLevel) return LeafPop(leaves_[r].leaf);
  if (r == empty_[level]) return 0;
  Node& n = nodes_[r];
  if (n.pop != kUnknown) return level <= kNarrowLevels ? n.pop : wide_[n.pop];
  PollNow();
  uint64_t sum = 0;
  for (int i = 0; i < 4; ++i) {
    // Four full quadrants of level 31, 2^62 cells each, already make 2^64, which is reported as
    // 2^64 - 1.
    const uint64_t p = Population(n.child[i], level - 1);
    // Only a square wider than the plane could pass 2^64 cells.
    if (__builtin_add_overflow(sum, p, &sum)) sum = UINT64_MAX;
  }
  if (level <= kNarrowLevels) {
    n.pop = uint32_t(sum);
  } else if (wide_.size() < kUnknown) {
    wide_.push_back(sum);
    n.pop = uint32_t(wide_.size() - 1);
  }
  return sum;
}

void NodeStore::PollNow() {
  if (poller_ != nullptr && (++pollCount_ & 0x3FFF) == 0) poller_->Poll();
}

// The mark is set before going on, so shared squares are walked once. Children and results are
// both one level lower, which bounds the recursion by the number of levels.
void NodeStore::MarkNode(Ref r, bool results) {
  Node& n = nodes_[r];
  if (n.mark) return;
  n.mark = 1;
  PollNow();
  if (n.level == kLeafLevel + 1) {
    for (Ref c : n.child) MarkLeaf(c);
    if (results && n.step != kNoStep) MarkLeaf(n.result);
    return;
  }
  for (Ref c : n.child) MarkNode(c, results);
  if (results && n.step != kNoStep) MarkNode(n.result, results);
}

// Marks, drops stale counts and futures, sweeps both pools, then rebuilds the chains. Until Rehash
// is done the next fields carry marks or free links, so a poller called from here must not look up
// or make nodes or leaves.
void NodeStore::Collect(bool keepResults) {
  collecting_ = true;
  ++collections_;
  MarkLeaf(0);
  for (int level = kLeafLevel + 1; level <= kMaxLevel; ++level) MarkNode(empty_[level], keepResults);
  for (Ref r : pinned_)
    if (r != kNone) MarkNode(r, keepResults);
  for (size_t i = 0; i < std::min(nodeTop_, kStackDepth); ++i) MarkNode(nodeRoots_[i], keepResults);
  for (size_t i = 0; i < std::min(leafTop_, kStackDepth); ++i) MarkLeaf(leafRoots_[i]);

  // Wide counts go in one piece, before anyone polled may count again.
  for (uint64_t i = 0; i < nodeHigh_; ++i)
    if (nodes_[i].level > kNarrowLevels && nodes_[i].level != kFreeLevel) nodes_[i].pop = kUnknown;
  // Counts up to level 15 lie in the nodes themselves and stay good.
  wide_.clear();

  // Survivors forget futures that are about to go.
  if (!keepResults) {
    // Must come before the sweep, which clears the marks it reads. A future that is also part of a
    // root's tree is marked and therefore kept.
    for (uint64_t i = 0; i < nodeHigh_; ++i) {
      Node& n = nodes_[i];
      if (n.level == kFreeLevel || !n.mark || n.step == kNoStep) continue;
      const bool kept =
          n.level == kLeafLevel + 1 ? (leaves_[n.result].next & kLeafMark) != 0 : nodes_[n.result].mark != 0;
      if (!kept) n.step = kNoStep;
      PollNow();
    }
  }

  freeNodes_ = kNone;
  nodesInUse_ = 0;
  // Going downwards puts the lowest free slot at the front of the list, so low slots are used
  // again first. The high mark and the backed bytes do not shrink.
  for (uint64_t i = nodeHigh_; i-- > 0;) {
    Node& n = nodes_[i];
    if (n.level != kFreeLevel && n.mark) {
      n.mark = 0;
      ++nodesInUse_;
      continue;
    }
    n.level = kFreeLevel;
    n.step = kNoStep;
    n.next = freeNodes_;
    freeNodes_ = Ref(i);
    PollNow();
  }
  freeLeaves_ = kNone;
  leavesInUse_ = 0;
  for (uint64_t i = leafHigh_; i-- > 0;) {
    LeafSlot& s = leaves_[i];
    // The free tag has bit 31 set too, so it must be ruled out before the mark is tested.
    if (s.next != kFreeTag && (s.next & kLeafMark)) {
      ++leavesInUse_;
      s.next &= ~kLeafMark;
      continue;
    }
    s.next = kFreeTag;
    std::memcpy(s.leaf.rows, &freeLeaves_, sizeof(Ref));
    freeLeaves_ = Ref(i);
    PollNow();
  }
  Rehash();
  collecting_ = false;
}

void NodeStore::Rehash() {
  RehashNodes();
  RehashLeaves();
}

void NodeStore::RehashNodes() {
  if (nodeHeadCount_ != 0) {
    // All bytes 0xFF make every head kNone; the leaf index needs kLeafEnd instead and is filled by
    // value.
    std::memset(nodeHeads_, 0xFF, size_t(nodeHeadCount_ * sizeof(Ref)));
    const uint64_t mask = nodeHeadCount_ - 1;
    for (uint64_t i = 0; i < nodeHigh_; ++i) {
      Node& n = nodes_[i];
      if (n.level == kFreeLevel) continue;
      Ref& head = nodeHeads_[HashNode(n.level, n.child[0], n.child[1], n.child[2], n.child[3]) & mask];
      n.next = head;
      head = Ref(i);
    }
  }
}

void NodeStore::RehashLeaves() {
  if (leafHeadCount_ != 0) {
    std::fill(leafHeads_, leafHeads_ + leafHeadCount_, kLeafEnd);
    const uint64_t mask = leafHeadCount_ - 1;
    for (uint64_t i = 0; i < leafHigh_; ++i) {
      LeafSlot& s = leaves_[i];
      if (s.next == kFreeTag) continue;
      Ref& head = leafHeads_[HashLeaf(s.leaf) & mask];
      s.next = head;
      head = Ref(i);
    }
  }
}

// Returns the first broken rule it finds. Each node or leaf in use must meet itself in the chain
// its contents hash to, and no equal one beside it.
std::string NodeStore::SelfCheck() const {
  uint64_t nodes = 0, leaves = 0;
  for (uint64_t i = 0; i < nodeHigh_; ++i) {
    const Node& n = nodes_[i];
    if (n.level == kFreeLevel) continue;
    ++nodes;
    if (n.level <= kLeafLevel || n.level > kMaxLevel) return "a node of a level out of range";
    for (Ref c : n.child) {
      if (n.level == kLeafLevel + 1 ? c >= leafHigh_ : (c >= nodeHigh_ || nodes_[c].level != n.level - 1))
        return "a child of the wrong level";
    }
    bool found = false;
    const uint64_t mask = nodeHeadCount_ - 1;
    for (Ref r = nodeHeads_[HashNode(n.level, n.child[0], n.child[1], n.child[2], n.child[3]) & mask]; r != kNone;
         r = nodes_[r].next) {
      if (r == i)
        found = true;
      else if (std::memcmp(nodes_[r].child, n.child, sizeof n.child) == 0 && nodes_[r].level == n.level)
        return "a node held twice";
    }
    if (!found) return "a node missing from its chain";
  }
  if (nodes != nodesInUse_) return "nodes in use miscounted";
  for (uint64_t i = 0; i < leafHigh_; ++i) {
    if (leaves_[i].next == kFreeTag) continue;
    ++leaves;
    bool found = false;
    for (Ref r = leafHeads_[HashLeaf(leaves_[i].leaf) & (leafHeadCount_ - 1)]; r != kLeafEnd; r = leaves_[r].next) {
      if (r == i)
        found = true;
      else if (leaves_[r].leaf == leaves_[i].leaf)
        return "a leaf held twice";
    }
    if (!found) return "a leaf missing from its chain";
  }
  if (leaves != leavesInUse_) return "leaves in use miscounted";
  return {};
}

}  // namespace life::hash
