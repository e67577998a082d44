#include "life/tiles/keyed_order.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "life/byte_budget.h"
#include "life/node_cap.h"
#include "life/tiles/tile_bits.h"
#include "life/tiles/tiles_engine.h"
#include "life/work_pool.h"
#include "platform/memory.h"

namespace life {

namespace {

using tiles::kTileMask;
using tiles::LowBits;
using tiles::PositionSum;
using tiles::RangeMask;
using tiles::TileId;

// The list's order, as keys. A live cell's key orders the live part, a
// candidate's the candidate part. Live keys grow from 0 (births and cells made
// live join the end); candidate keys grow from the middle of the range for new
// candidates and shrink from it for the dying and cells made empty (they go
// to the front). A key is 32 bits; when a range runs short its keys are
// numbered afresh in their order.
using Key = uint32_t;
constexpr uint64_t kKeyRange = uint64_t(1) << 32;
constexpr uint32_t kNoKey = UINT32_MAX;  // never handed out: keys stay below the range's last

constexpr uint32_t kNoWork = UINT32_MAX;

struct Tile {
  uint64_t live[64];   // bit i of row r: cell (ox + i, oy + r)
  uint64_t nodes[64];  // cells the list would hold a node for
  uint64_t* fresh;     // new candidates while a step places them (64 rows), else null
  // Per 4 x 4 block (16 a band of 4 rows): 1 + the pool index of its keys,
  // 0 none. Held here, a key is one far load away from its tile.
  uint32_t block[256];
  Tile* nb[9];      // (dx + 1) + 3 (dy + 1); nb[4] is the tile itself
  uint32_t tx, ty;  // cell coordinates >> 6
  uint32_t population;
  uint32_t nodeCount;
  uint64_t queued;  // the step whose work list holds the tile
  uint32_t slot;    // place in all_
  uint32_t work;    // place in the running step's work list
  bool dead;
};

int32_t CellX(const Tile* t, uint32_t ix) { return int32_t((t->tx << 6) | ix); }
int32_t CellY(const Tile* t, uint32_t iy) { return int32_t((t->ty << 6) | iy); }

// Keys live in blocks of 4 x 4 cells, so a sparse pattern holds few unused ones.
constexpr uint32_t kBlockKeys = 16;
inline uint32_t InBlock(uint32_t cell) { return ((cell >> 6) & 3) * 4 + (cell & 3); }
inline uint32_t BlockOf(uint32_t cell) { return (cell >> 8) * 16 + ((cell & 63) >> 2); }

// A changed cell or a new candidate during a step; small, for there may be
// millions of them.
struct Change {
  uint32_t key;
  uint32_t slot;  // the tile's place in all_ (tiles are only freed at the end of a step)
  uint32_t at;    // where its key lies (KeyAt): found once, for the slot is far in memory
  uint16_t cell;  // iy * 64 + ix
  // A birth: its neighbours that have no node yet, a bit each in the order of
  // NeighbourOffsets (or whether one has none); a new candidate: its offset.
  uint8_t lacks;
};

// What a step learns of a work tile before its changes are taken.
struct WorkTile {
  uint64_t gone[16];  // nodes that went, per band of 4 rows
  int64_t nodeDelta;  // the change in its node count
  uint32_t born, died;
  uint32_t bornAt, diedAt;  // its first birth and death in births_ and deaths_
  uint16_t sides;           // bit d: the neighbour nb[d] needs the next step
  bool lacking;             // a birth of it has a neighbour that is no node
};

struct Ranked {
  uint32_t key;
  uint32_t index;
};

// Puts v in key order (the keys differ). Large runs go by radix over the
// span of their keys, which even for long runs is a few tens of bits.
template <typename Ranks, typename Counts>
void SortByKey(Ranks& v, Ranks& tmp, Counts& count) {
  const size_t n = v.size();
  if (n < 48) {
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    return;
  }
  uint32_t lo = v[0].key, hi = v[0].key;
  for (const auto& r : v) {
    lo = std::min(lo, r.key);
    hi = std::max(hi, r.key);
  }
  const int bits = std::bit_width(uint32_t(hi - lo));
  const int digit = n < 8192 ? 8 : 11;
  const int passes = (bits + digit - 1) / digit;
  const uint32_t mask = (1u << digit) - 1;
  count.assign(size_t(passes) << digit, 0);
  for (const auto& r : v) {
    const uint32_t k = r.key - lo;
    for (int p = 0; p < passes; ++p) ++count[(size_t(p) << digit) + ((k >> (p * digit)) & mask)];
  }
  tmp.resize(n);
  for (int p = 0; p < passes; ++p) {
    uint32_t* c = &count[size_t(p) << digit];
    const int shift = p * digit;
    if (c[((v[0].key - lo) >> shift) & mask] == n) continue;  // one digit for all: nothing moves
    uint32_t sum = 0;
    for (uint32_t d = 0; d <= mask; ++d) {
      const uint32_t k = c[d];
      c[d] = sum;
      sum += k;
    }
    for (const auto& r : v) tmp[c[((r.key - lo) >> shift) & mask]++] = r;
    v.swap(tmp);
  }
}

// f(begin, end) over 0 .. n - 1 in stretches of grain, over the pool's
// threads when spread. Each stretch writes only what is its own, so the
// outcome is the same however the stretches fall.
template <typename F>
void ForStretches(size_t n, size_t grain, bool spread, F&& f) {
  if (!spread || n <= grain) {
    if (n != 0) f(size_t(0), n);
    return;
  }
  ForEachPiece((n + grain - 1) / grain, [&](size_t p, unsigned) { f(p * grain, std::min(n, (p + 1) * grain)); });
}

constexpr size_t kSpreadSortAt = 16384;

// The order SortByKey gives (the keys differ: there is one), the work
// spread: the keys are cut by their top bits into runs, which are then put
// in order each on its own.
template <typename Ranks, typename Counts>
void SortSpread(Ranks& v, Ranks& tmp, Counts& count, bool spread) {
  const size_t n = v.size();
  if (!spread || n < kSpreadSortAt || WorkThreads() == 1) return SortByKey(v, tmp, count);
  constexpr size_t kMostPieces = 64;
  const size_t pieces = std::min<size_t>(kMostPieces, (n + 4095) / 4096);
  auto piece = [&](size_t p) { return std::pair<size_t, size_t>(n * p / pieces, n * (p + 1) / pieces); };
  uint32_t los[kMostPieces], his[kMostPieces];
  ForEachPiece(pieces, [&](size_t p, unsigned) {
    const auto [b, e] = piece(p);
    uint32_t lo = v[b].key, hi = v[b].key;
    for (size_t i = b; i < e; ++i) {
      lo = std::min(lo, v[i].key);
      hi = std::max(hi, v[i].key);
    }
    los[p] = lo;
    his[p] = hi;
  });
  const uint32_t lo = *std::min_element(los, los + pieces), hi = *std::max_element(his, his + pieces);
  const int bits = std::bit_width(uint32_t(hi - lo));
  // Runs of some hundred keys on average: few enough to count quickly.
  const int digit = std::min(bits, std::clamp(int(std::bit_width(n / 128)), 6, 14));
  const int shift = bits - digit;
  const size_t runs = size_t(1) << digit;
  // Per piece and run where its keys go; then where each run begins.
  count.assign(pieces * runs + runs + 1, 0);
  uint32_t* const begins = &count[pieces * runs];
  ForEachPiece(pieces, [&](size_t p, unsigned) {
    const auto [b, e] = piece(p);
    uint32_t* c = &count[p * runs];
    for (size_t i = b; i < e; ++i) ++c[(v[i].key - lo) >> shift];
  });
  // Each run's place, then each piece's place in it: the counts are read
  // across the pieces, so that work too is cut, by runs.
  const size_t groups = std::min(runs, pieces * 4);
  auto runsOf = [&](size_t g) { return std::pair<size_t, size_t>(runs * g / groups, runs * (g + 1) / groups); };
  ForEachPiece(groups, [&](size_t g, unsigned) {
    const auto [rb, re] = runsOf(g);
    for (size_t r = rb; r < re; ++r) {
      uint32_t total = 0;
      for (size_t p = 0; p < pieces; ++p) total += count[p * runs + r];
      begins[r] = total;
    }
  });
  uint32_t sum = 0;
  for (size_t r = 0; r < runs; ++r) {
    const uint32_t k = begins[r];
    begins[r] = sum;
    sum += k;
  }
  begins[runs] = sum;
  ForEachPiece(groups, [&](size_t g, unsigned) {
    const auto [rb, re] = runsOf(g);
    for (size_t r = rb; r < re; ++r) {
      uint32_t at = begins[r];
      for (size_t p = 0; p < pieces; ++p) {
        const uint32_t k = count[p * runs + r];
        count[p * runs + r] = at;
        at += k;
      }
    }
  });
  tmp.resize(n);
  ForEachPiece(pieces, [&](size_t p, unsigned) {
    const auto [b, e] = piece(p);
    uint32_t* c = &count[p * runs];
    for (size_t i = b; i < e; ++i) tmp[c[(v[i].key - lo) >> shift]++] = v[i];
  });
  ForEachPiece(groups, [&](size_t g, unsigned) {
    const auto [rb, re] = runsOf(g);
    for (size_t r = rb; r < re; ++r)
      std::sort(tmp.begin() + begins[r], tmp.begin() + begins[r + 1],
                [](const auto& a, const auto& b) { return a.key < b.key; });
  });
  v.swap(tmp);
}

class KeyedOrder final : public Engine {
 public:
  KeyedOrder(Counters& c, ByteBudget* budget, ByteBudget* scratch)
      : Engine(c),
        budget_(budget ? budget : &ownBudget_),
        scratchBudget_(scratch ? scratch : budget_),
        cap_(DefaultNodeCap()) {
    c_.population = 0;
  }
  ~KeyedOrder() override {
    DropAll();
    for (uint64_t* rows : freshRows_) BudgetDelete(scratchBudget_, rows, 64 * sizeof(uint64_t), alignof(uint64_t));
  }

