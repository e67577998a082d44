#include "view/blocks.h"

#include <algorithm>

#include "life/world.h"

namespace {

constexpr uint64_t kPlane = uint64_t(1) << 32;

template <typename F>
void ForEachLiveCell(const life::World& world, F&& f) {
  life::ForEachCell(world, [&](const life::Point& c) { f(c.x, c.y); });
}

}  // namespace

void MarkLiveBlocks(const life::World& world, int32_t x0, int32_t y0, int shift, int w, int h, uint8_t* out) {
  world.MarkOccupiedBlocks(x0, y0, shift, w, h, out);
}

bool AnyLiveOutside(const life::World& world, Span xs, Span ys) {
  // A side as long as the plane is asked as a whole one on the other axis:
  // the rectangle is then a strip, counted as two halves.
  const auto count = [&](Span x, Span y) {
    return world.CountLiveIn(int32_t(x.start), int32_t(y.start), uint32_t(x.length), uint32_t(y.length));
  };
  const auto halves = [](Span s) {
    const uint64_t first = s.length / 2;
    return std::pair<Span, Span>{{s.start, first}, {uint32_t(s.start + first), s.length - first}};
  };
  uint64_t inside;
  if (xs.length >= kPlane && ys.length >= kPlane) {
    return false;
  } else if (xs.length >= kPlane) {
    const auto [a, b] = halves(xs);
    inside = count(a, ys) + count(b, ys);
  } else if (ys.length >= kPlane) {
    const auto [a, b] = halves(ys);
    inside = count(xs, a) + count(xs, b);
  } else {
    inside = count(xs, ys);
  }
  return inside != world.Population64();
}

Span SmallestWrappedSpan(std::vector<uint32_t>& values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  // The interval is the circle without its widest gap; the gap from the last
  // value round to the first counts too.
  size_t after = values.size() - 1;  // the widest gap follows this value
  uint64_t widest = kPlane - (uint64_t(values.back()) - values.front());
  for (size_t n = 0; n + 1 < values.size(); ++n) {
    const uint64_t gap = uint64_t(values[n + 1]) - values[n];
    if (gap > widest) {
      widest = gap;
      after = n;
    }
  }
  const uint32_t start = values[(after + 1) % values.size()];
  return {start, kPlane - widest + 1};
}

namespace {

// One axis of LiveBounds: the occupied 65536-wide stretches, each with its
// lowest and highest coordinate, give the widest gap unless that lies inside
// one stretch; only then are the coordinates sorted.
struct AxisBuckets {
  std::vector<uint16_t> low, high;
  std::vector<uint8_t> used;
  AxisBuckets() : low(65536, 0xFFFF), high(65536, 0), used(65536, 0) {}
  void Add(uint32_t v) {
    const uint32_t b = v >> 16;
    const uint16_t r = uint16_t(v);
    used[b] = 1;
    low[b] = std::min(low[b], r);
    high[b] = std::max(high[b], r);
  }
  // False when the answer needs the sorted coordinates.
  bool Bounds(Span& out) const {
    std::vector<uint32_t> ends;  // lowest and highest of each used stretch, in order
    for (uint32_t b = 0; b < 65536; ++b) {
      if (!used[b]) continue;
      ends.push_back((b << 16) | low[b]);
      ends.push_back((b << 16) | high[b]);
    }
    size_t after = ends.size() - 1;
    uint64_t widest = kPlane - (uint64_t(ends.back()) - ends.front());
    for (size_t n = 1; n + 1 < ends.size(); n += 2) {
      const uint64_t gap = uint64_t(ends[n + 1]) - ends[n];
      if (gap > widest) {
        widest = gap;
        after = n;
      }
    }
    // A gap inside one stretch is shorter than 65536.
    if (widest < 65536) return false;
    out = {ends[(after + 1) % ends.size()], kPlane - widest + 1};
    return true;
  }
};

}  // namespace

namespace {

// Up to this many live cells the bounds come from one look at every cell;
// above it they are asked of the store by counts, which cost what the
// pattern's outline costs, not its population.
constexpr uint64_t kWalkedCells = uint64_t{1} << 22;

// One axis of the bounds by counts: live cells with that coordinate in a
// wrapped interval, across the whole plane on the other axis. A coarse map of
// the plane first says where the widest gap may lie; then only pieces wide
// enough to hold a wider one are looked into, the others asked for their ends.
class AxisByCounts {
 public:
  static constexpr int kPieceLevel = 24;  // the coarse map: 256 pieces a side
  static constexpr int kPieces = 256;

  AxisByCounts(const life::World& w, bool xAxis, const std::vector<uint8_t>& map) : w_(w), x_(xAxis) {
    for (int i = 0; i < kPieces; ++i)
      for (int j = 0; j < kPieces; ++j) used_[i] |= x_ ? map[size_t(j) * kPieces + i] : map[size_t(i) * kPieces + j];
  }

