// The additions on Ctrl keys and the window, as whole-program scenarios on the
// headless machine: paste, copy, a dropped file, undo and redo, each where it
// is offered and where it is not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/edit_history.h"
#include "app/menu.h"
#include "app/run.h"
#include "formats/pattern_text.h"
#include "tests/dialog_script.h"
#include "tests/gzip_bytes.h"
#include "tests/harness.h"
#include "tests/life_check.h"
#include "tests/scoped_env.h"

namespace {

using Points = std::vector<life::Point>;

class EditScript : public DialogScript {
 public:
  EditScript(Session& s) : DialogScript(s), s_(s) {}
  // The key with a Ctrl key held around it.
  void Ctrl(uint8_t code, bool right = false) {
    if (right)
      s_.machine.KeyBytes(Time(), {scan::kExtendedPrefix, scan::kCtrl});
    else
      s_.machine.KeyBytes(Time(), {scan::kCtrl});
    Key(code);
    if (right)
      s_.machine.KeyBytes(Time(), {scan::kExtendedPrefix, scan::Released(scan::kCtrl)});
    else
      s_.machine.KeyBytes(Time(), {scan::Released(scan::kCtrl)});
    Wait(2);
  }
  void Clipboard(const std::string& text) {
    s_.machine.PutClipboard(Time(), text);
    Wait(1);
  }
  void Drop(const std::string& path) {
    s_.machine.Drop(Time(), path);
    Wait(4);
  }

 private:
  Session& s_;
};

Points Moved(Points v, int32_t dx, int32_t dy) {
  for (life::Point& c : v) c = {int32_t(uint32_t(c.x) + uint32_t(dx)), int32_t(uint32_t(c.y) + uint32_t(dy))};
  return v;
}

std::vector<std::pair<int32_t, int32_t>> Pairs(const Points& v) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (life::Point c : v) out.push_back({c.x, c.y});
  return out;
}

class EditAdditions : public ::testing::Test {
 protected:
  Program& p() { return s.program; }
  ScopedTempDir dir;
  Session s;
  EditScript script{s};
};

const Points kGlider = {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};

