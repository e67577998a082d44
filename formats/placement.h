#pragma once
#include <algorithm>
#include <cstdint>

#include "formats/readers.h"
#include "formats/text_parse.h"

namespace formats {

// Where the cells of a run-length or plaintext file go. A first reading
// measures (the bounding box, whether the file gives a position); the second
// hands the cells, moved by the offset, to the sink.
struct Placement {
  bool measuring = true;
  // What the first reading found.
  bool positioned = false;  // "#CXRLE Pos=": the file's own coordinates
  bool any = false;
  int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  // For the second reading.
  int64_t dx = 0, dy = 0;
  CellSink* sink = nullptr;

  // A horizontal run of n >= 1 live cells from (x, y); false stops the reading
  // (no memory left).
  bool Run(int64_t x, int64_t y, int64_t n) {
    if (measuring) {
      if (!any) {
        minX = maxX = x;
        minY = maxY = y;
        any = true;
      }
      minX = std::min(minX, x);
      maxX = std::max(maxX, x + n - 1);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
      return true;
    }
    return sink->AddRun(static_cast<int32_t>(x + dx), static_cast<int32_t>(y + dy), static_cast<uint32_t>(n));
  }

  // After the first reading: the offset that puts the middle of the bounding
  // box at (0, 0), or none when the file gives its position. False when the
  // cells cannot all lie in the plane.
  bool Settle(bool centre) {
    measuring = false;
    if (!any) return true;
    if (!positioned && centre) {
      dx = -(minX + (maxX - minX) / 2);
      dy = -(minY + (maxY - minY) / 2);
    }
    return InPlane(minX + dx) && InPlane(maxX + dx) && InPlane(minY + dy) && InPlane(maxY + dy);
  }
};

}  // namespace formats
