// Cells from a reader into a World, appended to the live part in file order.
#pragma once
#include "files/readers.h"
#include "life/world.h"

namespace files {

class StoreSink : public CellSink {
 public:
  explicit StoreSink(life::World& u) : u_(u) {}

  void Begin() override {
    ++begun;
    u_.BeginLoad();
  }
  // A cell named twice keeps its first place.
  bool Add(int32_t x, int32_t y) override {
    if (u_.AddLoaded(x, y)) return true;
    outOfMemory = true;
    OutOfMemory();
    return false;
  }

  int begun = 0;
  bool outOfMemory = false;

 protected:
  virtual void OutOfMemory() {}
  life::World& u_;
};

}  // namespace files
