// Cells collected for a paste: never more than the World has room for, and a
// run refused whole, before any of it is held.
#include "formats/collect_sink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "formats/readers.h"

namespace {

TEST(CollectSink, HoldsNoMoreCellsThanTheRoomAndRefusesARunWhole) {
  std::string scattered = "#Life 1.06\n";
  for (int i = 0; i < 5000; ++i) scattered += std::to_string(i * 3) + " 7\n";
  struct Case {
    const char* what;
    std::string text;
    uint64_t room;
    uint32_t population;
    size_t held;
    bool outOfMemory;
  };
  const Case cases[] = {
      {"a run of 2147483647 cells", "x = 1, y = 1\n2147483647o!", 1000, 0, 0, true},
      {"single cells past the room", scattered, 1000, 0, 1000, true},
      {"the same with no cap", scattered, UINT64_MAX, 0, 5000, false},
      // A run needs its counts too: 3 n + 6 nodes.
      {"a run that fits with its counts", "x = 300, y = 1\n300o!", 906, 0, 300, false},
      {"a run one node short", "x = 300, y = 1\n300o!", 905, 0, 0, true},
      {"a second run after the room is used", "x = 300, y = 2\n300o$300o!", 1000, 0, 300, true},
      {"a population at its 32-bit end", "x = 3, y = 1\n3o!", UINT64_MAX, INT32_MAX - 2, 0, true},
      {"single cells up to the 32-bit end", "#Life 1.06\n0 0\n1 0\n2 0\n", UINT64_MAX, INT32_MAX - 2, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    formats::CollectSink sink(c.room, c.population);
    EXPECT_EQ(formats::ReadPatternText(c.text, sink), formats::ReadStatus::Ok);
    EXPECT_EQ(sink.cells.size(), c.held);
    EXPECT_EQ(sink.outOfMemory, c.outOfMemory);
  }
}

}  // namespace