  void Clear() override {
    DropAll();
    ++stamp_;
    pop_ = 0;
    liveBack_ = 0;
    candFront_ = candBack_ = keyRange_ / 2;
    lastLiveKnown_ = true;
    lastLiveKey_ = 0;
    Release(loadOrder_);
    loadValid_ = true;
    c_.population = 0;
    c_.generation = 0;
    c_.name.clear();
  }

  void Step(StepHost& host) override;
  ToggleResult Toggle(int32_t x, int32_t y, StepHost& host) override;
  bool AddLoaded(int32_t x, int32_t y) override;
  bool FinishLoad(StepHost& host) override;
  Centre FindCentre() const override;
  void Recentre() override;

  bool IsLive(int32_t x, int32_t y) const override {
    const Tile* t = Find(uint32_t(x) >> 6, uint32_t(y) >> 6);
    return t && (t->live[uint32_t(y) & 63] >> (uint32_t(x) & 63) & 1);
  }

  void VisitLive(LiveVisitor& v) const override {
    EnsureOrder();
    for (size_t i = 0; i < order_.size(); i += 4096)
      v.Cells(order_.data() + i, std::min<size_t>(4096, order_.size() - i));
  }

  void VisitCells(LiveVisitor& v) const override { tiles::VisitAll(all_, v); }

  bool LiveCellAt(uint32_t n, Point& out) const override {
    EnsureOrder();
    if (n >= order_.size()) return false;
    out = order_[n];
    return true;
  }

  void MarkOccupiedBlocks(int32_t x0, int32_t y0, int shift, int w, int h, uint8_t* out) const override;
  uint64_t CountLiveIn(int32_t x0, int32_t y0, uint32_t w, uint32_t h) const override;

  void SetNodeCap(uint64_t maxNodes) override { cap_ = maxNodes; }
  uint64_t NodeCap() const override { return cap_; }
  uint64_t NodesInUse() const override { return showing_ ? shownNodes_ : nodes_; }
  // What its budget counts (shared with the engine that owns it, if any).
  uint64_t StoreBytes() const override { return budget_->Used(); }
  std::string SelfCheck(bool countsExact) const override;
  bool ListNodes(NodeVisitor& v) const override;
  bool HandOverNodes(NodeVisitor& v) override;
  bool AdoptNodes(const ListedNode* nodes, size_t count) override;

 private:
  // ---- tiles ----
  Tile* Find(uint32_t tx, uint32_t ty) const {
    auto it = map_.find(TileId(tx & kTileMask, ty & kTileMask));
    return it == map_.end() ? nullptr : it->second;
  }
  Tile* Make(uint32_t tx, uint32_t ty);
  void Free(Tile* t);
  void DropAll();
  void Queue(Tile* t) {
    if (t->queued != seq_) {
      t->queued = seq_;
      dirty_.push_back(t);
    }
  }
  void Queue1(Tile* t, int d) {
    if (t->nb[d]) Queue(t->nb[d]);
  }
  void QueueAround(Tile* t) {
    for (Tile* n : t->nb)
      if (n) Queue(n);
  }
  // The neighbour tile toward (dx, dy) in -1..1, made when missing (null: no memory).
  Tile* Neighbour(Tile* t, int dx, int dy) {
    Tile*& n = t->nb[(dx + 1) + 3 * (dy + 1)];
    if (!n) Make((t->tx + uint32_t(dx)) & kTileMask, (t->ty + uint32_t(dy)) & kTileMask);
    return n;
  }

  // ---- keys ----
  static constexpr uint32_t kChunkBlocks = 4096;
  // In every hot loop: always inlined.
  [[gnu::always_inline]] Key* KeySlot(const Tile* t, uint32_t cell) const { return &KeyAt(KeyIndex(t, cell)); }
  // A key's place among all keys; it stays while the key's block is held.
  [[gnu::always_inline]] uint32_t KeyIndex(const Tile* t, uint32_t cell) const {
    return (t->block[BlockOf(cell)] - 1) * kBlockKeys + InBlock(cell);
  }
  [[gnu::always_inline]] Key& KeyAt(uint32_t i) const {
    return keyChunks_[i / (kChunkBlocks * kBlockKeys)][i % (kChunkBlocks * kBlockKeys)];
  }
  bool EnsureKeyBlock(Tile* t, uint32_t cell);
  // Frees the key blocks left without a node; gone: the nodes that went, per band of 4 rows.
  void TrimKeys(Tile* t, const uint64_t* gone);

  // A node for cell (ix, iy) of t with the key; false when the cap or the memory says no.
  bool AddNode(Tile* t, uint32_t cell, Key key) {
    if (nodes_ >= cap_) return false;
    if (!EnsureKeyBlock(t, cell)) return false;
    t->nodes[cell >> 6] |= uint64_t(1) << (cell & 63);
    ++t->nodeCount;
    ++nodes_;
    *KeySlot(t, cell) = key;
    return true;
  }
  // New candidates for the neighbours of a cell made live that have no node,
  // in the order of NeighbourOffsets; false when one could not be had.
  bool AddNeighbourNodes(Tile* t, uint32_t cell);

  void SetLive(Tile* t, uint32_t cell, Key key) {
    t->live[cell >> 6] |= uint64_t(1) << (cell & 63);
    ++t->population;
    *KeySlot(t, cell) = key;
  }

  // ---- the live order ----
  void EnsureOrder() const;
  uint64_t LastLiveKey();
  // Room for so many more keys at the end of the live part and at either end
  // of the candidate part, numbering a part afresh when it has too little.
  void EnsureKeyRoom(uint64_t live, uint64_t front, uint64_t back);
  void RenumberLive();
  void RenumberCandidates();

 public:
  void SetKeyRange(uint64_t range) {
    keyRange_ = range;
    RenumberLive();
    RenumberCandidates();
  }

 private:
  // The World's population follows the engine's at every call into the host.
  void Sync() { c_.population = pop_; }
  void Handled(StepHost& host) {
    c_.progressCount = int32_t(uint32_t(c_.progressCount) + 1u);
    Sync();
    host.CellHandled();
  }
  void Finished(StepHost& host) {
    c_.progressCount = 0;
    c_.changeCount = 0;
    Sync();
    host.UpdateFinished();
  }
  void ReportSurvivors(StepHost& host);
  void FreeEmptyTiles();
  // sorted_: the changes' indexes in the order of their keys.
  void SortChanges(const CountedVector<Change>& changes) {
    sorted_.resize(changes.size());
    ForStretches(changes.size(), kCellGrain, spread_, [&](size_t from, size_t to) {
      for (size_t i = from; i < to; ++i) sorted_[i] = {changes[i].key, uint32_t(i)};
    });
    SortSpread(sorted_, sortTmp_, sortCount_, spread_);
  }
  // The phases of a step, in their order.
  // The key room for the worst case, the work list taken.
  void BeginStep();
  // Every tile near a change: its next generation, and its nodes after the list's second pass.
  void ComputeWork();
  // Births and deaths in tile order; the tiles take their next generation.
  void TakeChanges();
  // The dying to the front of the candidate part in live order, drawn; whether the last live cell died.
  bool PlaceDeaths(uint64_t lastLive, StepHost& host);
  // The born to the end of the live part in candidate order; the key of the first.
  uint64_t PlaceBirths();
  // The births drawn and the neighbours without a node met, each at its first
  // place; true when memory for one was not had.
  bool MeetNewCandidates(uint64_t liveBase, StepHost& host);
  // The neighbours of a birth that were no node (missing, a bit each in the
  // order of NeighbourOffsets), met while its tile is at hand: a birth's
  // place in list order follows its candidate key, so the first meeting is
  // known before the births are placed. False: no memory.
  bool MeetEarly(Tile* bt, uint32_t cell, uint32_t birth, uint32_t missing);
  bool meetEarly_ = false;   // this step's new candidates are met in TakeChanges
  bool meetFailed_ = false;  // and memory for one was not had
  // The new candidates' keys in the list's order, up to the cap; the birth at
  // which the list's update stops (UINT64_MAX: none).
  uint64_t PlaceNewCandidates(uint64_t mid, bool allocationFailed, bool& outOfMemory);
  // The counters and the stop rule.
  void CountGeneration(StepHost& host);
  // The list's neighbour update as the host hears it.
  void UpdateAsTheList(StepHost& host, uint64_t mid, uint64_t stopAt, bool outOfMemory);

  // Every byte goes on the budget: tiles and chunks are refused there when it
  // enforces its limit, containers are counted.
  ByteBudget ownBudget_;
  ByteBudget* budget_;
  ByteBudget* scratchBudget_;  // a part of budget_ (or budget_ itself)
  // Set only while the caller can hear the refusal as out of memory (never
  // during work nobody can hear fail: a generation caught up, a recentring).
  std::atomic<bool> refusing_{false};
  bool Refusing() const { return refusing_.load(std::memory_order_relaxed); }
  // An owner that steps this engine on a thread of its own, behind a plane
  // that may be running, lets a step use the pool only while this says so
  // (the plane's generations would wait for it). Null: always.
  const std::atomic<bool>* spreadWhen_ = nullptr;
  bool spread_ = false;  // this step's work may go over the pool
  bool SpreadNow() const {
    return lastChanges_ >= kSpreadChanges && (!spreadWhen_ || spreadWhen_->load(std::memory_order_relaxed));
  }
  // A step begun on one thread may go over the pool from its next phase on.
  void Respread() { spread_ = spread_ || SpreadNow(); }
  // Tiles in a stretch of the work list, and cells in a stretch of changes.
  static constexpr size_t kTileGrain = 8, kCellGrain = 4096;
  static constexpr uint64_t kSpreadChanges = 200000;
  uint64_t lastChanges_ = 0;  // births and deaths of the last step (or the load)

