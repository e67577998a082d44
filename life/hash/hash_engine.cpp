/*
 * Runs Life on a wrapping plane of 2^32 x 2^32 cells, kept as a quadtree whose equal squares are
 * shared. A step takes the future plane from an Evolver, then a Differ compares both trees for the
 * births, the deaths and the cells to draw. Loaded cells gather in a batch of leaves beside the
 * tree, and Flush writes them in before an operation works on the tree. Pin 0 of the store holds
 * the current plane; pins 1 and 2 hold the earlier plane and partial results meanwhile. The
 * population is kept in 64 bits, and the counters get its low 32.
 */
#include "life/hash/hash_engine.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <unordered_map>
#include <vector>

#include "life/hash/evolve.h"
#include "life/hash/plane.h"
#include "life/node_cap.h"

namespace life::hash {

namespace {

// A loaded leaf waiting to go into the tree: its place in the batch and what
// it may make there (the leaf and a few nodes on its path).
constexpr uint64_t kPendingLeafBytes = 160;
// Loaded leaves go into the tree in batches of this many.
constexpr size_t kBatchLeaves = size_t{1} << 20;
// Reading cells by rising index refills the cache once per this many cells instead of searching
// the tree for each.
constexpr uint32_t kCacheCells = 4096;
// 2^32 does not fit 32 bits, so row limits are passed as kSide - 1.
constexpr uint64_t kSide = uint64_t{1} << kPlaneLevel;
// The polls of a generation whose changes no 32-bit count holds.
constexpr int32_t kBoundedPolls = 1024;

// A cap too large to express in bytes becomes the largest budget; a wrapped product could turn it
// into a tiny one.
uint64_t BudgetFor(uint64_t cap) {
  const uint64_t unit = BytesPerListNode();
  return cap > UINT64_MAX / unit ? UINT64_MAX : cap * unit;
}

// Keeps the low 32 bits: 3000000000 becomes -1294967296, and 2^32 becomes 0. Tests for an empty
// plane therefore use the 64-bit value.
int32_t Wrap32(uint64_t v) { return int32_t(uint32_t(v)); }

// Turns polls from the evolver, the store and the Differ's walks into CellHandled calls, without
// moving the progress counter.
class HostPoller final : public Poller {
 public:
  explicit HostPoller(StepHost& h) : h_(h) {}
  void Poll() override { h_.CellHandled(); }

 private:
  StepHost& h_;
};

// Births and deaths between two planes, counted pair of squares by pair of
// squares (a pair met again is counted once, so a pattern of 10^12 cells
// costs what its tree costs), and told to a host: every change, or for a
// host that notices cells outside its window only as a whole (OneOutside),
// the changes inside the window and one live cell outside it, if any.
class Differ {
 public:
  explicit Differ(NodeStore& s) : s_(s) {}

  void Count(Ref a, Ref b) {
    const Changes c = CountPair(a, b, kPlaneLevel);
    births = c.births;
    deaths = c.deaths;
  }
  void Tell(Ref a, Ref b, StepHost& host, SurvivorReports survivors, const CellWindow& window) {
    host_ = &host;
    survivors_ = survivors;
    window_ = window;
    X0_ = TreeX(window.x0);
    Y0_ = TreeY(window.y0);
    windowed_ = survivors == SurvivorReports::OneOutside;
    Walk(a, b, kPlaneLevel, 0, 0);
    if (windowed_) Outside(b, kPlaneLevel, 0, 0);
  }
  uint64_t births = 0, deaths = 0;

 private:
  struct Changes {
    uint64_t births = 0, deaths = 0;
  };
  // Pairs below this level are counted again when met: a level 7 pair is three levels above the
  // leaves, so at most 64 leaf pairs, and the map stays small.
  static constexpr int kMemoLevel = 8;

