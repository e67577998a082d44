// Which files are patterns by their names, and in what format a name asks to
// be written: the one table of the extensions the program knows.
#pragma once
#include <string>

#include "formats/pattern_text.h"

namespace formats {

// A name ending in the extension of a format the program reads (".lif",
// ".rle", ".cells", ".mc"), also followed by ".gz", without regard to case.
bool IsPatternFileName(const std::string& name);

// What Save as writes for a name: the format its extension asks for (".rle",
// ".cells", ".lif" the cell list, ".mc" macrocell), compressed when ".gz"
// follows; a name without one of them gets ".rle" (before ".gz", if any).
struct SaveTarget {
  std::string path;
  OutputFormat format = OutputFormat::Rle;
  bool gzip = false;
  bool macrocell = false;  // the pattern's tree (formats/macrocell.h) in place of `format`
};
SaveTarget SaveTargetFor(const std::string& path);

}  // namespace formats
