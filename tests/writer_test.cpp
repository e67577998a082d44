#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "app/file_commands.h"
#include "formats/cell_list.h"
#include "life/list/universe.h"
#include "platform/files.h"
#include "tests/pattern_files_fixture.h"

namespace fs = std::filesystem;
using lifetest::Cell;
using pftest::kGlider;
using pftest::Records;
using pftest::Shows;
using pftest::Slurp;
using pftest::Spit;

namespace {

std::vector<Cell> Shifted(const std::vector<Cell>& cells, int32_t dx, int32_t dy) {
  std::vector<Cell> out;
  for (const auto& [x, y] : cells) out.push_back({x + dx, y + dy});
  return out;
}

// The mean position, truncated toward zero, as saving centres a pattern.
std::vector<Cell> Centred(const std::vector<Cell>& cells) {
  int64_t sx = 0, sy = 0;
  for (const auto& [x, y] : cells) {
    sx += x;
    sy += y;
  }
  const int64_t n = static_cast<int64_t>(cells.size());
  return Shifted(cells, -static_cast<int32_t>(2 * sx / n / 2), -static_cast<int32_t>(2 * sy / n / 2));
}

std::vector<std::string> Entries() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<Cell> kFar = Shifted(kGlider, 1000, -2000);
const std::vector<Cell> kBlinker = {{5, 5}, {6, 5}, {7, 5}};

class WriterScenario : public pftest::Scenario {
 protected:
  void TearDown() override { platform::InjectWriteFailureAfter(-1); }
  void Dialog(uint8_t fkey, const std::string& name) {
    script.Key(fkey);
    script.Type(name);
    script.Key(scan::kEnter);
  }
  void Save(const std::string& name) { Dialog(scan::kF2, name); }
  void Remove(const std::string& name) { Dialog(scan::kF8, name); }
  bool RunWith(const std::vector<Cell>& cells) {
    Spit("far.lif", Records(cells));
    return script.RunToQuit({"far.lif"});
  }
};

TEST_F(WriterScenario, SavingAnEmptyFieldWritesAndAsksNothing) {
  Spit("GLIDER.LIF", "keep me!");
  Save("GLIDER");
  script.Check([&] {
    EXPECT_EQ(p.commandSet, EmptyFieldCommands);
    EXPECT_EQ(p.DialogRequest, 0);
  });
  Save("OTHER");
  script.Check([&] { EXPECT_EQ(Entries(), std::vector<std::string>{"GLIDER.LIF"}); });
  EXPECT_TRUE(script.RunToQuit());
  EXPECT_EQ(Slurp("GLIDER.LIF"), "keep me!");
}

TEST_F(WriterScenario, SaveThenLoadGivesTheSameCellsCentredInTheSameOrder) {
  Save("GLIDER");
  script.Check([&] {
    EXPECT_EQ(Slurp("GLIDER.LIF"), Records(Centred(kFar)));
    EXPECT_EQ(p.world.name, "GLIDER");
    EXPECT_EQ(lifetest::LiveOrder(p.world), Centred(kFar));
    lifetest::ExpectSound(p.world, true);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"GLIDER.LIF", "far.lif"}));
  });
  script.Key(scan::kDel, true);
  Dialog(scan::kF3, "GLIDER");
  script.Check([&] {
    EXPECT_EQ(lifetest::LiveOrder(p.world), Centred(kFar));
    EXPECT_EQ(p.world.name, "GLIDER");
  });
  EXPECT_TRUE(RunWith(kFar));
  // The mean truncated toward zero: y -1998.6 becomes -1998.
  EXPECT_EQ(Centred(kFar), (std::vector<Cell>{{0, -2}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}}));
}

