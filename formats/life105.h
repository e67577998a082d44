// Life 1.05 text, the accepted subset: "#D" and "#N" lines, "#R 23/3", "#P x y"
// block lines and pattern lines of "." and "*".
#pragma once
#include <cstddef>

#include "formats/input.h"

namespace formats {

// Only this much of a Life 1.05 line is looked at; the rest is skipped.
constexpr size_t kLife105Line = 255;

// The lines after the header line.
ReadStatus ReadLife105(LineReader& lines, CellSink& sink);

}  // namespace formats