  Changes CountPair(Ref a, Ref b, int level) {
    // One ref is one square, so shared parts end the descent at once and the cost follows what
    // differs.
    if (a == b) return {};
    if (s_.IsEmpty(a, level)) return {s_.Population(b, level), 0};
    if (s_.IsEmpty(b, level)) return {0, s_.Population(a, level)};
    if (level == kLeafLevel) {
      Changes c;
      const Leaf &la = s_.leaf(a), &lb = s_.leaf(b);
      for (int row = 0; row < 16; ++row) {
        // With old bits 0110 and new bits 1100, new & ~old is 1000, one birth, and old & ~new is
        // 0010, one death. The complement widens to int, but the 16-bit operand masks the extra
        // high bits away.
        c.births += uint64_t(std::popcount(uint32_t(lb.rows[row] & ~la.rows[row])));
        c.deaths += uint64_t(std::popcount(uint32_t(la.rows[row] & ~lb.rows[row])));
      }
      return c;
    }
    // The order of the pair matters, since (b, a) would swap births and deaths. Refs identify
    // squares only while both planes are pinned, so the memo must not outlive the comparison.
    const uint64_t key = uint64_t(a) << 32 | b;
    if (level >= kMemoLevel) {
      if (auto it = memo_.find(key); it != memo_.end()) return it->second;
    }
    s_.PollNow();
    Changes c;
    for (int q = 0; q < 4; ++q) {
      const Changes part = CountPair(s_.Child(a, q), s_.Child(b, q), level - 1);
      c.births += part.births;
      c.deaths += part.deaths;
    }
    if (level >= kMemoLevel) memo_.emplace(key, c);
    return c;
  }

  // Whether a square of tree cells reaches into the window (which may wrap).
  bool Reaches(uint32_t X, uint32_t Y, int level) const {
    const uint64_t size = uint64_t{1} << level, side = uint64_t{1} << kPlaneLevel;
    // Offsets run rightwards and downwards from the window's corner, modulo 2^32. A square
    // starting left of the window has a huge offset and reaches it only by passing the full side:
    // with X0_ = 10, a 16-cell square at X = 0 has offset 2^32 - 10, and adding 16 exceeds 2^32.
    // The sums need 64 bits for this.
    const uint64_t ox = uint32_t(X - X0_), oy = uint32_t(Y - Y0_);
    return (ox < window_.w || ox + size > side) && (oy < window_.h || oy + size > side);
  }
  // True only if the whole square lies in the window; a square that starts before the window's
  // corner has a huge offset and fails.
  bool Within(uint32_t X, uint32_t Y, int level) const {
    const uint64_t size = uint64_t{1} << level;
    const uint64_t ox = uint32_t(X - X0_), oy = uint32_t(Y - Y0_);
    return ox + size <= window_.w && oy + size <= window_.h;
  }
  bool Inside(int32_t x, int32_t y) const {
    // Unsigned differences test both ends at once, also across the plane's edge: with x0 = -2 and
    // w = 5, x = 1 gives 3 and is inside, while x = -3 gives 2^32 - 1 and is not.
    return uint32_t(x) - uint32_t(window_.x0) < window_.w && uint32_t(y) - uint32_t(window_.y0) < window_.h;
  }
  // Survivors of a square both planes share (every one, for a host that asks so).
  void Same(Ref r, int level, uint32_t X, uint32_t Y) {
    if (survivors_ != SurvivorReports::Every || s_.IsEmpty(r, level)) return;
    if (level == kLeafLevel) {
      const Leaf& l = s_.leaf(r);
      for (uint32_t row = 0; row < 16; ++row)
        for (uint32_t bits = l.rows[row]; bits != 0; bits &= bits - 1)
          host_->DrawCell(PlaneX(X + uint32_t(std::countr_zero(bits))), PlaneY(Y + row), 0);
      return;
    }
    // Bit 0 of q picks the right half and bit 1 the lower half, the child order nw, ne, sw, se
    // used throughout.
    const uint32_t half = uint32_t(1) << (level - 1);
    for (int q = 0; q < 4; ++q) Same(s_.Child(r, q), level - 1, X + (q & 1) * half, Y + (q >> 1) * half);
  }
  // Has no memo, unlike CountPair: a pair met at two places has to be drawn at both.
  void Walk(Ref a, Ref b, int level, uint32_t X, uint32_t Y) {
    if (a == b) return Same(a, level, X, Y);
    if (windowed_ && !Reaches(X, Y, level)) return;
    s_.PollNow();
    if (level == kLeafLevel) {
      const Leaf &la = s_.leaf(a), &lb = s_.leaf(b);
      for (uint32_t row = 0; row < 16; ++row) {
        const uint32_t was = la.rows[row], now = lb.rows[row];
        // Goes through cells live in either plane. For was = 0110 and now = 1100, bit 1 is told as
        // 11 (died), bit 2 as 0 (survived, if the host wants every survivor) and bit 3 as 4
        // (born).
        for (uint32_t bits = was | now; bits != 0; bits &= bits - 1) {
          const int i = std::countr_zero(bits);
          const int32_t x = PlaneX(X + uint32_t(i)), y = PlaneY(Y + row);
          // A leaf may straddle the window's edge, so passing Reaches is not enough for its single
          // cells.
          if (windowed_ && !Inside(x, y)) continue;
          const bool before = (was >> i) & 1, after = (now >> i) & 1;
          if (!before || !after)
            host_->DrawCell(x, y, after ? 4 : 11);
          else if (survivors_ == SurvivorReports::Every)
            host_->DrawCell(x, y, 0);
        }
      }
      return;
    }
    const uint32_t half = uint32_t(1) << (level - 1);
    for (int q = 0; q < 4; ++q)
      Walk(s_.Child(a, q), s_.Child(b, q), level - 1, X + (q & 1) * half, Y + (q >> 1) * half);
  }
  // One live cell of the plane outside the window, told as a survivor would be.
  bool Outside(Ref r, int level, uint32_t X, uint32_t Y) {
    // Squares wholly inside the window cannot hold the wanted cell. One that only overlaps it may
    // still turn out to have no live cell outside, and then the search goes on with the next
    // square.
    if (s_.IsEmpty(r, level) || Within(X, Y, level)) return false;
    if (level == kLeafLevel) {
      const Leaf& l = s_.leaf(r);
      for (uint32_t row = 0; row < 16; ++row)
        for (uint32_t bits = l.rows[row]; bits != 0; bits &= bits - 1) {
          const int32_t x = PlaneX(X + uint32_t(std::countr_zero(bits))), y = PlaneY(Y + row);
          if (Inside(x, y)) continue;
          host_->DrawCell(x, y, 0);
          return true;
        }
      return false;
    }
    const uint32_t half = uint32_t(1) << (level - 1);
    for (int q = 0; q < 4; ++q)
      if (Outside(s_.Child(r, q), level - 1, X + (q & 1) * half, Y + (q >> 1) * half)) return true;
    return false;
  }

