// Bit helpers and read-only queries shared by the engines that keep the plane
// in 64 x 64 bit tiles: bit i of row r of a tile at (tx, ty) is the cell
// (tx * 64 + i, ty * 64 + r), coordinates wrapping at 2^32.
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "life/engine.h"

namespace life::tiles {

constexpr uint32_t kTileMask = (1u << 26) - 1;  // tile coordinates wrap with the cells'

inline uint64_t TileId(uint32_t tx, uint32_t ty) { return (uint64_t(tx) << 32) | ty; }

inline uint64_t LowBits(uint64_t n) { return n >= 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1; }

// Bits i of 0..63 with (d + i) mod 2^32 < w.
inline uint64_t RangeMask(uint32_t d, uint32_t w) {
  uint64_t m = 0;
  if (d < w) m |= LowBits(uint64_t(w) - d);
  const uint64_t wrapAt = (uint64_t(1) << 32) - d;
  if (wrapAt < 64) m |= LowBits(wrapAt + w) & ~LowBits(wrapAt);
  return m;
}

// Sum of the bit positions set in v.
inline uint32_t PositionSum(uint64_t v) {
  constexpr uint64_t m[6] = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull, 0xF0F0F0F0F0F0F0F0ull,
                             0xFF00FF00FF00FF00ull, 0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};
  uint32_t s = 0;
  for (int k = 0; k < 6; ++k) s += uint32_t(std::popcount(v & m[k])) << k;
  return s;
}

// The queries below take every tile (with members live[64], population, tx,
// ty) and a lookup find(tx, ty) that answers null for a missing tile.

// Every live cell, tile by tile, in batches.
template <typename Tiles>
void VisitAll(const Tiles& all, LiveVisitor& v) {
  Point buf[1024];
  size_t n = 0;
  for (const auto* t : all)
    for (uint32_t r = 0; r < 64; ++r)
      for (uint64_t b = t->live[r]; b; b &= b - 1) {
        buf[n++] = Point{int32_t((t->tx << 6) | uint32_t(std::countr_zero(b))), int32_t((t->ty << 6) | r)};
        if (n == 1024) {
          v.Cells(buf, n);
          n = 0;
        }
      }
  if (n) v.Cells(buf, n);
}

// The mean position of the live cells, truncated toward zero, with sums that
// wrap in 32 bits as the cell list's do.
template <typename Tiles>
Centre MeanPosition(const Tiles& all, int32_t population) {
  using Tile = std::remove_pointer_t<typename Tiles::value_type>;
  if (population <= 0) return {0, 0};
  uint32_t sx = 0, sy = 0;
  for (const Tile* t : all) {
    if (t->population == 0) continue;
    const uint32_t ox = t->tx << 6, oy = t->ty << 6;
    for (uint32_t r = 0; r < 64; ++r) {
      const uint64_t b = t->live[r];
      if (!b) continue;
      const uint32_t n = uint32_t(std::popcount(b));
      sx += n * ox + PositionSum(b);
      sy += n * (oy + r);
    }
  }
  sx *= 2u;
  sy *= 2u;
  return {(int32_t(sx) / population) / 2, (int32_t(sy) / population) / 2};
}

template <typename Tiles, typename Find>
void MarkOccupied(const Tiles& all, Find find, int32_t x0, int32_t y0, int shift, int w, int h, uint8_t* out) {
  using Tile = std::remove_pointer_t<typename Tiles::value_type>;
  std::fill(out, out + size_t(w) * size_t(h), uint8_t(0));
  if (w <= 0 || h <= 0) return;
  const uint32_t ux0 = uint32_t(x0), uy0 = uint32_t(y0);
  const uint64_t spanX = std::min<uint64_t>(uint64_t(w) << shift, uint64_t(1) << 32);
  const uint64_t spanY = std::min<uint64_t>(uint64_t(h) << shift, uint64_t(1) << 32);
  auto markTile = [&](const Tile* t) {
    if (t->population == 0) return;
    const uint32_t ox = t->tx << 6, oy = t->ty << 6;
    for (uint32_t r = 0; r < 64; ++r) {
      uint64_t b = t->live[r];
      if (!b) continue;
      const uint64_t j = uint64_t(oy + r - uy0) >> shift;
      if (j >= uint64_t(h)) continue;
      uint8_t* line = out + j * uint64_t(w);
      while (b) {
        const uint32_t ix = uint32_t(std::countr_zero(b));
        const uint32_t d = ox + ix - ux0;
        const uint64_t i = uint64_t(d) >> shift;
        uint64_t rest;  // cells from ix on that fall into the same block (or none)
        if (i < uint64_t(w)) {
          line[i] = 1;
          rest = std::min<uint64_t>(((i + 1) << shift) - d, (uint64_t(1) << 32) - d);
        } else {
          rest = (uint64_t(1) << 32) - d;
        }
        b &= ~LowBits(ix + rest);
      }
    }
  };
  const uint64_t tilesX = spanX / 64 + 2, tilesY = spanY / 64 + 2;
  if (tilesX * tilesY >= all.size()) {
    for (const Tile* t : all) markTile(t);
    return;
  }
  for (uint64_t j = 0; j < tilesY; ++j)
    for (uint64_t i = 0; i < tilesX; ++i)
      if (const Tile* t = find((ux0 >> 6) + uint32_t(i), (uy0 >> 6) + uint32_t(j))) markTile(t);
}

template <typename Tiles, typename Find>
uint64_t CountLive(const Tiles& all, Find find, int32_t x0, int32_t y0, uint32_t w, uint32_t h) {
  using Tile = std::remove_pointer_t<typename Tiles::value_type>;
  uint64_t n = 0;
  auto countTile = [&](const Tile* t) {
    if (t->population == 0) return;
    const uint64_t cols = RangeMask((t->tx << 6) - uint32_t(x0), w);
    const uint64_t rows = RangeMask((t->ty << 6) - uint32_t(y0), h);
    if (!cols || !rows) return;
    for (uint64_t rb = rows; rb; rb &= rb - 1) n += uint64_t(std::popcount(t->live[std::countr_zero(rb)] & cols));
  };
  const uint64_t tilesX = uint64_t(w) / 64 + 2, tilesY = uint64_t(h) / 64 + 2;
  if (tilesX * tilesY >= all.size()) {
    for (const Tile* t : all) countTile(t);
    return n;
  }
  for (uint64_t j = 0; j < tilesY; ++j)
    for (uint64_t i = 0; i < tilesX; ++i)
      if (const Tile* t = find((uint32_t(x0) >> 6) + uint32_t(i), (uint32_t(y0) >> 6) + uint32_t(j))) countTile(t);
  return n;
}

}  // namespace life::tiles