 public:
  void SetRefusing(bool on) { refusing_.store(on, std::memory_order_relaxed); }
  bool FirstInOrder(CountedVector<Point>& cells, size_t most) const;
  void SetSpreadWhen(const std::atomic<bool>* when) { spreadWhen_ = when; }

 private:
  template <typename T>
  CountedVector<T> Vec() const {
    return CountedVector<T>(Counted<T>(budget_));
  }
  template <typename T>
  CountedVector<T> Scratch() const {
    return CountedVector<T>(Counted<T>(scratchBudget_));
  }

  CountedMap<uint64_t, Tile*> map_{0, std::hash<uint64_t>(), std::equal_to<uint64_t>(),
                                   Counted<std::pair<const uint64_t, Tile*>>(budget_)};
  CountedVector<Tile*> all_ = Vec<Tile*>();
  CountedVector<Tile*> dirty_ = Vec<Tile*>();  // tiles to compute at the next step
  CountedVector<Tile*> work_ = Vec<Tile*>();
  uint64_t seq_ = 1;
  CountedVector<uint64_t> scratch_ = Scratch<uint64_t>();  // per work tile: its next generation
  CountedVector<WorkTile> workInfo_ = Scratch<WorkTile>();
  CountedVector<Change> births_ = Scratch<Change>(), deaths_ = Scratch<Change>();  // in tile order
  CountedVector<Ranked> sorted_ = Scratch<Ranked>(), sortTmp_ = Scratch<Ranked>();
  CountedVector<uint32_t> sortCount_ = Scratch<uint32_t>();
  CountedVector<uint32_t> birthOrder_ = Scratch<uint32_t>();   // indexes of births_ in list order
  CountedVector<Change> fresh_ = Scratch<Change>();            // the new candidates of a step, in tile order
  CountedVector<uint64_t*> freshRows_ = Scratch<uint64_t*>();  // 64 rows each, owned
  CountedVector<uint64_t*> freshFree_ = Scratch<uint64_t*>();
  CountedVector<Tile*> freshTiles_ = Scratch<Tile*>();  // those holding fresh rows in this step
  uint64_t* TakeFreshRows() {
    if (freshFree_.empty()) {
      auto* rows =
          static_cast<uint64_t*>(BudgetNew(scratchBudget_, 64 * sizeof(uint64_t), alignof(uint64_t), Refusing()));
      if (!rows) return nullptr;
      std::memset(rows, 0, 64 * sizeof(uint64_t));
      freshRows_.push_back(rows);
      return rows;
    }
    uint64_t* rows = freshFree_.back();
    freshFree_.pop_back();
    return rows;
  }
  // Cell c of n becomes a node, a new candidate of this step; false, and
  // nothing changed, when there is no memory for the tile's rows of them.
  bool MarkNewCandidate(Tile* n, uint32_t c) {
    if (!n->fresh) {
      try {
        freshTiles_.push_back(n);
      } catch (const std::bad_alloc&) {
        return false;
      }
      if (!(n->fresh = TakeFreshRows())) {
        freshTiles_.pop_back();
        return false;
      }
    }
    const uint64_t bit = uint64_t(1) << (c & 63);
    n->nodes[c >> 6] |= bit;
    n->fresh[c >> 6] |= bit;
    ++n->nodeCount;
    ++nodes_;
    return true;
  }
  CountedVector<Key> freshFirst_ = Scratch<Key>();  // where the list meets them, in list order
  uint64_t shownNodes_ = 0;                         // the list's node count while a step's update runs
  bool showing_ = false;
  CountedVector<Tile*> emptied_ = Scratch<Tile*>();

  static constexpr size_t kKeyChunkBytes = size_t(kChunkBlocks) * kBlockKeys * sizeof(Key);
  CountedVector<Key*> keyChunks_ = Vec<Key*>();  // owned
  CountedVector<uint32_t> freeBlocks_ = Vec<uint32_t>();
  uint32_t blocksUsed_ = 0;  // blocks handed out from the chunks so far

  int32_t pop_ = 0;
  uint64_t nodes_ = 0;
  uint64_t cap_;
  uint64_t keyRange_ = kKeyRange;  // keys lie below it
  uint64_t liveBack_ = 0, candFront_ = kKeyRange / 2, candBack_ = kKeyRange / 2;
  bool lastLiveKnown_ = true;
  uint64_t lastLiveKey_ = 0;

  CountedVector<Point> loadOrder_ = Scratch<Point>();
  Tile* loadTile_ = nullptr;  // where the last loaded cell went (null once any tile may have gone)
  bool loadValid_ = true;

