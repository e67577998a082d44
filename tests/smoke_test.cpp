/*
 * Checks on a fresh Surface that Bar paints both corners and cuts at x 639.
 */
#include <gtest/gtest.h>

#include "platform/surface.h"

TEST(Surface, BarIsInclusiveAndClipped) {
  platform::Surface s;
  s.SetFillStyle(4);
  s.Bar(630, 10, 700, 12);
  EXPECT_EQ(s.Pixel(630, 10), 4);
  EXPECT_EQ(s.Pixel(639, 12), 4);
  EXPECT_EQ(s.Pixel(629, 10), 0);
  EXPECT_EQ(s.Pixel(639, 13), 0);
}
