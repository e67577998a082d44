#include "app/load_pattern.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "life/list/universe.h"
#include "tests/pattern_files_fixture.h"

using lifetest::Cell;
using pftest::kGlider;
using pftest::Records;
using pftest::Shows;
using pftest::Spit;

TEST(PatternName, FromPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\LIFE\\GLIDER.LIF", "GLIDER"},
      {"dir/sub/acorn.lif", "acorn"},
      {"A:x.lif", "x"},
      {"LongerName12.lif", "LongerNa"},
      {"noext", "noext"},
      {"a.b.c", "a"},
      {"dir.x/name", "name"},
      {".hidden", ""},
      {"MixedCase.LIF", "MixedCas"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(PatternNameFromPath(path), name) << path;
}

class LoadScenario : public pftest::Scenario {
 protected:
  // Puts one live cell at (0, 0) with the cursor box, so "untouched" can be seen.
  void OneCell() {
    script.Key(scan::kSpace);
    script.Check([&] { ASSERT_EQ(p.world.population, 1); });
  }
  void LoadByDialog(const std::string& name) {
    script.Key(scan::kF3);
    script.Type(name);
    script.Key(scan::kEnter);
  }
};

struct OpenFailure {
  const char* what;
  int caption;
};

class LoadOpenFailure : public LoadScenario, public ::testing::WithParamInterface<OpenFailure> {};

// The message, the field untouched, and the key that closed the box acts no
// further (Enter would otherwise compute a generation).
TEST_P(LoadOpenFailure, ShowsItsMessageAndLeavesTheFieldAsItWas) {
  const OpenFailure& f = GetParam();
  if (std::string(f.what) == "directory") {
    std::filesystem::create_directory("BAD.LIF");
  } else if (std::string(f.what) == "short") {
    Spit("BAD.LIF", "1234567");
  }
  OneCell();
  LoadByDialog("BAD");
  script.Check([&] {
    EXPECT_EQ(p.commandSet, MessageCommands);
    EXPECT_TRUE(Shows(s, f.caption));
  });
  script.Key(scan::kEnter);
  script.Wait(5);
  script.Check([&] {
    EXPECT_EQ(p.world.population, 1);
    EXPECT_EQ(p.world.generation, 0);
    EXPECT_EQ(lifetest::LiveOrder(p.world), (std::vector<Cell>{{0, 0}}));
    EXPECT_EQ(p.world.name, "WORK");
    EXPECT_FALSE(p.Running);
  });
  EXPECT_TRUE(script.RunToQuit());
}

INSTANTIATE_TEST_SUITE_P(Open, LoadOpenFailure,
                         ::testing::Values(OpenFailure{"missing", 20}, OpenFailure{"directory", 25},
                                           OpenFailure{"short", 26}),
                         [](const auto& info) { return std::string(info.param.what); });

// A pattern the user may read but not write (a shared collection) loads; only
// saving over it and removing it are refused.
TEST_F(LoadScenario, AFileWithoutTheWriteBitLoads) {
  Spit("SHARED.LIF", Records(kGlider));
  chmod("SHARED.LIF", 0444);
  LoadByDialog("SHARED");
  script.Check([&] {
    EXPECT_EQ(p.commandSet, BirthCommands);
    EXPECT_EQ(lifetest::LiveOrder(p.world), kGlider);
    EXPECT_EQ(p.world.name, "SHARED");
  });
  script.Key(scan::kF8);
  script.Type("SHARED");
  script.Key(scan::kEnter);
  script.Check([&] { EXPECT_TRUE(Shows(s, 25)); });
  script.Key(scan::kEsc);
  EXPECT_TRUE(script.RunToQuit());
  EXPECT_TRUE(std::filesystem::exists("SHARED.LIF"));
}

TEST_F(LoadScenario, InvalidAfterTheHeaderLeavesTheFieldClearedAndEmpty) {
  // Three good cells, then a bad line: none of them stays.
  Spit("BAD.LIF", "#Life 1.05\r\n***\r\n*x*\r\n");
  OneCell();
  LoadByDialog("BAD");
  script.Check([&] { EXPECT_TRUE(Shows(s, 26)); });
  script.Key(scan::kEsc);
  script.Check([&] {
    EXPECT_EQ(p.world.population, 0);
    EXPECT_EQ(p.world.name, "");
    EXPECT_EQ(p.world.NodesInUse(), 0u);
    EXPECT_EQ(p.commandSet, EmptyFieldCommands);
  });
  EXPECT_TRUE(script.RunToQuit());
}

// Text of no kind that is read is records when it has their size (the writer
// may well have written printable bytes) and invalid otherwise.
TEST_F(LoadScenario, TextOfAnotherKindIsRecordsWhenItHasTheirSize) {
  Spit("PROSE.LIF", "Sixteen bytes!!\n");
  Spit("ODD.LIF", "Seventeen bytes!\n");
  LoadByDialog("PROSE");
  script.Check([&] {
    EXPECT_EQ(lifetest::LiveOrder(p.world), (std::vector<Cell>{{0x74786953, 0x206E6565}, {0x65747962, 0x0A212173}}));
  });
  LoadByDialog("ODD");
  script.Check([&] { EXPECT_TRUE(Shows(s, 26)); });
  script.Key(scan::kEsc);
  script.Check([&] { EXPECT_EQ(p.world.population, 0); });
  EXPECT_TRUE(script.RunToQuit());
}

// Loading draws, names, offers the birth commands and builds exact counts.
TEST_F(LoadScenario, CommandLineLoadBuildsTheCounts) {
  // A cell named twice (a hand-made list) is one cell.
  std::vector<Cell> cells = kGlider;
  cells.push_back({2, 2});
  Spit("glider.lif", Records(cells));
  script.Check([&] {
    EXPECT_EQ(p.world.name, "glider");
    EXPECT_EQ(p.world.population, 5);
    EXPECT_EQ(p.world.changeCount, 5);
    EXPECT_EQ(lifetest::LiveOrder(p.world), kGlider);
    EXPECT_EQ(p.commandSet, BirthCommands);
    lifetest::ExpectSound(p.world, true);
    EXPECT_EQ(CellColour(s, 1, 0), 4);
  });
  EXPECT_TRUE(script.RunToQuit({"glider.lif"}));
}

TEST_F(LoadScenario, TextFormatsLoad) {
  Spit("A.LIF", "#Life 1.05\n#P -1 -1\n.*\n..*\n***\n");
  Spit("B.LIF", "#CXRLE Pos=-1,-1\nx = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n");
  Spit("C.LIF", "!Name: glider\n.O\n..O\nOOO\n");
  Spit("D.LIF", "#Life 1.06\n0 -1\n1 0\n-1 1\n0 1\n1 1\n");
  // Plaintext has no position: the middle of its bounding box lands at (0, 0).
  const lifetest::CellSet centred = {{0, -1}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  for (const char* name : {"A", "B", "C", "D"}) {
    LoadByDialog(name);
    script.Check([&, name] {
      SCOPED_TRACE(name);
      EXPECT_EQ(lifetest::LiveSet(p.world), centred);
      EXPECT_EQ(p.world.name, name);
      lifetest::ExpectSound(p.world, true);
    });
  }
  EXPECT_TRUE(script.RunToQuit());
}

TEST_F(LoadScenario, OutOfMemoryWhileLoadingAndDelRecovers) {
  std::vector<Cell> block = lifetest::RandomSoup(7, 0, 0, 40, 50);
  Spit("BIG.LIF", Records(block));
  script.Check([&] { p.world.SetNodeCap(200); });
  LoadByDialog("BIG");
  script.Check([&] {
    EXPECT_TRUE(p.OutOfMemory);
    EXPECT_EQ(p.commandSet, OutOfMemoryCommands);
    EXPECT_GT(p.world.population, 0);
    EXPECT_EQ(p.world.name, "BIG");
    int ink = 0;  // the notice in the menu
    for (int y = 350; y <= 370; ++y)
      for (int x = 460; x <= 630; ++x) ink += s.Pixel(x, y) != s.Pixel(461, 351);
    EXPECT_GT(ink, 20);
  });
  script.Key(scan::kDel, true);
  script.Check([&] {
    EXPECT_FALSE(p.OutOfMemory);
    EXPECT_EQ(p.world.population, 0);
    EXPECT_EQ(p.commandSet, EmptyFieldCommands);
    p.world.SetNodeCap(1 << 20);
  });
  script.Key(scan::kSpace);
  script.Key(scan::kEnter);
  script.Check([&] {
    EXPECT_EQ(p.world.generation, 1);
    EXPECT_EQ(p.world.population, 0);  // a lone cell dies
  });
  EXPECT_TRUE(script.RunToQuit());
}

TEST_F(LoadScenario, HeaderAloneLoadsAnEmptyPatternWithItsName) {
  Spit("EMPTY.LIF", "#Life 1.05\r\n");
  OneCell();
  LoadByDialog("EMPTY");
  script.Check([&] {
    EXPECT_EQ(p.world.population, 0);
    EXPECT_EQ(p.world.name, "EMPTY");
    EXPECT_EQ(p.commandSet, EmptyFieldCommands);
  });
  EXPECT_TRUE(script.RunToQuit());
}

struct CommandLineCase {
  const char* name;
  const char* path;
  int caption;
};

class CommandLineFailure : public LoadScenario, public ::testing::WithParamInterface<CommandLineCase> {};

// At start-up the message shows over the main menu; the field stays empty.
TEST_P(CommandLineFailure, ShowsItsMessage) {
  script.Check([&] {
    EXPECT_TRUE(Shows(s, GetParam().caption));
    EXPECT_EQ(p.commandSet, MessageCommands);
  });
  script.Key(scan::kEnter);
  script.Wait(5);
  script.Check([&] {
    EXPECT_EQ(p.world.population, 0);
    EXPECT_EQ(p.world.generation, 0);
    EXPECT_EQ(p.commandSet, EmptyFieldCommands);
  });
  EXPECT_TRUE(script.RunToQuit({GetParam().path}));
}

INSTANTIATE_TEST_SUITE_P(Paths, CommandLineFailure,
                         ::testing::Values(CommandLineCase{"missing_file", "missing.lif", 20},
                                           CommandLineCase{"missing_directory", "nodir/x.lif", 20},
                                           CommandLineCase{"directory", ".", 25}),
                         [](const auto& info) { return std::string(info.param.name); });
