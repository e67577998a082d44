#include "life/tiles/bit_plane.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <unordered_set>

#include "life/kernel/tile_rows.h"
#include "life/tiles/tile_bits.h"
#include "life/work_pool.h"

namespace life {

namespace {

using tiles::kTileMask;
using tiles::TileId;

alignas(64) const uint64_t kZero[64] = {};

// A generation of fewer tiles than this is computed on one thread, where
// waking the others would cost more than they give; more are shared out in
// pieces of so many tiles.
size_t tilesToShare = 384;
size_t tilesAPiece = 24;

// Bit g: one of rows 4g .. 4g + 3 is in the row mask.
inline uint32_t BandsWith(uint64_t rows) {
  uint64_t x = rows | rows >> 1;
  x = (x | x >> 2) & 0x1111111111111111u;
  x = (x | x >> 3) & 0x0303030303030303u;
  x = (x | x >> 6) & 0x000F000F000F000Fu;
  x = (x | x >> 12) & 0x000000FF000000FFu;
  return uint32_t((x | x >> 24) & 0xFFFF);
}

// Cells of the centre tile that are live, or next to a live cell, in either
// of the two row sets u[d][0] and u[d][1] of the tiles around it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
uint64_t
DilatedCount(const uint64_t* const (*u)[2]) {
  uint64_t d[66];
  auto spread = [&](int dc, int dw, int de, int r) {
    const uint64_t c = u[dc][0][r] | u[dc][1][r], w = u[dw][0][r] | u[dw][1][r], e = u[de][0][r] | u[de][1][r];
    return c | (c << 1) | (w >> 63) | (c >> 1) | (e << 63);
  };
  d[0] = spread(1, 0, 2, 63);
  for (int r = 0; r < 64; ++r) d[r + 1] = spread(4, 3, 5, r);
  d[65] = spread(7, 6, 8, 0);
  uint64_t n = 0;
  for (int r = 0; r < 64; ++r) n += uint64_t(std::popcount(d[r] | d[r + 1] | d[r + 2]));
  return n;
}

}  // namespace

BitPlane::BitPlane(ByteBudget* budget)
    : budget_(budget),
      map_(0, std::hash<uint64_t>(), std::equal_to<uint64_t>(), Counted<std::pair<const uint64_t, Tile*>>(budget)),
      all_(Counted<Tile*>(budget)),
      work_(Counted<Tile*>(budget)),
      done_(Counted<Tile*>(budget)),
      expand_(Counted<Tile*>(budget)),
      queuedBy_(Counted<Tile*>(budget)),
      grownBy_(Counted<Tile*>(budget)),
      freedBy_(Counted<Tile*>(budget)),
      told_(Counted<uint32_t>(budget)),
      toldCount_(Counted<uint32_t>(budget)),
      counts_(Counted<uint32_t>(budget)) {}

BitPlane::~BitPlane() { Clear(); }

void BitPlane::Clear() {
  EndSteady();
  for (Tile* t : all_) Delete(t);
  // The memory of a large pattern goes back with it.
  Release(all_);
  Release(map_);
  Release(work_);
  Release(done_);
  Release(expand_);
  Release(queuedBy_);
  Release(grownBy_);
  Release(freedBy_);
  Release(told_);
  Release(toldCount_);
  toldPieces_ = 0;
  Release(counts_);
  sharedPieces_ = 0;
  fillPieces_ = 0;
  computed_ = false;
  pop_ = births_ = deaths_ = dilated_ = 0;
  countDilated_ = false;
}

BitPlane::Tile* BitPlane::Find(uint32_t tx, uint32_t ty) const {
  auto it = map_.find(TileId(tx & kTileMask, ty & kTileMask));
  return it == map_.end() ? nullptr : it->second;
}

BitPlane::Tile* BitPlane::Make(uint32_t tx, uint32_t ty) {
  tx &= kTileMask;
  ty &= kTileMask;
  Tile* t = static_cast<Tile*>(BudgetNew(budget_, sizeof(Tile), alignof(Tile), true));
  if (!t) return nullptr;
  std::memset(static_cast<void*>(t), 0, sizeof(Tile));
  t->live = t->buf[0];
  t->next = t->buf[1];
  t->tx = tx;
  t->ty = ty;
  t->dirty = ~uint64_t(0);
  t->claim[0] = t->claim[1] = UINT64_MAX;
  try {
    map_.emplace(TileId(tx, ty), t);
    all_.push_back(t);
    // A tile joins a work list at most once a round: Queue and Advance cannot throw.
    if (work_.capacity() < all_.size()) work_.reserve(2 * all_.size() + 64);
    if (done_.capacity() < all_.size()) done_.reserve(2 * all_.size() + 64);
  } catch (const std::bad_alloc&) {
    if (!all_.empty() && all_.back() == t) all_.pop_back();
    map_.erase(TileId(tx, ty));
    BudgetDelete(budget_, t, sizeof(Tile), alignof(Tile));
    return nullptr;
  }
  t->slot = uint32_t(all_.size() - 1);
  for (int d = 0; d < 9; ++d) {
    Tile* n = d == 4 ? t : Find(tx + uint32_t(d % 3) - 1u, ty + uint32_t(d / 3) - 1u);
    t->nb[d] = n;
    if (n) n->nb[8 - d] = t;
  }
  Queue(t);
  return t;
}

void BitPlane::Free(Tile* t) {
  for (int d = 0; d < 9; ++d)
    if (d != 4 && t->nb[d]) t->nb[d]->nb[8 - d] = nullptr;
  map_.erase(TileId(t->tx, t->ty));
  Tile* last = all_.back();
  all_[t->slot] = last;
  last->slot = t->slot;
  all_.pop_back();
  Delete(t);
}

void BitPlane::Delete(Tile* t) {
  if (t->steady) BudgetDelete(budget_, t->steady, sizeof(Marks), 64);
  BudgetDelete(budget_, t, sizeof(Tile), alignof(Tile));
}

bool BitPlane::GiveSteady(Tile* t) {
  if (!t->steady) {
    t->steady = static_cast<Marks*>(BudgetNew(budget_, sizeof(Marks), 64, true));
    if (t->steady) std::memset(t->steady->rows, 0, sizeof t->steady->rows);
  }
  if (t->steady) return true;
  EndSteady();
  return false;
}

bool BitPlane::Set(int32_t x, int32_t y, bool live) {
  EndSteady();
  const uint32_t tx = uint32_t(x) >> 6, ty = uint32_t(y) >> 6;
  Tile* t = Find(tx, ty);
  if (!t) {
    if (!live) return true;
    if (!(t = Make(tx, ty))) return false;
  }
  uint64_t& row = t->live[uint32_t(y) & 63];
  const uint64_t bit = uint64_t(1) << (uint32_t(x) & 63);
  if (bool(row & bit) == live) return true;
  row ^= bit;
  t->bands |= uint16_t(1u << ((uint32_t(y) & 63) >> 2));  // may stay set when the band empties
  t->dirty |= uint64_t(1) << (uint32_t(y) & 63);
  if (live) {
    ++t->population;
    ++pop_;
  } else {
    --t->population;
    --pop_;
  }
  for (Tile* n : t->nb)
    if (n) Queue(n);
  if (live) Expand(t);
  return true;
}

bool BitPlane::SetRun(int32_t x, int32_t y, uint32_t n) {
  EndSteady();
  const uint32_t iy = uint32_t(y) & 63;
  for (uint32_t done = 0; done < n;) {
    const uint32_t cx = uint32_t(x) + done, ix = cx & 63;
    const uint32_t k = std::min<uint32_t>(64 - ix, n - done);
    Tile* t = Find(cx >> 6, uint32_t(y) >> 6);
    if (!t && !(t = Make(cx >> 6, uint32_t(y) >> 6))) return false;
    const uint64_t mask = tiles::LowBits(k) << ix;
    const uint32_t added = uint32_t(std::popcount(mask & ~t->live[iy]));
    if (added) {
      t->live[iy] |= mask;
      t->population += added;
      pop_ += added;
      t->bands |= uint16_t(1u << (iy >> 2));
      t->dirty |= uint64_t(1) << iy;
      for (Tile* nb : t->nb)
        if (nb) Queue(nb);
      Expand(t);
    }
    done += k;
  }
  return true;
}

bool BitPlane::IsLive(int32_t x, int32_t y) const {
  const Tile* t = Find(uint32_t(x) >> 6, uint32_t(y) >> 6);
  return t && (t->live[uint32_t(y) & 63] >> (uint32_t(x) & 63) & 1);
}

bool BitPlane::StartSteady(int set) {
  EndSteady(set);
  for (Tile* t : all_) {
    if (t->population == 0) {
      if (t->steady) t->steady->rows[set] = 0;
      continue;
    }
    if (!GiveSteady(t)) return false;
    uint64_t rows = 0;
    for (int r = 0; r < 64; ++r) rows |= uint64_t(t->live[r] != 0) << r;
    t->steady->rows[set] = rows;
    std::memcpy(t->steady->bits[set], t->live, 64 * sizeof(uint64_t));
  }
  steadyOn_ |= uint8_t(1u << set);
  return true;
}

bool BitPlane::IsSteady(int set, int32_t x, int32_t y) const {
  const Tile* t = Find(uint32_t(x) >> 6, uint32_t(y) >> 6);
  const uint32_t r = uint32_t(y) & 63;
  return SteadyOn(set) && t && t->steady && (t->steady->rows[set] >> r & 1) &&
         (t->steady->bits[set][r] >> (uint32_t(x) & 63) & 1);
}

uint64_t BitPlane::CountSteady(int set) const {
  if (!SteadyOn(set)) return 0;
  uint64_t n = 0;
  for (const Tile* t : all_)
    if (t->steady)
      for (uint64_t rows = t->steady->rows[set]; rows; rows &= rows - 1)
        n += uint64_t(std::popcount(t->steady->bits[set][std::countr_zero(rows)]));
  return n;
}

void BitPlane::VisitSteady(int set, LiveVisitor& v) const {
  if (!SteadyOn(set)) return;
  Point batch[256];
  size_t n = 0;
  for (const Tile* t : all_) {
    if (!t->steady) continue;
    for (uint64_t rows = t->steady->rows[set]; rows; rows &= rows - 1) {
      const uint32_t r = uint32_t(std::countr_zero(rows));
      for (uint64_t b = t->steady->bits[set][r]; b; b &= b - 1) {
        batch[n++] = {int32_t((t->tx << 6) | uint32_t(std::countr_zero(b))), int32_t((t->ty << 6) | r)};
        if (n == 256) v.Cells(batch, n), n = 0;
      }
    }
  }
  if (n != 0) v.Cells(batch, n);
}

void BitPlane::ComputeTile(Tile* t, uint64_t& births, uint64_t& deaths, int64_t& dilated) const {
  t->claim[(round_ & 1) ^ 1] = UINT64_MAX;  // the last advance's, over
  // Only the bands with live cells, or next to some here or beside, can
  // change; and of those only the ones next to a row that just changed.
  const uint64_t* rows[9];
  uint32_t side = 0, top = 0, bottom = 0;
  uint64_t dside = 0, dtop = 0, dbottom = 0;
  for (int d = 0; d < 9; ++d) {
    const Tile* n = t->nb[d];
    rows[d] = n ? n->live : kZero;
    if (!n) continue;
    if (d / 3 == 1) side |= n->bands, dside |= n->dirty;
    if (d / 3 == 0) top |= uint32_t(n->bands) >> 15, dtop |= n->dirty >> 63;
    if (d / 3 == 2) bottom |= n->bands & 1u, dbottom |= n->dirty & 1u;
  }
  uint32_t need = (side | side << 1 | side >> 1 | top | bottom << 15) & 0xFFFF;
  // The count of cells next to live ones needs every band with live cells.
  if (!countDilated_) need &= BandsWith(dside | dside << 1 | dside >> 1 | dtop | dbottom << 63);
  if (need == 0) {
    // Nothing lives here or beside, or nothing around changed: the tile stays as it is.
    t->changed = 0;
    dilated -= int64_t(t->dilated);
    t->dilated = 0;
    return;
  }
  tilerows::TileSums s;
  const int lo = 4 * std::countr_zero(need), hi = 4 * (32 - std::countl_zero(need));
  tilerows::Next(rows, lo, hi, countDilated_, t->next, s);
  const uint32_t computed = tiles::LowBits(uint32_t(hi / 4)) & ~tiles::LowBits(uint32_t(lo / 4));
  t->nextBands = uint16_t((t->bands & ~computed) | s.bands);
  t->nextDirty = s.diffRows;
  births += s.births;
  deaths += s.deaths;
  t->nextPopulation = t->population + s.births - s.deaths;
  t->edges = s.edges;
  dilated += int64_t(s.dilated) - int64_t(t->dilated);
  t->dilated = s.dilated;
  uint16_t ch = 0;
  if (s.anyDiff) {
    ch = uint16_t(1u << 4 | (s.firstDiff & 1) << 0 | uint32_t(s.firstDiff != 0) << 1 | (s.firstDiff >> 63) << 2 |
                  (s.anyDiff & 1) << 3 | (s.anyDiff >> 63) << 5 | (s.lastDiff & 1) << 6 |
                  uint32_t(s.lastDiff != 0) << 7 | (s.lastDiff >> 63) << 8);
  }
  t->changed = ch;
}

void BitPlane::SetSharing(size_t fewestTiles, size_t tilesAPieceNow) {
  tilesToShare = fewestTiles;
  tilesAPiece = std::max<size_t>(tilesAPieceNow, 1);
}

// What Report needs of a computed tile. Of the tiles with a birth outside
// the window only the first in the work list is told, so each piece marks
// its first.
uint8_t BitPlane::Mark(const Tile* t, bool& bornOutsideSeen) const {
  if (!t->changed) return 0;
  if (want_ != SurvivorReports::OneOutside) return kChanged | kToTell;
  const uint64_t cols = tiles::RangeMask((t->tx << 6) - uint32_t(window_.x0), window_.w);
  const uint64_t rows = tiles::RangeMask((t->ty << 6) - uint32_t(window_.y0), window_.h);
  uint8_t m = kChanged;
  if (cols != 0 && rows != 0) m |= kToTell;
  if (!bornOutsideSeen) {
    for (uint64_t d = t->nextDirty; d; d &= d - 1) {
      const int r = std::countr_zero(d);
      const uint64_t born = t->next[r] & ~t->live[r];
      if (born & ~(rows >> r & 1 ? cols : 0)) {
        m |= kBornOutside;
        bornOutsideSeen = true;
        break;
      }
    }
  }
  return m;
}

bool BitPlane::Compute(SurvivorReports want, const CellWindow& window) {
  // A tile with live cells on a side needs the tile beyond it, where births may come.
  while (!expand_.empty()) {
    Tile* t = expand_.back();
    uint64_t cols = 0;
    for (int r = 0; r < 64; ++r) cols |= t->live[r];
    const uint16_t need = tilerows::EdgeMask(cols, t->live[0], t->live[63]);
    for (int d = 0; d < 9; ++d)
      if (need >> d & 1 && !t->nb[d] && !Make(t->tx + uint32_t(d % 3) - 1u, t->ty + uint32_t(d / 3) - 1u)) return false;
    t->expand = false;
    expand_.pop_back();
  }
  // Each tile's next generation depends on the rows around it alone: the
  // work list is cut into pieces for the threads, whose sums add up the same
  // in any order.
  const size_t n = work_.size();
  const bool shared = n >= tilesToShare && WorkThreads() > 1;
  const size_t pieces = shared ? (n + tilesAPiece - 1) / tilesAPiece : 1;
  if (!shared) FillWork();
  try {
    if (told_.size() < n) told_.resize(std::max(n, 2 * told_.size()));
    if (toldCount_.size() < pieces) toldCount_.resize(std::max(pieces, 2 * toldCount_.size()));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (shared) {
    // Never smaller: the last advance's lists may yet fill the work list.
    auto atLeast = [](auto& v, size_t size) {
      if (v.size() < size) v.resize(size);
    };
    try {
      atLeast(queuedBy_, 9 * n);
      atLeast(grownBy_, n);
      atLeast(freedBy_, n);
      atLeast(counts_, 4 * pieces);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  sharedPieces_ = shared ? pieces : 0;
  // Tiles of the work list that each piece fills in first (see AdvanceShared).
  const size_t unfilled = fillPieces_ != 0 ? fillEnd_ : 0;
  struct alignas(64) Sums {
    uint64_t births = 0, deaths = 0;
    int64_t dilated = 0;
  };
  Sums sums[kMostWorkThreads];
  want_ = want;
  window_ = window;
  ++steadyEpoch_;
  toldPieces_ = pieces;
  toldStride_ = shared ? tilesAPiece : 0;
  ForEachPiece(pieces, [&](size_t piece, unsigned thread) {
    Sums s;
    bool bornOutsideSeen = false;
    uint32_t told = 0;
    const size_t from = shared ? piece * tilesAPiece : 0, to = shared ? std::min(n, from + tilesAPiece) : n;
    if (from < unfilled) FillWork(from, std::min(to, unfilled));
    // Tiles beyond the piece may not be filled in yet.
    const size_t ahead = unfilled != 0 ? to : n;
    for (size_t k = from; k < to; ++k) {
      // Tiles lie anywhere in memory: ask early for the rows of a tile ahead,
      // when there are more than the caches keep. On several threads, those
      // next to another thread's were last written there: also the lines the
      // tiles around read first, four ahead, and their edge rows.
      if (n > 256) {
        if (shared && k + 4 < ahead)
          for (const Tile* nb : work_[k + 4]->nb)
            if (nb) {
              __builtin_prefetch(nb);
              __builtin_prefetch(reinterpret_cast<const char*>(nb) + 64);
            }
        if (k + 2 < ahead) {
          const Tile* a = work_[k + 2];
          for (int d = shared ? 0 : 3; d < (shared ? 9 : 6); ++d)
            if (const Tile* nb = a->nb[d]) {
              if (d / 3 == 1)
                for (int line = 0; line < 8; ++line) __builtin_prefetch(nb->live + line * 8);
              else
                __builtin_prefetch(nb->live + (d < 3 ? 63 : 0));
            }
        }
      }
      Tile* t = work_[k];
      ComputeTile(t, s.births, s.deaths, s.dilated);
      // Only a death can end a mark: the marks' rows are read where one is.
      if (steadyOn_ && t->changed && t->steady) {
        Marks& m = *t->steady;
        uint64_t rows = 0;
        for (int set = 0; set < kSteadySets; ++set)
          if (steadyOn_ >> set & 1) rows |= m.rows[set];
        for (uint64_t d = t->nextDirty & rows; d; d &= d - 1) {
          const int r = std::countr_zero(d);
          const uint64_t died = t->live[r] & ~t->next[r];
          if (died)
            for (int set = 0; set < kSteadySets; ++set)
              if ((m.rows[set] >> r & 1) && (m.bits[set][r] & died) && !(m.bits[set][r] &= ~died))
                m.rows[set] &= ~(uint64_t(1) << r);
        }
      }
      const uint8_t m = Mark(t, bornOutsideSeen);
      if (m & (kToTell | kBornOutside)) told_[from + told++] = uint32_t(k) | (m & kToTell ? 0 : kBornOutsideOnly);
    }
    toldCount_[piece] = told;
    // The claims after the piece's tiles, back to back: a locked exchange
    // waits for every row written before it to be stored.
    if (shared)
      for (size_t k = from; k < to; ++k)
        if (work_[k]->changed) Claim(work_[k], k);
    Sums& into = sums[thread];
    into.births += s.births;
    into.deaths += s.deaths;
    into.dilated += s.dilated;
  });
  fillPieces_ = 0;
  births_ = deaths_ = 0;
  for (const Sums& s : sums) {
    births_ += s.births;
    deaths_ += s.deaths;
    dilated_ = uint64_t(int64_t(dilated_) + s.dilated);
  }
  computed_ = true;
  return true;
}

void BitPlane::CountDilatedFromNow() {
  if (countDilated_) return;
  countDilated_ = true;
  // Empty tiles next to live cells are not all kept while nobody counts: make
  // them, so that every cell next to a live one lies in a tile.
  CountedVector<std::pair<uint32_t, uint32_t>> missing{Counted<std::pair<uint32_t, uint32_t>>(budget_)};
  for (const Tile* t : all_)
    for (int d = 0; d < 9; ++d)
      if (!t->nb[d] && t->population != 0)
        missing.push_back({t->tx + uint32_t(d % 3) - 1u, t->ty + uint32_t(d / 3) - 1u});
  for (auto [tx, ty] : missing)
    if (!Find(tx, ty) && !Make(tx, ty)) {
      countDilated_ = false;
      return;
    }
  const uint64_t* u[9][2];
  dilated_ = 0;
  for (Tile* t : all_) {
    for (int d = 0; d < 9; ++d) {
      u[d][0] = t->nb[d] ? t->nb[d]->live : kZero;
      u[d][1] = kZero;
    }
    t->dilated = uint32_t(DilatedCount(u));
    dilated_ += t->dilated;
  }
}

uint64_t BitPlane::NodesAfter() const { return DilatedUnion(true); }

uint64_t BitPlane::NodesNow() const { return DilatedUnion(false); }

uint64_t BitPlane::DilatedUnion(bool computed) const {
  // Both generations at once: the list holds a node for the neighbourhood of
  // either. The other one is the computed generation, or the one before.
  const uint64_t* u[9][2];
  auto other = [&](const Tile* t) { return computed ? computed_ && t->changed : !computed_ && t->stepped == round_; };
  auto rowsOf = [&](const Tile* t, const uint64_t** r) {
    r[0] = t ? t->live : kZero;
    r[1] = t && other(t) ? t->next : kZero;
  };
  uint64_t n = 0;
  std::unordered_set<uint64_t, std::hash<uint64_t>, std::equal_to<uint64_t>, Counted<uint64_t>> beyond(
      0, std::hash<uint64_t>(), std::equal_to<uint64_t>(), Counted<uint64_t>(budget_));
  for (const Tile* t : all_) {
    for (int d = 0; d < 9; ++d) rowsOf(t->nb[d], u[d]);
    n += DilatedCount(u);
    if (t->population == 0 && !other(t)) continue;
    for (int d = 0; d < 9; ++d)
      if (!t->nb[d])
        beyond.insert(TileId((t->tx + uint32_t(d % 3) - 1u) & kTileMask, (t->ty + uint32_t(d / 3) - 1u) & kTileMask));
  }
  for (uint64_t id : beyond) {
    const uint32_t tx = uint32_t(id >> 32), ty = uint32_t(id);
    for (int d = 0; d < 9; ++d)
      rowsOf(d == 4 ? nullptr : Find(tx + uint32_t(d % 3) - 1u, ty + uint32_t(d / 3) - 1u), u[d]);
    n += DilatedCount(u);
  }
  return n;
}

void BitPlane::Report(StepHost& host) const {
  const SurvivorReports want = want_;
  const CellWindow& win = window_;
  if (host.Quiet()) return;
  // A host that sees outside its window only whether something lives there
  // is told the changes inside and one birth outside at most.
  const bool windowed = want == SurvivorReports::OneOutside;
  bool liveOutsideTold = false;
  // The dying first, then the born, as the list's two passes meet them.
  for (int pass = 0; computed_ && pass < 2; ++pass)
    for (size_t piece = 0; piece < toldPieces_; ++piece)
      for (uint32_t j = 0; j < toldCount_[piece]; ++j) {
        const uint32_t k = told_[piece * toldStride_ + j];
        if (k & kBornOutsideOnly && (pass == 0 || liveOutsideTold)) continue;
        const Tile* t = work_[k & ~kBornOutsideOnly];
        const uint8_t colour = pass == 0 ? 11 : 4;
        uint64_t cols = ~uint64_t(0), rows = ~uint64_t(0);
        if (windowed) {
          cols = tiles::RangeMask((t->tx << 6) - uint32_t(win.x0), win.w);
          rows = tiles::RangeMask((t->ty << 6) - uint32_t(win.y0), win.h);
        }
        for (uint32_t r = 0; r < 64; ++r) {
          uint64_t b = pass == 0 ? t->live[r] & ~t->next[r] : t->next[r] & ~t->live[r];
          if (windowed) {
            const uint64_t inside = rows >> r & 1 ? b & cols : 0;
            if (pass == 1 && !liveOutsideTold && b != inside) {
              host.DrawCell(int32_t((t->tx << 6) | uint32_t(std::countr_zero(b & ~inside))), int32_t((t->ty << 6) | r),
                            colour);
              liveOutsideTold = true;
            }
            b = inside;
          }
          for (; b; b &= b - 1)
            host.DrawCell(int32_t((t->tx << 6) | uint32_t(std::countr_zero(b))), int32_t((t->ty << 6) | r), colour);
        }
      }
  if (want == SurvivorReports::None || liveOutsideTold) return;
  for (const Tile* t : all_) {
    if (t->population == 0) continue;
    uint64_t cols = ~uint64_t(0), rows = ~uint64_t(0);
    if (windowed) {
      cols = ~tiles::RangeMask((t->tx << 6) - uint32_t(win.x0), win.w);
      rows = ~tiles::RangeMask((t->ty << 6) - uint32_t(win.y0), win.h);
      if (cols == 0 && rows == 0) continue;  // wholly inside
    }
    const bool computed = computed_ && t->changed;
    for (uint32_t r = 0; r < 64; ++r) {
      uint64_t s = t->live[r];
      if (computed) s &= t->next[r];
      if (!(rows >> r & 1)) s &= cols;
      for (; s; s &= s - 1) {
        host.DrawCell(int32_t((t->tx << 6) | uint32_t(std::countr_zero(s))), int32_t((t->ty << 6) | r), 0);
        if (windowed) return;
      }
    }
  }
}

// A changed tile's next generation becomes its own: the step the serial and
// the shared advance have in common.
static void TakeNext(BitPlane::Tile* t, uint64_t round) {
  std::swap(t->live, t->next);
  t->stepped = round;
  t->population = t->nextPopulation;
  t->bands = t->nextBands;
}

void BitPlane::Advance() {
  auto& done = done_;
  FillWork();  // a Compute that failed early leaves it unfilled
  done.swap(work_);
  work_.clear();
  ++round_;
  if (sharedPieces_ != 0) {
    AdvanceShared(sharedPieces_);
  } else {
    for (Tile* t : done) {
      t->dirty = t->changed ? t->nextDirty : 0;
      if (!t->changed) continue;
      TakeNext(t, round_);
      for (uint32_t m = t->edges; m; m &= m - 1)
        if (!t->nb[std::countr_zero(m)]) {
          Expand(t);
          break;
        }
      for (uint32_t m = t->changed; m; m &= m - 1)
        if (Tile* nb = t->nb[std::countr_zero(m)]) Queue(nb);
    }
    for (Tile* t : done) {
      // An empty tile next to live cells stays, so that Dilated counts it.
      const bool keep = t->changed || t->population != 0 || t->dilated != 0 || t->queued == round_;
      t->changed = 0;
      if (!keep) Free(t);
    }
  }
  sharedPieces_ = 0;
  pop_ = pop_ + births_ - deaths_;
  births_ = deaths_ = 0;
  computed_ = false;
}

void BitPlane::Claim(Tile* t, size_t k) const {
  // A tile joins the next work list where the first changed neighbour in the
  // tiles' order asks for it, as one thread queueing them in turn would have
  // it: each asker leaves its place, and the least wins.
  // A claim that did not hold when made never wins: only those that did are
  // looked at again.
  const unsigned slot = round_ & 1;
  uint32_t asked = 0;
  for (uint32_t m = t->changed; m; m &= m - 1)
    if (Tile* nb = t->nb[std::countr_zero(m)]) {
      std::atomic_ref<uint64_t> claim(nb->claim[slot]);
      const uint64_t place = 9 * k + uint64_t(std::countr_zero(m));
      for (uint64_t now = claim.load(std::memory_order_relaxed); place < now;)
        if (claim.compare_exchange_weak(now, place, std::memory_order_relaxed)) {
          asked |= m & -m;
          break;
        }
    }
  t->asked = uint16_t(asked);
}

void BitPlane::AdvanceShared(size_t pieces) {
  // The claims were all made as the generation was computed: every piece
  // lists the tiles it won, those that grow and those it frees, and the work
  // list comes together piece by piece.
  const CountedVector<Tile*>& done = done_;
  const size_t n = done.size(), a = tilesAPiece;
  const unsigned slot = (round_ - 1) & 1;  // the computed generation's
  ForEachPiece(pieces, [&](size_t piece, unsigned) {
    const size_t from = piece * a, to = std::min(n, from + a);
    uint32_t queued = 0, grown = 0, freed = 0;
    for (size_t k = from; k < to; ++k) {
      Tile* t = done[k];
      const bool claimed = t->claim[slot] != UINT64_MAX;
      if (t->changed) {
        t->dirty = t->nextDirty;
        TakeNext(t, round_);
        for (uint32_t m = t->edges; m; m &= m - 1)
          if (!t->nb[std::countr_zero(m)]) {
            grownBy_[from + grown++] = t;
            break;
          }
        for (uint32_t m = t->asked; m; m &= m - 1) {
          Tile* nb = t->nb[std::countr_zero(m)];
          if (nb->claim[slot] == 9 * k + uint64_t(std::countr_zero(m))) {
            queuedBy_[9 * from + queued++] = nb;
          }
        }
      } else {
        t->dirty = 0;
      }
      // An empty tile next to live cells stays, so that Dilated counts it.
      const bool keep = t->changed || t->population != 0 || t->dilated != 0 || claimed;
      t->changed = 0;
      if (!keep) freedBy_[from + freed++] = t;
    }
    counts_[4 * piece] = queued;
    counts_[4 * piece + 1] = grown;
    counts_[4 * piece + 2] = freed;
  });
  // The work list is the pieces' lists one after the other. Only its length
  // is made here: copying it on one thread would read every piece's list
  // from another core, so each piece of the next generation fills in its own
  // tiles (FillWork), and whatever reads the list before that fills it all.
  size_t length = 0;
  for (size_t piece = 0; piece < pieces; ++piece) {
    counts_[4 * piece + 3] = uint32_t(length);
    length += counts_[4 * piece];
    for (uint32_t i = 0; i < counts_[4 * piece + 1]; ++i) Expand(grownBy_[piece * a + i]);
  }
  work_.resize(length);  // within the room Make keeps
  fillPieces_ = pieces;
  fillEnd_ = length;
  fillStride_ = 9 * a;
  for (size_t piece = 0; piece < pieces; ++piece)
    for (uint32_t i = 0; i < counts_[4 * piece + 2]; ++i) Free(freedBy_[piece * a + i]);
}

void BitPlane::FillWork() {
  if (fillPieces_ == 0) return;
  FillWork(0, fillEnd_);
  fillPieces_ = 0;
}

void BitPlane::FillWork(size_t from, size_t to) {
  // The last piece whose list starts at or before from, then on through the lists.
  size_t lo = 0, hi = fillPieces_;
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    (counts_[4 * mid + 3] <= from ? lo : hi) = mid;
  }
  for (size_t piece = lo, k = from; k < to; ++piece) {
    const size_t start = counts_[4 * piece + 3], end = std::min<size_t>(to, start + counts_[4 * piece]);
    for (; k < end; ++k) work_[k] = queuedBy_[fillStride_ * piece + (k - start)];
  }
}

void BitPlane::Discard() {
  EndSteady();  // the marks took the computed generation
  FillWork();
  // The claims of a shared generation go with it: the next one of this
  // parity finds them clear.
  if (sharedPieces_ != 0)
    for (Tile* t : work_)
      for (uint32_t m = t->changed; m; m &= m - 1)
        if (Tile* nb = t->nb[std::countr_zero(m)]) nb->claim[round_ & 1] = UINT64_MAX;
  sharedPieces_ = 0;
  for (Tile* t : work_) {
    t->changed = 0;
    // It computed its claims of the round before away.
    t->queued = round_;
  }
  births_ = deaths_ = 0;
  computed_ = false;
}

void BitPlane::VisitCells(LiveVisitor& v) const { tiles::VisitAll(all_, v); }

void BitPlane::MarkOccupiedBlocks(int32_t x0, int32_t y0, int shift, int w, int h, uint8_t* out) const {
  tiles::MarkOccupied(
      all_, [this](uint32_t tx, uint32_t ty) { return Find(tx, ty); }, x0, y0, shift, w, h, out);
}

uint64_t BitPlane::CountLiveIn(int32_t x0, int32_t y0, uint32_t w, uint32_t h) const {
  return tiles::CountLive(
      all_, [this](uint32_t tx, uint32_t ty) { return Find(tx, ty); }, x0, y0, w, h);
}

Centre BitPlane::FindCentre(int32_t population) const { return tiles::MeanPosition(all_, population); }

}  // namespace life
