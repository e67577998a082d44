#include "life/list/universe.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/address_space.h"
#include "platform/memory.h"

namespace life {

static_assert(kMinNodeCap == kChunkNodes, "the least cap is one pool chunk");

namespace {
constexpr uint32_t kFirstBits = 4;     // 256 buckets
constexpr uint32_t kLargestBits = 13;  // 4^13 buckets (256 MiB of heads) is as far as the index goes
// Below about a megabyte of nodes the whole list stays in the caches and its
// order costs next to nothing; above it, a walk that jumps waits on memory at
// every jump, and one renumbering (a walk that is still mostly in order, then
// sequential copies) costs less than what the scatter of a single generation
// adds to the next one's walks and lookups. So it runs almost every generation.
constexpr uint64_t kCompactMinNodes = 1u << 16;
constexpr uint32_t kCompactFarPercent = 2;

// What one node costs with its share of the index (which may just have grown
// fourfold), the free-node bitmaps and the scratch of a renumbering.
constexpr uint64_t kBytesPerNode = kNodeBudgetBytes;

}  // namespace

struct Universe::Store {
  // Pool: chunks of kChunkNodes nodes backed as needed inside one reservation.
  // Index 0 is never handed out, so it can stand for null.
  platform::AddressSpace space;
  uint64_t capacity = 0;    // nodes the reservation can hold
  uint32_t chunkCount = 0;  // chunks backed, in index order
  uint64_t highWater = 1;   // first index never handed out
  // Free nodes are marked in one bitmap word per 64 nodes and handed out by a
  // cursor that sweeps upwards, so nodes made one after another (the new
  // candidates of an update, walked in that order by the next step) lie in
  // ascending memory instead of wherever the last frees left holes.
  uint64_t** freeBits = nullptr;  // per chunk, kChunkNodes / 64 words
  uint64_t freeCount = 0;
  uint64_t sweepWord = 0;  // chunk * words-per-chunk + word
  uint64_t inUse = 0;
  uint64_t cap = UINT64_MAX;

  // Index. The first size lives here so that clearing can always return to it.
  NodeRef small[1u << (2 * kFirstBits)] = {};
  NodeRef* large = nullptr;  // the grown table, when bucketBits > kFirstBits
  uint32_t loadPercent = 50;
  uint64_t growAt = 0;  // grow when inUse passes this