  Span Bounds() {
    // The widest run of empty pieces, round the plane: no gap is shorter than it.
    int runStart = 0, runLength = 0;
    for (int i = 0; i < kPieces; ++i) {
      if (used_[i]) continue;
      int n = 0;
      while (n < kPieces && !used_[(i + n) % kPieces]) ++n;
      if (n > runLength) {
        runStart = i;
        runLength = n;
      }
    }
    floor_ = uint64_t(runLength) << kPieceLevel;
    const int before = (runStart + kPieces - 1) % kPieces, after = (runStart + runLength) % kPieces;
    const auto piece = [](int i) { return uint32_t(i) << kPieceLevel; };
    // The gap round the plane's edge, from the last occupied coordinate to the first.
    const uint32_t first = First(0, 32), last = Last(0, 32);
    best_ = kPlane - 1 - (uint64_t(last) - first);
    bestAfter_ = last;
    Scan(0, 32);
    if (queries_ > kMaxQueries) {
      // Too many gaps to look at each: the span beside the widest empty run, which holds every cell.
      if (runLength == 0) return {0, kPlane};
      const uint32_t from = First(piece(after), kPieceLevel), to = Last(piece(before), kPieceLevel);
      return {from, uint64_t(uint32_t(to - from)) + 1};
    }
    return {uint32_t(bestAfter_ + best_ + 1), kPlane - best_};
  }

 private:
  struct Ends {
    bool any = false;
    uint32_t first = 0, last = 0;
  };
  static constexpr uint64_t kMaxQueries = uint64_t{1} << 16;

  // Cells with the coordinate in [start, start + 2^level).
  uint64_t Count(uint32_t start, int level) {
    if (level == 32) return w_.Population64();
    ++queries_;
    const uint32_t n = uint32_t(1) << level, half = uint32_t(1) << 31;
    uint64_t c = 0;
    for (uint32_t other : {half, 0u}) {
      c += x_ ? w_.CountLiveIn(int32_t(start), int32_t(other), n, half)
              : w_.CountLiveIn(int32_t(other), int32_t(start), half, n);
    }
    return c;
  }
  // The lowest and highest occupied coordinate of an occupied piece.
  uint32_t First(uint32_t start, int level) {
    while (level > 0) {
      --level;
      if (Count(start, level) == 0) start += uint32_t(1) << level;
    }
    return start;
  }
  uint32_t Last(uint32_t start, int level) {
    while (level > 0) {
      --level;
      if (Count(start + (uint32_t(1) << level), level) != 0) start += uint32_t(1) << level;
    }
    return start;
  }
  // The piece [start, start + 2^level): its ends, the widest gap found inside noted.
  Ends Scan(uint32_t start, int level) {
    if (queries_ > kMaxQueries) return {};
    if (level < 32 && Count(start, level) == 0) return {};
    // A piece of width w holds gaps of at most w - 2: none wider than the widest
    // found (which a gap as wide would not replace), none as wide as the floor.
    const uint64_t width = uint64_t{1} << level;
    if (level == 0 || width <= best_ + 2 || width <= floor_ + 1) return {true, First(start, level), Last(start, level)};
    const Ends a = Scan(start, level - 1), b = Scan(start + (uint32_t(1) << (level - 1)), level - 1);
    if (!a.any) return b;
    if (!b.any) return a;
    const uint64_t gap = uint64_t(b.first) - a.last - 1;
    if (gap > best_) {
      best_ = gap;
      bestAfter_ = a.last;
    }
    return {true, a.first, b.last};
  }

  const life::World& w_;
  bool x_;
  uint8_t used_[kPieces] = {};
  uint64_t floor_ = 0;      // no gap is shorter: the widest run of empty pieces
  uint64_t best_ = 0;       // the widest gap found, of empty coordinates
  uint32_t bestAfter_ = 0;  // the occupied coordinate it follows
  uint64_t queries_ = 0;
};

}  // namespace

bool LiveBounds(const life::World& world, Span& xs, Span& ys) {
  const uint64_t population = world.Population64();
  if (population == 0) return false;
  if (population > kWalkedCells) {
    std::vector<uint8_t> map(size_t(AxisByCounts::kPieces) * AxisByCounts::kPieces);
    world.MarkOccupiedBlocks(0, 0, AxisByCounts::kPieceLevel, AxisByCounts::kPieces, AxisByCounts::kPieces, map.data());
    xs = AxisByCounts(world, true, map).Bounds();
    ys = AxisByCounts(world, false, map).Bounds();
    return true;
  }
  AxisBuckets bx, by;
  ForEachLiveCell(world, [&](int32_t x, int32_t y) {
    bx.Add(uint32_t(x));
    by.Add(uint32_t(y));
  });
  const auto exact = [&](bool xAxis) {
    std::vector<uint32_t> v;
    ForEachLiveCell(world, [&](int32_t x, int32_t y) { v.push_back(uint32_t(xAxis ? x : y)); });
    return SmallestWrappedSpan(v);
  };
  if (!bx.Bounds(xs)) xs = exact(true);
  if (!by.Bounds(ys)) ys = exact(false);
  return true;
}
