// A load that would show none of its cells brings the view to them, at the
// zoom in use, with the cursor box in the window's middle; a load that shows
// some cell leaves the view where loading always puts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/browser_script.h"
#include "tests/pattern_files_fixture.h"
#include "view/field.h"

namespace {

using pftest::Spit;

enum class Entry { CommandLine, Drop, LoadDialog };

struct CentringCase {
  const char* name;
  Entry entry;
  std::string text;
  bool far;                      // no cell shows from where the view stands after a load
  int32_t midX, midY;            // the middle of the cells' bounding box
  int zoomOut;                   // keypad minus presses before the load
  int32_t liveX = 0, liveY = 0;  // a live cell
};

// A glider around (100000, -50000), a cell list far across the plane's edge
// (its box is smaller across the edge), and a pattern with one cell in view.
const std::string kFarRle = "#CXRLE Pos=100000,-50000\nx = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n";
const std::string kAcrossTheEdge = pftest::Records({{2147483640, 5}, {-2147483640, 7}});
const std::string kOneInView = pftest::Records({{3, 4}, {5000, 5000}});

class LoadCentring : public pftest::Scenario, public ::testing::WithParamInterface<CentringCase> {
 protected:
  AdditionsScript extra{s};
};

TEST_P(LoadCentring, TheViewGoesToAPatternItWouldNotShow) {
  const CentringCase& c = GetParam();
  Spit("FAR.LIF", c.text);
  std::vector<std::string> args;
  for (int i = 0; i < c.zoomOut; ++i) extra.Key(scan::kKeypadMinus);
  int32_t level = 0;
  extra.Check([&] { level = p.zoom.value; });
  switch (c.entry) {
    case Entry::CommandLine: args = {"FAR.LIF"}; break;
    case Entry::Drop: extra.Drop((dir.path() / "FAR.LIF").string()); break;
    case Entry::LoadDialog:
      extra.Key(scan::kF3);
      extra.Type("FAR");
      extra.Key(scan::kEnter);
      break;
  }
  extra.Wait(3);
  extra.Check([&] {
    const FieldView& v = p.field;
    ASSERT_GT(p.world.population, 0);
    EXPECT_EQ(p.zoom.value, c.entry == Entry::CommandLine ? 5 : level) << "the zoom stays";
    EXPECT_FALSE(ShowsNoLiveCell(v));
    EXPECT_EQ(v.cursor.column, v.CellsPerSide / 2);
    EXPECT_EQ(v.cursor.row, v.CellsPerSide / 2);
    if (c.far) {
      EXPECT_EQ(v.cursor.planeX, c.midX);
      EXPECT_EQ(v.cursor.planeY, c.midY);
      EXPECT_EQ(s.Pixel(17, 17), 11) << "every cell in view: no red frame";
      EXPECT_EQ(CellColour(s, c.liveX, c.liveY), 4);
    } else {
      // As after any load: plane cell (0, 0) under the cursor box.
      EXPECT_EQ(v.cursor.planeX, 0);
      EXPECT_EQ(v.cursor.planeY, 0);
      EXPECT_EQ(s.Pixel(17, 17), 4) << "a cell outside the window";
    }
  });
  EXPECT_TRUE(extra.RunToQuit(args));
}

INSTANTIATE_TEST_SUITE_P(
    Loads, LoadCentring,
    ::testing::Values(
        CentringCase{"command_line", Entry::CommandLine, kFarRle, true, 100001, -49999, 0, 100001, -50000},
        CentringCase{"drop", Entry::Drop, kFarRle, true, 100001, -49999, 0, 100001, -50000},
        CentringCase{"load_dialog_zoomed_out", Entry::LoadDialog, kFarRle, true, 100001, -49999, 3, 100001, -50000},
        CentringCase{"across_the_edge", Entry::LoadDialog, kAcrossTheEdge, true, INT32_MIN, 6, 0, 2147483640, 5},
        CentringCase{"one_cell_in_view", Entry::LoadDialog, kOneInView, false, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