  // Renumbering: the last step's walk and what triggers it.
  uint64_t walked = 0;
  uint64_t farSteps = 0;
  uint64_t compactMinNodes = kCompactMinNodes;
  uint32_t compactFarPercent = kCompactFarPercent;
};

namespace {

uint64_t GrowThreshold(uint32_t bits, uint32_t percent) { return (uint64_t{1} << (2 * bits)) * percent / 100; }

constexpr uint32_t kWordsPerChunk = kChunkNodes / 64;

constexpr size_t kChunkBytes = size_t{kChunkNodes} * sizeof(CellNode);

void ReleaseChunks(Universe::Store& s) {
  s.space.Decommit(0, size_t{s.chunkCount} * kChunkBytes);
  for (uint32_t i = 0; i < s.chunkCount; ++i) {
    delete[] s.freeBits[i];
    s.freeBits[i] = nullptr;
  }
  s.chunkCount = 0;
  s.highWater = 1;
  s.freeCount = 0;
  s.sweepWord = 0;
  s.inUse = 0;
}

// The next free node at or after the sweep cursor, wrapping once.
NodeRef TakeFree(Universe::Store& s) {
  const uint64_t words = uint64_t{s.chunkCount} * kWordsPerChunk;
  uint64_t w = s.sweepWord < words ? s.sweepWord : 0;
  for (;;) {
    uint64_t& bits = s.freeBits[w / kWordsPerChunk][w % kWordsPerChunk];
    if (bits != 0) {
      const int bit = __builtin_ctzll(bits);
      bits &= bits - 1;
      s.sweepWord = w;
      --s.freeCount;
      return static_cast<NodeRef>(w * 64 + bit);
    }
    if (++w == words) w = 0;
  }
}

void ResetIndex(Universe& u) {
  Universe::Store& s = *u.store;
  std::free(s.large);
  s.large = nullptr;
  std::memset(s.small, 0, sizeof s.small);
  u.buckets = s.small;
  u.bucketBits = kFirstBits;
  s.growAt = GrowThreshold(kFirstBits, s.loadPercent);
}

// A fresh node from the top of the pool, kNull when no chunk can be had.
NodeRef TakeFresh(Universe::Store& s) {
  if (s.highWater >= s.capacity) return kNull;
  const uint32_t chunk = static_cast<uint32_t>(s.highWater >> kChunkBits);
  if (chunk >= s.chunkCount) {
    uint64_t* bits = new (std::nothrow) uint64_t[kWordsPerChunk]();
    if (bits == nullptr) return kNull;
    if (!s.space.Commit(size_t{chunk} * kChunkBytes, kChunkBytes)) {
      delete[] bits;
      return kNull;
    }
    s.freeBits[s.chunkCount] = bits;
    ++s.chunkCount;
  }
  return static_cast<NodeRef>(s.highWater++);
}

NodeRef AllocateNode(Universe& u) {
  Universe::Store& s = *u.store;
  if (s.inUse >= s.cap) return kNull;
  // Reuse free nodes while they are dense enough that the sweep finds one in
  // a word or two; below that, fresh nodes cost less than the search.
  NodeRef r = kNull;
  if (s.freeCount != 0 && s.freeCount * 32 >= s.highWater) r = TakeFree(s);
  if (r == kNull) r = TakeFresh(s);
  if (r == kNull && s.freeCount != 0) r = TakeFree(s);
  if (r == kNull) return kNull;
  ++s.inUse;
  return r;
}

// Moves every node of the current chains into a table of 4^bits chains.
void FileInto(Universe& u, NodeRef* table, uint32_t bits) {
  const uint32_t oldCount = 1u << (2 * u.bucketBits);
  NodeRef* old = u.buckets;
  u.bucketBits = bits;
  for (uint32_t b = 0; b < oldCount; ++b) {
    NodeRef r = old[b];
    while (r != kNull) {
      CellNode& n = u.Node(r);
      NodeRef following = n.bucketNext;
      uint32_t nb = BucketOf(u, n.x, n.y);
      n.bucketNext = table[nb];
      table[nb] = r;
      r = following;
    }
  }
}

void GrowIndex(Universe& u) {
  Universe::Store& s = *u.store;
  uint32_t bits = u.bucketBits;
  while (bits < kLargestBits && s.inUse > GrowThreshold(bits, s.loadPercent)) ++bits;
  if (bits == u.bucketBits) {
    s.growAt = UINT64_MAX;
    return;
  }
  // Zeroed memory fresh from the system costs no pass of its own.
  NodeRef* table = static_cast<NodeRef*>(std::calloc(size_t{1} << (2 * bits), sizeof(NodeRef)));
  if (table == nullptr) {
    // Keep the old table; try again only once the store has doubled.
    s.growAt = s.inUse * 2;
    return;
  }
  FileInto(u, table, bits);
  std::free(s.large);
  s.large = table;
  u.buckets = table;
  s.growAt = bits < kLargestBits ? GrowThreshold(bits, s.loadPercent) : UINT64_MAX;
}

}  // namespace

Universe::Universe() : store(new Store) {
  // Room for every index a node can have; a system that grants less just
  // runs out of nodes sooner (InsertNode then answers false).
  const size_t want = (size_t{1} << 32) * sizeof(CellNode);
  store->capacity = store->space.Reserve(want, kChunkBytes) / sizeof(CellNode);
  store->capacity = store->capacity / kChunkNodes * kChunkNodes;
  if (store->capacity > UINT32_MAX) store->capacity = uint64_t{UINT32_MAX} + 1;
  nodes = reinterpret_cast<CellNode*>(store->space.Base());
  store->freeBits = static_cast<uint64_t**>(std::calloc(kChunkTableSize, sizeof(uint64_t*)));
  if (store->freeBits == nullptr) throw std::bad_alloc();
  store->cap = DefaultNodeCap();
  ResetIndex(*this);
}

Universe::~Universe() {
  ReleaseChunks(*store);
  std::free(store->large);
  std::free(store->freeBits);
  delete store;
}

void ClearStore(Universe& u) {
  // Releasing the chunks frees every node at once and gives the memory back.
  ReleaseChunks(*u.store);
  u.head = kNull;
  u.liveEnd = kHeadLink;
  u.tail = kHeadLink;
  ResetIndex(u);
  u.store->walked = u.store->farSteps = 0;
  u.name.clear();
  u.generation = 0;
  u.population = 0;
}

bool InsertNode(Universe& u, int32_t x, int32_t y, LinkCursor& cursor, int16_t count) {
  NodeRef r = AllocateNode(u);
  if (r == kNull) return false;
  CellNode& n = u.Node(r);
  n.x = x;
  n.y = y;
  n.neighbours = count;
  uint32_t b = BucketOf(u, x, y);
  n.bucketNext = u.buckets[b];
  u.buckets[b] = r;
  n.next = u.Link(cursor);
  u.SetLink(cursor, r);
  cursor = r;
  if (u.store->inUse > u.store->growAt) GrowIndex(u);
  return true;
}

void FreeNode(Universe& u, NodeRef r) {
  CellNode& n = u.Node(r);
  NodeRef* link = &u.buckets[BucketOf(u, n.x, n.y)];
  while (*link != r) link = &u.Node(*link).bucketNext;
  *link = n.bucketNext;
  Universe::Store& s = *u.store;
  s.freeBits[r >> kChunkBits][(r & (kChunkNodes - 1)) / 64] |= uint64_t{1} << (r % 64);
  ++s.freeCount;
  --s.inUse;
}

void SetNodeCap(Universe& u, uint64_t maxNodes) { u.store->cap = maxNodes; }
uint64_t NodeCap(const Universe& u) { return u.store->cap; }
uint64_t NodeCapacity(const Universe& u) { return u.store->capacity > 0 ? u.store->capacity - 1 : 0; }
uint64_t NodesInUse(const Universe& u) { return u.store->inUse; }
uint64_t StoreBytes(const Universe& u) {
  return uint64_t{u.store->chunkCount} * (kChunkBytes + kWordsPerChunk * sizeof(uint64_t)) +
         (uint64_t{1} << (2 * u.bucketBits)) * sizeof(NodeRef) + kChunkTableSize * sizeof(uint64_t*);
}
uint32_t BucketCount(const Universe& u) { return 1u << (2 * u.bucketBits); }
NodeRef BucketHead(const Universe& u, uint32_t b) { return u.buckets[b]; }

void SetIndexLoadPercent(Universe& u, uint32_t percent) {
  Universe::Store& s = *u.store;
  s.loadPercent = percent == 0 ? 1 : percent;
  s.growAt = u.bucketBits < kLargestBits ? GrowThreshold(u.bucketBits, s.loadPercent) : UINT64_MAX;
  if (s.inUse > s.growAt) GrowIndex(u);
}

void RefileAll(Universe& u) {
  const size_t count = size_t{1} << (2 * u.bucketBits);
  for (size_t b = 0; b < count; ++b) u.buckets[b] = kNull;
  for (NodeRef r = u.head; r != kNull;) {
    CellNode& n = u.Node(r);
    uint32_t b = BucketOf(u, n.x, n.y);
    n.bucketNext = u.buckets[b];
    u.buckets[b] = r;
    r = n.next;
  }
}

bool CompactStore(Universe& u) {
  Universe::Store& s = *u.store;
  const uint64_t count = s.inUse;
  s.walked = s.farSteps = 0;
  if (count == 0) return true;
  // map[old] = new for every index handed out so far; map[0] stays null.
  NodeRef* map = new (std::nothrow) NodeRef[s.highWater];
  CellNode* copy = static_cast<CellNode*>(std::malloc(count * sizeof(CellNode)));
  if (map == nullptr || copy == nullptr) {
    delete[] map;
    std::free(copy);
    return false;
  }
  map[kNull] = kNull;
  uint64_t i = 0;
  NodeRef r = u.head;
  for (; r != kNull && i < count; r = u.Node(r).next) {
    copy[i] = u.Node(r);
    map[r] = static_cast<NodeRef>(++i);
  }
  // Every node in use is on the list once; were it otherwise the store would
  // be broken already, and it is then left exactly as it is.
  if (i != count || r != kNull) {
    delete[] map;
    std::free(copy);
    return false;
  }
  for (uint64_t k = 0; k < count; ++k) {
    copy[k].next = k + 1 < count ? static_cast<NodeRef>(k + 2) : kNull;
    copy[k].bucketNext = map[copy[k].bucketNext];
  }
  const size_t bucketCount = size_t{1} << (2 * u.bucketBits);
  for (size_t b = 0; b < bucketCount; ++b) u.buckets[b] = map[u.buckets[b]];
  u.liveEnd = map[u.liveEnd];
  u.tail = map[u.tail];
  u.head = 1;
  std::memcpy(&u.nodes[1], copy, count * sizeof(CellNode));
  delete[] map;
  std::free(copy);
  // Nodes 1 to count are in use and every one above is fresh again; backed
  // chunks stay backed for the nodes still to come.
  for (uint32_t c = 0; c < s.chunkCount; ++c) std::memset(s.freeBits[c], 0, kWordsPerChunk * sizeof(uint64_t));
  s.freeCount = 0;
  s.sweepWord = 0;
  s.highWater = count + 1;
  return true;
}

void NoteListWalk(Universe& u, uint64_t walked, uint64_t far) {
  u.store->walked = walked;
  u.store->farSteps = far;
}

void MaybeCompactStore(Universe& u) {
  const Universe::Store& s = *u.store;
  if (s.inUse < s.compactMinNodes || s.walked == 0) return;
  if (s.farSteps * 100 < s.walked * s.compactFarPercent) return;
  CompactStore(u);
}

void SetCompactionTrigger(Universe& u, uint64_t minNodes, uint32_t farPercent) {
  u.store->compactMinNodes = minNodes;
  u.store->compactFarPercent = farPercent;
}

}  // namespace life
