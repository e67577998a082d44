#include "files/readers.h"

// Stub: the readers are built by the files work.
namespace files {
ReadStatus ReadPatternFile(const std::string&, CellSink&) { return ReadStatus::NotFound; }
ReadStatus ReadPatternBytes(const std::string&, CellSink&) { return ReadStatus::TooShort; }
}  // namespace files
