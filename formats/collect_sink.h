// Cells from a reader into memory, for a World that is to take them later (a
// paste): no more of them than the World still has room for. Each cell counts
// as the node it will need, and a run is refused as StoreSink refuses it
// (FitsLoadedRun), before any of it is kept, so a few bytes of text naming
// billions of cells end at once instead of filling the memory.
#pragma once
#include <cstdint>
#include <vector>

#include "formats/readers.h"
#include "life/world.h"

namespace formats {

class CollectSink : public CellSink {
 public:
  // room: the nodes the World can still give; population: its live cells now.
  CollectSink(uint64_t room, uint32_t population) : room_(room), population_(population) {}

  void Begin() override { cells.clear(); }
  bool Add(int32_t x, int32_t y) override {
    if (!Fits(1, 1)) return NoMemory();
    cells.push_back({x, y});
    return ++sincePause_ < kPauseEvery || Pause();
  }
  bool AddRun(int32_t x, int32_t y, uint32_t n) override {
    if (!Fits(n, 3 * uint64_t{n} + 6)) return NoMemory();
    for (uint32_t i = 0; i < n; ++i) {
      cells.push_back({int32_t(uint32_t(x) + i), y});
      if (++sincePause_ >= kPauseEvery && !Pause()) return false;
    }
    return true;
  }
  bool KeepReading() override { return !stopped && Pause(); }

  std::vector<life::Point> cells;
  bool outOfMemory = false;
  bool stopped = false;  // KeepCollecting said no: the program is ending

 protected:
  // Asked every few thousand cells: false breaks the reading off.
  virtual bool KeepCollecting() { return true; }

 private:
  static constexpr uint32_t kPauseEvery = 4096;
  // A cell named twice counts twice here: the World would keep one node.
  bool Fits(uint64_t more, uint64_t nodes) const {
    const uint64_t held = cells.size();
    return held <= room_ && nodes <= room_ - held && uint64_t(population_) + held + more <= uint64_t(INT32_MAX);
  }
  bool NoMemory() {
    outOfMemory = true;
    return false;
  }
  bool Pause() {
    sincePause_ = 0;
    if (KeepCollecting()) return true;
    stopped = true;
    return false;
  }
  uint64_t room_;
  uint32_t population_;
  uint32_t sincePause_ = 0;
};

}  // namespace formats
