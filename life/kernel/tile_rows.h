// One 64 x 64 tile's next generation, bit-parallel: the kernel of the bit plane.
#pragma once
#include <cstdint>

namespace life::tilerows {

// Bit d: a live cell next to neighbour d ((dx + 1) + 3 (dy + 1)), so that births may come there.
inline uint16_t EdgeMask(uint64_t cols, uint64_t top, uint64_t bottom) {
  return uint16_t((top & 1) | uint32_t(top != 0) << 1 | (top >> 63) << 2 | (cols & 1) << 3 | (cols >> 63) << 5 |
                  (bottom & 1) << 6 | uint32_t(bottom != 0) << 7 | (bottom >> 63) << 8);
}

// Bands of 4 rows: bit g of a band mask stands for rows 4g .. 4g + 3.
struct TileSums {
  uint16_t edges;     // EdgeMask of the computed generation
  uint16_t bands;     // its bands with live cells among those computed, when it changed
  uint64_t diffRows;  // the rows it changes
  uint32_t births, deaths;
  uint32_t dilated;  // cells of the current generation that are live or next to a live cell (when counted)
  uint64_t anyDiff, firstDiff, lastDiff;  // OR of every row's change, row 0's, row 63's
};

// The next generation of the centre tile of rows[9] (row arrays of the tile
// and its neighbours, (dx + 1) + 3 (dy + 1)) into next, computed for rows
// lo .. hi - 1 (multiples of 4) only; the other rows keep their state. Each
// array holds 64 rows, bit i of row r the cell (i, r). Takes the vector path
// where the processor has one.
void Next(const uint64_t* const* rows, int lo, int hi, bool countDilated, uint64_t* next, TileSums& out);
// The same without vectors of our own; the two agree bit for bit.
void NextPortable(const uint64_t* const* rows, int lo, int hi, bool countDilated, uint64_t* next, TileSums& out);
bool HasVectorPath();

}  // namespace life::tilerows
