/*
 * Steps a 64 x 64 tile one Life generation with a whole row of cells in each 64-bit word. Every
 * row is first reduced to two bit planes of horizontal sums; the planes of three successive rows
 * are then added bitwise into each cell's 3 x 3 total, which decides the new row. Rows outside lo
 * .. hi - 1 are copied, and the changes, counts and edges gathered on the way go into TileSums. A
 * portable and an AVX2 routine do this same work, and Next picks one at run time, so a change to
 * the rule or to a sum must be made in both.
 */
#include "life/kernel/tile_rows.h"

#include <bit>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LIFEPLANE_AVX2_PATH 1
// Lets single functions use AVX2 while the rest of the file is built for the base processor, so
// they may run only after the check in kHasAvx2.
#define LIFEPLANE_AVX2 __attribute__((target("avx2")))
#include <immintrin.h>
#endif

namespace life::tilerows {

namespace {

// Each cell's count of live cells in its row, itself and the two beside it,
// as two bit planes (h0 + 2 h1).
inline void RowSums(uint64_t c, uint64_t w, uint64_t e, uint64_t& h0, uint64_t& h1) {
  // Bit i of l is the cell at i - 1 and bit i of r the one at i + 1; the tiles beside supply bit
  // 63 of w and bit 0 of e. With all three cells live x is 0, so h0 = 1 and h1 = 1, a sum of 3.
  const uint64_t l = (c << 1) | (w >> 63);
  const uint64_t r = (c >> 1) | (e << 63);
  const uint64_t x = l ^ r;
  h0 = x ^ c;
  h1 = (l & r) | (x & c);
}

// Bits keep their place in the whole tile: lo = 8, hi = 16 can set only bits 2 and 3.
inline uint16_t BandsOf(const uint64_t* rows, int lo, int hi) {
  uint32_t m = 0;
  for (int g = lo / 4; g < hi / 4; ++g)
    m |= uint32_t((rows[4 * g] | rows[4 * g + 1] | rows[4 * g + 2] | rows[4 * g + 3]) != 0) << g;
  return uint16_t(m);
}

struct RowCounts {
  uint32_t births = 0, deaths = 0;
  uint64_t diffRows = 0;
};

// Births, deaths and the rows that change, rows lo .. hi - 1 of a tile.
inline RowCounts CountRows(const uint64_t* next, const uint64_t* c, int lo, int hi) {
  RowCounts k;
  for (int r = lo; r < hi; ++r) {
    const uint64_t d = next[r] ^ c[r];
    k.diffRows |= uint64_t(d != 0) << r;
    // A changed cell that is live in next was born; one that was live in c died.
    k.births += uint32_t(std::popcount(d & next[r]));
    k.deaths += uint32_t(std::popcount(d & c[r]));
  }
  return k;
}

}  // namespace

// A cell's 3 x 3 sum T, itself included, gives life for T = 3, and for T = 4
// when it lives. The first loops are kept free of bit counts so that a
// compiler may put them on vectors.
void NextPortable(const uint64_t* const* rows, int lo, int hi, bool countDilated, uint64_t* next, TileSums& out) {
  // Row r's sums sit at r + 1, so that row -1 has index 0 and row 64 index 65. Only indices lo ..
  // hi + 1 are filled.
  uint64_t h0[66], h1[66];
  const uint64_t *c = rows[4], *w = rows[3], *e = rows[5];
  if (lo == 0) {
    RowSums(rows[1][63], rows[0][63], rows[2][63], h0[0], h1[0]);
  } else {
    RowSums(c[lo - 1], w[lo - 1], e[lo - 1], h0[lo], h1[lo]);
  }
  for (int r = lo; r < hi; ++r) RowSums(c[r], w[r], e[r], h0[r + 1], h1[r + 1]);
  if (hi == 64) {
    RowSums(rows[7][0], rows[6][0], rows[8][0], h0[65], h1[65]);
  } else {
    RowSums(c[hi], w[hi], e[hi], h0[hi + 1], h1[hi + 1]);
  }
  uint64_t any = 0, cols = 0;
  // The copied rows go into cols too, because EdgeMask needs the side columns of the whole tile.
  for (int r = 0; r < lo; ++r) cols |= next[r] = c[r];
  for (int r = hi; r < 64; ++r) cols |= next[r] = c[r];
  for (int r = lo; r < hi; ++r) {
    // a, b and c are the sums of the row above, the row itself and the row below.
    const uint64_t a0 = h0[r], a1 = h1[r], b0 = h0[r + 1], b1 = h1[r + 1], c0 = h0[r + 2], c1 = h1[r + 2];
    // Two-bit additions with carry: a + b = s0 + 2 s1 + 4 k1, then c is added to give t0, t1 and
    // t2. Sums 3, 3 and 3 give s0 = 0, s1 = 1, k1 = 1, then t0 = 1 and t1 = t2 = 0, so a full
    // block of 9 reads as 1 and the cell dies as it should.
    const uint64_t s0 = a0 ^ b0, k0 = a0 & b0;
    const uint64_t s1x = a1 ^ b1, s1 = s1x ^ k0, k1 = (a1 & b1) | (s1x & k0);
    const uint64_t t0 = s0 ^ c0, m0 = s0 & c0;
    const uint64_t t1x = s1 ^ c1, t1 = t1x ^ m0, m1 = (s1 & c1) | (t1x & m0);
    const uint64_t t2 = k1 ^ m1;  // T of 8 or 9 leaves t2 and t1 clear, so needs no bit of its own
    const uint64_t alive = c[r];
    const uint64_t n = (t2 & alive & ~(t0 | t1)) | (~t2 & t0 & t1);
    next[r] = n;
    any |= n ^ alive;
    cols |= n;
  }
  // A cell counts when any of its three row sums is nonzero, that is when T is not 0.
  uint32_t dilated = 0;
  if (countDilated)
    for (int r = lo; r < hi; ++r)
      dilated += uint32_t(std::popcount(h0[r] | h1[r] | h0[r + 1] | h1[r + 1] | h0[r + 2] | h1[r + 2]));
  RowCounts k;
  if (any) k = CountRows(next, c, lo, hi);
  out.births = k.births;
  out.deaths = k.deaths;
  out.diffRows = k.diffRows;
  out.dilated = dilated;
  out.anyDiff = any;
  out.firstDiff = next[0] ^ c[0];
  out.lastDiff = next[63] ^ c[63];
  out.edges = EdgeMask(cols, next[0], next[63]);
  out.bands = any ? BandsOf(next, lo, hi) : 0;
}

#ifdef LIFEPLANE_AVX2_PATH
namespace {

LIFEPLANE_AVX2 inline __m256i NibbleBits(__m256i v) {
  // The table of bit counts for 0 to 15 stands twice because the byte shuffle looks up within each
  // 128-bit half. Byte 0xB7 gives 3 for 7 and 3 for 11, together 6.
  const __m256i lut =
      _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i low = _mm256_set1_epi8(0x0f);
  return _mm256_add_epi8(_mm256_shuffle_epi8(lut, _mm256_and_si256(v, low)),
                         _mm256_shuffle_epi8(lut, _mm256_and_si256(_mm256_srli_epi16(v, 4), low)));
}

LIFEPLANE_AVX2 inline __m256i Load4(const uint64_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

LIFEPLANE_AVX2 inline uint32_t ByteSum(__m256i v) {
  // Adds each group of eight bytes into a 64-bit lane, so the total can pass 255.
  const __m256i s = _mm256_sad_epu8(v, _mm256_setzero_si256());
  return uint32_t(_mm256_extract_epi64(s, 0) + _mm256_extract_epi64(s, 1) + _mm256_extract_epi64(s, 2) +
                  _mm256_extract_epi64(s, 3));
}

// NextPortable with a band of 4 rows to a vector, bits counted by nibble
// lookups and the band masks taken in the same pass: the scalar bit counts
// were most of the cost of a tile with few rows to compute.
LIFEPLANE_AVX2 void NextAvx2(const uint64_t* const* rows, int lo, int hi, bool countDilated, uint64_t* next,
                             TileSums& out) {
  // Row r's sums at r + 4, so that bands lie on vectors; rows -1 and 64 come from the tiles above and below.
  alignas(32) uint64_t h0[72], h1[72];
  const uint64_t *c = rows[4], *w = rows[3], *e = rows[5];
  if (lo == 0) {
    RowSums(rows[1][63], rows[0][63], rows[2][63], h0[3], h1[3]);
  } else {
    RowSums(c[lo - 1], w[lo - 1], e[lo - 1], h0[lo + 3], h1[lo + 3]);
  }
  if (hi == 64) {
    RowSums(rows[7][0], rows[6][0], rows[8][0], h0[68], h1[68]);
  } else {
    RowSums(c[hi], w[hi], e[hi], h0[hi + 4], h1[hi + 4]);
  }
  // The aligned stores need r to be a multiple of 4, which puts h0 + r + 4 on a 32-byte boundary.
  // This loop must end before the next starts, since a band also reads the sums of the row after
  // it.
  for (int r = lo; r < hi; r += 4) {
    const __m256i C = Load4(c + r), W = Load4(w + r), E = Load4(e + r);
    const __m256i L = _mm256_or_si256(_mm256_slli_epi64(C, 1), _mm256_srli_epi64(W, 63));
    const __m256i R = _mm256_or_si256(_mm256_srli_epi64(C, 1), _mm256_slli_epi64(E, 63));
    const __m256i X = _mm256_xor_si256(L, R);
    _mm256_store_si256(reinterpret_cast<__m256i*>(h0 + r + 4), _mm256_xor_si256(X, C));
    _mm256_store_si256(reinterpret_cast<__m256i*>(h1 + r + 4),
                       _mm256_or_si256(_mm256_and_si256(L, R), _mm256_and_si256(X, C)));
  }
  const __m256i zero = _mm256_setzero_si256();
  __m256i any = zero, cols = zero, born = zero, died = zero;  // byte counts: at most 8 a band, 16 bands
  uint32_t bands = 0;
  uint64_t diffRows = 0;
  for (int r = lo; r < hi; r += 4) {
    // Loads one element apart give four rows their upper, own and lower sums at once.
    const __m256i a0 = Load4(h0 + r + 3), b0 = Load4(h0 + r + 4), c0 = Load4(h0 + r + 5);
    const __m256i a1 = Load4(h1 + r + 3), b1 = Load4(h1 + r + 4), c1 = Load4(h1 + r + 5);
    const __m256i s0 = _mm256_xor_si256(a0, b0), k0 = _mm256_and_si256(a0, b0);
    const __m256i s1x = _mm256_xor_si256(a1, b1), s1 = _mm256_xor_si256(s1x, k0);
    const __m256i k1 = _mm256_or_si256(_mm256_and_si256(a1, b1), _mm256_and_si256(s1x, k0));
    const __m256i t0 = _mm256_xor_si256(s0, c0), m0 = _mm256_and_si256(s0, c0);
    const __m256i t1x = _mm256_xor_si256(s1, c1), t1 = _mm256_xor_si256(t1x, m0);
    const __m256i m1 = _mm256_or_si256(_mm256_and_si256(s1, c1), _mm256_and_si256(t1x, m0));
    const __m256i t2 = _mm256_xor_si256(k1, m1);
    const __m256i alive = Load4(c + r);
    const __m256i n = _mm256_or_si256(_mm256_andnot_si256(_mm256_or_si256(t0, t1), _mm256_and_si256(t2, alive)),
                                      _mm256_andnot_si256(t2, _mm256_and_si256(t0, t1)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(next + r), n);
    const __m256i d = _mm256_xor_si256(n, alive);
    any = _mm256_or_si256(any, d);
    cols = _mm256_or_si256(cols, n);
    bands |= uint32_t(!_mm256_testz_si256(n, n)) << (r / 4);
    // One bit for each row left unchanged; same = 1101 in binary means that only row r + 1
    // changed.
    const uint32_t same = uint32_t(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(d, zero))));
    diffRows |= uint64_t(~same & 0xF) << r;
    born = _mm256_add_epi8(born, NibbleBits(_mm256_and_si256(d, n)));
    died = _mm256_add_epi8(died, NibbleBits(_mm256_and_si256(d, alive)));
  }
  uint64_t lanes[4], colsOut = 0, anyOut = 0;
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), cols);
  colsOut = lanes[0] | lanes[1] | lanes[2] | lanes[3];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), any);
  anyOut = lanes[0] | lanes[1] | lanes[2] | lanes[3];
  for (int r = 0; r < lo; ++r) colsOut |= next[r] = c[r];
  for (int r = hi; r < 64; ++r) colsOut |= next[r] = c[r];
  uint32_t dilated = 0;
  if (countDilated)
    for (int r = lo; r < hi; ++r)
      dilated += uint32_t(std::popcount(h0[r + 3] | h1[r + 3] | h0[r + 4] | h1[r + 4] | h0[r + 5] | h1[r + 5]));
  out.births = anyOut ? ByteSum(born) : 0;
  out.deaths = anyOut ? ByteSum(died) : 0;
  out.diffRows = diffRows;
  out.dilated = dilated;
  out.anyDiff = anyOut;
  out.firstDiff = next[0] ^ c[0];
  out.lastDiff = next[63] ^ c[63];
  out.edges = EdgeMask(colsOut, next[0], next[63]);
  // bands was also filled for live rows that stayed as they were, so it is dropped for an
  // unchanged tile to agree with NextPortable.
  out.bands = anyOut ? uint16_t(bands) : 0;
}
// The processor data must be set up before it is asked, as this runs during static initialisation.
const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

}  // namespace
#endif

void Next(const uint64_t* const* rows, int lo, int hi, bool countDilated, uint64_t* next, TileSums& out) {
#ifdef LIFEPLANE_AVX2_PATH
  if (kHasAvx2) return NextAvx2(rows, lo, hi, countDilated, next, out);
#endif
  NextPortable(rows, lo, hi, countDilated, next, out);
}

bool HasVectorPath() {
#ifdef LIFEPLANE_AVX2_PATH
  return kHasAvx2;
#else
  return false;
#endif
}

}  // namespace life::tilerows