// Declining leaves file and pattern as they were, not even recentred, and the
// key that declined (Enter) computes no generation.
TEST_F(WriterScenario, ReplaceDeclinedLeavesFileAndPatternUntouched) {
  const std::string old = Records(kBlinker);
  Spit("GLIDER.LIF", old);
  Save("GLIDER");
  script.Check([&] {
    EXPECT_EQ(p.commandSet, ConfirmCommands);
    EXPECT_TRUE(Shows(s, 18));
  });
  script.Key(scan::kEnter);
  script.Wait(5);
  script.Check([&] {
    EXPECT_EQ(Slurp("GLIDER.LIF"), old);
    EXPECT_EQ(lifetest::LiveOrder(p.world), kFar);
    EXPECT_EQ(p.world.name, "far");
    EXPECT_EQ(p.world.generation, 0);
    EXPECT_FALSE(p.Running);
  });
  EXPECT_TRUE(RunWith(kFar));
}

// Names match without regard to case: the existing spelling is asked about and replaced.
TEST_F(WriterScenario, ReplaceConfirmedWritesIntoTheExistingFileOfAnyCase) {
  Spit("glider.lif", Records(kBlinker));
  Save("GLIDER");
  script.Check([&] { EXPECT_TRUE(Shows(s, 18)); });
  script.Key(scan::kY);
  script.Wait(5);
  script.Check([&] {
    EXPECT_EQ(Slurp("glider.lif"), Records(Centred(kFar)));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"far.lif", "glider.lif"}));
    EXPECT_EQ(p.world.name, "GLIDER");
    EXPECT_EQ(p.commandSet, BirthCommands);
    EXPECT_EQ(p.world.generation, 0);
  });
  EXPECT_TRUE(RunWith(kFar));
}

// A read-only file is absent for the question, and creating over it fails and says so.
TEST_F(WriterScenario, SavingOverAReadOnlyFileIsAnAccessError) {
  Spit("GLIDER.LIF", Records(kBlinker));
  chmod("GLIDER.LIF", 0444);
  Save("GLIDER");
  script.Check([&] {
    EXPECT_TRUE(Shows(s, 25));
    EXPECT_EQ(p.commandSet, MessageCommands);
  });
  script.Key(scan::kEsc);
  script.Check([&] {
    EXPECT_EQ(Slurp("GLIDER.LIF"), Records(kBlinker));
    EXPECT_EQ(p.world.population, 5);
  });
  EXPECT_TRUE(RunWith(kFar));
}

TEST_F(WriterScenario, AFailedSaveSaysSoAndLeavesThePreviousFileByteForByte) {
  const std::string old = Records(kBlinker);
  Spit("GLIDER.LIF", old);
  script.Key(scan::kF2);
  script.Type("GLIDER");
  script.Check([&] { platform::InjectWriteFailureAfter(3); });
  script.Key(scan::kEnter);
  script.Key(scan::kY);
  script.Check([&] {
    EXPECT_TRUE(Shows(s, 25));
    platform::InjectWriteFailureAfter(-1);
  });
  script.Key(scan::kEsc);
  script.Check([&] {
    EXPECT_EQ(Slurp("GLIDER.LIF"), old);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"GLIDER.LIF", "far.lif"}));
    EXPECT_EQ(p.world.population, 5);
  });
  // A new file that cannot be written does not appear at all.
  script.Check([&] { platform::InjectWriteFailureAfter(0); });
  Save("NEWONE");
  script.Check([&] {
    EXPECT_TRUE(Shows(s, 25));
    platform::InjectWriteFailureAfter(-1);
  });
  script.Key(scan::kEsc);
  script.Check([&] { EXPECT_FALSE(fs::exists("NEWONE.LIF")); });
  EXPECT_TRUE(RunWith(kFar));
}