  uint64_t stamp_ = 0;  // raised by every change of the live part or its order
  mutable uint64_t orderStamp_ = ~uint64_t(0);
  mutable CountedVector<Point> order_ = Scratch<Point>();
};

Tile* KeyedOrder::Make(uint32_t tx, uint32_t ty) {
  Tile* t = static_cast<Tile*>(BudgetNew(budget_, sizeof(Tile), alignof(Tile), Refusing()));
  if (!t) return nullptr;
  std::memset(static_cast<void*>(t), 0, sizeof(Tile));
  t->tx = tx;
  t->ty = ty;
  t->work = kNoWork;
  try {
    map_.emplace(TileId(tx, ty), t);
    all_.push_back(t);
  } catch (const std::bad_alloc&) {
    map_.erase(TileId(tx, ty));
    BudgetDelete(budget_, t, sizeof(Tile), alignof(Tile));
    return nullptr;
  }
  t->slot = uint32_t(all_.size() - 1);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int d = (dx + 1) + 3 * (dy + 1);
      Tile* n = d == 4 ? t : Find(tx + uint32_t(dx), ty + uint32_t(dy));
      t->nb[d] = n;
      if (n) n->nb[8 - d] = t;
    }
  Queue(t);
  return t;
}

void KeyedOrder::Free(Tile* t) {
  loadTile_ = nullptr;
  for (int d = 0; d < 9; ++d)
    if (d != 4 && t->nb[d]) t->nb[d]->nb[8 - d] = nullptr;
  for (uint32_t b : t->block)
    if (b) freeBlocks_.push_back(b - 1);
  map_.erase(TileId(t->tx, t->ty));
  Tile* last = all_.back();
  all_[t->slot] = last;
  last->slot = t->slot;
  all_.pop_back();
  BudgetDelete(budget_, t, sizeof(Tile), alignof(Tile));
}

void KeyedOrder::DropAll() {
  loadTile_ = nullptr;
  for (Tile* t : all_) BudgetDelete(budget_, t, sizeof(Tile), alignof(Tile));
  for (Key* k : keyChunks_) BudgetDelete(budget_, k, kKeyChunkBytes, alignof(Key));
  // A large pattern's memory goes back with it.
  Release(all_);
  Release(map_);
  Release(dirty_);
  Release(work_);
  Release(keyChunks_);
  Release(freeBlocks_);
  Release(emptied_);
  blocksUsed_ = 0;
  nodes_ = 0;
  Release(scratch_);
  Release(workInfo_);
  Release(births_);
  Release(deaths_);
  Release(sorted_);
  Release(sortTmp_);
  Release(sortCount_);
  Release(birthOrder_);
  Release(fresh_);
  Release(freshTiles_);
  Release(freshFirst_);
  Release(order_);
  orderStamp_ = ~uint64_t(0);
}

bool KeyedOrder::EnsureKeyBlock(Tile* t, uint32_t cell) {
  uint32_t& entry = t->block[BlockOf(cell)];
  if (entry) return true;
  uint32_t kb;
  if (!freeBlocks_.empty()) {
    kb = freeBlocks_.back();
    freeBlocks_.pop_back();
  } else {
    if (blocksUsed_ == keyChunks_.size() * kChunkBlocks) {
      auto* chunk = static_cast<Key*>(BudgetNew(budget_, kKeyChunkBytes, alignof(Key), Refusing()));
      if (!chunk) return false;
      keyChunks_.push_back(chunk);
    }
    kb = blocksUsed_++;
  }
  entry = kb + 1;
  return true;
}

void KeyedOrder::TrimKeys(Tile* t, const uint64_t* gone) {
  for (uint32_t band = 0; band < 16; ++band) {
    if (!gone[band]) continue;
    const uint32_t r0 = band * 4;
    const uint64_t any = t->nodes[r0] | t->nodes[r0 + 1] | t->nodes[r0 + 2] | t->nodes[r0 + 3];
    uint32_t* blocks = &t->block[band * 16];
    for (uint64_t g = gone[band]; g;) {
      const uint32_t i = uint32_t(std::countr_zero(g)) / 4;
      g &= ~(uint64_t(0xF) << (i * 4));
      if (blocks[i] && !(any >> (i * 4) & 0xF)) {
        freeBlocks_.push_back(blocks[i] - 1);
        blocks[i] = 0;
      }
    }
  }
}

bool HasNeighbourNodes(const Tile* t, uint32_t cell) {
  const uint32_t ix = cell & 63, iy = cell >> 6;
  if (ix - 1 < 62 && iy - 1 < 62) {
    const uint64_t* n = t->nodes;
    return (n[iy - 1] >> (ix - 1) & 7) == 7 && (n[iy] >> (ix - 1) & 5) == 5 && (n[iy + 1] >> (ix - 1) & 7) == 7;
  }
  for (const Offset& o : NeighbourOffsets) {
    const int nx = int(ix) + o.dx, ny = int(iy) + o.dy;
    const int tdx = nx < 0 ? -1 : nx > 63 ? 1 : 0;
    const int tdy = ny < 0 ? -1 : ny > 63 ? 1 : 0;
    const Tile* n = t->nb[(tdx + 1) + 3 * (tdy + 1)];
    if (!n || !(n->nodes[ny & 63] >> (nx & 63) & 1)) return false;
  }
  return true;
}

bool KeyedOrder::AddNeighbourNodes(Tile* t, uint32_t cell) {
  const uint32_t ix = cell & 63, iy = cell >> 6;
  if (ix - 1 < 62 && iy - 1 < 62) {
    // Inside the tile: every neighbour is the tile's own, and most cells made
    // live already have each as a node.
    const uint64_t* n = t->nodes;
    const uint64_t a = ~n[iy - 1] >> (ix - 1), b = ~n[iy] >> (ix - 1), c = ~n[iy + 1] >> (ix - 1);
    // A bit each in the order of NeighbourOffsets.
    const uint32_t missing = uint32_t((a & 7) | (b & 1) << 3 | (b >> 2 & 1) << 4 | (c & 7) << 5);
    for (uint32_t m = missing; m; m &= m - 1) {
      const Offset& o = NeighbourOffsets[std::countr_zero(m)];
      if (!AddNode(t, uint32_t(int32_t(cell) + o.dy * 64 + o.dx), candBack_)) return false;
      ++candBack_;
    }
    return true;
  }
  for (const Offset& o : NeighbourOffsets) {
    const int nx = int(ix) + o.dx, ny = int(iy) + o.dy;
    const int tdx = nx < 0 ? -1 : nx > 63 ? 1 : 0;
    const int tdy = ny < 0 ? -1 : ny > 63 ? 1 : 0;
    Tile* n = tdx == 0 && tdy == 0 ? t : Neighbour(t, tdx, tdy);
    if (!n) return false;
    const uint32_t c = (uint32_t(ny & 63) << 6) | uint32_t(nx & 63);
    if (n->nodes[c >> 6] >> (c & 63) & 1) continue;
    if (!AddNode(n, c, candBack_)) return false;
    ++candBack_;
  }
  return true;
}

// Where the machine has a population count instruction, the functions that
// count many words use it; elsewhere they run as they are.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LIFEPLANE_COUNTS __attribute__((target_clones("popcnt", "default")))
#else
#define LIFEPLANE_COUNTS
#endif

// One generation of the tile t from the rows around it: next state and the
// set of cells with a live neighbour or life (the list's nodes after its
// second pass). Only the rows near live cells are computed.
LIFEPLANE_COUNTS void ComputeTile(const Tile* t, uint64_t* next, uint64_t* dold) {
  uint64_t c[66], lb[66], rb[66];
  auto row = [](const Tile* x, int r) { return x ? x->live[r] : uint64_t(0); };
  const Tile* lf = t->nb[3];
  const Tile* rt = t->nb[5];
  c[0] = row(t->nb[1], 63);
  lb[0] = row(t->nb[0], 63) >> 63;
  rb[0] = row(t->nb[2], 63) & 1;
  c[65] = row(t->nb[7], 0);
  lb[65] = row(t->nb[6], 0) >> 63;
  rb[65] = row(t->nb[8], 0) & 1;
  int lo = 66, hi = -1;
  for (int r = 0; r < 66; ++r) {
    if (r > 0 && r < 65) {
      c[r] = t->live[r - 1];
      lb[r] = lf ? lf->live[r - 1] >> 63 : 0;
      rb[r] = rt ? rt->live[r - 1] & 1 : 0;
    }
    if (c[r] | lb[r] | rb[r]) {
      if (lo > r) lo = r;
      hi = r;
    }
  }
  std::memset(next, 0, 64 * sizeof(uint64_t));
  std::memset(dold, 0, 64 * sizeof(uint64_t));
  if (hi < 0) return;
  // Output row r reads rows r .. r + 2 of c.
  const int first = std::max(lo - 2, 0), last = std::min(hi, 63);
  const int from = first, to = last + 2;
  uint64_t h0[66], h1[66], hd[66];
  for (int r = from; r <= to; ++r) {
    const uint64_t L = (c[r] << 1) | lb[r];
    const uint64_t R = (c[r] >> 1) | (rb[r] << 63);
    const uint64_t lc = L ^ c[r];
    h0[r] = lc ^ R;
    h1[r] = (L & c[r]) | (R & lc);
    hd[r] = L | c[r] | R;
  }
  for (int r = first; r <= last; ++r) {
    const uint64_t a0 = h0[r], b0 = h0[r + 1], c0 = h0[r + 2];
    const uint64_t a1 = h1[r], b1 = h1[r + 1], c1 = h1[r + 2];
    const uint64_t ab0 = a0 ^ b0;
    const uint64_t x0 = ab0 ^ c0, x1 = (a0 & b0) | (c0 & ab0);
    const uint64_t ab1 = a1 ^ b1;
    const uint64_t y0 = ab1 ^ c1, y1 = (a1 & b1) | (c1 & ab1);
    const uint64_t z0 = x1 ^ y0, z1 = x1 & y0;
    const uint64_t alive = c[r + 1];
    // The 3 x 3 sum is 3 (born or stays) or, for a live cell, 4 (stays).
    next[r] = (x0 & z0 & ~(z1 | y1)) | (alive & ~x0 & ~z0 & (z1 ^ y1));
    dold[r] = hd[r] | hd[r + 1] | hd[r + 2];
  }
}

// Births and deaths of a tile whose next generation is next.
LIFEPLANE_COUNTS void CountChanges(const uint64_t* live, const uint64_t* next, uint32_t& born, uint32_t& died) {
  uint32_t b = 0, d = 0;
  for (int r = 0; r < 64; ++r) {
    const uint64_t x = live[r] ^ next[r];
    b += uint32_t(std::popcount(x & next[r]));
    d += uint32_t(std::popcount(x & live[r]));
  }
  born = b;
  died = d;
}

// The neighbours of a cell of t that are no node, a bit each in the order
// of NeighbourOffsets.
inline uint8_t MissingNeighbours(const Tile* t, uint32_t cell) {
  const uint32_t ix = cell & 63, iy = cell >> 6;
  if (ix - 1 < 62 && iy - 1 < 62) {
    const uint64_t* n = t->nodes;
    const uint64_t a = ~n[iy - 1] >> (ix - 1), b = ~n[iy] >> (ix - 1), c = ~n[iy + 1] >> (ix - 1);
    return uint8_t((a & 7) | (b & 1) << 3 | (b >> 2 & 1) << 4 | (c & 7) << 5);
  }
  uint32_t m = 0;
  for (int k = 0; k < 8; ++k) {
    const int nx = int(ix) + NeighbourOffsets[k].dx, ny = int(iy) + NeighbourOffsets[k].dy;
    const int tdx = nx < 0 ? -1 : nx > 63 ? 1 : 0;
    const int tdy = ny < 0 ? -1 : ny > 63 ? 1 : 0;
    const Tile* n = t->nb[(tdx + 1) + 3 * (tdy + 1)];
    if (!n || !(n->nodes[ny & 63] >> (nx & 63) & 1)) m |= 1u << k;
  }
  return uint8_t(m);
}

// Takes the node set after the second pass into the tile: the change in its
// node count, and whether some node went (its keys may then be trimmed).
LIFEPLANE_COUNTS int64_t TakeNodes(uint64_t* nodes, const uint64_t* dold, uint64_t* gone) {
  int64_t delta = 0;
  for (int r = 0; r < 64; ++r) {
    if (nodes[r] == dold[r]) continue;
    delta += int64_t(std::popcount(dold[r])) - int64_t(std::popcount(nodes[r]));
    gone[r >> 2] |= nodes[r] & ~dold[r];
    nodes[r] = dold[r];
  }
  return delta;
}

__attribute__((noinline)) uint64_t KeyedOrder::LastLiveKey() {
  if (!lastLiveKnown_) {
    uint64_t best = 0;
    for (const Tile* t : all_)
      for (uint32_t r = 0; r < 64; ++r)
        for (uint64_t b = t->live[r]; b; b &= b - 1) {
          const Key k = *KeySlot(t, r * 64 + uint32_t(std::countr_zero(b)));
          if (k >= best) best = k;
        }
    lastLiveKey_ = best;
    lastLiveKnown_ = true;
  }
  return lastLiveKey_;
}

void KeyedOrder::EnsureKeyRoom(uint64_t live, uint64_t front, uint64_t back) {
  if (liveBack_ + live >= keyRange_) RenumberLive();
  if (candFront_ < front + 1 || candBack_ + back >= keyRange_) RenumberCandidates();
}

void KeyedOrder::RenumberLive() {
  CountedVector<Ranked> keys = Scratch<Ranked>(), tmp = Scratch<Ranked>();
  CountedVector<Key*> slots = Scratch<Key*>();
  CountedVector<uint32_t> count = Scratch<uint32_t>();
  for (const Tile* t : all_)
    for (uint32_t r = 0; r < 64; ++r)
      for (uint64_t b = t->live[r]; b; b &= b - 1) {
        Key* k = KeySlot(t, r * 64 + uint32_t(std::countr_zero(b)));
        keys.push_back({*k, uint32_t(slots.size())});
        slots.push_back(k);
      }
  SortByKey(keys, tmp, count);
  for (size_t i = 0; i < keys.size(); ++i) *slots[keys[i].index] = Key(i);
  liveBack_ = keys.size();
  lastLiveKey_ = keys.empty() ? 0 : keys.size() - 1;
  lastLiveKnown_ = true;
  ++stamp_;
}

void KeyedOrder::RenumberCandidates() {
  CountedVector<Ranked> keys = Scratch<Ranked>(), tmp = Scratch<Ranked>();
  CountedVector<Key*> slots = Scratch<Key*>();
  CountedVector<uint32_t> count = Scratch<uint32_t>();
  for (const Tile* t : all_)
    for (uint32_t r = 0; r < 64; ++r)
      for (uint64_t b = t->nodes[r] & ~t->live[r]; b; b &= b - 1) {
        Key* k = KeySlot(t, r * 64 + uint32_t(std::countr_zero(b)));
        keys.push_back({*k, uint32_t(slots.size())});
        slots.push_back(k);
      }
  SortByKey(keys, tmp, count);
  const uint64_t base = (keyRange_ - keys.size()) / 2;
  for (size_t i = 0; i < keys.size(); ++i) *slots[keys[i].index] = Key(base + i);
  candFront_ = base;
  candBack_ = base + keys.size();
}

void KeyedOrder::ReportSurvivors(StepHost& host) {
  CellWindow win;
  const SurvivorReports want = host.SurvivorsWanted(win);
  if (want == SurvivorReports::None) return;
  for (const Tile* t : all_) {
    if (t->population == 0) continue;
    const uint64_t* next = t->work == kNoWork ? nullptr : &scratch_[size_t(t->work) * 64];
    uint64_t cols = ~uint64_t(0), rows = ~uint64_t(0);
    if (want == SurvivorReports::OneOutside) {
      cols = ~RangeMask((t->tx << 6) - uint32_t(win.x0), win.w);
      rows = ~RangeMask((t->ty << 6) - uint32_t(win.y0), win.h);
      if (cols == 0 && rows == 0) continue;  // wholly inside
    }
    for (uint32_t r = 0; r < 64; ++r) {
      uint64_t s = t->live[r];
      if (next) s &= next[r];
      if (!(rows >> r & 1)) s &= cols;
      for (; s; s &= s - 1) {
        host.DrawCell(CellX(t, uint32_t(std::countr_zero(s))), CellY(t, r), 0);
        if (want == SurvivorReports::OneOutside) return;
      }
    }
  }
}

void KeyedOrder::FreeEmptyTiles() {
  bool any = false;
  for (Tile* t : emptied_)
    if (t->nodeCount == 0 && !t->dead) {
      t->dead = true;
      any = true;
    }
  if (any) {
    dirty_.erase(std::remove_if(dirty_.begin(), dirty_.end(), [](Tile* t) { return t->dead; }), dirty_.end());
    for (Tile* t : emptied_)
      if (t->dead) Free(t);
  }
  emptied_.clear();
}

void KeyedOrder::Step(StepHost& host) {
  BeginStep();
  Sync();
  host.BeginCellPasses();
  ComputeWork();
  ReportSurvivors(host);
  const uint64_t lastLive = pop_ > 0 ? LastLiveKey() : 0;
  Respread();
  TakeChanges();
  Respread();
  const bool lastDies = PlaceDeaths(lastLive, host);
  Respread();
  const uint64_t liveBase = PlaceBirths();
  const uint64_t mid = shownNodes_;
  Respread();
  const bool allocationFailed = MeetNewCandidates(liveBase, host);
  bool outOfMemory = false;
  Respread();
  const uint64_t stopAt = PlaceNewCandidates(mid, allocationFailed, outOfMemory);
  if (!births_.empty()) {
    lastLiveKey_ = liveBack_ - 1;
    lastLiveKnown_ = true;
  } else if (lastDies) {
    lastLiveKnown_ = false;
  }
  Sync();
  host.EndCellPasses();
  CountGeneration(host);
  UpdateAsTheList(host, mid, stopAt, outOfMemory);
}

__attribute__((noinline)) void KeyedOrder::BeginStep() {
  // At most every candidate is born, every live cell dies, eight new candidates a birth.
  const uint64_t cands = nodes_ - uint64_t(uint32_t(pop_));
  EnsureKeyRoom(cands, uint64_t(uint32_t(pop_)), 8 * cands);
  ++stamp_;
  loadValid_ = false;
  work_.swap(dirty_);
  dirty_.clear();
  ++seq_;
  // Spread only where the last generation was large: a small one's work goes
  // faster on one thread, for its changes would only move between the
  // threads' caches.
  spread_ = SpreadNow();
}

__attribute__((noinline)) void KeyedOrder::ComputeWork() {
  // Every tile near a change: its next generation and its nodes after the
  // list's second pass, from the rows as they are.
  // The node set can be taken at once: nothing reads another tile's nodes
  // before the update, and the cells whose keys are read all keep theirs.
  // A tile's nodes are taken while others read its live rows only.
  scratch_.resize(work_.size() * 64);
  workInfo_.resize(work_.size());
  ForStretches(work_.size(), kTileGrain, spread_, [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      Tile* t = work_[i];
      t->work = uint32_t(i);
      WorkTile& w = workInfo_[i];
      uint64_t dold[64];
      uint64_t* next = &scratch_[i * 64];
      ComputeTile(t, next, dold);
      std::memset(w.gone, 0, sizeof w.gone);
      w.nodeDelta = TakeNodes(t->nodes, dold, w.gone);
      CountChanges(t->live, next, w.born, w.died);
    }
  });
  uint32_t born = 0, died = 0;
  for (size_t i = 0; i < work_.size(); ++i) {
    Tile* t = work_[i];
    WorkTile& w = workInfo_[i];
    nodes_ = uint64_t(int64_t(nodes_) + w.nodeDelta);
    t->nodeCount = uint32_t(int64_t(t->nodeCount) + w.nodeDelta);
    TrimKeys(t, w.gone);
    if (t->nodeCount == 0) emptied_.push_back(t);
    w.bornAt = born;
    w.diedAt = died;
    born += w.born;
    died += w.died;
  }
  births_.resize(born);
  deaths_.resize(died);
  lastChanges_ = uint64_t(born) + died;
  spread_ = SpreadNow();
}

