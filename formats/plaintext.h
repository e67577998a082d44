#pragma once
#include "formats/input.h"
#include "formats/placement.h"

namespace formats {

// Lines of "." (dead) and "O" or "*" (live); lines beginning with "!" are
// comments, a first "!Position=x,y" places the top-left.
ReadStatus ReadPlaintext(Input& in, Placement& place);

}  // namespace formats