  NodeStore& s_;
  StepHost* host_ = nullptr;
  SurvivorReports survivors_ = SurvivorReports::None;
  CellWindow window_;
  // The window's corner in tree coordinates, for the square tests; Inside uses plane coordinates
  // instead.
  uint32_t X0_ = 0, Y0_ = 0;
  bool windowed_ = false;
  std::unordered_map<uint64_t, Changes> memo_;
};

// Hands cells to the visitor in groups of up to 256. The buffer is reused after each call, and the
// destructor delivers the last partial group, so the visitor must outlive this object.
class Batches final : public CellVisitor {
 public:
  explicit Batches(LiveVisitor& v) : v_(v) {}
  ~Batches() override { Flush(); }
  bool Cell(int32_t x, int32_t y) override {
    cells_[k_++] = {x, y};
    if (k_ == 256) Flush();
    return true;
  }
  void Flush() {
    if (k_ != 0) v_.Cells(cells_, k_);
    k_ = 0;
  }

 private:
  LiveVisitor& v_;
  Point cells_[256];
  size_t k_ = 0;
};

// While leaves are pending, pop_ already counts their cells but plane_ does not contain them.
// Const readers may have to flush, which is why the plane, the batch and the cache are mutable.
class HashEngine final : public Engine, public FarEngine {
 public:
  explicit HashEngine(Counters& c)
      : Engine(c), cap_(DefaultNodeCap()), store_(std::make_unique<NodeStore>(BudgetFor(cap_))) {
    ResetPlane();
  }

  void Clear() override {
    // The store goes first, because ResetPlane then takes the empty plane from the cleared store
    // and pins it.
    store_->Clear();
    pending_.Clear();
    ResetPlane();
    c_.population = 0;
    c_.generation = 0;
    c_.name.clear();
  }