TEST_F(EditAdditions, PasteSetsEachTextFormatAtTheCursorBoxInTheTextsOrder) {
  struct Case {
    const char* what;
    std::string text;
    Points cells;  // relative to the cursor box, in the text's order
  };
  const Case cases[] = {
      {"run-length", "x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n", kGlider},
      {"run-length with its position", "#CXRLE Pos=-1,2\nx = 3, y = 1\n3o!", {{-1, 2}, {0, 2}, {1, 2}}},
      {"Life 1.05 block", "#Life 1.05\n#P -1 -1\n.*\n*.*\n", {{0, -1}, {-1, 0}, {1, 0}}},
      {"Life 1.06", "#Life 1.06\n5 -3\n-2 7\n", {{5, -3}, {-2, 7}}},
      {"plaintext", "!Name: pair\n.O\nO.\n", {{1, 0}, {0, 1}}},
      {"plaintext of one cell, shorter than a file's head", "O", {{0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session one;
    EditScript e(one);
    one.machine.SetTimeLimit(3000);
    e.Key(scan::kRight, true);
    e.Key(scan::kRight, true);
    e.Key(scan::kDown, true);
    e.Clipboard(c.text);
    e.Ctrl(scan::kV);
    Points cells;
    CommandSet set{};
    std::string name;
    int32_t cursorX = 0, cursorY = 0;
    e.Check([&] {
      cells = LiveCells(one.program);
      set = one.program.commandSet;
      name = one.program.world.name;
      cursorX = one.program.field.cursor.planeX;
      cursorY = one.program.field.cursor.planeY;
    });
    ScopedTempDir d;
    ASSERT_TRUE(e.RunToQuit());
    EXPECT_EQ(cursorX, 2);
    EXPECT_EQ(cursorY, 1);
    EXPECT_EQ(cells, Moved(c.cells, 2, 1));
    EXPECT_EQ(set, BirthCommands);
    EXPECT_EQ(name, "WORK");
  }
}

TEST_F(EditAdditions, PastedCellsJoinBehindTheLiveOnesAndAreDrawn) {
  // (0, 0) by hand, then a row of three over it: the live cell keeps its place.
  script.Key(scan::kSpace);
  script.Clipboard("x = 3, y = 1\n3o!");
  script.Ctrl(scan::kV, true);
  Points cells;
  uint8_t colour = 0;
  int32_t population = 0;
  script.Check([&] {
    cells = LiveCells(p());
    colour = CellColour(s, 2, 0);
    population = p().world.population;
  });
  ASSERT_TRUE(script.RunToQuit());
  EXPECT_EQ(cells, (Points{{0, 0}, {1, 0}, {2, 0}}));
  EXPECT_EQ(population, 3);
  EXPECT_EQ(colour, 4);
}

TEST_F(EditAdditions, TextThatIsNoPatternShowsInvalidFileAndChangesNothing) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"prose", "Dear all, see you at 5.\n"},
      // The whole text or nothing: the cells before the NUL are no pattern either.
      {"a NUL byte inside a cell list", std::string("#Life 1.06\n0 1\n1 1\n\0"
                                                    "2 1\n",
                                                    24)},
      {"nothing at all", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session one;
    EditScript e(one);
    e.Key(scan::kSpace);
    e.Clipboard(c.text);
    e.Ctrl(scan::kV);
    CommandSet during{}, after{};
    Points cells;
    e.Check([&] { during = one.program.commandSet; });
    e.Key(scan::kEsc);
    e.Check([&] {
      after = one.program.commandSet;
      cells = LiveCells(one.program);
    });
    ScopedTempDir d;
    ASSERT_TRUE(e.RunToQuit());
    EXPECT_EQ(during, MessageCommands);
    EXPECT_EQ(after, BirthCommands);
    EXPECT_EQ(cells, (Points{{0, 0}}));
  }
}

TEST_F(EditAdditions, PasteIsNotOfferedAfterAGenerationNorWithoutCtrl) {
  WriteCellList("blink.lif", {{0, -1}, {0, 0}, {0, 1}});
  script.Clipboard("x = 1, y = 1\no!");
  script.Key(scan::kV);  // V alone
  Points plainV;
  script.Check([&] { plainV = LiveCells(p()); });
  script.Key(scan::kEnter);
  script.Wait(5);
  script.Ctrl(scan::kV);
  Points afterStep;
  CommandSet set{};
  script.Check([&] {
    afterStep = LiveCells(p());
    set = p().commandSet;
  });
  ASSERT_TRUE(script.RunToQuit({"blink.lif"}));
  EXPECT_EQ(plainV, (Points{{0, -1}, {0, 0}, {0, 1}}));
  EXPECT_EQ(set, EvolvedCommands);
  EXPECT_EQ(afterStep.size(), 3u);
  for (life::Point c : afterStep) EXPECT_EQ(c.y, 0);  // the blinker turned, nothing joined
}

TEST_F(EditAdditions, CopyPutsRunLengthTextWithThePositionOnTheClipboard) {
  WriteCellList("glider.lif", Pairs(Moved(kGlider, -7, 4)));
  script.Ctrl(scan::kC);
  std::string atBirth;
  script.Check([&] { atBirth = p().machine.ClipboardText(); });
  script.Key(scan::kEnter);
  script.Wait(5);
  script.Ctrl(scan::kC);
  std::string evolved;
  Points evolvedCells;
  script.Check([&] {
    evolved = p().machine.ClipboardText();
    evolvedCells = LiveCells(p());
  });
  ASSERT_TRUE(script.RunToQuit({"glider.lif"}));
  EXPECT_EQ(atBirth, "#CXRLE Pos=-7,4\nx = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n");
  std::vector<formats::PatternCell> cells;
  for (life::Point c : evolvedCells) cells.push_back({c.x, c.y});
  EXPECT_EQ(evolved, formats::RleText(cells));
  EXPECT_NE(evolved, atBirth);
}

TEST_F(EditAdditions, CopyWorksDuringARunAndNotInADialog) {
  WriteCellList("glider.lif", Pairs(kGlider));
  script.Key(scan::kF1);  // the hot-keys page
  script.Ctrl(scan::kC);
  std::string inHelp = "unset";
  script.Check([&] { inHelp = p().machine.ClipboardText(); });
  script.Key(scan::kEsc);
  script.Key(scan::kEnter, true);  // a continuous run
  script.Wait(10);
  script.Ctrl(scan::kC);
  // Taken between two generations: at the latest after the speed's pause.
  script.Wait(60);
  std::string running;
  int32_t generation = 0;
  CommandSet set{};
  script.Check([&] {
    running = p().machine.ClipboardText();
    generation = p().world.generation;
    set = p().commandSet;
  });
  ASSERT_TRUE(script.RunToQuit({"glider.lif"}));
  EXPECT_EQ(inHelp, "");
  EXPECT_EQ(set, RunningCommands);
  EXPECT_GT(generation, 0);
  EXPECT_NE(running.find("#CXRLE Pos="), std::string::npos);
  EXPECT_NE(running.find("rule = B3/S23"), std::string::npos);
}

TEST_F(EditAdditions, ACopyTheClipboardCannotTakeSaysSoAndChangesNothing) {
  using Fault = platform::HeadlessMachine::ClipboardFault;
  struct Case {
    const char* what;
    Fault fault;
    int16_t boxX, boxY;  // inside the message's box
  };
  const Case cases[] = {
      {"refused: ACCESS ERROR", Fault::Refused, 472, 97},
      {"no memory for the text: OUT OF MEMORY", Fault::NoMemory, 462, 352},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir d;
    WriteCellList("glider.lif", Pairs(kGlider));
    Session one;
    EditScript e(one);
    e.Clipboard("held before");
    one.machine.At(e.Time(), [&] { one.machine.SetClipboardFault(c.fault); });
    e.Ctrl(scan::kC);
    CommandSet during{}, after{};
    uint8_t box = 0;
    e.Check([&] {
      during = one.program.commandSet;
      box = one.Pixel(c.boxX, c.boxY);
    });
    e.Key(scan::kEsc);
    Points cells;
    bool outOfMemory = true;
    e.Check([&] {
      after = one.program.commandSet;
      cells = LiveCells(one.program);
      outOfMemory = one.program.OutOfMemory;
      one.machine.SetClipboardFault(Fault::None);
    });
    ASSERT_TRUE(e.RunToQuit({"glider.lif"}));
    EXPECT_EQ(during, MessageCommands);
    EXPECT_EQ(box, 15);
    EXPECT_EQ(after, BirthCommands);
    EXPECT_EQ(one.machine.ClipboardText(), "held before");
    EXPECT_EQ(cells, kGlider);
    EXPECT_FALSE(outOfMemory);
  }
}

TEST_F(EditAdditions, APasteWithoutTheMemoryForItsTextEndsInOutOfMemory) {
  using Fault = platform::HeadlessMachine::ClipboardFault;
  script.Key(scan::kSpace);
  script.Clipboard("x = 3, y = 1\n3o!");
  s.machine.At(script.Time(), [&] { s.machine.SetClipboardFault(Fault::NoMemory); });
  script.Ctrl(scan::kV);
  Points cells;
  bool outOfMemory = false;
  script.Check([&] {
    cells = LiveCells(p());
    outOfMemory = p().OutOfMemory;
  });
  ASSERT_TRUE(script.RunToQuit());
  EXPECT_EQ(cells, (Points{{0, 0}}));
  EXPECT_TRUE(outOfMemory);
}

TEST_F(EditAdditions, ADroppedFileLoadsFromAnyDirectoryUnderAnyName) {
  std::filesystem::create_directories("far/away");
  const std::string path = (dir.path() / "far/away/Glider.Collection.rle.gz").string();
  std::ofstream(path, std::ios::binary) << GzipBytes("#CXRLE Pos=10,20\nx = 3, y = 3\nbo$2bo$3o!\n");
  script.Key(scan::kSpace);
  script.Drop(path);
  Points cells;
  std::string name;
  CommandSet set{};
  script.Check([&] {
    cells = LiveCells(p());
    name = p().world.name;
    set = p().commandSet;
  });
  ASSERT_TRUE(script.RunToQuit());
  EXPECT_EQ(cells, Moved(kGlider, 10, 20));
  EXPECT_EQ(name, "Glider");
  EXPECT_EQ(set, BirthCommands);
}

TEST_F(EditAdditions, ADropIsIgnoredWhileLoadIsNotOffered) {
  WriteCellList("blink.lif", {{0, -1}, {0, 0}, {0, 1}});
  WriteCellList("other.lif", {{50, 50}});
  const std::string other = (dir.path() / "other.lif").string();
  script.Key(scan::kF3);  // the load dialog: its own commands
  script.Drop(other);
  script.Key(scan::kEsc);
  Points afterDialog;
  script.Check([&] { afterDialog = LiveCells(p()); });
  script.Key(scan::kEnter);
  script.Wait(5);
  script.Drop(other);  // after a generation
  Points evolved;
  std::string missing;
  script.Check([&] { evolved = LiveCells(p()); });
  ASSERT_TRUE(script.RunToQuit({"blink.lif"}));
  EXPECT_EQ(afterDialog, (Points{{0, -1}, {0, 0}, {0, 1}}));
  EXPECT_EQ(evolved.size(), 3u);
  for (life::Point c : evolved) EXPECT_EQ(c.y, 0);
}

TEST_F(EditAdditions, ADroppedFileThatCannotBeReadSaysSoAsLoadDoes) {
  script.Key(scan::kSpace);
  script.Drop((dir.path() / "nowhere.rle").string());
  CommandSet during{}, after{};
  Points cells;
  script.Check([&] { during = p().commandSet; });
  script.Key(scan::kEsc);
  script.Check([&] {
    after = p().commandSet;
    cells = LiveCells(p());
  });
  ASSERT_TRUE(script.RunToQuit());
  EXPECT_EQ(during, MessageCommands);  // "FILE NOT FOUND"
  EXPECT_EQ(after, BirthCommands);
  EXPECT_EQ(cells, (Points{{0, 0}}));
}

// Each hand edit, undone and redone: the cells in their order, generation,
// name and menu come back.
TEST_F(EditAdditions, UndoAndRedoOfEachEdit) {
  WriteCellList("three.lif", {{0, 0}, {1, 0}, {2, 0}});
  WriteCellList("far.lif", {{100, 100}});
  struct Seen {
    Points cells;
    std::string name;
    int32_t generation = -1;
    CommandSet set{};
  };
  std::vector<Seen> seen;
  auto look = [&] {
    script.Check([&] { seen.push_back({LiveCells(p()), p().world.name, p().world.generation, p().commandSet}); });
  };
  look();                          // 0: three.lif from the command line
  script.Key(scan::kRight, true);  // the cursor onto (1, 0)
  script.Key(scan::kSpace);        // (1, 0) goes
  look();                          // 1
  script.Ctrl(scan::kZ);
  look();  // 2: back in its place
  script.Ctrl(scan::kY);
  look();  // 3: gone again
  script.Ctrl(scan::kZ);
  script.Key(scan::kDel, true);  // clear
  look();                        // 4
  script.Ctrl(scan::kZ);
  look();  // 5: the pattern is back
  script.Clipboard("x = 4, y = 1\n4o!");
  script.Ctrl(scan::kV);  // at (0, 0), where clearing put the cursor: (3, 0) joins
  look();                 // 6
  script.Ctrl(scan::kZ);
  look();  // 7
  script.Key(scan::kF3);
  script.Type("far");
  script.Key(scan::kEnter);
  look();  // 8: far.lif loaded
  script.Ctrl(scan::kZ);
  look();  // 9
  script.Ctrl(scan::kY);
  look();  // 10
  ASSERT_TRUE(script.RunToQuit({"three.lif"}));
  ASSERT_EQ(seen.size(), 11u);
  const Points three = {{0, 0}, {1, 0}, {2, 0}};
  EXPECT_EQ(seen[0].cells, three);
  EXPECT_EQ(seen[0].name, "three");
  EXPECT_EQ(seen[1].cells, (Points{{0, 0}, {2, 0}}));
  EXPECT_EQ(seen[1].name, "WORK");
  EXPECT_EQ(seen[2].cells, three);
  EXPECT_EQ(seen[2].name, "three");
  EXPECT_EQ(seen[2].set, BirthCommands);
  EXPECT_EQ(seen[3].cells, (Points{{0, 0}, {2, 0}}));
  EXPECT_EQ(seen[4].cells, Points{});
  EXPECT_EQ(seen[4].set, EmptyFieldCommands);
  EXPECT_EQ(seen[5].cells, three);
  EXPECT_EQ(seen[5].name, "three");
  EXPECT_EQ(seen[5].set, BirthCommands);
  EXPECT_EQ(seen[6].cells, (Points{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  EXPECT_EQ(seen[6].name, "WORK");
  EXPECT_EQ(seen[7].cells, three);
  EXPECT_EQ(seen[7].name, "three");
  EXPECT_EQ(seen[8].cells, (Points{{100, 100}}));
  EXPECT_EQ(seen[8].name, "FAR");
  EXPECT_EQ(seen[9].cells, three);
  EXPECT_EQ(seen[10].cells, (Points{{100, 100}}));
  EXPECT_EQ(seen[10].name, "FAR");
}

TEST_F(EditAdditions, DelThenUndoBringsAPatternBackAfterARun) {
  WriteCellList("glider.lif", Pairs(kGlider));
  script.Key(scan::kEnter);
  script.Wait(4);
  script.Key(scan::kEnter);
  script.Wait(4);
  Points atTwo;
  script.Check([&] { atTwo = LiveCells(p()); });
  script.Key(scan::kDel, true);
  script.Ctrl(scan::kZ);
  Points back;
  int32_t generation = -1;
  CommandSet set{};
  std::string name;
  script.Check([&] {
    back = LiveCells(p());
    generation = p().world.generation;
    set = p().commandSet;
    name = p().world.name;
  });
  // Once more: to where the run began, not one generation back.
  script.Ctrl(scan::kZ);
  Points start;
  int32_t startGeneration = -1;
  CommandSet startSet{};
  script.Check([&] {
    start = LiveCells(p());
    startGeneration = p().world.generation;
    startSet = p().commandSet;
  });
  ASSERT_TRUE(script.RunToQuit({"glider.lif"}));
  EXPECT_EQ(back, atTwo);
  EXPECT_EQ(generation, 2);
  EXPECT_EQ(set, EvolvedCommands);
  EXPECT_EQ(name, "glider");
  EXPECT_EQ(start, kGlider);
  EXPECT_EQ(startGeneration, 0);
  EXPECT_EQ(startSet, BirthCommands);
}

TEST_F(EditAdditions, UndoIsNotOfferedDuringARunOrInADialog) {
  WriteCellList("glider.lif", Pairs(kGlider));
  script.Key(scan::kSpace);  // (0, 0) joins
  script.Key(scan::kF1);
  script.Ctrl(scan::kZ);
  script.Key(scan::kEsc);
  Points afterHelp;
  script.Check([&] { afterHelp = LiveCells(p()); });
  script.Key(scan::kEnter, true);
  script.Wait(6);
  script.Ctrl(scan::kZ);
  script.Wait(2);
  int32_t generation = 0;
  CommandSet set{};
  script.Check([&] {
    generation = p().world.generation;
    set = p().commandSet;
  });
  ASSERT_TRUE(script.RunToQuit({"glider.lif"}));
  EXPECT_EQ(afterHelp.size(), 6u);
  // Still running: no undo took it back to where the run began.
  EXPECT_GT(generation, 1);
  EXPECT_EQ(set, RunningCommands);
}

TEST_F(EditAdditions, AHundredTogglesGoBackOneByOne) {
  for (int i = 0; i < 120; ++i) {
    script.Key(scan::kSpace);
    script.Key(i % 2 ? scan::kRight : scan::kDown, true);
  }
  Points all;
  script.Check([&] { all = LiveCells(p()); });
  for (int i = 0; i < 110; ++i) script.Ctrl(scan::kZ);
  Points back;
  script.Check([&] { back = LiveCells(p()); });
  for (int i = 0; i < 5; ++i) script.Ctrl(scan::kY);
  Points again;
  script.Check([&] { again = LiveCells(p()); });
  ASSERT_TRUE(script.RunToQuit());
  ASSERT_EQ(all.size(), 120u);
  EXPECT_EQ(back, Points(all.begin(), all.begin() + 10));
  EXPECT_EQ(again, Points(all.begin(), all.begin() + 15));
}

// The history keeps what its budget allows, the oldest steps going first.
TEST(EditHistoryBudget, OldestStepsGoFirst) {
  ScopedTempDir dir;
  Session s;
  ASSERT_TRUE(s.Start());
  Program& p = s.program;
  p.history.SetCellBudget(40);
  for (int i = 0; i < 30; ++i) {
    p.history.Begin(p);
    const life::Point c{i, 0};
    AddLiveCells(p, &c, 1);
    p.history.Commit(p);
    EXPECT_LE(p.history.CellsKept(), 40u);
  }
  // Steps kept each hold the cells before them: 30 cells at most in the last one.
  const size_t steps = p.history.UndoSteps();
  EXPECT_GE(steps, 1u);
  EXPECT_LT(steps, 30u);
  size_t undone = 0;
  while (p.history.Undo(p)) ++undone;
  EXPECT_EQ(undone, steps);
  EXPECT_EQ(p.world.population, int32_t(30 - steps));

  // An edit of a pattern larger than the whole budget cannot be kept; the
  // steps before it would lead to states out of order, so they go too.
  p.history.SetCellBudget(1000);
  while (p.history.Redo(p)) {
  }
  ASSERT_GT(p.history.UndoSteps(), 0u);
  p.history.SetCellBudget(20);
  p.history.Begin(p);
  const life::Point c{0, 5};
  AddLiveCells(p, &c, 1);
  p.history.Commit(p);
  EXPECT_EQ(p.history.UndoSteps(), 0u);
  EXPECT_EQ(p.history.RedoSteps(), 0u);
  EXPECT_EQ(p.history.CellsKept(), 0u);
  EXPECT_FALSE(p.history.Undo(p));
}

}  // namespace

namespace {

// A run begun again where an undo put the cells back shares their copy; any
// change of the cells in between (a toggle, a paste, a generation, a
// recentring) makes a new one, and every undo brings back the cells of its own
// run's start.
TEST(EditHistoryCopies, ARunBegunAgainAfterAnUndoSharesTheCopyUntilTheCellsChange) {
  ScopedTempDir dir;
  Session s;
  ASSERT_TRUE(s.Start());
  Program& p = s.program;
  AddLiveCells(p, kGlider.data(), kGlider.size());
  lifetest::RecordingHost host;
  auto run = [&] {
    CellCopy c = p.history.BeforeGeneration(p);
    p.world.Step(host);
    return c;
  };
  const CellCopy first = run();
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, kGlider);
  ASSERT_TRUE(p.history.Undo(p));
  EXPECT_EQ(LiveCells(p), kGlider);
  EXPECT_EQ(run().get(), first.get()) << "the cells put back were copied again";
  ASSERT_TRUE(p.history.Undo(p));
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const life::Point extra{10, 10};
  const Change changes[] = {
      {"a toggle", [&] { ToggleCell(p, 5, 5); }},
      {"a paste", [&] { AddLiveCells(p, &extra, 1); }},
      {"a generation", [&] { p.world.Step(host); }},
      {"a recentring", [&] { p.world.Recentre(); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    const CellCopy before = run();
    ASSERT_TRUE(p.history.Undo(p));
    c.make();
    const Points now = LiveCells(p);
    const CellCopy after = run();
    ASSERT_TRUE(after);
    EXPECT_NE(after.get(), before.get());
    EXPECT_EQ(*after, now);
    ASSERT_TRUE(p.history.Undo(p));
    EXPECT_EQ(LiveCells(p), now);
  }
}

TEST(EditHistoryBudget, IsAShareOfTheNodeCap) {
  {
    ScopedEnv cap{"LIFEPLANE_MAX_NODES", "1000"};
    platform::HeadlessMachine m;
    Program p(m);
    EXPECT_EQ(p.history.CellBudget(), 500u);
  }
  // Without the variable the cap comes from the machine's memory, and so does the budget.
  ScopedEnv none{"LIFEPLANE_MAX_NODES", ""};
  platform::HeadlessMachine m;
  Program p(m);
  ASSERT_NE(p.world.NodeCap(), UINT64_MAX);
  EXPECT_EQ(p.history.CellBudget(), p.world.NodeCap() / 2);
}

}  // namespace

namespace {

TEST_F(EditAdditions, ReturnToBirthAndAMouseToggleAreUndoneToo) {
  WriteCellList("glider.lif", Pairs(kGlider));
  script.Key(scan::kEnter);  // writes WORK.TIM, one generation
  script.Wait(4);
  Points evolved;
  script.Check([&] { evolved = LiveCells(p()); });
  script.Key(scan::kDel, true);
  script.Key(scan::kIns, true);  // return to birth
  script.Wait(2);
  Points born;
  script.Check([&] { born = LiveCells(p()); });
  // A click on plane cell (5, 5) sets it.
  s.machine.At(script.Time(), [&] {
    const auto [x, y] = CellPoint(p(), 5, 5);
    s.machine.Mouse(s.machine.Time() + 0.5, 0, x, y);
    s.machine.Mouse(s.machine.Time() + 1.5, 1, x, y);
    s.machine.Mouse(s.machine.Time() + 2.5, 0, x, y);
  });
  script.Wait(6);
  Points clicked;
  script.Check([&] { clicked = LiveCells(p()); });
  script.Ctrl(scan::kZ);
  Points unclicked;
  script.Check([&] { unclicked = LiveCells(p()); });
  script.Ctrl(scan::kZ);
  Points beforeBirth;
  std::string nameBeforeBirth = "unset";
  script.Check([&] {
    beforeBirth = LiveCells(p());
    nameBeforeBirth = p().world.name;
  });
  script.Ctrl(scan::kZ);
  Points beforeDel;
  int32_t generation = -1;
  script.Check([&] {
    beforeDel = LiveCells(p());
    generation = p().world.generation;
  });
  ASSERT_TRUE(script.RunToQuit({"glider.lif"}));
  EXPECT_EQ(born, kGlider);
  Points withClick = kGlider;
  withClick.push_back({5, 5});
  EXPECT_EQ(clicked, withClick);
  EXPECT_EQ(unclicked, kGlider);
  EXPECT_EQ(beforeBirth, Points{});
  EXPECT_EQ(nameBeforeBirth, "");
  EXPECT_EQ(beforeDel, evolved);
  EXPECT_EQ(generation, 1);
}

}  // namespace

namespace {

// A large paste into an empty field: the text's cells in its order, and the
// counts right, so the next generation is the one a load of the text gives.
TEST(EditAdditionsLarge, PasteOfAHundredThousandCellsStepsAsALoad) {
  std::vector<formats::PatternCell> soup;
  uint32_t r = 1;
  std::vector<uint8_t> used(700 * 700, 0);
  while (soup.size() < 100000) {
    r = r * 1664525u + 1013904223u;
    const uint32_t k = (r >> 8) % (700 * 700);
    if (used[k]) continue;
    used[k] = 1;
    soup.push_back({int32_t(k % 700) - 350, int32_t(k / 700) - 350});
  }
  const std::string text = formats::RleText(soup);
  struct Result {
    Points cells;
    int32_t population = 0, generation = -1;
  };
  auto run = [&](bool paste) {
    ScopedTempDir d;
    std::ofstream("soup.rle") << text;
    Session one;
    EditScript e(one);
    one.machine.SetTimeLimit(20000);
    Result before, after;
    if (paste) {
      e.Clipboard(text);
      e.Ctrl(scan::kV);
    }
    // Keys pressed while the counts of so many cells are built do nothing, as during a load.
    e.Wait(60);
    e.Check([&] { before.cells = LiveCells(one.program); });
    e.Key(scan::kEnter);
    e.Wait(400);  // virtual time: every cell of the generation costs a poll
    e.Check([&] {
      after.population = one.program.world.population;
      after.generation = one.program.world.generation;
      after.cells = LiveCells(one.program);
    });
    EXPECT_TRUE(e.RunToQuit(paste ? std::vector<std::string>{} : std::vector<std::string>{"soup.rle"}));
    return std::pair{before, after};
  };
  const auto [pastedBefore, pastedAfter] = run(true);
  const auto [loadedBefore, loadedAfter] = run(false);
  ASSERT_EQ(pastedBefore.cells.size(), 100000u);
  // The text's order: row by row, as run-length text lists them.
  EXPECT_EQ(pastedBefore.cells, loadedBefore.cells);
  EXPECT_EQ(pastedAfter.generation, 1);
  EXPECT_EQ(pastedAfter.population, loadedAfter.population);
  EXPECT_EQ(pastedAfter.cells, loadedAfter.cells);
}

}  // namespace

namespace {

TEST_F(EditAdditions, ACellPastedOutsideTheWindowTurnsTheFrameRed) {
  script.Key(scan::kSpace);
  uint8_t before = 0, after = 0;
  script.Check([&] { before = s.Pixel(18, 200); });
  script.Clipboard("#Life 1.06\n500 500\n");
  script.Ctrl(scan::kV);
  script.Check([&] { after = s.Pixel(18, 200); });
  ASSERT_TRUE(script.RunToQuit());
  EXPECT_EQ(before, 11);
  EXPECT_EQ(after, 4);
}

}  // namespace

namespace {

// Enter while the counts of a paste or a redo are built starts no run, as
// during a load: here onto a field with a cell, where the menu offers Enter.
TEST(EditAdditionsLarge, EnterDuringAPastesOrARedosCountsStartsNoRun) {
  std::vector<formats::PatternCell> rows;
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 200; ++x)
      if ((x * 7 + y * 3) % 5 < 2) rows.push_back({x + 10, y + 10});
  ScopedTempDir d;
  Session one;
  EditScript e(one);
  one.machine.SetTimeLimit(20000);
  // Dear polls, so that the counts take many ticks to build.
  one.machine.SetPollCost(1.0 / 64);
  e.Key(scan::kSpace);
  e.Clipboard(formats::RleText(rows));
  std::vector<std::pair<int32_t, CommandSet>> stages;
  auto stage = [&] { e.Check([&] { stages.push_back({one.program.world.generation, one.program.commandSet}); }); };
  e.Ctrl(scan::kV);
  e.Key(scan::kEnter);
  e.Wait(400);
  stage();
  e.Ctrl(scan::kZ);
  e.Wait(10);
  e.Ctrl(scan::kY);  // all the cells back
  e.Key(scan::kEnter);
  e.Wait(400);
  stage();
  EXPECT_TRUE(e.RunToQuit());
  ASSERT_EQ(stages.size(), 2u);
  for (auto [generation, set] : stages) {
    EXPECT_EQ(generation, 0);
    EXPECT_EQ(set, BirthCommands);
  }
}

}  // namespace

namespace {

// Memory that runs out during an undo loses neither state: the undo can be
// tried again, and a redo goes back to where the undo started.
TEST(EditHistoryMemory, AnUndoThatRunsOutOfMemoryKeepsBothStates) {
  ScopedTempDir dir;
  Session s;
  ASSERT_TRUE(s.Start());
  Program& p = s.program;
  std::vector<life::Point> line;
  for (int32_t x = 0; x < 30; ++x) line.push_back({x * 3, 0});
  p.history.Begin(p);
  AddLiveCells(p, line.data(), line.size());
  p.history.Commit(p);
  p.history.Begin(p);
  Clear(p);
  p.history.Commit(p);
  ASSERT_EQ(p.history.UndoSteps(), 2u);

  p.world.SetNodeCap(40);
  EXPECT_TRUE(p.history.Undo(p));
  EXPECT_TRUE(p.OutOfMemory);
  EXPECT_EQ(p.history.UndoSteps(), 2u);
  EXPECT_EQ(p.history.RedoSteps(), 1u);

  p.world.SetNodeCap(UINT64_MAX);
  EXPECT_TRUE(p.history.Undo(p));
  EXPECT_FALSE(p.OutOfMemory);
  EXPECT_EQ(LiveCells(p), line);
  // Redo goes through what the failed undo left (its cells, counts short) to where it started.
  EXPECT_TRUE(p.history.Redo(p));
  EXPECT_TRUE(p.history.Redo(p));
  EXPECT_EQ(p.world.population, 0);
  EXPECT_FALSE(p.history.Redo(p));
}

}  // namespace

namespace {

// A paste under a node cap: what a load of the same text gives (the same
// cells, out of memory), at once, with the field usable after it.
struct CappedResult {
  Points cells;
  bool outOfMemory = false;
  CommandSet set{};
  int32_t afterDelAndSpace = -1;
};

CappedResult PasteOrLoadUnderCap(const std::string& text, const char* cap, bool paste) {
  ScopedEnv nodes{"LIFEPLANE_MAX_NODES", cap};
  ScopedTempDir d;
  std::ofstream("text.rle", std::ios::binary) << text;
  Session one;
  EditScript e(one);
  one.machine.SetTimeLimit(3000);
  CappedResult r;
  if (paste) {
    e.Clipboard(text);
    e.Ctrl(scan::kV);
  }
  e.Wait(4);
  e.Check([&] {
    r.cells = LiveCells(one.program);
    r.outOfMemory = one.program.OutOfMemory;
    r.set = one.program.commandSet;
  });
  e.Key(scan::kDel, true);
  e.Key(scan::kSpace);
  e.Check([&] { r.afterDelAndSpace = one.program.world.population; });
  EXPECT_TRUE(e.RunToQuit(paste ? std::vector<std::string>{} : std::vector<std::string>{"text.rle"}));
  return r;
}

TEST(EditAdditionsMemory, APasteTheNodesCannotHoldEndsAsALoadOfTheTextDoes) {
  std::string scattered = "#Life 1.06\n";
  for (int i = 0; i < 1200; ++i) scattered += std::to_string(i * 3) + " 0\n";
  struct Case {
    const char* what;
    std::string text;
    size_t cells;  // what the load keeps
  };
  const Case cases[] = {
      // 20 bytes naming 2^31 - 1 cells: refused before any of them is taken.
      {"a run of 2147483647 cells", "x = 1, y = 1\n2147483647o!", 0},
      {"a run whose counts would pass the cap", "#CXRLE Pos=0,0\nx = 400, y = 1\n400o!", 0},
      {"cells before a run that cannot fit", "#CXRLE Pos=0,0\nx = 3, y = 2\n3o$2147483647o!", 3},
      {"more single cells than the cap", scattered, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CappedResult pasted = PasteOrLoadUnderCap(c.text, "1000", true);
    const CappedResult loaded = PasteOrLoadUnderCap(c.text, "1000", false);
    EXPECT_TRUE(loaded.outOfMemory);
    EXPECT_EQ(loaded.cells.size(), c.cells);
    EXPECT_EQ(pasted.cells, loaded.cells);
    EXPECT_TRUE(pasted.outOfMemory);
    // The notice stays, on an empty field too.
    EXPECT_TRUE(pasted.set == OutOfMemoryCommands || (pasted.set == EmptyFieldCommands && pasted.cells.empty()));
    EXPECT_EQ(pasted.afterDelAndSpace, 1);
  }
}

// The text itself counts against the budget: no more of it is taken than the
// free nodes stand for (64 bytes a node).
TEST(EditAdditionsMemory, AClipboardTextLargerThanTheBudgetIsRefusedAsOutOfMemory) {
  std::string text;
  while (text.size() < 70000) text += "#C " + std::string(60, 'c') + "\n";
  text += "#CXRLE Pos=0,0\nx = 1, y = 1\no!";
  const CappedResult under = PasteOrLoadUnderCap(text, "1000", true);
  EXPECT_EQ(under.cells, Points{});
  EXPECT_TRUE(under.outOfMemory);
  EXPECT_EQ(under.afterDelAndSpace, 1);
  const CappedResult room = PasteOrLoadUnderCap(text, "2000", true);
  EXPECT_EQ(room.cells, (Points{{0, 0}}));
  EXPECT_FALSE(room.outOfMemory);
}

}  // namespace
