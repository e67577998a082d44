// Patterns as text other Life programs read: run-length encoded with its
// position, and plaintext. Both load back as the same cells.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/progress.h"

namespace formats {

struct PatternCell {
  int32_t x, y;
};

// "#CXRLE Pos=x,y", the header "x = w, y = h, rule = B3/S23" and the runs,
// no line longer than 70 characters. The order of the cells does not matter;
// a cell named twice counts once. A large pattern is sorted and written in
// pieces, `progress` told between them.
std::string RleText(std::vector<PatternCell> cells, Progress* progress = nullptr);

// Lines of "." and "O" from the top-left of the cells' box, with the box's
// corner in a "!Position=x,y" comment (which the reader honours). False when
// the box is too large for such text (its size would pass `maxBytes`).
bool PlaintextText(std::vector<PatternCell> cells, std::string& out, uint64_t maxBytes = uint64_t{1} << 28,
                   Progress* progress = nullptr);

enum class OutputFormat { CellList, Rle, Plaintext };
// By extension: ".rle" run-length, ".cells" plaintext, anything else the cell list.
OutputFormat FormatForName(const std::string& path);
// "rle", "cells" or "list"; false for another word.
bool ParseFormat(const std::string& word, OutputFormat& format);

// Writes the cells (in their order for the cell list) in the format, gzip
// compressed when asked, replacing an old file only once the new one is
// complete. A platform result code; -1 when the format cannot hold the pattern.
// `progress` is told how far the whole writing has come.
int WritePatternFile(const std::string& path, OutputFormat format, const std::vector<PatternCell>& cells,
                     bool gzip = false, Progress* progress = nullptr);

}  // namespace formats