  void Step(StepHost& host) override {
    if (!Flush()) return host.OutOfMemory();
    HostPoller poller(host);
    Watch watch(*this, host.Quiet() ? nullptr : &poller);
    Evolver ev(*store_);
    ev.SetPoller(host.Quiet() ? nullptr : &poller);
    const Ref old = plane_;
    const Ref next = ev.AdvancePlane(old, 0);
    // The current plane is still in place here, so running out of memory leaves the generation as
    // it was.
    if (next == kNone) return host.OutOfMemory();
    // SetPlane takes pin 0 away from the old plane, which the Differ still reads; pin 1 keeps it
    // until the comparison is over.
    store_->Pin(1, old);
    SetPlane(next);
    CellWindow window;
    const SurvivorReports wanted = host.Quiet() ? SurvivorReports::None : host.SurvivorsWanted(window);
    host.BeginCellPasses();
    Differ diff(*store_);
    // Needed for a quiet host too, since zero changes is what stops a still life.
    diff.Count(old, next);
    if (!host.Quiet()) diff.Tell(old, next, host, wanted, window);
    host.EndCellPasses();
    store_->Pin(1, kNone);
    pop_ = store_->Population(plane_, kPlaneLevel);
    c_.population = Wrap32(pop_);
    const uint64_t changes = diff.births + diff.deaths;
    c_.changeCount = Wrap32(changes);
    // The whole counts: 2^32 cells are no empty field, 2^32 changes no still life.
    if (pop_ == 0 || changes == 0) host.RequestStop();
    // Adding in unsigned 64 bits lets the counter pass from 2^31 - 1 to -2^31 without signed
    // overflow.
    c_.generation = Wrap32(uint64_t(uint32_t(c_.generation)) + 1);
    host.GenerationCounted();
    host.UpdateStarted();
    // One poll per change: 5 births and 3 deaths run progressCount from 1 to 8 against a
    // changeCount of 8.
    if (!host.Quiet() && changes <= UINT32_MAX) {
      for (uint64_t i = 0; i < changes; ++i) {
        c_.progressCount = Wrap32(uint64_t(uint32_t(c_.progressCount)) + 1);
        host.CellHandled();
      }
    } else if (!host.Quiet()) {
      // More changes than the counters hold, where no other engine goes: a poll
      // a change would take minutes for nothing, so the bar goes by 1/1024ths.
      c_.changeCount = kBoundedPolls;
      for (int32_t i = 1; i <= kBoundedPolls; ++i) {
        c_.progressCount = i;
        host.CellHandled();
      }
    }
    c_.progressCount = 0;
    c_.changeCount = 0;
    host.UpdateFinished();
  }

  ToggleResult Toggle(int32_t x, int32_t y, StepHost& host) override {
    if (!Flush()) return ToggleResult::NoMemoryForCell;
    const uint32_t X = TreeX(x), Y = TreeY(y);
    const bool live = CellOf(*store_, plane_, X, Y);
    // SetCell returns a new plane and plane_ is replaced only on success, so a failed toggle
    // changes neither the cell nor the population.
    const Ref next = SetCell(*store_, plane_, X, Y, !live);
    if (next == kNone) return ToggleResult::NoMemoryForCell;
    SetPlane(next);
    pop_ = live ? pop_ - 1 : pop_ + 1;
    c_.population = Wrap32(pop_);
    host.DrawCell(x, y, live ? 11 : 4);
    host.UpdateStarted();
    c_.progressCount = Wrap32(uint64_t(uint32_t(c_.progressCount)) + 1);
    host.CellHandled();
    c_.progressCount = 0;
    c_.changeCount = 0;
    host.UpdateFinished();
    return live ? ToggleResult::MadeEmpty : ToggleResult::MadeLive;
  }

  bool AddLoaded(int32_t x, int32_t y) override { return AddPiece(TreeX(x), TreeY(y), 1); }

  // A run can begin and end inside a leaf, hence the 2: 18 cells starting at the last column of a
  // leaf take 1 + 16 + 1, three leaves, and 18 / 16 + 2 = 3.
  bool FitsLoadedRun(uint32_t n) const override { return RoomFor(n / 16 + 2); }

  bool AddLoadedRun(int32_t x, int32_t y, uint32_t n) override {
    uint32_t X = TreeX(x);
    const uint32_t Y = TreeY(y);
    while (n != 0) {
      // Cuts the run at leaf borders: 20 cells from X % 16 = 14 become pieces of 2, 16 and 2. X
      // wraps at the plane's edge by itself. If a piece fails, those before it stay loaded.
      const uint32_t piece = std::min<uint32_t>(n, 16 - (X & 15));
      if (!AddPiece(X, Y, piece)) return false;
      X += piece;
      n -= piece;
    }
    return true;
  }

  bool FinishLoad(StepHost& host) override {
    HostPoller poller(host);
    // Set before the flush, so that a collection during it can poll the host.
    Watch watch(*this, host.Quiet() ? nullptr : &poller);
    if (!Flush()) return false;
    host.UpdateStarted();
    if (!host.Quiet()) {
      // The loaded cells count as births: a poll every 4096 of them, at most 1024 polls.
      const uint64_t polls = std::min<uint64_t>(pop_ / 4096 + 1, 1024);
      for (uint64_t i = 1; i <= polls; ++i) {
        // For 10000 cells there are 3 polls, with the count at 3333, 6666 and 9999.
        c_.progressCount = Wrap32(pop_ / polls * i);
        host.CellHandled();
      }
    }
    c_.progressCount = 0;
    c_.changeCount = 0;
    host.UpdateFinished();
    return true;
  }

