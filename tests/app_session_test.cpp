// Whole-program scenarios: the real start-up and main loop on the headless
// machine, driven by scan code bytes, mouse events and the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/dispatch.h"
#include "app/menu.h"
#include "app/screen.h"
#include "panels/layout.h"
#include "tests/harness.h"
#include "ui/mouse.h"

namespace {

using Cells = std::vector<std::pair<int32_t, int32_t>>;

// n blinkers in a row, far enough apart not to touch, plus the lonely cells given.
Cells Blinkers(int n, int lonely = 0) {
  // A vertical blinker stands at x = 0, 5, 10 and so on. Turned flat it reaches one cell to each
  // side, so x = 1 and the next one's x = 4 are the closest cells, with no shared neighbour
  // between them, and each blinker keeps its own rhythm.
  Cells cells;
  for (int i = 0; i < n; ++i)
    for (int d = -1; d <= 1; ++d) cells.push_back({i * 5, d});
  // Row 40 is far below the blinkers' rows -1 to 1, so a lonely cell has no neighbours, dies in
  // the first generation and adds exactly one change.
  for (int i = 0; i < lonely; ++i) cells.push_back({i * 5, 40});
  return cells;
}

// A square block of blinkers, about 3 * side * side cells.
Cells BlinkerField(int side) {
  // The subtraction centres the block on the plane's origin: with side 60 the offset is 150, so
  // columns run from -150 to 145 and rows from -151 to 146, 10800 cells in all.
  Cells cells;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c)
      for (int d = -1; d <= 1; ++d) cells.push_back({c * 5 - side * 5 / 2, r * 5 + d - side * 5 / 2});
  return cells;
}

// Every scenario is written before it runs: Tap, Mouse and At only schedule, and Run then plays
// the events. The callbacks capture locals by reference, so those must outlive Run. Expectations
// come after it, when F10 has already cleared the field, which is why the state of interest is
// copied out in a callback.
class SessionTest : public ::testing::Test {
 protected:
  // A scenario whose end key gets lost stops at this virtual time and shows up in TimedOut,
  // instead of looping forever.
  void SetUp() override { s.machine.SetTimeLimit(5000); }
  Program& p() { return s.program; }
  platform::HeadlessMachine& m() { return s.machine; }
  // Declared before the session, so the directory exists before the program is built and is
  // removed only after the program is destroyed.
  ScopedTempDir dir;
  Session s;
};

