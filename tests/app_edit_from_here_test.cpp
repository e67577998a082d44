// Edit from here (Ctrl+E) as whole-program scenarios on the headless machine:
// where it is offered, what a new birth offers, the snapshot, Ins and undo.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/edit_history.h"
#include "app/menu.h"
#include "platform/files.h"
#include "tests/dialog_script.h"
#include "tests/scoped_env.h"

namespace {

using Points = std::vector<life::Point>;

// The order of the cells matters: snapshots and live cells are compared with this list element by
// element, not as a set.
const Points kGlider = {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};

std::vector<std::pair<int32_t, int32_t>> Pairs(const Points& v) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (life::Point c : v) out.push_back({c.x, c.y});
  return out;
}

// A file that cannot be opened gives an empty string, so CellRecords returns no cells for a
// missing snapshot instead of failing.
std::string FileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The records of a cell-list file, in their order.
Points CellRecords(const char* path) {
  const std::string b = FileBytes(path);
  Points v;
  // Four bytes, lowest first. The cast to uint8_t keeps a byte such as 0xFF from being
  // sign-extended over the others; FF FF FF FF comes out as -1.
  auto word = [&](size_t at) {
    return int32_t(uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
                   uint32_t(uint8_t(b[at + 3])) << 24);
  };
  // A record is x then y, 8 bytes together; a shorter remainder at the end is ignored.
  for (size_t at = 0; at + 8 <= b.size(); at += 8) v.push_back({word(at), word(at + 4)});
  return v;
}

// A test first lays out keys and checks along the script's time, and they take place inside
// RunToQuit. Results are therefore captured into locals that outlive that call, and the
// expectations on them follow it.
class EditFromHereScenario : public ::testing::Test {
 protected:
  Program& p() { return s.program; }
  // The press and release of Ctrl go to the machine directly, around the script's key, so that the
  // key arrives while Ctrl is down.
  void Ctrl(uint8_t code) {
    s.machine.KeyBytes(script.Time(), {scan::kCtrl});
    script.Key(code);
    s.machine.KeyBytes(script.Time(), {scan::Released(scan::kCtrl)});
    script.Wait(2);
  }
  // Three single steps from the glider's birth.
  void ThreeGenerations() {
    for (int i = 0; i < 3; ++i) {
      script.Key(scan::kEnter);
      script.Wait(3);
    }
  }
  // The starting values are ones no scenario expects, such as generation -1, so a check that never
  // ran cannot pass for a good result.
  struct Seen {
    Points cells;
    int32_t generation = -1;
    CommandSet set{};
    std::string name = "unset";
    Points snapshot;
  };
  // Only schedules the look; the structure is filled when the script gets there and must still
  // exist then.
  void Look(Seen& into) {
    script.Check([&] {
      into.cells = LiveCells(p());
      into.generation = p().world.generation;
      into.set = p().commandSet;
      into.name = p().world.name;
      // The writer is finished before the file is read, so that the records compared are complete.
      p().snapshotWriter.Finish();
      into.snapshot = CellRecords("WORK.TIM");
    });
  }

  // The order of these members counts: the session needs the directory, and the script is built on
  // the session.
  ScopedTempDir dir;
  Session s;
  DialogScript script{s};
};

TEST_F(EditFromHereScenario, TheGenerationShownBecomesABirthWithItsCellsInTheirOrder) {
  WriteCellList("glider.lif", Pairs(kGlider));
  ThreeGenerations();
  Seen evolved, born;
  Look(evolved);
  Ctrl(scan::kE);
  Look(born);
  // Everything generation 0 offers: a cell by Space, Language.
  script.Key(scan::kSpace);
  script.Key(scan::kRightShift);
  Seen edited;
  uint8_t language = 0;
  script.Check([&] { language = p().Language; });
  Look(edited);
  ASSERT_TRUE(script.RunToQuit({"glider.lif"}));
  EXPECT_EQ(evolved.generation, 3);
  EXPECT_EQ(evolved.set, EvolvedCommands);
  EXPECT_EQ(evolved.name, "glider");
  EXPECT_EQ(born.cells, evolved.cells);
  EXPECT_EQ(born.generation, 0);
  EXPECT_EQ(born.set, BirthCommands);
  EXPECT_EQ(born.name, "WORK");
  // The snapshot holds the new birth, in list order.
  EXPECT_EQ(born.snapshot, evolved.cells);
  // Five cells of the glider and the one that Space added at the cursor.
  EXPECT_EQ(edited.cells.size(), 6u);
  EXPECT_EQ(language, 1);
}

