#include "files/cell_list.h"

// Stub: the writer is built by the files work.
namespace files {
bool WriteCellListFile(const std::string&, const life::Universe&) { return false; }
}  // namespace files