// A save that runs out of space says so with a caption of its own, in either
// language, and leaves the old file as it was.
TEST_F(WriterScenario, ASaveWithoutSpaceSaysDiskFullAndLeavesTheOldFile) {
  const std::string old = Records(kBlinker);
  Spit("GLIDER.LIF", old);
  const std::pair<int, bool> cases[] = {{ENOSPC, false}, {EDQUOT, true}};
  for (const auto& [error, english] : cases) {
    if (english) script.Key(scan::kRightShift);
    script.Key(scan::kF2);
    script.Type("GLIDER");
    script.Check([&, error = error] { platform::InjectWriteFailureAfter(3, error); });
    script.Key(scan::kEnter);
    script.Key(scan::kY);
    script.Check([&, english = english] {
      EXPECT_EQ(p.Language, english ? 1 : 0);
      EXPECT_TRUE(Shows(s, 27));
      EXPECT_FALSE(Shows(s, 25));
      platform::InjectWriteFailureAfter(-1);
    });
    script.Key(scan::kEsc);
    script.Check([&] {
      EXPECT_EQ(Slurp("GLIDER.LIF"), old);
      EXPECT_EQ(Entries(), (std::vector<std::string>{"GLIDER.LIF", "far.lif"}));
      EXPECT_EQ(p.world.name, "far");
    });
  }
  EXPECT_TRUE(RunWith(kFar));
}

// A save that fails keeps the pattern's name and place: the old name is not
// given to a file that was never written.
TEST_F(WriterScenario, AFailedSaveKeepsTheNameAndThePlace) {
  script.Check([&] { platform::InjectWriteFailureAfter(0); });
  Save("NEWONE");
  script.Check([&] {
    EXPECT_TRUE(Shows(s, 25));
    platform::InjectWriteFailureAfter(-1);
  });
  script.Key(scan::kEsc);
  script.Check([&] {
    EXPECT_EQ(p.world.name, "far");
    EXPECT_EQ(lifetest::LiveOrder(p.world), kFar);
    lifetest::ExpectSound(p.world, true);
    EXPECT_FALSE(fs::exists("NEWONE.LIF"));
  });
  // A save that works afterwards still recentres and renames.
  Save("NEWONE");
  script.Check([&] {
    EXPECT_EQ(p.world.name, "NEWONE");
    EXPECT_EQ(lifetest::LiveOrder(p.world), Centred(kFar));
    EXPECT_EQ(Slurp("NEWONE.LIF"), Records(Centred(kFar)));
  });
  EXPECT_TRUE(RunWith(kFar));
}

// Whatever the program writes loads back as the same cells in the same
// order: a saved pattern and the snapshot of generation 0, wherever the
// pattern lies (large coordinates make printable records).
class RoundTrip : public WriterScenario, public ::testing::WithParamInterface<Cell> {};

TEST_P(RoundTrip, SavedAndSnapshotPatternsLoadBackTheSame) {
  const std::vector<Cell> start = Shifted(kGlider, GetParam().first, GetParam().second);
  std::vector<Cell> saved;
  Save("G");
  script.Check([&] { saved = lifetest::LiveOrder(p.world); });
  script.Key(scan::kDel, true);
  Dialog(scan::kF3, "G");
  script.Check([&] {
    EXPECT_EQ(p.commandSet, BirthCommands);
    EXPECT_EQ(lifetest::LiveOrder(p.world), saved);
  });
  // The snapshot keeps the pattern where it stands.
  Dialog(scan::kF3, "FAR");
  script.Key(scan::kEnter);
  script.Wait(5);
  script.Key(scan::kDel, true);
  script.Key(scan::kIns, true);
  script.Wait(5);
  script.Check([&] {
    EXPECT_EQ(p.world.name, "WORK");
    EXPECT_EQ(lifetest::LiveOrder(p.world), start);
  });
  EXPECT_TRUE(RunWith(start));
}

INSTANTIATE_TEST_SUITE_P(Positions, RoundTrip,
                         ::testing::Values(Cell{0, 0}, Cell{1000000000, 1000000000}, Cell{INT32_MIN, INT32_MAX - 2},
                                           Cell{0x41414141, 0x41414141}, Cell{-0x41414141, -0x41414141}),
                         [](const auto& info) { return "at_" + std::to_string(info.index); });