TEST_F(EditFromHereScenario, OfferedOnlyAfterAGenerationAndNotWhileRunning) {
  struct Case {
    const char* what;
    bool glider;                                 // loaded at start
    std::vector<std::pair<uint8_t, bool>> keys;  // before Ctrl+E: (code, grey)
    int32_t generation;                          // after Ctrl+E; -1: some generation past 0
    CommandSet set;
    bool snapshot;  // WORK.TIM exists after it
  };
  // In the rows that expect a snapshot while Ctrl+E is refused, the file comes from the first step
  // of the run. The row at generation 0 has made no step, so its missing file shows that Ctrl+E
  // wrote none.
  const Case cases[] = {
      {"an empty field", false, {}, 0, EmptyFieldCommands, false},
      {"at generation 0", true, {}, 0, BirthCommands, false},
      {"after a generation", true, {{scan::kEnter, false}}, 0, BirthCommands, true},
      {"running", true, {{scan::kEnter, true}}, -1, RunningCommands, true},
      {"the hot-keys page", true, {{scan::kEnter, false}, {scan::kF1, false}}, 1, MessageCommands, true},
      {"the organism list", true, {{scan::kEnter, false}, {scan::kF7, false}}, 1, ListDialogCommands, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own directory and session, so a WORK.TIM from one row cannot be found by
    // the next.
    ScopedTempDir d;
    WriteCellList("glider.lif", Pairs(kGlider));
    Session one;
    DialogScript e(one);
    for (auto [code, grey] : c.keys) e.Key(code, grey);
    e.Wait(4);
    one.machine.KeyBytes(e.Time(), {scan::kCtrl});
    e.Key(scan::kE);
    one.machine.KeyBytes(e.Time(), {scan::Released(scan::kCtrl)});
    e.Wait(2);
    // Differs from the table's -1, which means some generation past 0.
    int32_t generation = -2;
    CommandSet set{};
    bool snapshot = false;
    e.Check([&] {
      generation = one.program.world.generation;
      set = one.program.commandSet;
      one.program.snapshotWriter.Finish();
      snapshot = std::filesystem::exists("WORK.TIM");
    });
    // Closes the hot-keys page or the list in the rows that opened one.
    e.Key(scan::kEsc);
    e.Key(scan::kEnter);  // stops a run
    ASSERT_TRUE(e.RunToQuit(c.glider ? std::vector<std::string>{"glider.lif"} : std::vector<std::string>{}));
    // How far a continuous run gets depends on timing, so only progress past 0 is required of it.
    if (c.generation < 0)
      EXPECT_GT(generation, 0);
    else
      EXPECT_EQ(generation, c.generation);
    EXPECT_EQ(set, c.set);
    EXPECT_EQ(snapshot, c.snapshot);
  }
}

TEST(EditFromHere, NotOfferedOutOfMemory) {
  // A row of ten loads within the cap; its first generation does not.
  ScopedEnv nodes("LIFEPLANE_MAX_NODES", "50");
  ScopedTempDir dir;
  std::vector<std::pair<int32_t, int32_t>> row;
  for (int32_t x = 0; x < 10; ++x) row.push_back({x, 0});
  WriteCellList("row.lif", row);
  // Made after the cap is in the environment, so that the program starts under it.
  Session s;
  DialogScript script(s);
  script.Key(scan::kEnter);
  script.Wait(3);
  struct Seen {
    int32_t generation = -1;
    CommandSet set{};
    Points cells;
  } out, after;
  const auto look = [&](Seen& into) {
    script.Check([&] {
      into.generation = s.program.world.generation;
      into.set = s.program.commandSet;
      into.cells = LiveCells(s.program);
    });
  };
  look(out);
  s.machine.KeyBytes(script.Time(), {scan::kCtrl});
  script.Key(scan::kE);
  s.machine.KeyBytes(script.Time(), {scan::Released(scan::kCtrl)});
  script.Wait(2);
  look(after);
  ASSERT_TRUE(script.RunToQuit({"row.lif"}));
  // These two are preconditions. If the step had fitted within the cap, or the count were still 0,
  // Ctrl+E would be accepted or refused for another reason and the test would prove nothing.
  ASSERT_EQ(out.set, OutOfMemoryCommands);
  ASSERT_GT(out.generation, 0);
  EXPECT_EQ(after.generation, out.generation);
  EXPECT_EQ(after.set, OutOfMemoryCommands);
  // The cells are compared as a list, so a refused Ctrl+E may not even reorder them.
  EXPECT_EQ(after.cells, out.cells);
}

TEST_F(EditFromHereScenario, InsBringsBackTheStateAtCtrlE) {
  WriteCellList("glider.lif", Pairs(kGlider));
  ThreeGenerations();
  Ctrl(scan::kE);
  Seen born;
  Look(born);
  // Edits at the new generation 0, then back to this birth.
  script.Key(scan::kSpace);
  script.Key(scan::kRight, true);
  script.Key(scan::kSpace);
  // Grey Ins has to drop both edits, here at two neighbouring cells, and return to the list as
  // Ctrl+E left it, order included.
  script.Key(scan::kIns, true);
  Seen back;
  Look(back);
  ASSERT_TRUE(script.RunToQuit({"glider.lif"}));
  EXPECT_EQ(back.cells, born.cells);
  EXPECT_EQ(back.generation, 0);
  EXPECT_EQ(back.set, BirthCommands);
  EXPECT_EQ(back.name, "WORK");
}

TEST_F(EditFromHereScenario, TheNextRunWritesTheSnapshotOfTheNewBirthWithItsEdits) {
  WriteCellList("glider.lif", Pairs(kGlider));
  ThreeGenerations();
  Ctrl(scan::kE);
  script.Key(scan::kSpace);  // (0, 0) joins the new birth
  Seen edited;
  Look(edited);
  // The step writes the snapshot of the birth it starts from. The look after it therefore finds
  // generation 1 on the field but the six edited cells in the file.
  script.Key(scan::kEnter);
  script.Wait(3);
  Seen stepped;
  Look(stepped);
  // Clearing first makes sure that what Ins brings back comes from the snapshot and not from cells
  // still on the field.
  script.Key(scan::kDel, true);
  script.Key(scan::kIns, true);
  Seen back;
  Look(back);
  ASSERT_TRUE(script.RunToQuit({"glider.lif"}));
  ASSERT_EQ(edited.cells.size(), 6u);
  EXPECT_EQ(stepped.generation, 1);
  EXPECT_EQ(stepped.snapshot, edited.cells);
  EXPECT_EQ(back.cells, edited.cells);
  EXPECT_EQ(back.generation, 0);
}

// The path is birth at 0, run to 3, Ctrl+E to 0, then undo, redo and two more undos. The three
// single steps count as one entry: the last undo goes from generation 3 straight to the glider's
// birth.
TEST_F(EditFromHereScenario, UndoBringsBackTheCountTheMenuTheNameAndTheFormerSnapshot) {
  WriteCellList("glider.lif", Pairs(kGlider));
  ThreeGenerations();  // the first step wrote the glider's birth as the snapshot
  Seen evolved;
  Look(evolved);
  Ctrl(scan::kE);
  Ctrl(scan::kZ);
  Seen undone;
  Look(undone);
  Ctrl(scan::kY);
  Seen redone;
  Look(redone);
  // Undo once more past it: to where the run began.
  Ctrl(scan::kZ);
  Ctrl(scan::kZ);
  Seen start;
  Look(start);
  ASSERT_TRUE(script.RunToQuit({"glider.lif"}));
  EXPECT_EQ(evolved.snapshot, kGlider);
  EXPECT_EQ(undone.cells, evolved.cells);
  EXPECT_EQ(undone.generation, 3);
  EXPECT_EQ(undone.set, EvolvedCommands);
  EXPECT_EQ(undone.name, "glider");
  EXPECT_EQ(undone.snapshot, kGlider) << "the former birth's snapshot is back";
  EXPECT_EQ(redone.generation, 0);
  EXPECT_EQ(redone.set, BirthCommands);
  EXPECT_EQ(redone.name, "WORK");
  // Redo must bring the file along as well as the field: WORK.TIM holds the cells of generation 3
  // again, no longer the glider's birth.
  EXPECT_EQ(redone.snapshot, evolved.cells);
  EXPECT_EQ(start.cells, kGlider);
  EXPECT_EQ(start.generation, 0);
}

TEST_F(EditFromHereScenario, UndoRemovesASnapshotThatWasNotThereBefore) {
  // A pattern evolved and its snapshot gone: undo leaves none behind.
  WriteCellList("glider.lif", Pairs(kGlider));
  ThreeGenerations();
  // The writer is finished before the removal; a write still under way could otherwise bring the
  // file back.
  s.machine.At(script.Time(), [&] {
    p().snapshotWriter.Finish();
    std::filesystem::remove("WORK.TIM");
  });
  script.Wait(1);
  Ctrl(scan::kE);
  // Both start at the opposite of what is expected, so a check that did not run shows up as a
  // failure.
  bool written = false, afterUndo = true;
  script.Check([&] { written = std::filesystem::exists("WORK.TIM"); });
  Ctrl(scan::kZ);
  script.Check([&] { afterUndo = std::filesystem::exists("WORK.TIM"); });
  ASSERT_TRUE(script.RunToQuit({"glider.lif"}));
  EXPECT_TRUE(written);
  EXPECT_FALSE(afterUndo);
}

// Two ways for the write at Ctrl+E to fail. In both the message set comes up, yet generation 0 is
// already in place and its menu appears once the message is closed.
TEST_F(EditFromHereScenario, ASnapshotThatCannotBeWrittenIsSaidAndTheBirthHolds) {
  struct Case {
    const char* what;
    bool readOnly;  // else the medium is full
    const char* shown;
  };
  const Case cases[] = {{"a read-only snapshot", true, "ACCESS ERROR"}, {"a full medium", false, "DISK FULL"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir d;
    WriteCellList("glider.lif", Pairs(kGlider));
    Session one;
    DialogScript e(one);
    for (int i = 0; i < 3; ++i) {
      e.Key(scan::kEnter);
      e.Wait(3);
    }
    const bool readOnly = c.readOnly;
    // The first step's snapshot is completed before the failure is set up, so only the write made
    // by Ctrl+E meets it. The same file is what the end of the test expects to find unchanged.
    one.machine.At(e.Time(), [&one, readOnly] {
      one.program.snapshotWriter.Finish();
      if (readOnly)
        ::chmod("WORK.TIM", 0444);
      else
        platform::InjectWriteFailureAfter(0, ENOSPC);
    });
    e.Wait(1);
    one.machine.KeyBytes(e.Time(), {scan::kCtrl});
    e.Key(scan::kE);
    one.machine.KeyBytes(e.Time(), {scan::Released(scan::kCtrl)});
    e.Wait(2);
    CommandSet during{}, after{};
    int32_t generation = -1;
    std::string message;
    e.Check([&] {
      during = one.program.commandSet;
      generation = one.program.world.generation;
      // Ends the injected failure once the message has been seen, so that the undo and the quit
      // run without it.
      platform::InjectWriteFailureAfter(-1);
    });
    e.Key(scan::kEsc);
    e.Check([&] { after = one.program.commandSet; });
    // Undo leaves the file alone: it was never replaced.
    one.machine.KeyBytes(e.Time(), {scan::kCtrl});
    e.Key(scan::kZ);
    one.machine.KeyBytes(e.Time(), {scan::Released(scan::kCtrl)});
    e.Wait(2);
    Points snapshot;
    e.Check([&] { snapshot = CellRecords("WORK.TIM"); });
    ASSERT_TRUE(e.RunToQuit({"glider.lif"}));
    EXPECT_EQ(during, MessageCommands);
    EXPECT_EQ(generation, 0);
    EXPECT_EQ(after, BirthCommands);
    // The glider's birth, as the first step wrote it: neither the failed write nor the undo
    // altered the file.
    EXPECT_EQ(snapshot, kGlider);
  }
}

}  // namespace