  Centre FindCentre() const override {
    // Guards the divisions below. It reads the 32-bit counter, so a population that wraps to zero
    // or below also gives the origin.
    if (c_.population <= 0) return {0, 0};
    Flush();
    struct Sums final : RowVisitor {
      bool Bits(uint32_t Y, uint32_t X, uint16_t bits) override {
        const uint32_t n = uint32_t(std::popcount(bits));
        uint32_t offsets = 0;
        for (uint32_t b = bits; b != 0; b &= b - 1) offsets += uint32_t(std::countr_zero(b));
        // Sums a whole row piece at once: bits 0 and 2 at x = 32 add 2 * 32 + 2 = 66, the same as
        // 32 + 34. The sums wrap modulo 2^32.
        sx += n * uint32_t(PlaneX(X)) + offsets;
        sy += n * uint32_t(PlaneY(Y));
        return true;
      }
      uint32_t sx = 0, sy = 0;
    } sums;
    WalkRows(*store_, plane_, 0, uint32_t(kSide - 1), sums);
    // As the list does it: doubled sums, one truncating division, halved.
    const int32_t cx = (int32_t(sums.sx * 2u) / c_.population) / 2;
    // Both divisions round towards zero: a sum of -7 over 2 cells gives -14 / 2 = -7, then -3.
    const int32_t cy = (int32_t(sums.sy * 2u) / c_.population) / 2;
    return {cx, cy};
  }

  void Recentre() override {
    const Centre c = FindCentre();
    if (c.x == 0 && c.y == 0) return;
    // Every piece of a row moves by minus the centre, into at most two leaves.
    struct Move final : RowVisitor {
      bool Bits(uint32_t Y, uint32_t X, uint16_t bits) override {
        const uint32_t nx = X - dx, ny = Y - dy;
        const uint32_t shift = nx & 15;
        // Holds the piece across two leaves: bits 1111 with shift 13 give 0x1E000, so 0xE000 goes
        // into the first leaf and 1 into the next.
        const uint32_t wide = uint32_t(bits) << shift;
        for (int part = 0; part < 2; ++part) {
          const uint16_t piece = uint16_t(part == 0 ? wide : wide >> 16);
          if (piece == 0) continue;
          const uint32_t px = (nx & ~15u) + uint32_t(part) * 16;
          bool fresh;
          Leaf* l = batch.At(LeafKey(px, ny), Leaf{}, fresh);
          // Returning false ends the walk, and ok tells the caller that the batch is incomplete.
          if (l == nullptr) return ok = false;
          l->rows[ny & 15] |= piece;
        }
        return true;
      }
      uint32_t dx = 0, dy = 0;
      LeafBatch batch;
      bool ok = true;
    } move;
    move.dx = uint32_t(c.x);
    move.dy = uint32_t(c.y);
    // Cells still pending would be missed by the walk and lost in the new plane, so nothing moves
    // unless they are in the tree.
    if (!Flush()) return;
    WalkRows(*store_, plane_, 0, uint32_t(kSide - 1), move);
    if (!move.ok) return;
    // Builds on an empty plane, so the old positions vanish. The current plane stays until the new
    // one is complete, and pop_ stays right because a shift on a wrapping plane loses no cell.
    const Ref moved = WriteLeaves(*store_, store_->Empty(kPlaneLevel), move.batch.Take());
    if (moved != kNone) SetPlane(moved);
  }

  bool IsLive(int32_t x, int32_t y) const override {
    const uint32_t X = TreeX(x), Y = TreeY(y);
    // A pending leaf starts as a copy of the tree's leaf, so it alone decides and no flush is
    // needed.
    if (Leaf* l = pending_.Find(LeafKey(X, Y))) return (l->rows[Y & 15] >> (X & 15)) & 1;
    return CellOf(*store_, plane_, X, Y);
  }

  ToggleResult AddLive(const Point* cells, size_t count, StepHost& host) override {
    for (size_t k = 0; k < count; ++k) {
      // Toggle would kill a live cell, so live ones are passed over, also those repeated in the
      // list. A failure ends the loop with the earlier cells kept.
      if (IsLive(cells[k].x, cells[k].y)) continue;
      const ToggleResult r = Toggle(cells[k].x, cells[k].y, host);
      if (r != ToggleResult::MadeLive) return r;
    }
    return ToggleResult::MadeLive;
  }

  void VisitLive(LiveVisitor& v) const override {
    Flush();
    Batches b(v);
    WalkCanonical(*store_, plane_, 0, b);
  }

