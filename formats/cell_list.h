// The cell-list format: 8-byte records of x and y, signed 32-bit little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "formats/progress.h"
#include "life/world.h"

namespace platform {
class SafeWriter;
}

namespace formats {

class CellSink;
class Input;
enum class ReadStatus;

// The records from the reading position to the end, into the sink.
ReadStatus ReadCellList(Input& in, CellSink& sink);

// Writes the live cells in list order. The old file, if any, is replaced only
// once the new one is complete; false (and the old file untouched) on failure.
bool WriteCellListFile(const std::string& path, const life::World& u);

// The same with a platform result code (0 success), for any source of cells:
// next() yields one cell a call and false when there are no more. With a
// progress and the number of cells to come, it is told the cells written.
using CellSource = std::function<bool(int32_t& x, int32_t& y)>;
int WriteCellRecords(const std::string& path, const CellSource& next, Progress* progress = nullptr, uint64_t total = 0);
// The live cells may be written moved by minus a shift (a save writes them as
// recentring will place them); progress: the cells written of the population.
int WriteCellListRecords(const std::string& path, const life::World& u, life::Point shift = {0, 0},
                         Progress* progress = nullptr);
// Cells already copied, in their order, into a file `out` has begun, then
// committed: the same records as the live cells give above.
int WriteCellRecords(platform::SafeWriter& out, const life::Point* cells, size_t count, Progress* progress = nullptr);

}  // namespace formats