TEST_F(SessionTest, NoArgumentStartsEmptyAndF10EndsWithZero) {
  CommandSet seen{};
  // The start value differs from the expected 0, so a callback that never fired fails the test
  // instead of passing by luck.
  int32_t population = -1;
  m().At(5, [&] {
    seen = p().commandSet;
    population = p().world.population;
  });
  m().Tap(10, scan::kF10);
  EXPECT_EQ(s.Run(), 0);
  EXPECT_FALSE(m().TimedOut());
  EXPECT_EQ(seen, EmptyFieldCommands);
  EXPECT_EQ(population, 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no file is read or written";
}

TEST_F(SessionTest, EnterComputesOneGenerationAndShowsEvolvedCommands) {
  // A blinker made with Space and the grey arrows.
  m().Tap(2, scan::kSpace);
  // The last argument sends the code as an extended key, which is what makes it the grey arrow and
  // not the keypad one.
  m().Tap(5, scan::kRight, true);
  m().Tap(8, scan::kSpace);
  m().Tap(11, scan::kRight, true);
  m().Tap(14, scan::kSpace);
  CommandSet before{}, after{};
  int32_t populationBefore = 0, generation = -1, generationLater = -1;
  m().At(18, [&] {
    before = p().commandSet;
    populationBefore = p().world.population;
  });
  m().Tap(20, scan::kEnter);
  m().At(30, [&] {
    after = p().commandSet;
    generation = p().world.generation;
  });
  // At the starting speed a continuous run makes a generation every 10 ticks, so 30 ticks after
  // the first look a run started by mistake would have moved the count on.
  m().At(60, [&] { generationLater = p().world.generation; });
  m().Tap(70, scan::kF10);
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(populationBefore, 3);
  EXPECT_EQ(before, BirthCommands);
  EXPECT_EQ(after, EvolvedCommands);
  EXPECT_EQ(generation, 1);
  EXPECT_EQ(generationLater, 1) << "one generation only";
  EXPECT_TRUE(std::filesystem::exists("WORK.TIM")) << "the step from generation 0 keeps the snapshot";
}

TEST_F(SessionTest, KeypadEnterRunsAndEnterStopsAfterTheGenerationInProgress) {
  WriteCellList("b.lif", Blinkers(1));
  CommandSet during{};
  bool runningDuring = false;
  int32_t atStop = -1, stopped1 = -1, stopped2 = -1;
  bool runningAfter = true;
  // The extended Enter is the keypad's and starts a run; the plain one at tick 40 stops it. With
  // generations 10 ticks apart from tick 5 on, at least two are done by then.
  m().Tap(5, scan::kEnter, true);
  m().At(40, [&] {
    during = p().commandSet;
    runningDuring = p().Running;
    atStop = p().world.generation;
  });
  m().Tap(40, scan::kEnter);
  m().At(70, [&] {
    stopped1 = p().world.generation;
    runningAfter = p().Running;
  });
  // A second look 50 ticks after the first, time for about five more generations if the run had
  // only been delayed and not stopped.
  m().At(120, [&] { stopped2 = p().world.generation; });
  CommandSet afterStop{};
  m().At(121, [&] { afterStop = p().commandSet; });
  m().Tap(130, scan::kF10);
  EXPECT_EQ(s.Run({"b.lif"}), 0);
  EXPECT_TRUE(runningDuring);
  EXPECT_EQ(during, RunningCommands);
  EXPECT_GE(atStop, 2);
  // Enter lands in the speed wait of a generation: that generation was the last.
  EXPECT_GE(stopped1, atStop);
  // One more than the sample is allowed, since the sample and the key fall on the same tick and
  // the generation in progress is still completed.
  EXPECT_LE(stopped1, atStop + 1);
  EXPECT_EQ(stopped2, stopped1);
  EXPECT_FALSE(runningAfter);
  EXPECT_EQ(afterStop, EvolvedCommands);
}

TEST_F(SessionTest, ContinuousRunWaitsFiftyMinusSpeedTicks) {
  WriteCellList("b.lif", Blinkers(1));
  // Speed 40 at start; after five full stops 45.
  std::vector<std::pair<uint64_t, int32_t>> samples;
  // Two samples a tick, from 2 to 201.5, so a change of generation is always stamped with the tick
  // it happened in and the differences below come out exact, not rounded.
  for (int t = 0; t < 400; ++t)
    m().At(2 + t * 0.5, [&] { samples.push_back({m().TickCount(), p().world.generation}); });
  m().Tap(4, scan::kEnter, true);
  // Presses at ticks 100, 103, 106, 109 and 112, each raising the speed by one, from 40 to 45.
  for (int i = 0; i < 5; ++i) m().Tap(100 + 3 * i, scan::kPeriod);
  int32_t speed = 0;
  m().At(140, [&] { speed = p().speed.value; });
  m().Tap(203, scan::kF10);
  EXPECT_EQ(s.Run({"b.lif"}), 0);
  EXPECT_EQ(speed, 45);
  // Ticks between generation changes, early (speed 40) and late (speed 45).
  std::vector<uint64_t> changes;
  for (size_t i = 1; i < samples.size(); ++i)
    if (samples[i].second != samples[i - 1].second) changes.push_back(samples[i].first);
  std::vector<uint64_t> early, late;
  for (size_t i = 1; i < changes.size(); ++i) {
    // Both ends of an early interval lie before the first speed key at tick 100.
    if (changes[i - 1] >= 10 && changes[i] < 95) early.push_back(changes[i] - changes[i - 1]);
    // Late intervals start well after the last speed key at tick 112. Those in between mix two
    // speeds and are left out; no upper bound is needed, as sampling ends before F10.
    if (changes[i - 1] >= 150) late.push_back(changes[i] - changes[i - 1]);
  }
  // The loops below would pass on empty lists, so a run that never got going has to fail here.
  ASSERT_GE(early.size(), 3u);
  ASSERT_GE(late.size(), 3u);
  for (uint64_t d : early) EXPECT_EQ(d, 10u);
  for (uint64_t d : late) EXPECT_EQ(d, 5u);
}

TEST_F(SessionTest, GreyDelClears) {
  WriteCellList("b.lif", Blinkers(2));
  int32_t loaded = 0, cleared = -1;
  CommandSet set{};
  m().At(3, [&] { loaded = p().world.population; });
  m().Tap(5, scan::kDel, true);
  m().At(10, [&] {
    cleared = p().world.population;
    set = p().commandSet;
  });
  m().Tap(12, scan::kF10);
  EXPECT_EQ(s.Run({"b.lif"}), 0);
  EXPECT_EQ(loaded, 6);
  EXPECT_EQ(cleared, 0);
  EXPECT_EQ(set, EmptyFieldCommands);
}

TEST_F(SessionTest, F10DuringARunCompletesTheGenerationAndEndsWithZero) {
  WriteCellList("b.lif", Blinkers(3));
  m().Tap(4, scan::kEnter, true);
  m().Tap(33, scan::kF10);
  EXPECT_EQ(s.Run({"b.lif"}), 0);
  EXPECT_FALSE(m().TimedOut());
  // Blinkers never die out, so an empty plane can only come from F10 clearing it, not from the
  // generations computed before.
  EXPECT_EQ(p().world.population, 0);
  EXPECT_EQ(p().commandSet, EmptyFieldCommands);
}

TEST_F(SessionTest, F1DuringAGenerationIsLost) {
  // A generation long enough to press a key in: each handled cell is a poll.
  WriteCellList("big.lif", BlinkerField(60));
  // At 1/1024 tick a poll, the 10800 live cells alone take more than 10 ticks, so F1 at tick 33
  // falls inside the generation that Enter started at tick 30.
  m().SetPollCost(1.0 / 1024);
  m().SetTimeLimit(20000);
  bool inGeneration = false;
  bool helpOpened = false;
  // The flag is latched over samples every half tick up to 299.5, so help opening late, after the
  // generation ends, is caught too.
  for (int t = 0; t < 600; ++t) m().At(t * 0.5, [&] { helpOpened = helpOpened || p().DialogRequest == 5; });
  double enterAt = 0;
  m().At(30, [&] { enterAt = m().Time(); });
  m().Tap(30, scan::kEnter);
  m().Tap(33, scan::kF1);
  m().At(34.5, [&] { inGeneration = p().world.progressCount != 0; });  // cells handled so far
  m().Tap(80, scan::kF10);
  EXPECT_EQ(s.Run({"big.lif"}), 0);
  // Without this, an F1 arriving before or after the generation would make the next check
  // meaningless.
  ASSERT_TRUE(inGeneration) << "the generation must still be in progress when F1 arrives";
  EXPECT_FALSE(helpOpened);
  EXPECT_EQ(p().world.generation, 0) << "F10 clears";
  EXPECT_FALSE(m().TimedOut());
}

TEST_F(SessionTest, ProgressBarMovesFor201ChangesAndNotFor200) {
  // Each blinker loses two cells and gains two, so 50 of them make 50 * 4 = 200 changes, and one
  // lonely cell makes it 201: the two sides of the threshold.
  for (int lonely : {0, 1}) {
    ScopedTempDir d;
    Session t;
    WriteCellList("p.lif", Blinkers(50, lonely));  // 4 changes a blinker, 1 a lonely cell
    t.machine.SetPollCost(1.0 / 32);               // the update spans several ticks
    int16_t filled = 0;
    int32_t changes = 0;
    // The largest values seen are kept, because both counters may be back at zero by the time the
    // scenario ends. Samples every 0.05 tick cover ticks 10 to 30.
    for (int i = 0; i < 400; ++i)
      t.machine.At(10 + i * 0.05, [&] {
        filled = std::max(filled, t.program.progress.filled);
        changes = std::max(changes, t.program.world.changeCount);
      });
    t.machine.Tap(10, scan::kEnter);
    t.machine.Tap(40, scan::kF10);
    EXPECT_EQ(t.Run({"p.lif"}), 0);
    EXPECT_EQ(changes, 200 + lonely);
    if (lonely) {
      EXPECT_GT(filled, 0);
    } else {
      EXPECT_EQ(filled, 0);
    }
  }
}

TEST_F(SessionTest, CommandLineSwitchesAndFileNames) {
  struct Case {
    const char* arg;
    int32_t population;  // 3 from the snapshot, 4 from the file "r", 0 none
  };
  // The switch is the single letter in either case after a slash or a dash, and nothing more. A
  // longer word such as "/rx" is taken as a file name that doesn't exist, and a bare "r" or "./r"
  // names the file.
  const Case cases[] = {{"/r", 3}, {"/R", 3}, {"-r", 3}, {"-R", 3}, {"r", 4}, {"/rx", 0}, {"-rx", 0}, {"./r", 4}};
  for (const Case& c : cases) {
    ScopedTempDir d;
    // Three cells here and four in the other file, so the population alone tells which one was
    // loaded.
    WriteCellList("WORK.TIM", {{0, -1}, {0, 0}, {0, 1}});
    WriteCellList("r", {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    Session t;
    t.machine.SetTimeLimit(500);
    int32_t population = -1;
    std::string name;
    t.machine.Tap(5, scan::kEsc);  // closes a message, if one is shown
    t.machine.At(12, [&] {
      population = t.program.world.population;
      name = t.program.world.name;
    });
    t.machine.Tap(15, scan::kF10);
    EXPECT_EQ(t.Run({c.arg}), 0) << c.arg;
    EXPECT_FALSE(t.machine.TimedOut()) << c.arg;
    EXPECT_EQ(population, c.population) << c.arg;
    if (c.population == 3) {
      EXPECT_EQ(name, "WORK") << c.arg;
    }
  }
}

TEST_F(SessionTest, AnEmptyArgumentIsNoWord) {
  struct Case {
    std::vector<std::string> args;
    int32_t population;
  };
  // Empty arguments are dropped before the words are counted: the last case has two arguments but
  // one word, so it loads the blinker instead of being a usage error.
  const Case cases[] = {{{""}, 0}, {{"", ""}, 0}, {{"", "b.lif"}, 3}};
  for (const Case& c : cases) {
    ScopedTempDir d;
    WriteCellList("b.lif", Blinkers(1));
    Session t;
    t.machine.SetTimeLimit(500);
    CommandSet shown{};
    int32_t population = -1;
    t.machine.At(5, [&] {
      shown = t.program.commandSet;
      population = t.program.world.population;
    });
    t.machine.Tap(8, scan::kF10);
    EXPECT_EQ(t.Run(c.args), 0) << c.args.size();
    EXPECT_EQ(population, c.population) << c.args.size();
    EXPECT_EQ(shown, c.population ? BirthCommands : EmptyFieldCommands) << "no message: " << c.args.size();
  }
}

// A usage error: a usage line on standard error, exit code 2, no window.
TEST_F(SessionTest, TwoArgumentsAreAUsageErrorAndLeaveTheMachineAsFound) {
  WriteCellList("b.lif", Blinkers(1));
  m().SetGraphicsAvailable(false);  // would be exit code 1 if it were tried
  testing::internal::CaptureStderr();
  EXPECT_EQ(s.Run({"b.lif", "/r"}), 2);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("usage: lifeplane"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_FALSE(m().TimedOut()) << "the main loop never ran";
  EXPECT_EQ(p().world.population, 0) << "nothing loaded";
  // No handler of ours is installed any more: keys, ticks and mouse reach nothing.
  p().ClickCountdown = 5;
  // The times are relative to the current clock because events must lie ahead of it. The main loop
  // is over, so the Idle calls below have to deliver them by hand.
  m().KeyBytes(m().Time() + 0.1, {scan::kSpace});
  m().Mouse(m().Time() + 0.2, 1, 300, 300);
  for (int i = 0; i < 5; ++i) m().Idle();
  EXPECT_EQ(p().PendingKey, 0);
  EXPECT_EQ(p().ClickCountdown, 5);
  EXPECT_EQ(p().mouse.MouseX, 0);
}

TEST_F(SessionTest, HelpAndVersionPrintAndEndWithoutGraphics) {
  m().SetGraphicsAvailable(false);  // would be exit code 1 if it were tried
  testing::internal::CaptureStdout();
  EXPECT_EQ(s.Run({"--help"}), 0);
  const std::string help = testing::internal::GetCapturedStdout();
  EXPECT_NE(help.find("Usage"), std::string::npos);
  // A second session, so that each option is tried on a freshly built program.
  Session v;
  v.machine.SetGraphicsAvailable(false);
  testing::internal::CaptureStdout();
  EXPECT_EQ(v.Run({"--version"}), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("lifeplane"), std::string::npos);
}

TEST_F(SessionTest, AFileNamedHelpStaysLoadable) {
  WriteCellList("--help", Blinkers(1));
  int32_t population = 0;
  m().At(5, [&] { population = p().world.population; });
  m().Tap(8, scan::kF10);
  testing::internal::CaptureStdout();
  EXPECT_EQ(s.Run({"./--help"}), 0);
  // Nothing on standard output shows that the path was not mistaken for the option of the same
  // name.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(population, 3);
}

TEST_F(SessionTest, NoGraphicsEndsWithOneAndRestoresTheKeyboard) {
  m().SetGraphicsAvailable(false);
  testing::internal::CaptureStderr();
  EXPECT_EQ(s.Run(), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("graphics"), std::string::npos);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line";
  // The failed start must leave no keyboard handler behind: if one were still installed, this
  // Space would end up in PendingKey.
  m().KeyBytes(m().Time() + 0.1, {scan::kSpace});
  m().Idle();
  m().Idle();
  EXPECT_EQ(p().PendingKey, 0);
}

TEST_F(SessionTest, CloseRequestEndsFromInsideEveryDialog) {
  struct Case {
    uint8_t key;
    bool extended;
    const char* what;
  };
  const Case cases[] = {{scan::kF1, false, "help"},
                        {scan::kF3, false, "load dialog"},
                        {scan::kF7, false, "organism list"},
                        {scan::kF2, false, "save dialog"}};
  for (const Case& c : cases) {
    ScopedTempDir d;
    WriteCellList("b.lif", Blinkers(2));
    // One blinker here against two in the loaded field, so saving over this file by accident would
    // change its size.
    WriteCellList("KEEP.LIF", Blinkers(1));
    const auto keepSize = std::filesystem::file_size("KEEP.LIF");
    Session t;
    t.machine.SetTimeLimit(2000);
    uint8_t dialog = 0;
    t.machine.Tap(5, c.key, c.extended);
    // Sampled between the key at tick 5 and the close at tick 20, to prove that the dialog really
    // was open when the request came. There is no F10 here, so only the close request can end the
    // run.
    t.machine.At(15, [&] { dialog = t.program.DialogRequest; });
    t.machine.Close(20);
    EXPECT_EQ(t.Run({"b.lif"}), 0) << c.what;
    EXPECT_NE(dialog, 0) << c.what << " was open";
    EXPECT_FALSE(t.machine.TimedOut()) << c.what;
    EXPECT_EQ(t.program.DialogRequest, 0);
    EXPECT_EQ(t.program.world.population, 0) << "ended as F10 does";
    EXPECT_EQ(std::filesystem::file_size("KEEP.LIF"), keepSize) << "nothing overwritten";
  }
}

TEST_F(SessionTest, CloseRequestDuringAMessageBox) {
  // A missing file on the command line shows a message that waits for a key.
  m().Close(10);
  EXPECT_EQ(s.Run({"MISSING.LIF"}), 0);
  EXPECT_FALSE(m().TimedOut());
}

TEST_F(SessionTest, CloseRequestDuringARun) {
  WriteCellList("b.lif", Blinkers(1));
  m().Tap(4, scan::kEnter, true);
  m().Close(30);
  EXPECT_EQ(s.Run({"b.lif"}), 0);
  EXPECT_FALSE(m().TimedOut());
  // Generations start about 10 ticks apart from tick 4, so the pause running at tick 30 would last
  // until about 34 if it were waited out.
  EXPECT_LT(m().Time(), 31) << "no waiting out the speed pause";
}

TEST_F(SessionTest, ButtonHeldOnAMenuButtonActsOnce) {
  m().Mouse(2, 0, 540, 227);   // Language
  m().Mouse(4, 1, 540, 227);   // pressed ...
  m().Mouse(40, 0, 540, 227);  // ... for 36 ticks
  // 9 is not the expected value, so a missed sample can't pass for a change of language.
  uint8_t language = 9;
  m().At(45, [&] { language = p().Language; });
  m().Tap(50, scan::kF10);
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(language, 1);
}

TEST_F(SessionTest, LeftClickTogglesOnlyWhileLoadIsOffered) {
  // Three clicks make a blinker on the empty field (cell size 5, no scrolling).
  for (int i = 0; i < 3; ++i) {
    // At 5 pixels a cell, x = 232, 237 and 242 give window columns 43, 44 and 45. Each button is
    // released a tick later, so the next event is a new press and not a drag.
    m().Mouse(2 + 4 * i, 1, int16_t(232 + 5 * i), 232);
    m().Mouse(3 + 4 * i, 0, int16_t(232 + 5 * i), 232);
  }
  int32_t made = 0, afterStep = 0;
  CommandSet stepped{};
  m().Tap(20, scan::kEnter);
  m().At(25, [&] {
    // Read after the step, which is fine for a blinker: it has three cells in both of its phases.
    made = p().world.population;
    stepped = p().commandSet;
  });
  // An empty field cell well away from the blinker; toggling it would raise the population to 4.
  m().Mouse(30, 1, 300, 300);
  m().Mouse(31, 0, 300, 300);
  m().At(35, [&] { afterStep = p().world.population; });
  m().Tap(40, scan::kF10);
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(made, 3);
  EXPECT_EQ(stepped, EvolvedCommands);
  EXPECT_EQ(afterStep, 3) << "no editing after a generation";
}

TEST_F(SessionTest, RightClickMovesTheCursorBox) {
  m().Mouse(2, 2, 101, 56);
  m().Mouse(3, 0, 101, 56);
  int16_t column = 0, row = 0;
  int32_t planeX = 0, planeY = 0, originX = 0, originY = 0;
  m().At(6, [&] {
    column = p().field.cursor.column;
    row = p().field.cursor.row;
    planeX = p().field.cursor.planeX;
    planeY = p().field.cursor.planeY;
    originX = p().field.originX;
    originY = p().field.originY;
  });
  m().Tap(8, scan::kF10);
  EXPECT_EQ(s.Run(), 0);
  // Integer division, counted from 1: (101 - 20) / 5 + 1 = 17, and for the row (56 - 20) / 5 + 1 =
  // 8.
  EXPECT_EQ(column, (101 - 20) / 5 + 1);
  EXPECT_EQ(row, (56 - 20) / 5 + 1);
  // The cell's place on the plane is the view's origin plus its window cell, so the two must agree
  // wherever the view stands.
  EXPECT_EQ(planeX, originX + column);
  EXPECT_EQ(planeY, originY + row);
  EXPECT_EQ(p().world.population, 0) << "the right button edits nothing";
}

TEST_F(SessionTest, HoldingAButtonInAScrollStripScrollsEveryTick) {
  m().Mouse(2, 0, 445, 200);  // right strip
  m().Mouse(5, 1, 445, 200);
  m().Mouse(40, 0, 445, 200);
  int32_t a = 0, b = 0, after = 0, later = 0;
  // Sampled halfway between ticks, so that exactly ten ticks, 21 to 30, lie between the two
  // readings and none falls on the edge.
  m().At(20.5, [&] { a = p().field.originX; });
  m().At(30.5, [&] { b = p().field.originX; });
  m().At(45, [&] { after = p().field.originX; });
  m().At(49, [&] { later = p().field.originX; });
  m().Tap(50, scan::kF10);
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(b - a, 10 * p().field.ScrollStep) << "one request a tick, each served";
  EXPECT_GT(after, b);
  EXPECT_EQ(later, after) << "the release stops it";
}

TEST_F(SessionTest, PointerShapesFollowTheZones) {
  struct Case {
    int16_t x, y;
    uint8_t zone;
  };
  // The first two points are neighbouring pixels on either side of the field's left edge, so an
  // edge that is off by one changes a zone.
  const Case cases[] = {{20, 100, 2}, {21, 100, 1}, {20, 20, 6}, {5, 100, 0}, {445, 445, 9}};
  std::vector<std::pair<uint8_t, platform::PointerImage>> seen;
  for (size_t i = 0; i < std::size(cases); ++i) {
    m().Mouse(2 + 3 * double(i), 0, cases[i].x, cases[i].y);
    // Two ticks after the move and one before the next, so each sample belongs to its own
    // position; the fifth is taken at tick 18.
    m().At(4 + 3 * double(i), [&] { seen.push_back({p().mouse.PointerZone, m().Shape()}); });
  }
  m().Tap(30, scan::kF10);
  EXPECT_EQ(s.Run(), 0);
  // Must hold before the loop indexes both lists together.
  ASSERT_EQ(seen.size(), std::size(cases));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].first, cases[i].zone) << i;
    EXPECT_EQ(seen[i].second.hotX, kPointerShapes[cases[i].zone].image.hotX) << i;
    EXPECT_EQ(seen[i].second.hotY, kPointerShapes[cases[i].zone].image.hotY) << i;
    // Shapes may share a hot spot, so a row of the mask is compared as well.
    EXPECT_EQ(seen[i].second.screenMask[7], kPointerShapes[cases[i].zone].image.screenMask[7]) << i;
  }
}

TEST_F(SessionTest, WithoutAMouseTheKeyboardAloneWorks) {
  m().SetMousePresent(false);
  m().Tap(3, scan::kSpace);
  int32_t population = 0;
  m().At(8, [&] { population = p().world.population; });
  m().Tap(10, scan::kF10);
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(population, 1);
  EXPECT_EQ(m().ShapeChanges(), 0);
}

TEST_F(SessionTest, GreyUpWithNumLockMovesTheCursorBox) {
  int16_t row = 0, rowAfter = 0;
  int32_t originY = 0, originYAfter = 0;
  m().At(2, [&] {
    row = p().field.cursor.row;
    originY = p().field.originY;
  });
  // A fake Shift, then the arrow.
  m().KeyBytes(3, {scan::kExtendedPrefix, scan::kLeftShift, scan::kExtendedPrefix, scan::kUp});
  // The arrow is released first and the fake Shift after it, the mirror of the press. The keyboard
  // itself adds that prefixed Shift while NumLock is on, so it must not change what the arrow
  // does.
  m().KeyBytes(
      4, {scan::kExtendedPrefix, scan::Released(scan::kUp), scan::kExtendedPrefix, scan::Released(scan::kLeftShift)});
  m().At(12, [&] {
    rowAfter = p().field.cursor.row;
    originYAfter = p().field.originY;
  });
  m().Tap(14, scan::kF10);
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(rowAfter, row - 1);
  EXPECT_EQ(originYAfter, originY) << "moved, not scrolled";
}

TEST_F(SessionTest, AFatalErrorIsReportedAndRemovesEveryHandler) {
  // Thrown from a scheduled callback, the exception leaves through the running main loop, so it
  // tests the clean-up of a program that had fully started.
  m().At(5, [] { throw std::runtime_error("disk on fire"); });
  testing::internal::CaptureStderr();
  EXPECT_EQ(s.Run(), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("disk on fire"), std::string::npos);
  // Set by hand to a value that a tick handler still in place would alter during the Idle calls
  // below.
  p().ClickCountdown = 5;
  m().KeyBytes(m().Time() + 0.1, {scan::kSpace});
  for (int i = 0; i < 3; ++i) m().Idle();
  EXPECT_EQ(p().PendingKey, 0);
  EXPECT_EQ(p().ClickCountdown, 5);
}

// Counts the machine's real work: every serviced poll reads the clock once.
class CountingMachine : public platform::HeadlessMachine {
 public:
  uint64_t services = 0;

 protected:
  // The base class still supplies the time, so counting does not change how the program behaves.
  double Now() override {
    ++services;
    return HeadlessMachine::Now();
  }
};

TEST(IdleEditor, SleepsUntilTheNextTickInsteadOfSpinning) {
  ScopedTempDir d;
  CountingMachine machine;
  Program program{machine};
  machine.Tap(182, scan::kF10);  // ten seconds of nothing first
  EXPECT_EQ(RunProgram(program, {}), 0);
  // A spinning loop would service a poll every 1/4096 tick, some 745 000 times.
  EXPECT_LT(machine.services, 182u * 8);
  // The clock really got to the key, so the low count doesn't come from ending early.
  EXPECT_GT(machine.TickCount(), 180u);
}

}  // namespace

