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
  return inside != uint64_t(uint32_t(world.population));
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

bool LiveBounds(const life::World& world, Span& xs, Span& ys) {
  bool any = false;
  AxisBuckets bx, by;
  ForEachLiveCell(world, [&](int32_t x, int32_t y) {
    any = true;
    bx.Add(uint32_t(x));
    by.Add(uint32_t(y));
  });
  if (!any) return false;
  const auto exact = [&](bool xAxis) {
    std::vector<uint32_t> v;
    ForEachLiveCell(world, [&](int32_t x, int32_t y) { v.push_back(uint32_t(xAxis ? x : y)); });
    return SmallestWrappedSpan(v);
  };
  if (!bx.Bounds(xs)) xs = exact(true);
  if (!by.Bounds(ys)) ys = exact(false);
  return true;
}