__attribute__((noinline)) void KeyedOrder::TakeChanges() {
  // Births and deaths in tile order; each tile takes its next generation.
  fresh_.clear();
  // From here on the host sees the list's count before the new candidates.
  shownNodes_ = nodes_;
  showing_ = true;
  // A meeting place (birth, offset) must fit a key: with room for more
  // births than that, they are met as before, once all are placed.
  meetEarly_ = nodes_ - uint64_t(uint32_t(pop_)) < (uint64_t(1) << 29);
  meetFailed_ = false;
  // The keys of the changes first, tile by tile (far loads that overlap,
  // with nothing made meanwhile), and a birth's neighbours that are no node
  // yet (none: it is met nowhere); then the meetings. A tile takes its next
  // generation while others read its nodes and keys only.
  ForStretches(work_.size(), kTileGrain, spread_, [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      Tile* t = work_[i];
      WorkTile& w = workInfo_[i];
      const uint64_t* next = &scratch_[i * 64];
      Change* born = births_.data() + w.bornAt;
      Change* died = deaths_.data() + w.diedAt;
      uint64_t left = 0, right = 0;
      bool lacking = false;
      w.sides = 0;
      for (uint32_t r = 0; r < 64; ++r) {
        const uint64_t d = t->live[r] ^ next[r];
        if (!d) continue;
        left |= d & 1;
        right |= d >> 63;
        for (uint64_t b = d & next[r]; b; b &= b - 1) {
          const uint32_t cell = r * 64 + uint32_t(std::countr_zero(b));
          const uint32_t at = KeyIndex(t, cell);
          const uint8_t lacks = MissingNeighbours(t, cell);
          lacking |= lacks != 0;
          *born++ = {KeyAt(at), t->slot, at, uint16_t(cell), lacks};
        }
        for (uint64_t b = d & t->live[r]; b; b &= b - 1) {
          const uint32_t cell = r * 64 + uint32_t(std::countr_zero(b));
          const uint32_t at = KeyIndex(t, cell);
          *died++ = {KeyAt(at), t->slot, at, uint16_t(cell), 0};
        }
      }
      w.lacking = lacking;
      if (w.born == 0 && w.died == 0) continue;
      const uint64_t top = t->live[0] ^ next[0], bottom = t->live[63] ^ next[63];
      // A neighbour tile needs the next step only where a change touches its side.
      w.sides = uint16_t(1u << 4 | (top ? 1u << 1 : 0) | (bottom ? 1u << 7 : 0) | (left ? 1u << 3 : 0) |
                         (right ? 1u << 5 : 0) | (top & 1 ? 1u : 0) | (top >> 63 ? 1u << 2 : 0) |
                         (bottom & 1 ? 1u << 6 : 0) | (bottom >> 63 ? 1u << 8 : 0));
      std::memcpy(t->live, next, sizeof t->live);
      t->population = t->population + w.born - w.died;
    }
  });
  for (size_t i = 0; i < work_.size(); ++i) {
    Tile* t = work_[i];
    const WorkTile& w = workInfo_[i];
    // Only tiles with such births are looked through again (their changes
    // may lie in another thread's cache).
    for (uint32_t b = w.bornAt; w.lacking && meetEarly_ && !meetFailed_ && b < w.bornAt + w.born; ++b)
      if (births_[b].lacks && !MeetEarly(t, births_[b].cell, b, births_[b].lacks)) meetFailed_ = true;
    for (int d : {4, 1, 7, 3, 5, 0, 2, 6, 8})
      if (w.sides >> d & 1) Queue1(t, d);
    t->work = kNoWork;
  }
}

__attribute__((noinline)) bool KeyedOrder::PlaceDeaths(uint64_t lastLive, StepHost& host) {
  // The dying go to the front of the candidate part in live order, except
  // that a dying last live cell stays where it is, first of them all.
  // Keys are written in tile order, from each change's place in list order.
  const size_t n = deaths_.size();
  SortChanges(deaths_);
  const bool lastDies = !sorted_.empty() && sorted_.back().key == lastLive;
  candFront_ -= n;
  const uint64_t front = candFront_;
  ForStretches(n, kCellGrain, spread_, [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      const size_t place = lastDies ? (i + 1 == n ? 0 : i + 1) : i;
      deaths_[sorted_[i].index].key = Key(front + place);
    }
  });
  if (host.Quiet()) {
    ForStretches(n, kCellGrain, spread_, [&](size_t from, size_t to) {
      for (size_t i = from; i < to; ++i) KeyAt(deaths_[i].at) = deaths_[i].key;
    });
    return lastDies;
  }
  for (const Change& d : deaths_) {
    KeyAt(d.at) = d.key;
    const Tile* t = all_[d.slot];
    host.DrawCell(CellX(t, d.cell & 63u), CellY(t, d.cell >> 6), 11);
  }
  return lastDies;
}

