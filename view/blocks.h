// Which parts of the plane hold live cells, asked in blocks so that the cost
// follows what the window shows rather than the population.
#pragma once
#include <cstdint>
#include <vector>

namespace life {
class World;
}

// A wrapped interval of plane coordinates: start, start + 1, ... (length values,
// up to the whole 2^32).
struct Span {
  uint32_t start = 0;
  uint64_t length = 0;
};

// out[j * w + i] = 1 when a live cell lies in the 2^shift square block at
// (x0 + (i << shift), y0 + (j << shift)); coordinates wrap.
void MarkLiveBlocks(const life::World& world, int32_t x0, int32_t y0, int shift, int w, int h, uint8_t* out);

// Whether a live cell lies outside the rectangle xs by ys.
bool AnyLiveOutside(const life::World& world, Span xs, Span ys);

// The smallest wrapped intervals holding every live cell's x and y; false for an
// empty universe.
bool LiveBounds(const life::World& world, Span& xs, Span& ys);

// The smallest wrapped interval that holds all of these coordinates (not empty).
Span SmallestWrappedSpan(std::vector<uint32_t>& values);