  bool LiveCellAt(uint32_t n, Point& out) const override {
    Flush();
    if (n >= pop_) return false;
    // Three cases: an index inside a current cache is read directly, the one just past its end
    // continues from the last row, and others search anew. An empty cache must take the search,
    // because continuing reads cache_.back(). If 4096 cells are cached from index 0 and the last
    // row began at 4090, continuing skips 6 cells of that row.
    if (cacheStamp_ != stamp_ || n < cacheBase_ || n > cacheBase_ + cache_.size() ||
        (n == cacheBase_ + cache_.size() && cache_.empty()))
      Seek(n);
    else if (n == cacheBase_ + cache_.size())
      Refill(cacheBase_ + cache_.size(), uint32_t(cache_.back().y) ^ 0x80000000u,
             cacheBase_ + cache_.size() - rowStart_);
    // A search or refill may have found nothing for n, so the range is tested again before
    // indexing.
    if (n < cacheBase_ || n >= cacheBase_ + cache_.size()) return false;
    out = cache_[n - cacheBase_];
    return true;
  }

  bool LiveIndexOf(int32_t x, int32_t y, uint64_t& index) const override {
    if (!IsLive(x, y)) return false;
    Flush();
    // The rows before it (from y = -2^31, the tree's bottom row, on), then the cells before it in its row.
    const uint32_t X = TreeX(x), Y = TreeY(y), rowsBefore = uint32_t(y) ^ 0x80000000u;
    // The first count starts in tree row 2^32 - 1, where y = -2^31 lies, and wraps on into row 0;
    // for y = 0 it covers 2^31 rows. The second takes the X cells to the left in the cell's own
    // row.
    index = CountIn(*store_, plane_, 0, uint32_t(kSide - 1), kSide, rowsBefore) + CountIn(*store_, plane_, 0, Y, X, 1);
    return true;
  }

  void MarkOccupiedBlocks(int32_t x0, int32_t y0, int shift, int w, int h, uint8_t* out) const override {
    Flush();
    MarkBlocks(*store_, plane_, TreeX(x0), TreeY(y0), shift, w, h, out);
  }

  uint64_t CountLiveIn(int32_t x0, int32_t y0, uint32_t w, uint32_t h) const override {
    Flush();
    return CountIn(*store_, plane_, TreeX(x0), TreeY(y0), w, h);
  }

  void SetNodeCap(uint64_t maxNodes) override {
    cap_ = maxNodes;
    store_->SetBudget(BudgetFor(cap_));
  }
  uint64_t NodeCap() const override { return cap_; }
  uint64_t NodesInUse() const override {
    const uint64_t unit = BytesPerListNode();
    // Rounds up, so a partly used unit counts as a whole node.
    return (StoreBytes() + unit - 1) / unit;
  }
  uint64_t StoreBytes() const override { return store_->Bytes() + pending_.Bytes(); }

  std::string SelfCheck(bool) const override {
    if (!Flush()) return "the loaded cells could not go into the tree";
    // The store is checked before its population is relied on; then the tree, pop_ and the 32-bit
    // counter must agree.
    std::string s = store_->SelfCheck();
    if (!s.empty()) return s;
    if (store_->node(plane_).level != kPlaneLevel) return "the plane is not a node of level 32";
    if (store_->Population(plane_, kPlaneLevel) != pop_) return "population differs from the tree";
    if (c_.population != Wrap32(pop_)) return "the counter differs from the population";
    return {};
  }