// Two files whose names differ only in case: a row names its own file, for
// loading, saving and removing alike.
struct TwinCase {
  const char* name;
  uint8_t fkey;
  int row;  // 1: GLIDER.LIF, 2: glider.lif (rows 2 and 3 of the list)
};

class CaseTwins : public WriterScenario, public ::testing::WithParamInterface<TwinCase> {};

TEST_P(CaseTwins, ARowActsOnItsOwnFile) {
  const TwinCase& c = GetParam();
  const std::string upper = Records(kGlider), lower = Records(kBlinker);
  Spit("GLIDER.LIF", upper);
  Spit("glider.lif", lower);
  const std::string chosen = c.row == 1 ? "GLIDER.LIF" : "glider.lif";
  const std::string other = c.row == 1 ? "glider.lif" : "GLIDER.LIF";
  const std::string otherBytes = c.row == 1 ? lower : upper;
  script.Key(c.fkey);
  script.Key(scan::kHome);  // row 1 is far.lif
  for (int i = 0; i < c.row; ++i) script.Key(scan::kDown);
  script.Key(scan::kIns);
  script.Check([&] { EXPECT_EQ(p.nameField.text, c.row == 1 ? "GLIDER" : "glider"); });
  script.Key(scan::kEnter);
  if (c.fkey != scan::kF3) {
    script.Check([&] { EXPECT_TRUE(Shows(s, c.fkey == scan::kF2 ? 18 : 19)); });
    script.Key(scan::kY);
  }
  script.Wait(5);
  script.Check([&] {
    EXPECT_EQ(Slurp(other), otherBytes);
    if (c.fkey == scan::kF3) {
      EXPECT_EQ(lifetest::LiveOrder(p.world), c.row == 1 ? kGlider : kBlinker);
      EXPECT_EQ(p.world.name, c.row == 1 ? "GLIDER" : "glider");
    } else if (c.fkey == scan::kF2) {
      EXPECT_EQ(Slurp(chosen), Records(Centred(kFar)));
      EXPECT_EQ(p.world.name, c.row == 1 ? "GLIDER" : "glider");
    } else {
      EXPECT_FALSE(fs::exists(chosen));
    }
  });
  EXPECT_TRUE(RunWith(kFar));
}

