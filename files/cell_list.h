// The cell-list format: 8-byte records of x and y, signed 32-bit little-endian.
#pragma once
#include <string>

#include "life/universe.h"

namespace files {

// Writes the live cells in list order. The old file, if any, is replaced only
// once the new one is complete; false (and the old file untouched) on failure.
bool WriteCellListFile(const std::string& path, const life::Universe& u);

}  // namespace files
