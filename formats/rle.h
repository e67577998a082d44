// Run-length text: comment lines, the "x = m, y = n[, rule = r]" line, then
// runs of "b", "o" and "$" up to "!"; "#CXRLE Pos=x,y" gives the position.
#pragma once
#include <cstdint>

#include "formats/input.h"
#include "formats/placement.h"

namespace formats {

enum class RleHeader { None, OtherRule, Life };

// The header lines of a run-length file up to "x = ...". None: no run-length
// header before the first line that is neither blank nor a comment.
RleHeader ReadRleHeader(Input& in, Placement& place, int32_t& posX, int32_t& posY);
// The runs from (posX, posY), into the placement.
ReadStatus ReadRleRuns(Input& in, Placement& place, int64_t posX, int64_t posY);

}  // namespace formats
