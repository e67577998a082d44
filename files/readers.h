// Pattern file readers, free of the screen: they hand cells to a sink.
#pragma once
#include <cstdint>
#include <string>

namespace files {

enum class ReadStatus {
  Ok,           // accepted (also when the sink ran out of memory part-way)
  NotFound,     // "FILE NOT FOUND"
  AccessError,  // "ACCESS ERROR"
  TooShort,     // "INVALID FILE", the sink was never begun
  Invalid,      // "INVALID FILE", after the sink was begun
};

class CellSink {
 public:
  virtual ~CellSink() = default;
  // Called once the file is known to hold a pattern kind: empty the universe.
  virtual void Begin() = 0;
  // A live cell; false when no memory is left (reading stops, the result stays Ok).
  virtual bool Add(int32_t x, int32_t y) = 0;
};

ReadStatus ReadPatternFile(const std::string& path, CellSink& sink);
// The same on bytes in memory (no open errors), for tests and the fuzzer.
ReadStatus ReadPatternBytes(const std::string& bytes, CellSink& sink);

}  // namespace files