INSTANTIATE_TEST_SUITE_P(Files, CaseTwins,
                         ::testing::Values(TwinCase{"load_upper", scan::kF3, 1}, TwinCase{"load_lower", scan::kF3, 2},
                                           TwinCase{"save_upper", scan::kF2, 1}, TwinCase{"save_lower", scan::kF2, 2},
                                           TwinCase{"remove_upper", scan::kF8, 1},
                                           TwinCase{"remove_lower", scan::kF8, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RemoveCase {
  const char* name;
  const char* file;  // what exists before (empty: nothing)
  bool readOnly;
  uint8_t answer;  // 0: a message, not a question
  int caption;
  bool remains;
};

class RemoveScenario : public WriterScenario, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(RemoveScenario, AsksOrTellsAndRemovesOnlyOnYes) {
  const RemoveCase& c = GetParam();
  if (*c.file) Spit(c.file, "12345678");
  if (c.readOnly) chmod(c.file, 0444);
  Remove("GLIDER");
  script.Check([&] {
    EXPECT_TRUE(Shows(s, c.caption));
    EXPECT_EQ(p.commandSet, c.answer ? ConfirmCommands : MessageCommands);
  });
  // Enter closes the box and must not then compute a generation.
  script.Key(c.answer ? c.answer : scan::kEnter);
  script.Wait(5);
  script.Check([&] {
    if (*c.file) {
      EXPECT_EQ(fs::exists(c.file), c.remains);
    }
    EXPECT_EQ(p.world.generation, 0);
    EXPECT_EQ(p.commandSet, BirthCommands);
  });
  EXPECT_TRUE(RunWith(kFar));
}

INSTANTIATE_TEST_SUITE_P(Files, RemoveScenario,
                         ::testing::Values(RemoveCase{"missing", "", false, 0, 20, false},
                                           RemoveCase{"readonly", "GLIDER.LIF", true, 0, 25, true},
                                           RemoveCase{"declined", "GLIDER.LIF", false, scan::kEnter, 19, true},
                                           RemoveCase{"confirmed", "GLIDER.LIF", false, scan::kY, 19, false},
                                           RemoveCase{"confirmed_any_case", "Glider.lif", false, scan::kY, 19, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The snapshot is written by a step from generation 0 only.
TEST_F(WriterScenario, SingleStepFromGenerationZeroWritesTheSnapshot) {
  script.Key(scan::kEnter);
  script.Wait(5);
  script.Check([&] {
    p.snapshotWriter.Finish();
    EXPECT_EQ(p.world.generation, 1);
    EXPECT_EQ(Slurp("WORK.TIM"), Records(kFar));
  });
  for (int i = 0; i < 4; ++i) script.Key(scan::kEnter);
  script.Wait(5);
  script.Check([&] {
    EXPECT_EQ(p.world.generation, 5);
    fs::remove("WORK.TIM");
  });
  script.Key(scan::kEnter);
  script.Wait(5);
  script.Check([&] {
    EXPECT_EQ(p.world.generation, 6);
    EXPECT_FALSE(fs::exists("WORK.TIM"));
  });
  EXPECT_TRUE(RunWith(kFar));
}

TEST_F(WriterScenario, ReturnToBirthRestoresGenerationZeroAlsoAcrossARestart) {
  for (int i = 0; i < 5; ++i) script.Key(scan::kEnter);
  script.Wait(5);
  script.Check([&] { ASSERT_EQ(p.world.generation, 5); });
  // Return to birth is offered once the evolved field is cleared.
  script.Key(scan::kDel, true);
  script.Key(scan::kIns, true);
  script.Wait(5);
  script.Check([&] {
    EXPECT_EQ(p.world.generation, 0);
    EXPECT_EQ(p.world.population, 5);
    EXPECT_EQ(p.world.name, "WORK");
    EXPECT_EQ(lifetest::LiveOrder(p.world), kFar);
    EXPECT_EQ(p.world.changeCount, 5);
    EXPECT_EQ(p.commandSet, BirthCommands);
    EXPECT_EQ(p.DialogRequest, 0);
    lifetest::ExpectSound(p.world, true);
  });
  EXPECT_TRUE(RunWith(kFar));

  Session next;
  DialogScript again(next);
  again.Check([&] {
    EXPECT_EQ(next.program.world.name, "WORK");
    EXPECT_EQ(lifetest::LiveOrder(next.program.world), kFar);
    EXPECT_EQ(next.program.world.generation, 0);
  });
  EXPECT_TRUE(again.RunToQuit({"/r"}));
}

struct SnapshotCase {
  const char* name;
  int size;  // -1: no snapshot
};

class BrokenSnapshot : public WriterScenario, public ::testing::WithParamInterface<SnapshotCase> {};

// A missing or damaged snapshot is found out before anything is cleared.
TEST_P(BrokenSnapshot, ReturnToBirthChangesNothing) {
  if (GetParam().size >= 0) Spit("WORK.TIM", Records(kBlinker).substr(0, GetParam().size));
  script.Key(scan::kIns, true);
  script.Wait(5);
  script.Check([&] {
    EXPECT_EQ(lifetest::LiveOrder(p.world), kFar);
    EXPECT_EQ(p.world.name, "far");
    EXPECT_EQ(p.world.generation, 0);
    EXPECT_EQ(p.DialogRequest, 0);
    EXPECT_EQ(p.commandSet, BirthCommands);
    lifetest::ExpectSound(p.world, true);
  });
  EXPECT_TRUE(RunWith(kFar));
}

INSTANTIATE_TEST_SUITE_P(Snapshots, BrokenSnapshot,
                         ::testing::Values(SnapshotCase{"missing", -1}, SnapshotCase{"size12", 12},
                                           SnapshotCase{"size3", 3}, SnapshotCase{"empty", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A snapshot that cannot be written says nothing, the run goes on, and the
// older snapshot is the one that comes back.
TEST_F(WriterScenario, AFailedSnapshotKeepsTheOlderOne) {
  Spit("WORK.TIM", Records(kBlinker));
  script.Check([&] { platform::InjectWriteFailureAfter(0); });
  script.Key(scan::kEnter);
  script.Wait(5);
  script.Check([&] {
    p.snapshotWriter.Finish();
    platform::InjectWriteFailureAfter(-1);
    EXPECT_EQ(p.world.generation, 1);
    EXPECT_EQ(p.commandSet, EvolvedCommands);
    EXPECT_EQ(Slurp("WORK.TIM"), Records(kBlinker));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"WORK.TIM", "far.lif"}));
  });
  script.Key(scan::kDel, true);
  script.Key(scan::kIns, true);
  script.Wait(5);
  script.Check([&] { EXPECT_EQ(lifetest::LiveOrder(p.world), kBlinker); });
  EXPECT_TRUE(RunWith(kFar));
}

TEST_F(WriterScenario, OutOfMemoryWhileReturningToBirthAndDelRecovers) {
  Spit("WORK.TIM", Records(lifetest::RandomSoup(3, 0, 0, 40, 50)));
  script.Check([&] { p.world.SetNodeCap(300); });
  script.Key(scan::kIns, true);
  script.Wait(5);
  script.Check([&] {
    EXPECT_TRUE(p.OutOfMemory);
    EXPECT_EQ(p.commandSet, OutOfMemoryCommands);
    EXPECT_GT(p.world.population, 0);
    EXPECT_EQ(p.DialogRequest, 0);
    int ink = 0;  // the notice in the menu
    for (int y = 350; y <= 370; ++y)
      for (int x = 460; x <= 630; ++x) ink += s.Pixel(x, y) != s.Pixel(461, 351);
    EXPECT_GT(ink, 20);
    // The cells read so far stay as a sound list of live cells.
    lifetest::ExpectSound(p.world, false);
    p.world.SetNodeCap(1 << 20);
  });
  // Cells can still be set in this state; the list keeps its order.
  script.Key(scan::kSpace);
  script.Check([&] { lifetest::ExpectSound(p.world, false); });
  script.Key(scan::kDel, true);
  script.Check([&] {
    EXPECT_FALSE(p.OutOfMemory);
    EXPECT_EQ(p.world.population, 0);
    EXPECT_EQ(p.world.NodesInUse(), 0u);
    EXPECT_EQ(p.commandSet, EmptyFieldCommands);
  });
  script.Key(scan::kSpace);
  script.Key(scan::kRight);
  script.Key(scan::kSpace);
  script.Key(scan::kRight);
  script.Key(scan::kSpace);
  script.Key(scan::kEnter);
  script.Wait(5);
  script.Check([&] {
    EXPECT_EQ(lifetest::LiveSet(p.world), (lifetest::CellSet{{1, -1}, {1, 0}, {1, 1}}));
    lifetest::ExpectSound(p.world, true);
  });
  EXPECT_TRUE(RunWith(kFar));
}

// The snapshot written behind the run holds the records today's writer gives
// for the cells in list order, past a block of them, and Ins reads them back.
TEST_F(WriterScenario, TheSnapshotBehindTheRunHoldsTheCellsInListOrder) {
  std::vector<Cell> soup = lifetest::RandomSoup(7, -50, 20, 120, 40);
  std::shuffle(soup.begin(), soup.end(), std::mt19937(7));
  ASSERT_GT(soup.size(), 4096u);
  std::vector<Cell> order;
  script.Check([&] {
    order = lifetest::LiveOrder(p.world);
    ASSERT_EQ(formats::WriteCellListRecords("today.tim", p.world), platform::kFileOk);
  });
  script.Key(scan::kEnter);
  script.Wait(3);
  script.Check([&] {
    EXPECT_TRUE(p.snapshotWriter.Busy()) << "written behind the run";
    p.snapshotWriter.Finish();
    EXPECT_EQ(Slurp("WORK.TIM"), Slurp("today.tim"));
    EXPECT_EQ(Slurp("WORK.TIM"), Records(order));
  });
  script.Key(scan::kDel, true);
  script.Key(scan::kIns, true);
  script.Wait(3);
  script.Check([&] { EXPECT_EQ(lifetest::LiveOrder(p.world), order); });
  EXPECT_TRUE(RunWith(soup));
}

// The snapshot's writer held back (the test knob) until a given time: what
// needs its file has to wait for it.
class HeldWriter : public WriterScenario {
 protected:
  void SetUp() override { p.snapshotWriter.Hold(true); }
  // From a little before `at` polls cost enough for the clock to get there
  // while the program waits; at `at` the writer is let go (the clock then
  // hardly moves until it is done), and what the program was doing is noted.
  void ReleaseAt(double at) {
    s.machine.At(at - 1.5, [this] { s.machine.SetPollCost(1.0 / 16); });
    s.machine.At(at, [this] {
      waitedFor = p.wait.depth > 0 && !fs::exists("WORK.TIM");
      generationThen = p.world.generation;
      s.machine.SetPollCost(1.0 / 4096);
      p.snapshotWriter.Hold(false);
    });
  }
  bool waitedFor = false;
  int32_t generationThen = -1;
};

TEST_F(HeldWriter, ReturnToBirthWaitsForTheSnapshot) {
  script.Key(scan::kEnter);  // one generation; its snapshot is held
  script.Key(scan::kDel, true);
  script.Key(scan::kIns, true);
  ReleaseAt(script.Time());
  script.Wait(3);
  script.Check([&] {
    EXPECT_TRUE(waitedFor);
    EXPECT_EQ(p.world.generation, 0);
    EXPECT_EQ(p.world.name, "WORK");
    EXPECT_EQ(lifetest::LiveOrder(p.world), kFar);
  });
  EXPECT_TRUE(RunWith(kFar));
}

TEST_F(HeldWriter, ASecondRunStartWaitsForTheFirstSnapshotAndLeavesItsOwn) {
  script.Key(scan::kEnter);
  script.Key(scan::kDel, true);
  script.Key(scan::kSpace);  // a new generation 0: the cell at the cursor
  std::vector<Cell> born;
  script.Check([&] { born = lifetest::LiveOrder(p.world); });
  script.Key(scan::kEnter);
  ReleaseAt(script.Time());
  script.Wait(3);
  script.Check([&] {
    EXPECT_TRUE(waitedFor);
    EXPECT_EQ(generationThen, 0) << "the run waited before its generation";
    EXPECT_EQ(p.world.generation, 1);
    p.snapshotWriter.Finish();
    ASSERT_EQ(born.size(), 1u);
    EXPECT_EQ(Slurp("WORK.TIM"), Records(born));
  });
  EXPECT_TRUE(RunWith(kFar));
}

// Every way out (F10, the window's close button) waits for the snapshot.
class HeldWriterAtExit : public HeldWriter, public ::testing::WithParamInterface<bool> {};

TEST_P(HeldWriterAtExit, LeavesTheWholeSnapshot) {
  Spit("far.lif", Records(kFar));
  script.Key(scan::kEnter);
  if (GetParam())
    s.machine.Close(script.Time());
  else
    script.Key(scan::kF10);
  ReleaseAt(script.Time() + 1);
  s.machine.SetTimeLimit(script.Time() + 2000);
  EXPECT_EQ(s.Run({"far.lif"}), 0);
  EXPECT_FALSE(s.machine.TimedOut());
  EXPECT_TRUE(waitedFor);
  EXPECT_EQ(Slurp("WORK.TIM"), Records(kFar));
}

INSTANTIATE_TEST_SUITE_P(Exits, HeldWriterAtExit, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "close_button" : "f10"; });

// Killing the writer at any moment leaves the old file or the new one, whole.
TEST(SafeSave, KilledDuringALargeWriteLeavesTheOldOrTheNewFileWhole) {
  ScopedTempDir dir;
  const std::string old = Records(kBlinker);
  const int kCells = 1 << 21;  // 16 MiB
  for (int round = 0; round < 4; ++round) {
    Spit("BIG.LIF", old);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) {
        int i = 0;
        formats::WriteCellRecords("BIG.LIF", [&](int32_t& x, int32_t& y) {
          if (i == kCells) return false;
          x = i;
          y = -i;
          ++i;
          return true;
        });
      }
    }
    // Odd rounds first let one write complete, so the kill hits a later one.
    const bool afterOne = round % 2 == 1;
    const uintmax_t full = static_cast<uintmax_t>(kCells) * 8;
    bool committed = !afterOne, seen = false;
    for (long scans = 0; !seen; ++scans) {
      if (scans > 50000000 || waitpid(child, nullptr, WNOHANG) != 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        FAIL() << "the writer never got under way";
      }
      std::error_code ec;
      if (!committed) committed = fs::file_size("BIG.LIF", ec) == full && !ec;
      if (!committed) continue;
      // Kill while a temporary file is partly written: the write is under way.
      for (const auto& e : fs::directory_iterator("."))
        if (e.path().filename().string().rfind(".BIG.LIF.tmp-", 0) == 0) {
          uintmax_t size = fs::file_size(e.path(), ec);
          if (!ec && size > 0 && size < full) seen = true;
        }
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string now = Slurp("BIG.LIF");
    if (afterOne) {
      EXPECT_NE(now, old);
    }
    if (now != old) {
      ASSERT_EQ(now.size(), static_cast<size_t>(kCells) * 8);
      for (int i : {0, 1, kCells / 2, kCells - 1}) {
        const std::string rec = now.substr(static_cast<size_t>(i) * 8, 8);
        EXPECT_EQ(rec, Records({{i, -i}})) << i;
      }
    }
    // Only the named file and possibly the killed writer's hidden temporary remain.
    for (const auto& name : Entries()) EXPECT_TRUE(name == "BIG.LIF" || name.rfind(".BIG.LIF.tmp-", 0) == 0) << name;
    for (const auto& e : fs::directory_iterator("."))
      if (e.path().filename() != "BIG.LIF") fs::remove(e.path());
  }
}

// The write goes through the universe's live part in list order.
TEST(SafeSave, WritesTheLivePartInListOrder) {
  ScopedTempDir dir;
  life::World u;
  ASSERT_TRUE(lifetest::Load(u, kFar));
  ASSERT_TRUE(formats::WriteCellListFile("x.lif", u));
  EXPECT_EQ(Slurp("x.lif"), Records(kFar));  // candidates are never written
}

}  // namespace

namespace {

// Names from the dialog never reach another directory.
TEST(DialogNames, SaveAndRemoveRefuseNamesWithADirectoryPart) {
  ScopedTempDir dir;
  std::filesystem::create_directory("sub");
  Spit("sub/X.LIF", "12345678");
  Session s;
  ASSERT_TRUE(s.Start());
  Program& p = s.program;
  ASSERT_TRUE(p.world.AddLoaded(0, 0));
  s.machine.Tap(s.machine.Time() + 2, scan::kY);
  SavePattern(p, "../EVIL.LIF");
  EXPECT_TRUE(Shows(s, 25));
  EXPECT_FALSE(fs::exists("../EVIL.LIF"));
  s.machine.Tap(s.machine.Time() + 2, scan::kY);
  RemovePatternFile(p, "sub/X.LIF");
  EXPECT_TRUE(Shows(s, 25));
  EXPECT_TRUE(fs::exists("sub/X.LIF"));
  EXPECT_EQ(p.PendingKey, 0);
}

}  // namespace
