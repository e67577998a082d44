// Cells from a reader into a World, appended to the live part in file order.
#pragma once
#include <algorithm>

#include "formats/readers.h"
#include "life/world.h"

namespace formats {

class StoreSink : public CellSink {
 public:
  explicit StoreSink(life::World& u) : u_(u) {}

  void Begin() override {
    ++begun;
    u_.BeginLoad();
  }
  // A cell named twice keeps its first place.
  bool Add(int32_t x, int32_t y) override {
    if (++sincePause_ >= kPauseEvery && !Pause()) return false;
    if (u_.AddLoaded(x, y)) return true;
    return NoMemory();
  }
  // A run that cannot fit is refused before any of it goes in, so a file that
  // names billions of cells in a few bytes ends at once.
  bool AddRun(int32_t x, int32_t y, uint32_t n) override {
    if (!u_.FitsLoadedRun(n)) return NoMemory();
    for (uint32_t done = 0; done < n;) {
      const uint32_t piece = std::min<uint32_t>(n - done, kPauseEvery);
      if (!u_.AddLoadedRun(int32_t(uint32_t(x) + done), y, piece)) return NoMemory();
      done += piece;
      sincePause_ += piece;
      if (sincePause_ >= kPauseEvery && !Pause()) return false;
    }
    return true;
  }
  bool KeepReading() override { return !stopped && Pause(); }
  bool TakeTree(life::hash::Tree& tree) override {
    if (!u_.LoadTree(tree)) NoMemory();
    return true;
  }
  void ReaderOutOfMemory() override { NoMemory(); }

  int begun = 0;
  bool outOfMemory = false;
  bool stopped = false;  // KeepLoading said no: the load was broken off

 protected:
  virtual void OutOfMemory() {}
  // Asked every few thousand cells: false breaks the load off (the program is ending).
  virtual bool KeepLoading() { return true; }
  life::World& u_;

 private:
  static constexpr uint32_t kPauseEvery = 4096;
  bool NoMemory() {
    outOfMemory = true;
    OutOfMemory();
    return false;
  }
  bool Pause() {
    sincePause_ = 0;
    if (KeepLoading()) return true;
    stopped = true;
    return false;
  }
  uint32_t sincePause_ = 0;
};

}  // namespace formats