  // FarEngine.
  bool Advance(uint64_t n, StepHost& host, uint64_t& done) override {
    done = 0;
    if (!Flush()) return host.OutOfMemory(), false;
    HostPoller poller(host);
    Watch watch(*this, host.Quiet() ? nullptr : &poller);
    Evolver ev(*store_);
    ev.SetPoller(host.Quiet() ? nullptr : &poller);
    const Ref start = plane_;
    // Whoever is polled meanwhile sees the start; the result replaces it at the end.
    Ref cur = start;
    bool ok = true;
    // Splits n into powers of two, largest first: 13 becomes 8 + 4 + 1. If memory runs out after
    // the first, done is 8 and the plane 8 generations on is kept.
    for (int k = 63; k >= 0 && ok; --k) {
      if (((n >> k) & 1) == 0) continue;
      const Ref next = ev.AdvancePlane(cur, k);
      if (next == kNone) {
        ok = false;
        break;
      }
      cur = next;
      // AdvancePlane wants its input held by the caller. Pin 0 still holds the start, so the
      // intermediate plane needs a pin of its own.
      store_->Pin(2, cur);
      done += uint64_t{1} << k;
    }
    // The start is pinned again before SetPlane drops it from pin 0, and pin 2 is released only
    // once pin 0 holds the result.
    store_->Pin(1, start);
    SetPlane(cur);
    store_->Pin(2, kNone);
    pop_ = store_->Population(plane_, kPlaneLevel);
    c_.population = Wrap32(pop_);
    c_.generation = Wrap32(uint64_t(uint32_t(c_.generation)) + done);
    // For a quiet host, 1 merely means that something differs. Only first and last planes are
    // compared, so a blinker advanced 2 generations counts as unchanged.
    uint64_t changed = plane_ == start ? 0 : 1;
    if (changed != 0 && !host.Quiet()) {
      Differ diff(*store_);
      diff.Count(start, plane_);
      changed = diff.births + diff.deaths;
    }
    store_->Pin(1, kNone);
    // Clamped rather than wrapped, so a real change cannot show as zero or as a negative count.
    c_.changeCount = int32_t(std::min<uint64_t>(changed, INT32_MAX));
    // The plane, population and generation already reflect the part that was done; only the
    // notices to the host are left out.
    if (!ok) return host.OutOfMemory(), false;
    if (pop_ == 0 || changed == 0) host.RequestStop();
    host.GenerationCounted();
    return true;
  }

  uint64_t Population64() const override { return pop_; }

  bool Adopt(Tree& tree) override {
    // Comes before the checks, so a refused tree leaves an empty engine.
    Clear();
    if (tree.store == nullptr || tree.plane == kNone) return false;
    tree.store->SetBudget(BudgetFor(cap_));
    if (tree.store->Bytes() > BudgetFor(cap_)) {
      tree.store.reset();
      return false;
    }
    // From here plane_ is a ref into the store just replaced and means nothing until SetPlane
    // below.
    store_ = std::move(tree.store);
    store_->SetPoller(nullptr);
    SetPlane(tree.plane);
    pop_ = store_->Population(plane_, kPlaneLevel);
    c_.population = Wrap32(pop_);
    return true;
  }

  bool VisitPieces(Runs& r) const override {
    Flush();
    struct Pieces final : RowVisitor {
      explicit Pieces(Runs& r) : r(r) {}
      bool Bits(uint32_t Y, uint32_t X, uint16_t bits) override { return r.Piece(PlaneX(X), PlaneY(Y), bits); }
      Runs& r;
    } pieces(r);
    // Tree row 2^32 - 1 holds y = -2^31, so it is walked first and rows 0 to 2^32 - 2 after it,
    // which gives rising y. A visitor returning false ends the whole visit.
    if (!WalkRows(*store_, plane_, uint32_t(kSide - 1), uint32_t(kSide - 1), pieces)) return false;
    return WalkRows(*store_, plane_, 0, uint32_t(kSide - 2), pieces);
  }

  const NodeStore& Store() const override { return *store_; }
  NodeStore& Store() override { return *store_; }
  Ref Plane() const override {
    Flush();
    return plane_;
  }

 private:
  // The store polls the host while a collection runs inside an operation.
  struct Watch {
    Watch(HashEngine& e, Poller* p) : e(e) { e.store_->SetPoller(p); }
    // Detaches the poller, which lives on the caller's stack. Watch must be declared after it, so
    // that it is destroyed first.
    ~Watch() { e.store_->SetPoller(nullptr); }
    HashEngine& e;
  };

  void ResetPlane() {
    pop_ = 0;
    SetPlane(store_->Empty(kPlaneLevel));
  }
  // Replaces the plane, moves pin 0 to it and makes the cache stale. The population is left to the
  // caller, because Flush and Recentre do not change it.
  void SetPlane(Ref p) const {
    plane_ = p;
    store_->Pin(0, p);
    ++stamp_;
  }

  bool RoomFor(uint64_t leaves) const {
    const uint64_t budget = BudgetFor(cap_);
    // Pending leaves are charged in advance for the nodes they may need, so a batch is held back
    // before the tree has to grow for it.
    const uint64_t need = store_->Bytes() + (uint64_t(pending_.size()) + leaves) * kPendingLeafBytes;
    return need <= budget;
  }

