// Life 1.06 text: one "x y" pair a line; "#" lines are comments, "#R" a rule.
#pragma once
#include "formats/input.h"

namespace formats {

// The lines after the header line.
ReadStatus ReadLife106(LineReader& lines, CellSink& sink);

}  // namespace formats