TEST_F(SessionTest, AfterASaveTheStatusPanelShowsTheNewNameAndCursorPoint) {
  // A cell away from (0, 0), saved: the pattern is recentred and renamed.
  m().Tap(2, scan::kRight, true);
  m().Tap(3, scan::kRight, true);
  m().Tap(4, scan::kUp, true);
  m().Tap(5, scan::kSpace);
  m().Tap(8, scan::kF2);
  m().Tap(11, scan::kN);
  m().Tap(12, scan::kE);
  m().Tap(13, scan::kW);
  m().Tap(15, scan::kEnter);
  std::string name;
  bool current = false;
  // The panel is compared with itself: its pixels are taken as the save left them, then it is
  // redrawn from the program's present state and taken again. Any difference means the screen was
  // out of date.
  m().At(25, [&] {
    name = p().world.name;
    std::vector<uint8_t> shown;
    const auto panel = [&] {
      std::vector<uint8_t> px;
      // Two bands, each 17 rows high and 190 pixels wide, at the top and bottom of the right-hand
      // side.
      for (int y : {0, 460})
        for (int dy = 0; dy < 17; ++dy)
          for (int x = 450; x < 640; ++x) px.push_back(s.Pixel(x, y + dy));
      return px;
    };
    // Has to come before the redraw, which would otherwise hide an outdated panel.
    shown = panel();
    HidePointer(p().mouse);
    DrawStatus(p());
    current = shown == panel();
  });
  m().Tap(30, scan::kF10);
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(name, "NEW");
  EXPECT_TRUE(std::filesystem::exists("NEW.LIF"));
  EXPECT_TRUE(current) << "the status panel was not redrawn after the save";
}
