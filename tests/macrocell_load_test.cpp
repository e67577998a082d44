// Macrocell files in the editor: loaded as every pattern file is (command
// line, the Load dialog; another rule is in app_other_rule_test.cpp), and a
// pattern too large for a list kept far, its cells still shown.
#include <gtest/gtest.h>

#include "tests/pattern_files_fixture.h"

namespace {

using lifetest::Cell;
using pftest::Spit;

const char kGliderMc[] = "[M2] (any program)\n#R B3/S23\n#C a glider\n$$$$$$*$.*$\n.......*$\n**$\n4 0 1 2 3\n";

class MacrocellLoad : public pftest::Scenario {
 protected:
  void LoadByDialog(const std::string& name) {
    script.Key(scan::kF3);
    script.Type(name);
    script.Key(scan::kEnter);
  }
};

TEST_F(MacrocellLoad, FromTheCommandLine) {
  Spit("glider.mc", kGliderMc);
  script.Check([&] {
    EXPECT_EQ(p.world.name, "glider");
    EXPECT_EQ(lifetest::LiveOrder(p.world), (std::vector<Cell>{{0, -1}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}));
    EXPECT_EQ(p.world.generation, 0);
    EXPECT_EQ(p.commandSet, BirthCommands);
    lifetest::ExpectSound(p.world, true);
  });
  EXPECT_TRUE(script.RunToQuit({"glider.mc"}));
}

TEST_F(MacrocellLoad, ThroughTheDialog) {
  Spit("GLIDER.LIF", kGliderMc);
  LoadByDialog("GLIDER");
  script.Check([&] {
    EXPECT_EQ(p.world.population, 5);
    EXPECT_EQ(p.world.name, "GLIDER");
  });
  EXPECT_TRUE(script.RunToQuit());
}

// 2^40 + 1 cells: the field shows them and the counter the population's low
// 32 bits, as it always wraps.
TEST_F(MacrocellLoad, APatternTooLargeForAListIsKeptFar) {
  // A full square of 2^20 x 2^20 cells at the middle of a tree of level 21 and a cell in its corner.
  std::string t = "[M2]\n********$********$********$********$********$********$********$********$\n*$\n";
  t += "4 1 1 1 1\n4 2 0 0 0\n";
  int full = 3, single = 4, next = 5;
  for (int l = 5; l <= 19; ++l) {
    t += std::to_string(l) + " " + std::to_string(full) + " " + std::to_string(full) + " " + std::to_string(full) +
         " " + std::to_string(full) + "\n";
    t += std::to_string(l) + " " + std::to_string(single) + " 0 0 0\n";
    full = next++;
    single = next++;
  }
  const std::string f = std::to_string(full);
  t += "20 " + std::to_string(single) + " 0 0 " + f + "\n20 0 0 " + f + " 0\n20 0 " + f + " 0 0\n20 " + f + " 0 0 0\n";
  t += "21 " + std::to_string(next) + " " + std::to_string(next + 1) + " " + std::to_string(next + 2) + " " +
       std::to_string(next + 3) + "\n";
  Spit("full.mc", t);
  script.Check([&] {
    EXPECT_TRUE(p.world.HeldFar());
    EXPECT_EQ(p.world.Population64(), (uint64_t{1} << 40) + 1);
    EXPECT_EQ(p.world.population, 1);
    EXPECT_FALSE(p.OutOfMemory);
    EXPECT_EQ(CellColour(s, 0, 0), 4);
  });
  script.Key(scan::kDel, true);
  script.Check([&] {
    EXPECT_FALSE(p.world.HeldFar());
    EXPECT_EQ(p.world.population, 0);
  });
  EXPECT_TRUE(script.RunToQuit({"full.mc"}));
}

}  // namespace
