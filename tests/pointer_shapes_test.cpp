// The pointer shape table against literal values: a typo in a zone, a hot spot
// or a mask word fails here.
#include <gtest/gtest.h>

#include "ui/mouse.h"

namespace {

struct Word {
  int row;
  uint16_t screen, pointer;
};

struct ShapeCase {
  int16_t x1, y1, x2, y2;
  uint8_t hotX, hotY;
  Word words[4];
};

// Four rows of each shape: the first, the middle, the last, and one where the
// pointer mask draws.
const ShapeCase kShapes[10] = {
    {1, 1, 640, 480, 0, 0, {{0, 0x7FFF, 0x0000}, {7, 0x00FF, 0x7E00}, {10, 0x01FF, 0x5C00}, {15, 0xF3FF, 0x0000}}},
    {21, 21, 439, 439, 8, 7, {{0, 0xFFFF, 0}, {2, 0xFC1F, 0}, {7, 0xE3E3, 0}, {15, 0xFFFF, 0}}},
    {10, 21, 20, 439, 9, 8, {{0, 0xF77F, 0x0000}, {3, 0xC47F, 0x1100}, {7, 0x007F, 0x7F00}, {15, 0xF77F, 0x0000}}},
    {440, 21, 450, 439, 6, 8, {{0, 0xFEEF, 0x0000}, {3, 0xFE13, 0x0088}, {7, 0xFE00, 0x00FE}, {15, 0xFEEF, 0x0000}}},
    {21, 10, 439, 20, 8, 9, {{0, 0xFE7F, 0x0000}, {1, 0xF88F, 0x0180}, {7, 0x8001, 0x1FF8}, {15, 0xFFFF, 0x0000}}},
    {21, 440, 439, 450, 8, 6, {{0, 0xFFFF, 0x0000}, {7, 0x0000, 0x0000}, {8, 0x8001, 0x1FF8}, {14, 0xF88F, 0x0180}}},
    {10, 10, 20, 20, 8, 8, {{0, 0xFF1F, 0x0000}, {1, 0xF83F, 0x0080}, {3, 0xC007, 0x1E30}, {7, 0x807F, 0x2F00}}},
    {440, 10, 450, 20, 8, 8, {{0, 0xF8FF, 0x0000}, {1, 0xFC1F, 0x0100}, {3, 0xE003, 0x0C78}, {7, 0xFE01, 0x00F4}}},
    {10, 440, 20, 450, 8, 8, {{7, 0x00FF, 0x4E00}, {12, 0xC007, 0x1E30}, {14, 0xF83F, 0x0080}, {15, 0xFF1F, 0x0000}}},
    {440, 440, 450, 450, 8, 8, {{7, 0xFF00, 0x0072}, {12, 0xE003, 0x0C78}, {14, 0xFC1F, 0x0100}, {15, 0xF8FF, 0x0000}}},
};

}  // namespace

TEST(PointerShapes, ZonesHotSpotsAndMaskWordsAreAsDrawn) {
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(::testing::Message() << "shape " << i);
    const PointerShape& s = kPointerShapes[i];
    const ShapeCase& want = kShapes[i];
    EXPECT_EQ(s.zone.x1, want.x1);
    EXPECT_EQ(s.zone.y1, want.y1);
    EXPECT_EQ(s.zone.x2, want.x2);
    EXPECT_EQ(s.zone.y2, want.y2);
    EXPECT_EQ(s.image.hotX, want.hotX);
    EXPECT_EQ(s.image.hotY, want.hotY);
    for (const Word& w : want.words) {
      EXPECT_EQ(s.image.screenMask[w.row], w.screen) << "screen row " << w.row;
      EXPECT_EQ(s.image.pointerMask[w.row], w.pointer) << "pointer row " << w.row;
    }
  }
}

TEST(PointerShapes, TheSightIsDrawnByTheScreenMaskAlone) {
  for (uint16_t w : kPointerShapes[1].image.pointerMask) EXPECT_EQ(w, 0);
}

TEST(PointerShapes, EveryRowOfEveryMaskIsAsDrawn) {
  // Sums of the words weighted by their row (1..16), taken from the drawings:
  // a wrong word or two rows swapped change them.
  const uint32_t screen[10] = {3787256, 8654488, 5914232, 8851509, 7503950,
                               6627912, 5894100, 8779914, 5906552, 8450725};
  const uint32_t pointer[10] = {1927680, 0, 1196800, 16694, 129696, 256272, 712480, 37646, 914352, 92880};
  for (int i = 0; i < 10; ++i) {
    uint32_t s = 0, p = 0;
    for (int row = 0; row < 16; ++row) {
      s += uint32_t(row + 1) * kPointerShapes[i].image.screenMask[row];
      p += uint32_t(row + 1) * kPointerShapes[i].image.pointerMask[row];
    }
    EXPECT_EQ(s, screen[i]) << "shape " << i;
    EXPECT_EQ(p, pointer[i]) << "shape " << i;
  }
}
