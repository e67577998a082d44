#include "life/universe.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace life {

namespace {
constexpr uint32_t kFirstBits = 4;    // 256 buckets
constexpr uint32_t kLargestBits = 14; // 4^14 buckets (1 GiB of heads) is as far as the index goes

uint64_t CapFromEnvironment() {
  const char* text = std::getenv("LIFEPLANE_MAX_NODES");
  if (text == nullptr || *text == '\0') return UINT64_MAX;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || text[0] == '-') return UINT64_MAX;
  return v;
}
}  // namespace

struct Universe::Store {
  // Pool: chunks of kChunkNodes nodes, allocated as needed and never moved.
  // Index 0 is never handed out, so it can stand for null.
  CellNode** chunkTable = nullptr;
  uint32_t chunkCount = 0;     // chunks allocated, in index order
  uint64_t highWater = 1;      // first index never handed out
  NodeRef freeList = kNull;    // freed nodes, linked through next
  uint64_t inUse = 0;
  uint64_t cap = UINT64_MAX;

  // Index. The first size lives here so that clearing can always return to it.
  NodeRef small[1u << (2 * kFirstBits)] = {};
  NodeRef* large = nullptr;    // the grown table, when bucketBits > kFirstBits
  uint32_t loadPercent = 100;
  uint64_t growAt = 0;         // grow when inUse passes this
};

namespace {

uint64_t GrowThreshold(uint32_t bits, uint32_t percent) {
  return (uint64_t{1} << (2 * bits)) * percent / 100;
}

void ReleaseChunks(Universe::Store& s) {
  for (uint32_t i = 0; i < s.chunkCount; ++i) {
    delete[] s.chunkTable[i];
    s.chunkTable[i] = nullptr;
  }
  s.chunkCount = 0;
  s.highWater = 1;
  s.freeList = kNull;
  s.inUse = 0;
}

void ResetIndex(Universe& u) {
  Universe::Store& s = *u.store;
  delete[] s.large;
  s.large = nullptr;
  std::memset(s.small, 0, sizeof s.small);
  u.buckets = s.small;
  u.bucketBits = kFirstBits;
  s.growAt = GrowThreshold(kFirstBits, s.loadPercent);
}

NodeRef AllocateNode(Universe& u) {
  Universe::Store& s = *u.store;
  if (s.inUse >= s.cap) return kNull;
  NodeRef r;
  if (s.freeList != kNull) {
    r = s.freeList;
    s.freeList = u.Node(r).next;
  } else {
    if (s.highWater > UINT32_MAX) return kNull;
    uint32_t chunk = static_cast<uint32_t>(s.highWater >> kChunkBits);
    if (chunk >= s.chunkCount) {
      CellNode* block = new (std::nothrow) CellNode[kChunkNodes];
      if (block == nullptr) return kNull;
      s.chunkTable[s.chunkCount++] = block;
    }
    r = static_cast<NodeRef>(s.highWater++);
  }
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
  NodeRef* table = new (std::nothrow) NodeRef[size_t{1} << (2 * bits)]();
  if (table == nullptr) {
    // Keep the old table; try again only once the store has doubled.
    s.growAt = s.inUse * 2;
    return;
  }
  FileInto(u, table, bits);
  delete[] s.large;
  s.large = table;
  u.buckets = table;
  s.growAt = bits < kLargestBits ? GrowThreshold(bits, s.loadPercent) : UINT64_MAX;
}

}  // namespace

Universe::Universe() : store(new Store) {
  store->chunkTable = static_cast<CellNode**>(std::calloc(kChunkTableSize, sizeof(CellNode*)));
  if (store->chunkTable == nullptr) throw std::bad_alloc();
  chunks = store->chunkTable;
  store->cap = CapFromEnvironment();
  ResetIndex(*this);
}

Universe::~Universe() {
  ReleaseChunks(*store);
  delete[] store->large;
  std::free(store->chunkTable);
  delete store;
}

void ClearStore(Universe& u) {
  // Releasing the chunks frees every node at once and gives the memory back.
  ReleaseChunks(*u.store);
  u.head = kNull;
  u.liveEnd = kHeadLink;
  u.tail = kHeadLink;
  ResetIndex(u);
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
  n.next = s.freeList;
  s.freeList = r;
  --s.inUse;
}

void SetNodeCap(Universe& u, uint64_t maxNodes) { u.store->cap = maxNodes; }
uint64_t NodesInUse(const Universe& u) { return u.store->inUse; }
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

}  // namespace life