__attribute__((noinline)) uint64_t KeyedOrder::PlaceBirths() {
  // Births join the live part in the order of their candidate keys.
  const size_t n = births_.size();
  SortChanges(births_);
  birthOrder_.resize(n);
  const uint64_t liveBase = liveBack_;
  ForStretches(n, kCellGrain, spread_, [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      birthOrder_[i] = sorted_[i].index;
      births_[sorted_[i].index].key = Key(liveBase + i);
    }
  });
  liveBack_ += n;
  if (!meetEarly_)
    ForStretches(n, kCellGrain, spread_, [&](size_t from, size_t to) {
      for (size_t i = from; i < to; ++i) births_[i].lacks = !HasNeighbourNodes(all_[births_[i].slot], births_[i].cell);
    });
  return liveBase;
}

bool KeyedOrder::MeetEarly(Tile* bt, uint32_t cell, uint32_t birth, uint32_t missing) {
  const uint32_t ix = cell & 63, iy = cell >> 6;
  const Key key = births_[birth].key;
  for (uint32_t m = missing; m; m &= m - 1) {
    const int k = std::countr_zero(m);
    const int nx = int(ix) + NeighbourOffsets[k].dx, ny = int(iy) + NeighbourOffsets[k].dy;
    const int tdx = nx < 0 ? -1 : nx > 63 ? 1 : 0;
    const int tdy = ny < 0 ? -1 : ny > 63 ? 1 : 0;
    Tile* n = tdx == 0 && tdy == 0 ? bt : Neighbour(bt, tdx, tdy);
    if (!n) return false;
    const uint32_t c = (uint32_t(ny & 63) << 6) | uint32_t(nx & 63);
    const uint64_t bit = uint64_t(1) << (c & 63);
    if (n->nodes[c >> 6] & bit) {
      // No node before this step: met before in it, keep the earlier place.
      if (n->fresh && (n->fresh[c >> 6] & bit)) {
        Change& f = fresh_[KeyAt(KeyIndex(n, c))];
        const Key was = births_[f.key].key;
        if (key < was || (key == was && uint8_t(k) < f.lacks)) f.key = birth, f.lacks = uint8_t(k);
      }
      continue;
    }
    if (!EnsureKeyBlock(n, c) || !MarkNewCandidate(n, c)) return false;
    const uint32_t where = KeyIndex(n, c);
    KeyAt(where) = fresh_.size();
    fresh_.push_back({birth, n->slot, where, uint16_t(c), uint8_t(k)});
  }
  return true;
}

__attribute__((noinline)) bool KeyedOrder::MeetNewCandidates(uint64_t liveBase, StepHost& host) {
  if (meetEarly_) {
    // Met already: each new candidate's place follows from its birth's.
    if (host.Quiet()) {
      ForStretches(births_.size(), kCellGrain, spread_, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) KeyAt(births_[i].at) = births_[i].key;
      });
    } else {
      for (const Change& b : births_) {
        KeyAt(b.at) = b.key;
        const Tile* bt = all_[b.slot];
        host.DrawCell(CellX(bt, b.cell & 63u), CellY(bt, b.cell >> 6), 4);
      }
    }
    ForStretches(fresh_.size(), kCellGrain, spread_, [&](size_t from, size_t to) {
      for (size_t i = from; i < to; ++i) {
        Change& f = fresh_[i];
        f.key = uint32_t(((births_[f.key].key - liveBase) << 3) | f.lacks);
      }
    });
    return meetFailed_;
  }
  // The new candidates, found in tile order: each keeps the first place
  // (birth in list order, then offset) at which the list would meet it.
  fresh_.clear();
  // A place (birth, offset) must fit a key: more births than that cannot have memory anyway.
  bool allocationFailed = births_.size() >= (size_t(1) << 29);
  const bool quiet = host.Quiet();
  for (Change& b : births_) {
    Tile* bt = all_[b.slot];
    KeyAt(b.at) = b.key;
    if (!quiet) host.DrawCell(CellX(bt, b.cell & 63u), CellY(bt, b.cell >> 6), 4);
    if (!b.lacks || allocationFailed) continue;
    const uint64_t first = (b.key - liveBase) << 3;
    const uint32_t ix = b.cell & 63, iy = b.cell >> 6;
    for (int k = 0; k < 8; ++k) {
      const int nx = int(ix) + NeighbourOffsets[k].dx, ny = int(iy) + NeighbourOffsets[k].dy;
      const int tdx = nx < 0 ? -1 : nx > 63 ? 1 : 0;
      const int tdy = ny < 0 ? -1 : ny > 63 ? 1 : 0;
      Tile* n = tdx == 0 && tdy == 0 ? bt : Neighbour(bt, tdx, tdy);
      const uint32_t c = (uint32_t(ny & 63) << 6) | uint32_t(nx & 63);
      if (!n || (!(n->nodes[c >> 6] >> (c & 63) & 1) && !EnsureKeyBlock(n, c))) {
        allocationFailed = true;
        break;
      }
      const uint64_t bit = uint64_t(1) << (c & 63);
      const uint64_t at = first | uint64_t(k);
      if (n->nodes[c >> 6] & bit) {
        // Met before in this step: keep the earlier place.
        if (n->fresh && (n->fresh[c >> 6] & bit)) {
          Change& f = fresh_[*KeySlot(n, c)];
          if (at < f.key) f.key = at;
        }
        continue;
      }
      if (!MarkNewCandidate(n, c)) {
        allocationFailed = true;
        break;
      }
      const uint32_t where = KeyIndex(n, c);
      KeyAt(where) = fresh_.size();
      fresh_.push_back({uint32_t(at), n->slot, where, uint16_t(c), 0});
    }
  }
  return allocationFailed;
}

__attribute__((noinline)) uint64_t KeyedOrder::PlaceNewCandidates(uint64_t mid, bool allocationFailed,
                                                                  bool& outOfMemory) {
  // Keys in the order the list meets them, up to the cap.
  const size_t n = fresh_.size();
  SortChanges(fresh_);
  // The list stops at the first candidate beyond the cap.
  uint64_t allowed = n;
  if (mid + allowed > cap_) allowed = cap_ > mid ? cap_ - mid : 0;
  outOfMemory = allowed < n || allocationFailed;
  freshFirst_.resize(allowed);
  const uint64_t back = candBack_;
  ForStretches(n, kCellGrain, spread_, [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      Change& f = fresh_[sorted_[i].index];
      if (i < allowed) {
        f.key = Key(back + i);
        freshFirst_[i] = sorted_[i].key;
        KeyAt(f.at) = f.key;
      } else {
        f.key = kNoKey;
      }
    }
  });
  for (Tile* ft : freshTiles_) {
    std::memset(ft->fresh, 0, 64 * sizeof(uint64_t));
    freshFree_.push_back(ft->fresh);
    ft->fresh = nullptr;
  }
  freshTiles_.clear();
  for (size_t i = allowed; i < n; ++i) {
    const Change& f = fresh_[sorted_[i].index];
    Tile* ft = all_[f.slot];
    ft->nodes[f.cell >> 6] &= ~(uint64_t(1) << (f.cell & 63));
    --ft->nodeCount;
    --nodes_;
  }
  candBack_ += allowed;
  // Handling stops at the birth whose neighbour found no room.
  return outOfMemory ? (allowed < sorted_.size() ? sorted_[allowed].key >> 3 : 0) : UINT64_MAX;
}

__attribute__((noinline)) void KeyedOrder::CountGeneration(StepHost& host) {
  const int32_t births = int32_t(births_.size()), deaths = int32_t(deaths_.size());
  c_.changeCount = int32_t(uint32_t(births) + uint32_t(deaths));
  pop_ = int32_t(uint32_t(pop_) + uint32_t(births) - uint32_t(deaths));
  if (pop_ == 0 || c_.changeCount == 0) {
    Sync();
    host.RequestStop();
  }
  c_.generation = int32_t(uint32_t(c_.generation) + 1u);
  Sync();
  host.GenerationCounted();
}

__attribute__((noinline)) void KeyedOrder::UpdateAsTheList(StepHost& host, uint64_t mid, uint64_t stopAt,
                                                           bool outOfMemory) {
  // The host hears the neighbour update as the list runs it; the nodes it
  // shows grow with the new candidates of each birth handled.
  Sync();
  host.UpdateStarted();
  // A quiet host hears no cell handled: only the end.
  const bool quiet = host.Quiet();
  size_t shown = 0;
  for (uint64_t i = 0; i < births_.size() && !quiet; ++i) {
    if (i == stopAt) break;
    // What the list holds once this birth's neighbours are in.
    while (shown < freshFirst_.size() && (freshFirst_[shown] >> 3) <= i) ++shown;
    shownNodes_ = mid + shown;
    Handled(host);
  }
  if (outOfMemory) {
    showing_ = false;
    FreeEmptyTiles();
    Sync();
    host.OutOfMemory();
    return;
  }
  showing_ = false;
  for (size_t i = 0; i < deaths_.size() && !quiet; ++i) Handled(host);
  FreeEmptyTiles();
  Finished(host);
}

