// Run-length text: comment lines, the "x = m, y = n[, rule = r]" line, then
// runs of "b", "o" and "$" up to "!"; "#CXRLE Pos=x,y" gives the position.
#pragma once
#include <cstdint>
#include <string>

#include "formats/input.h"
#include "formats/placement.h"

namespace formats {

// Invalid: a run-length header with a fault (a malformed position line);
// OtherRule: a well-formed one whose rule is not 23/3.
enum class RleHeader { None, Invalid, OtherRule, Life };

// The header lines of a run-length file up to "x = ...". None: no run-length
// header before the first line that is neither blank nor a comment. The rule
// as written goes to `rule` when it is another one.
RleHeader ReadRleHeader(Input& in, Placement& place, int32_t& posX, int32_t& posY, std::string* rule = nullptr);
// The runs from (posX, posY), into the placement.
ReadStatus ReadRleRuns(Input& in, Placement& place, int64_t posX, int64_t posY);

}  // namespace formats
