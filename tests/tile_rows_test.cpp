// The tile kernel, both paths, against a cell-by-cell count of neighbours on
// random neighbourhoods of nine tiles.
#include "life/kernel/tile_rows.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <random>
#include <string>

namespace {

using Tile = std::array<uint64_t, 64>;

// Nine tiles in row order, with the centre at index 4 and its neighbours around it. Bit x of word
// y is the cell in column x of row y, so column 0 is the lowest bit.
struct Nine {
  std::array<Tile, 9> tiles{};
  // The cell (x, y) of the centre tile's frame, -1 .. 64 on each axis.
  bool Live(int x, int y) const {
    // Coordinates off the centre tile select a neighbour and wrap into it. For (-1, 64), dx is -1
    // and dy is 1, which gives tile 0 + 3 * 2 = 6, row 0 and bit 63.
    const int dx = x < 0 ? -1 : x > 63 ? 1 : 0, dy = y < 0 ? -1 : y > 63 ? 1 : 0;
    return tiles[size_t((dx + 1) + 3 * (dy + 1))][size_t(y - 64 * dy)] >> (x - 64 * dx) & 1;
  }
};

// The reference result, computed one cell at a time. Only rows lo up to but not including hi
// advance a generation; the others are copied from the centre tile, so they add no births, deaths
// or differences. They still count towards cols, and so towards the edge mask.
life::tilerows::TileSums Expected(const Nine& n, int lo, int hi, bool countDilated, Tile& next) {
  const Tile& c = n.tiles[4];
  life::tilerows::TileSums s{};
  uint64_t cols = 0;
  for (int y = 0; y < 64; ++y) {
    next[size_t(y)] = c[size_t(y)];
    if (y >= lo && y < hi) {
      next[size_t(y)] = 0;
      for (int x = 0; x < 64; ++x) {
        int around = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) around += (dx || dy) && n.Live(x + dx, y + dy);
        const bool live = n.Live(x, y);
        if (around == 3 || (live && around == 2)) next[size_t(y)] |= uint64_t(1) << x;
        // Counts the cells in the range that are live or touch a live one; it stays 0 when
        // countDilated is false.
        if (countDilated && (live || around)) ++s.dilated;
      }
    }
    const uint64_t d = next[size_t(y)] ^ c[size_t(y)];
    s.anyDiff |= d;
    s.births += uint32_t(std::popcount(d & next[size_t(y)]));
    s.deaths += uint32_t(std::popcount(d & c[size_t(y)]));
    if (d) s.diffRows |= uint64_t(1) << y;
    // One bit for each group of four rows that holds a live cell after the step, so rows 4 to 7
    // set bit 1 and rows 60 to 63 set bit 15. Rows outside the range set none.
    if (next[size_t(y)] && y >= lo && y < hi) s.bands |= uint16_t(1u << (y / 4));
    cols |= next[size_t(y)];
  }
  // A tile in which nothing changed reports no bands, even if it holds live cells.
  if (!s.anyDiff) s.bands = 0;
  s.firstDiff = next[0] ^ c[0];
  s.lastDiff = next[63] ^ c[63];
  s.edges = life::tilerows::EdgeMask(cols, next[0], next[63]);
  return s;
}

// Returns an empty string when the sums and all 64 rows agree; otherwise it names each field and
// row that differs, so a failed assertion shows where to look.
std::string Differences(const life::tilerows::TileSums& a, const life::tilerows::TileSums& b, const Tile& na,
                        const Tile& nb) {
  std::string d;
  auto field = [&](const char* name, uint64_t x, uint64_t y) {
    if (x != y) d += std::string(" ") + name + " " + std::to_string(x) + " != " + std::to_string(y);
  };
  field("edges", a.edges, b.edges);
  field("bands", a.bands, b.bands);
  field("diffRows", a.diffRows, b.diffRows);
  field("births", a.births, b.births);
  field("deaths", a.deaths, b.deaths);
  field("dilated", a.dilated, b.dilated);
  field("anyDiff", a.anyDiff, b.anyDiff);
  field("firstDiff", a.firstDiff, b.firstDiff);
  field("lastDiff", a.lastDiff, b.lastDiff);
  for (size_t r = 0; r < 64; ++r)
    if (na[r] != nb[r]) d += " row " + std::to_string(r);
  return d;
}

TEST(TileRows, BothPathsCountEveryCellsNeighbours) {
  // The seed is fixed, so a failing round number can be run again.
  std::mt19937_64 rng(7);
  // Densities per tile: empty, sparse, soup, dense, full, and a single edge row or column.
  const double densities[] = {0.0, 0.03, 0.35, 0.6, 1.0};
  for (int round = 0; round < 400; ++round) {
    Nine n;
    for (size_t t = 0; t < 9; ++t) {
      const double p = densities[rng() % 5];
      // One tile in six on average keeps only its top and bottom rows and another one in six only
      // its side columns, which puts the weight on the cells that neighbouring tiles read.
      const int shape = int(rng() % 6);
      for (size_t r = 0; r < 64; ++r) {
        uint64_t row = 0;
        for (int b = 0; b < 64; ++b) row |= uint64_t(std::bernoulli_distribution(p)(rng)) << b;
        if (shape == 1 && r != 0 && r != 63) row = 0;  // top and bottom rows only
        if (shape == 2) row &= 0x8000000000000001u;    // the side columns only
        n.tiles[t][r] = row;
      }
    }
    // Row ranges in whole bands, the edges of the tile among them.
    int g0 = int(rng() % 16), g1 = int(rng() % 16);
    // Every fifth round covers the whole tile, which random bounds would seldom do.
    if (round % 5 == 0) g0 = 0, g1 = 15;
    if (g0 > g1) std::swap(g0, g1);
    // Turns inclusive band numbers into a half-open row range: bands 2 to 5 become rows 8 up to
    // 24.
    const int lo = 4 * g0, hi = 4 * (g1 + 1);
    const bool countDilated = round % 3 == 0;
    const uint64_t* rows[9];
    for (size_t t = 0; t < 9; ++t) rows[t] = n.tiles[t].data();

    // The outputs start zeroed, so live rows outside lo..hi match only if the kernel copies them
    // as well.
    Tile want{}, portable{}, best{};
    const life::tilerows::TileSums expected = Expected(n, lo, hi, countDilated, want);
    life::tilerows::TileSums got{};
    life::tilerows::NextPortable(rows, lo, hi, countDilated, portable.data(), got);
    ASSERT_EQ(Differences(got, expected, portable, want), "")
        << "portable, round " << round << " rows " << lo << ".." << hi;
    // The variable got still holds the portable sums, so a path that added to them instead of
    // starting afresh would show up here.
    life::tilerows::Next(rows, lo, hi, countDilated, best.data(), got);
    ASSERT_EQ(Differences(got, expected, best, want), "")
        << "best path, round " << round << " rows " << lo << ".." << hi;
  }
  // Checked after the rounds, so the portable path has been fully compared even when the test is
  // reported as skipped.
  if (!life::tilerows::HasVectorPath())
    GTEST_SKIP() << "no vector path on this processor: the portable one was tested twice";
}

}  // namespace