  // n cells of one leaf row from (X, Y) rightwards, n <= 16 - X % 16.
  bool AddPiece(uint32_t X, uint32_t Y, uint32_t n) {
    ++stamp_;
    if (pending_.size() >= kBatchLeaves && !Flush()) return false;
    if (!RoomFor(1)) return false;
    const uint64_t key = LeafKey(X, Y);
    Leaf* l = pending_.Find(key);
    if (l == nullptr) {
      bool fresh;
      // Starting from the tree's leaf makes the pending one a full replacement and lets the count
      // below see cells that are already live.
      l = pending_.At(key, LeafOf(*store_, plane_, X, Y), fresh);
      if (l == nullptr) return false;
    }
    // Three cells from column 4 give 0x70; a full row of 16 gives 0xFFFF.
    const uint16_t mask = uint16_t(((1u << n) - 1) << (X & 15));
    uint16_t& row = l->rows[Y & 15];
    // Counts only newly live cells: with mask 0x70 on a row holding 0x10, the population grows by
    // 2. Loading a cell twice is harmless.
    pop_ += uint64_t(std::popcount(uint16_t(mask & ~row)));
    row |= mask;
    c_.population = Wrap32(pop_);
    return true;
  }

  // Loaded leaves into the tree.
  bool Flush() const {
    if (pending_.empty()) return true;
    // Take empties the batch, so the leaves are kept in a local list from which a failed write can
    // put them back.
    std::vector<PlacedLeaf> leaves = pending_.Take();
    const Ref next = WriteLeaves(*store_, plane_, leaves);
    if (next == kNone) {
      // Keep them for a later try.
      for (const PlacedLeaf& p : leaves) {
        bool fresh;
        if (pending_.At(p.key, p.leaf, fresh) == nullptr) break;
      }
      return false;
    }
    // pop_ needs no update, since AddPiece counted these cells when they arrived.
    SetPlane(next);
    return true;
  }

  // The cache of the canonical order from the n-th cell on.
  void Seek(uint64_t n) const {
    int32_t x, y;
    cache_.clear();
    cacheBase_ = n;
    // Set even if no cell is found, leaving an empty cache at n, which LiveCellAt answers with
    // false.
    cacheStamp_ = stamp_;
    if (!NthCell(*store_, plane_, n, x, y)) return;
    // Cells of that row before it.
    const uint64_t before = CountIn(*store_, plane_, 0, TreeY(y), TreeX(x), 1);
    Refill(n, uint32_t(y) ^ 0x80000000u, before);
  }
  // Up to kCacheCells cells from canonical row `row` on, the first `skip` of that row left out; `base` is the index
  // of the first one kept.
  void Refill(uint64_t base, uint32_t row, uint64_t skip) const {
    struct Fill final : CellVisitor {
      bool Cell(int32_t x, int32_t y) override {
        if (skip != 0) {
          --skip;
          return true;
        }
        // Notes the index at which each new row begins, so that after the walk rowStart belongs to
        // the last cached row.
        if (y != rowY) {
          rowY = y;
          rowStart = index;
        }
        out->push_back({x, y});
        ++index;
        return out->size() < kCacheCells;
      }
      std::vector<Point>* out = nullptr;
      uint64_t skip = 0, index = 0, rowStart = 0;
      int32_t rowY = 0;
    } fill;
    cache_.clear();
    fill.out = &cache_;
    fill.skip = skip;
    fill.index = base;
    fill.rowY = int32_t(row ^ 0x80000000u);
    // Counts the skipped cells too: with base 100 and skip 6 the row began at index 94. This stays
    // right when the whole cache lies in that one row.
    fill.rowStart = base - skip;
    cacheBase_ = base;
    cacheStamp_ = stamp_;
    WalkCanonical(*store_, plane_, row, fill);
    rowStart_ = fill.rowStart;
  }

  // Must stay declared before store_, whose initialiser computes its budget from it.
  uint64_t cap_;
  std::unique_ptr<NodeStore> store_;
  mutable LeafBatch pending_;
  mutable Ref plane_ = kNone;
  uint64_t pop_ = 0;
  mutable uint64_t stamp_ = 0;
  // The stamp starts at a value stamp_ does not have, so the first lookup always searches.
  mutable uint64_t cacheStamp_ = ~uint64_t{0}, cacheBase_ = 0, rowStart_ = 0;
  mutable std::vector<Point> cache_;
};

}  // namespace

std::unique_ptr<Engine> MakeHashEngine(Counters& counters) { return std::make_unique<HashEngine>(counters); }

// Gives null for an engine of another kind, which is how callers find out whether far steps are
// available.
FarEngine* AsFar(Engine& e) { return dynamic_cast<HashEngine*>(&e); }
const FarEngine* AsFar(const Engine& e) { return dynamic_cast<const HashEngine*>(&e); }

}  // namespace life::hash
