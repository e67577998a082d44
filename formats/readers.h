// Pattern file readers, free of the screen: they hand cells to a sink.
//
// Kinds of file:
//  - text that says what it is: a first line "#Life 1.05" (with its accepted
//    subset) or "#Life 1.06", or run-length text (comment lines, then the
//    "x = m, y = n" line); plaintext when the whole file is plaintext;
//  - anything else is a cell list: 8-byte records of x and y, signed 32-bit
//    little-endian, so every list the writer makes loads back.
// Run-length text without a position and plaintext are placed with the middle
// of their bounding box at (0, 0). Memory use does not grow with the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/life_rule.h"
#include "formats/progress.h"

namespace platform {
class File;
}
namespace life::hash {
struct Tree;
}

namespace formats {

enum class ReadStatus {
  Ok,           // accepted (also when the sink ran out of memory part-way)
  NotFound,     // "FILE NOT FOUND"
  AccessError,  // "ACCESS ERROR"
  TooShort,     // "INVALID FILE", the sink was never begun
  Invalid,      // "INVALID FILE", after the sink was begun
  OtherRule,    // a pattern of another rule than 23/3 (CellSink::otherRule names it), the sink begun
  Stopped,      // the sink asked to stop (the program is ending)
};

class CellSink {
 public:
  virtual ~CellSink() = default;
  // Called once the file is known to hold a pattern kind: empty the universe.
  virtual void Begin() = 0;
  // A live cell; false when no memory is left (reading stops, the result stays Ok).
  // A file may name a cell more than once (overlapping blocks, a hand-made
  // list): Add must skip a cell that already has a node, so the store keeps one
  // node a cell.
  virtual bool Add(int32_t x, int32_t y) = 0;
  // A row of n live cells from (x, y) rightwards; a sink that can tell at once
  // that they will not fit answers false without adding them.
  virtual bool AddRun(int32_t x, int32_t y, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
      if (!Add(static_cast<int32_t>(static_cast<uint32_t>(x) + i), y)) return false;
    return true;
  }
  // Asked between pieces of a long reading; false stops it (ReadStatus::Stopped).
  virtual bool KeepReading() { return true; }
  // A macrocell file's whole quadtree, after Begin: a sink that takes it as
  // it stands answers true (out of memory its own affair); otherwise the
  // reader hands its cells on, row by row.
  virtual bool TakeTree(life::hash::Tree&) { return false; }
  // The file's generation ("#G"), before its cells.
  virtual void Generation(uint64_t) {}
  // The reader ran out of memory itself (a macrocell tree too large); the reading ends Ok.
  virtual void ReaderOutOfMemory() {}
  // Why a file is refused, for a program that can say it (the rule it names, the line at fault).
  virtual void Problem(const std::string&) {}

  // The rule of a file refused as ReadStatus::OtherRule, named as RuleName does.
  std::string otherRule;
};

// A long reading tells `progress` the bytes read of all it expects to read
// (some kinds are read twice: once to measure, once to place), between pieces.
ReadStatus ReadPatternFile(const std::string& path, CellSink& sink, Progress* progress = nullptr);
// The same on bytes in memory (no open errors), for tests and the fuzzer.
ReadStatus ReadPatternBytes(const std::string& bytes, CellSink& sink, Progress* progress = nullptr);
// Text only (RLE, Life 1.05 and 1.06, plaintext), however short: what a
// clipboard holds. Bytes that are not text are Invalid, the sink never begun.
// Cells keep the text's own coordinates (run-length text and plaintext
// without a position start at (0, 0)): the caller places them.
ReadStatus ReadPatternText(const std::string& text, CellSink& sink, Progress* progress = nullptr);

// Where the bytes come from: a file or memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to n bytes; 0 at the end. False on a read failure.
  virtual bool Read(char* buffer, size_t n, size_t& got) = 0;
  // Back to the first byte; false when the source cannot go back.
  virtual bool Rewind() { return false; }
  // For progress: the bytes of the stored file (compressed ones for a
  // compressed file), 0 when not known, and how many of them were read since
  // the first byte.
  virtual uint64_t Size() const { return 0; }
  virtual uint64_t Position() const { return 0; }
};
ReadStatus ReadPatternFrom(ByteSource& source, CellSink& sink, Progress* progress = nullptr);
// Cell-list records only, from an open file, without beginning the sink
// (the generation-0 snapshot, whose caller clears the field itself).
ReadStatus ReadCellRecords(platform::File& file, CellSink& sink, Progress* progress = nullptr);

}  // namespace formats
