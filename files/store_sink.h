// Cells from a reader into a Universe, appended to the live part with count 0.
#pragma once
#include "files/readers.h"
#include "life/universe.h"

namespace files {

class StoreSink : public CellSink {
 public:
  explicit StoreSink(life::Universe& u) : u_(u) {}

  void Begin() override {
    ++begun;
    life::ClearStore(u_);
  }
  // A cell named twice keeps its one node: a second node would break the store.
  bool Add(int32_t x, int32_t y) override {
    if (life::Lookup(u_, x, y) != life::kNull) return true;
    if (!life::InsertNode(u_, x, y, u_.liveEnd, 0)) {
      outOfMemory = true;
      OutOfMemory();
      return false;
    }
    ++u_.population;
    return true;
  }

  int begun = 0;
  bool outOfMemory = false;

 protected:
  virtual void OutOfMemory() {}
  life::Universe& u_;
};

}  // namespace files