ToggleResult KeyedOrder::Toggle(int32_t x, int32_t y, StepHost& host) {
  EnsureKeyRoom(1, 1, 8);
  ++stamp_;
  loadValid_ = false;
  const uint32_t tx = uint32_t(x) >> 6, ty = uint32_t(y) >> 6;
  const uint32_t cell = ((uint32_t(y) & 63) << 6) | (uint32_t(x) & 63);
  Tile* t = Find(tx, ty);
  const uint64_t bit = uint64_t(1) << (cell & 63);
  if (t && (t->live[cell >> 6] & bit)) {
    // Live: it becomes the first candidate.
    Key& k = *KeySlot(t, cell);
    if (lastLiveKnown_ && k == lastLiveKey_) lastLiveKnown_ = false;
    k = --candFront_;
    t->live[cell >> 6] &= ~bit;
    --t->population;
    pop_ = int32_t(uint32_t(pop_) - 1u);
    QueueAround(t);
    host.DrawCell(x, y, 11);
    Sync();
    host.UpdateStarted();
    Handled(host);
    Finished(host);
    return ToggleResult::MadeEmpty;
  }
  // Empty: it becomes the last live cell; a candidate keeps its node.
  if (!t || !(t->nodes[cell >> 6] & bit)) {
    if (nodes_ >= cap_) return ToggleResult::NoMemoryForCell;
    if (!t) t = Make(tx, ty);
    if (!t || !AddNode(t, cell, 0)) return ToggleResult::NoMemoryForCell;
  }
  SetLive(t, cell, liveBack_);
  lastLiveKey_ = liveBack_++;
  lastLiveKnown_ = true;
  pop_ = int32_t(uint32_t(pop_) + 1u);
  QueueAround(t);
  host.DrawCell(x, y, 4);
  Sync();
  host.UpdateStarted();
  if (!AddNeighbourNodes(t, cell)) {
    Sync();
    return ToggleResult::NoMemoryForNeighbours;
  }
  Handled(host);
  Finished(host);
  return ToggleResult::MadeLive;
}

bool KeyedOrder::AddLoaded(int32_t x, int32_t y) {
  EnsureKeyRoom(1, 0, 0);
  ++stamp_;
  const uint32_t tx = uint32_t(x) >> 6, ty = uint32_t(y) >> 6;
  const uint32_t cell = ((uint32_t(y) & 63) << 6) | (uint32_t(x) & 63);
  // Loaded cells come row by row: most are in the tile of the last.
  Tile* t = loadTile_ && loadTile_->tx == tx && loadTile_->ty == ty ? loadTile_ : Find(tx, ty);
  // While a load adds cells every node is a live cell.
  if (t && (t->nodes[cell >> 6] >> (cell & 63) & 1)) return true;
  if (nodes_ >= cap_) return false;
  if (!t) t = Make(tx, ty);
  if (!t || !AddNode(t, cell, 0)) return false;
  loadTile_ = t;
  SetLive(t, cell, liveBack_);
  lastLiveKey_ = liveBack_++;
  lastLiveKnown_ = true;
  pop_ = int32_t(uint32_t(pop_) + 1u);
  c_.population = pop_;
  if (loadValid_) {
    try {
      loadOrder_.push_back({x, y});
    } catch (const std::bad_alloc&) {
      loadValid_ = false;
      loadOrder_.clear();
    }
  }
  return true;
}

bool KeyedOrder::FinishLoad(StepHost& host) {
  EnsureKeyRoom(0, 0, 8 * uint64_t(uint32_t(pop_)));
  ++stamp_;
  // Every live cell counts as a birth, in list order.
  CountedVector<Point> cells = Scratch<Point>();
  if (loadValid_ && loadOrder_.size() == size_t(uint32_t(pop_))) {
    cells.swap(loadOrder_);
  } else {
    EnsureOrder();
    cells = order_;
  }
  loadOrder_.clear();
  loadValid_ = false;
  for (Tile* t : all_) QueueAround(t);
  Sync();
  host.UpdateStarted();
  Tile* t = nullptr;
  for (const Point& p : cells) {
    const uint32_t tx = uint32_t(p.x) >> 6, ty = uint32_t(p.y) >> 6;
    if (!t || t->tx != tx || t->ty != ty) t = Find(tx, ty);
    if (!AddNeighbourNodes(t, ((uint32_t(p.y) & 63) << 6) | (uint32_t(p.x) & 63))) {
      Sync();
      return false;
    }
    Handled(host);
  }
  Finished(host);
  // The load's births: a large one's first generation is large too.
  lastChanges_ = uint64_t(uint32_t(pop_));
  return true;
}

Centre KeyedOrder::FindCentre() const { return tiles::MeanPosition(all_, pop_); }

void KeyedOrder::Recentre() {
  loadTile_ = nullptr;
  ++stamp_;
  loadValid_ = false;
  const Centre c = FindCentre();
  const uint32_t dx = 0u - uint32_t(c.x), dy = 0u - uint32_t(c.y);
  if (dx == 0 && dy == 0) return;
  if (((dx | dy) & 63) == 0) {
    // Whole tiles: only their names change.
    map_.clear();
    for (Tile* t : all_) {
      t->tx = (t->tx + (dx >> 6)) & kTileMask;
      t->ty = (t->ty + (dy >> 6)) & kTileMask;
      map_.emplace(TileId(t->tx, t->ty), t);
    }
    return;
  }
  // Every node moves into the tiles of its new place, with its key.
  CountedVector<Tile*> old = Vec<Tile*>();
  old.swap(all_);
  map_.clear();
  CountedVector<Key*> oldChunks = Vec<Key*>();
  oldChunks.swap(keyChunks_);
  freeBlocks_.clear();
  blocksUsed_ = 0;
  dirty_.clear();
  const uint64_t nodes = nodes_;
  nodes_ = 0;
  const uint64_t cap = cap_;
  cap_ = UINT64_MAX;
  for (Tile* t : old) {
    for (uint32_t r = 0; r < 64; ++r)
      for (uint64_t b = t->nodes[r]; b; b &= b - 1) {
        const uint32_t ix = uint32_t(std::countr_zero(b));
        const uint32_t cell = r * 64 + ix;
        const uint32_t kb = t->block[BlockOf(cell)] - 1;
        const Key key = oldChunks[kb / kChunkBlocks][(kb % kChunkBlocks) * kBlockKeys + InBlock(cell)];
        const uint32_t x = CellX(t, ix) + dx, y = CellY(t, r) + dy;
        Tile* n = Find(x >> 6, y >> 6);
        if (!n) n = Make(x >> 6, y >> 6);
        const uint32_t c2 = ((y & 63) << 6) | (x & 63);
        if (!n || !AddNode(n, c2, key)) continue;  // no memory: the node is lost
        if (t->live[r] >> ix & 1) {
          n->live[c2 >> 6] |= uint64_t(1) << (c2 & 63);
          ++n->population;
        }
      }
    BudgetDelete(budget_, t, sizeof(Tile), alignof(Tile));
  }
  for (Key* k : oldChunks) BudgetDelete(budget_, k, kKeyChunkBytes, alignof(Key));
  (void)nodes;
  cap_ = cap;
}

void KeyedOrder::EnsureOrder() const {
  if (orderStamp_ == stamp_) return;
  CountedVector<Ranked> keys = Scratch<Ranked>(), tmp = Scratch<Ranked>();
  CountedVector<Point> cells = Scratch<Point>();
  keys.reserve(size_t(uint32_t(pop_)));
  cells.reserve(size_t(uint32_t(pop_)));
  for (const Tile* t : all_) {
    if (t->population == 0) continue;
    for (uint32_t r = 0; r < 64; ++r)
      for (uint64_t b = t->live[r]; b; b &= b - 1) {
        const uint32_t ix = uint32_t(std::countr_zero(b));
        keys.push_back({*KeySlot(t, r * 64 + ix), uint32_t(cells.size())});
        cells.push_back({CellX(t, ix), CellY(t, r)});
      }
  }
  CountedVector<uint32_t> count = Scratch<uint32_t>();
  // Read with the engine at rest: the pool is free.
  SortSpread(keys, tmp, count, true);
  order_.resize(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) order_[i] = cells[keys[i].index];
  orderStamp_ = stamp_;
}

bool KeyedOrder::FirstInOrder(CountedVector<Point>& cells, size_t most) const {
  CountedVector<Ranked> keys = Scratch<Ranked>();
  keys.reserve(cells.size());
  const Tile* t = nullptr;
  for (size_t i = 0; i < cells.size(); ++i) {
    const uint32_t x = uint32_t(cells[i].x), y = uint32_t(cells[i].y);
    // Cells come tile by tile: the last tile is most often the one.
    if (!t || t->tx != (x >> 6) || t->ty != (y >> 6)) t = Find(x >> 6, y >> 6);
    const uint32_t cell = ((y & 63) << 6) | (x & 63);
    if (!t || !(t->live[cell >> 6] >> (cell & 63) & 1)) return false;
    keys.push_back({*KeySlot(t, cell), uint32_t(i)});
  }
  const size_t keep = std::min(most, keys.size());
  std::partial_sort(keys.begin(), keys.begin() + ptrdiff_t(keep), keys.end(),
                    [](const Ranked& a, const Ranked& b) { return a.key < b.key; });
  CountedVector<Point> first(cells.get_allocator());
  first.reserve(keep);
  for (size_t i = 0; i < keep; ++i) first.push_back(cells[keys[i].index]);
  cells.swap(first);
  return true;
}

void KeyedOrder::MarkOccupiedBlocks(int32_t x0, int32_t y0, int shift, int w, int h, uint8_t* out) const {
  tiles::MarkOccupied(
      all_, [this](uint32_t tx, uint32_t ty) { return Find(tx, ty); }, x0, y0, shift, w, h, out);
}

uint64_t KeyedOrder::CountLiveIn(int32_t x0, int32_t y0, uint32_t w, uint32_t h) const {
  return tiles::CountLive(
      all_, [this](uint32_t tx, uint32_t ty) { return Find(tx, ty); }, x0, y0, w, h);
}

bool KeyedOrder::ListNodes(NodeVisitor& v) const {
  // The keys give each part's order.
  CountedVector<Ranked> live = Scratch<Ranked>(), cand = Scratch<Ranked>(), tmp = Scratch<Ranked>();
  CountedVector<Point> cells = Scratch<Point>();
  CountedVector<uint32_t> count = Scratch<uint32_t>();
  for (const Tile* t : all_)
    for (uint32_t r = 0; r < 64; ++r)
      for (uint64_t b = t->nodes[r]; b; b &= b - 1) {
        const uint32_t ix = uint32_t(std::countr_zero(b));
        const Ranked k{*KeySlot(t, r * 64 + ix), uint32_t(cells.size())};
        (t->live[r] >> ix & 1 ? live : cand).push_back(k);
        cells.push_back({CellX(t, ix), CellY(t, r)});
      }
  SortByKey(live, tmp, count);
  SortByKey(cand, tmp, count);
  ListedNode batch[256];
  size_t k = 0;
  for (const auto* part : {&live, &cand})
    for (const Ranked& r : *part) {
      batch[k++] = {cells[r.index].x, cells[r.index].y, part == &live};
      if (k == 256) {
        v.Nodes(batch, k);
        k = 0;
      }
    }
  if (k != 0) v.Nodes(batch, k);
  return true;
}

bool KeyedOrder::HandOverNodes(NodeVisitor& v) {
  loadTile_ = nullptr;
  // A store handed over near the budget has little room: what only speeds
  // steps up goes first, each tile as soon as its nodes are read, and the
  // keys, once all are; then each part is put in key order.
  struct Entry {
    Key key;
    int32_t x, y;
  };
  Release(scratch_), Release(workInfo_), Release(births_), Release(deaths_), Release(sorted_), Release(sortTmp_);
  Release(sortCount_), Release(birthOrder_), Release(fresh_), Release(freshTiles_), Release(freshFirst_);
  Release(order_), Release(loadOrder_);
  orderStamp_ = ~uint64_t(0);
  for (uint64_t* rows : freshRows_) BudgetDelete(scratchBudget_, rows, 64 * sizeof(uint64_t), alignof(uint64_t));
  Release(freshRows_), Release(freshFree_);
  CountedVector<Entry> live = Scratch<Entry>(), cand = Scratch<Entry>(), tmp = Scratch<Entry>();
  live.reserve(size_t(uint32_t(pop_)));
  cand.reserve(size_t(nodes_ - uint64_t(uint32_t(pop_))));
  Release(map_);
  for (Tile*& t : all_) {
    for (uint32_t r = 0; r < 64; ++r)
      for (uint64_t b = t->nodes[r]; b; b &= b - 1) {
        const uint32_t ix = uint32_t(std::countr_zero(b));
        (t->live[r] >> ix & 1 ? live : cand).push_back({*KeySlot(t, r * 64 + ix), CellX(t, ix), CellY(t, r)});
      }
    BudgetDelete(budget_, t, sizeof(Tile), alignof(Tile));
    t = nullptr;
  }
  Release(all_);
  DropAll();
  platform::ReturnFreedMemory();  // for the engine that takes the nodes
  CountedVector<uint32_t> count = Scratch<uint32_t>();
  ListedNode batch[256];
  size_t k = 0;
  for (auto* part : {&live, &cand}) {
    SortByKey(*part, tmp, count);
    Release(tmp);
    for (const Entry& e : *part) {
      batch[k++] = {e.x, e.y, part == &live};
      if (k == 256) {
        v.Nodes(batch, k);
        k = 0;
      }
    }
    if (k != 0) v.Nodes(batch, k);
    k = 0;
    Release(*part);
  }
  // Empty now; the counters the caller shares stay as they are.
  ++stamp_;
  pop_ = 0;
  liveBack_ = 0;
  candFront_ = candBack_ = keyRange_ / 2;
  lastLiveKnown_ = true;
  lastLiveKey_ = 0;
  loadValid_ = true;
  return true;
}

bool KeyedOrder::AdoptNodes(const ListedNode* nodes, size_t count) {
  // The counts follow from the live cells here.
  size_t live = 0;
  for (size_t i = 0; i < count; ++i) live += nodes[i].live;
  EnsureKeyRoom(live, 0, count - live);
  ++stamp_;
  loadValid_ = false;
  for (size_t i = 0; i < count; ++i) {
    const ListedNode& n = nodes[i];
    const uint32_t tx = uint32_t(n.x) >> 6, ty = uint32_t(n.y) >> 6;
    const uint32_t cell = ((uint32_t(n.y) & 63) << 6) | (uint32_t(n.x) & 63);
    Tile* t = Find(tx, ty);
    if (!t && !(t = Make(tx, ty))) return false;
    if (t->nodes[cell >> 6] >> (cell & 63) & 1) continue;
    if (!AddNode(t, cell, n.live ? Key(liveBack_) : Key(candBack_))) return false;
    if (n.live) {
      SetLive(t, cell, Key(liveBack_));
      lastLiveKey_ = liveBack_++;
      lastLiveKnown_ = true;
      pop_ = int32_t(uint32_t(pop_) + 1u);
    } else {
      ++candBack_;
    }
  }
  c_.population = pop_;
  return true;
}

std::string KeyedOrder::SelfCheck(bool countsExact) const {
  uint64_t pop = 0, nodes = 0;
  std::vector<Key> liveKeys, candKeys;
  for (const Tile* t : all_) {
    uint32_t tp = 0, tn = 0;
    for (uint32_t r = 0; r < 64; ++r) {
      if (t->live[r] & ~t->nodes[r]) return "a live cell without a node";
      tp += uint32_t(std::popcount(t->live[r]));
      tn += uint32_t(std::popcount(t->nodes[r]));
      for (uint64_t b = t->nodes[r]; b; b &= b - 1) {
        const uint32_t ix = uint32_t(std::countr_zero(b));
        const uint32_t cell = r * 64 + ix;
        if (!t->block[BlockOf(cell)]) return "a node without a key";
        (t->live[r] >> ix & 1 ? liveKeys : candKeys).push_back(*KeySlot(t, cell));
      }
    }
    if (tp != t->population) return "a tile's population is wrong";
    if (tn != t->nodeCount) return "a tile's node count is wrong";
    pop += tp;
    nodes += tn;
    for (int d = 0; d < 9; ++d) {
      const Tile* n = Find(t->tx + uint32_t(d % 3) - 1u, t->ty + uint32_t(d / 3) - 1u);
      if (n != t->nb[d]) return "a tile's neighbour link is wrong";
    }
    if (Find(t->tx, t->ty) != t) return "a tile is missing from the index";
  }
  if (map_.size() != all_.size()) return "the tile index and the tile list differ";
  if (pop != uint64_t(uint32_t(pop_))) return "population differs from the live cells";
  if (nodes != nodes_) return "nodes in use differ from the node sets";
  std::sort(liveKeys.begin(), liveKeys.end());
  if (std::adjacent_find(liveKeys.begin(), liveKeys.end()) != liveKeys.end()) return "two live cells share a place";
  std::sort(candKeys.begin(), candKeys.end());
  if (std::adjacent_find(candKeys.begin(), candKeys.end()) != candKeys.end()) return "two candidates share a place";
  if (!liveKeys.empty() && liveKeys.back() >= liveBack_) return "a live key lies beyond the end";
  if (lastLiveKnown_ && !liveKeys.empty() && liveKeys.back() != lastLiveKey_) return "the last live cell is wrong";
  if (countsExact) {
    // Every cell next to a live cell has a node.
    for (const Tile* t : all_)
      for (uint32_t r = 0; r < 64; ++r)
        for (uint64_t b = t->live[r]; b; b &= b - 1) {
          const uint32_t x = uint32_t(CellX(t, uint32_t(std::countr_zero(b)))), y = uint32_t(CellY(t, r));
          for (const Offset& o : NeighbourOffsets) {
            const uint32_t nx = x + uint32_t(o.dx), ny = y + uint32_t(o.dy);
            const Tile* n = Find(nx >> 6, ny >> 6);
            if (!n || !(n->nodes[ny & 63] >> (nx & 63) & 1)) return "a neighbour of a live cell has no node";
          }
        }
  }
  return {};
}

}  // namespace

std::unique_ptr<Engine> MakeKeyedOrder(Counters& counters) {
  return std::make_unique<KeyedOrder>(counters, nullptr, nullptr);
}

std::unique_ptr<Engine> MakeKeyedOrder(Counters& counters, ByteBudget* budget, ByteBudget* scratch) {
  return std::make_unique<KeyedOrder>(counters, budget, scratch);
}

uint64_t KeyedOrderTileBytes() { return sizeof(Tile); }

bool SetKeyedSpread(Engine& e, const std::atomic<bool>* when) {
  auto* k = dynamic_cast<KeyedOrder*>(&e);
  if (k) k->SetSpreadWhen(when);
  return k != nullptr;
}

bool FirstInLiveOrder(const Engine& e, CountedVector<Point>& cells, size_t most) {
  auto* k = dynamic_cast<const KeyedOrder*>(&e);
  return k && k->FirstInOrder(cells, most);
}

bool SetKeyedBudgetRefusal(Engine& e, bool on) {
  auto* t = dynamic_cast<KeyedOrder*>(&e);
  if (!t) return false;
  t->SetRefusing(on);
  return true;
}

bool SetOrderKeyRange(const Engine& e, uint64_t range) {
  const Engine* inner = OrderedEngineOf(e);
  auto* t = dynamic_cast<KeyedOrder*>(const_cast<Engine*>(inner ? inner : &e));
  if (!t) return false;
  t->SetKeyRange(range);
  return true;
}

}  // namespace life
