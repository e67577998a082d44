/*
 * Exercises the pattern file list and the load and save dialogs built on it, at two depths. The
 * list tests start a session and call the list and FileDialogKeys directly. The scenarios queue
 * keys, mouse events and checks in a script that RunToQuit plays through the main loop, so a check
 * sees the state left by the steps queued before it. Files are written under plain relative names,
 * so each fixture holds a temporary directory ahead of its session.
 */
#include "app/file_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/dispatch.h"
#include "panels/file_list.h"
#include "tests/dialog_script.h"

namespace {

const std::vector<std::pair<int32_t, int32_t>> kGlider = {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};

void Touch(const std::string& name) { std::ofstream(name) << "x"; }

// Eight characters is the longest stem: ABCDEFGH passes, while the nine of ABCDEFGHI give an empty
// string, as does a name that is all extension. The stem keeps its case.
TEST(PatternStem, DropsTheExtensionAndRefusesNamesTheDialogCannotName) {
  EXPECT_EQ(PatternStem("GLIDER.LIF"), "GLIDER");
  EXPECT_EQ(PatternStem("glider.lif"), "glider");
  EXPECT_EQ(PatternStem("ABCDEFGH.lif"), "ABCDEFGH");
  EXPECT_EQ(PatternStem("ABCDEFGHI.lif"), "");
  EXPECT_EQ(PatternStem(".lif"), "");
}

class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(s.Start()); }
  FileList& list() { return s.program.fileList; }
  // The files are made after Start and need not have been drawn yet, so row 0 is asked for first
  // and its text dropped: that call gets the directory read before Count bounds the loop. Rows are
  // numbered from 1.
  std::vector<std::string> Items() {
    std::vector<std::string> out;
    list().ItemText(0);
    for (int32_t k = 1; k <= list().Count; ++k) out.push_back(list().ItemText(k));
    return out;
  }
  ScopedTempDir dir;
  Session s;
};

// Three of eight entries stay: notes.txt has another extension, .hidden.lif starts with a dot,
// toolongname has 11 characters, and a directory is left out even behind a link. Byte order would
// put GAMMA before beta, since capitals sort first.
TEST_F(FileListTest, ListsThePatternFilesSortedWithoutRegardToCase) {
  for (const char* f : {"beta.LIF", "Alpha.lif", "GAMMA.Lif", "notes.txt", ".hidden.lif", "toolongname.lif"}) Touch(f);
  std::filesystem::create_directory("folder.lif");
  std::filesystem::create_symlink("folder.lif", "link.lif");
  EXPECT_EQ(Items(), (std::vector<std::string>{"Alpha", "beta", "GAMMA"}));
  EXPECT_EQ(list().Count, 3);
  EXPECT_EQ(list().ItemText(4), "");
  EXPECT_EQ(list().ItemText(-1), "");
}

TEST_F(FileListTest, OneReadingARedrawAndEveryRedrawShowsTheDirectoryAsItIsNow) {
  Touch("A.LIF");
  list().Draw(s.program.screen);
  EXPECT_EQ(list().Count, 1);
  const uint64_t before = list().Readings();
  list().Draw(s.program.screen);
  EXPECT_EQ(list().Readings(), before + 1);
  Touch("B.LIF");
  list().Draw(s.program.screen);
  EXPECT_EQ(list().Count, 2);
  EXPECT_EQ(list().Bottom, 2);
  std::filesystem::remove("A.LIF");
  list().Draw(s.program.screen);
  EXPECT_EQ(list().Count, 1);
  EXPECT_EQ(list().ItemText(1), "B");
}

TEST_F(FileListTest, InsCopiesTheSelectedNameAndOffersExecute) {
  Touch("ONE.LIF");
  Touch("TWO.LIF");
  Program& p = s.program;
  list().Draw(p.screen);
  // A key is handed over in two parts, the code in PendingKey and the KeyPending flag;
  // FileDialogKeys acts on it and then clears both. ONE sorts before TWO, so Down from row 1
  // selects TWO.
  p.PendingKey = scan::kDown;  // Down
  Raise(p, KeyPending);
  FileDialogKeys(p);
  EXPECT_EQ(list().Selected, 2);
  EXPECT_EQ(p.PendingKey, 0);
  EXPECT_FALSE(p.ActionFlags & KeyPending);
  p.PendingKey = scan::kIns;
  Raise(p, KeyPending);
  FileDialogKeys(p);
  EXPECT_EQ(p.nameField.text, "TWO");
  EXPECT_EQ(p.commandSet, FileDialogNamedCommands);
  p.PendingKey = scan::kDel;  // Del empties the name; the dialog stays open
  Raise(p, KeyPending);
  FileDialogKeys(p);
  EXPECT_EQ(p.nameField.text, "");
  EXPECT_EQ(p.commandSet, FileDialogCommands);
  EXPECT_EQ(p.PendingKey, 0);
}

TEST_F(FileListTest, KeysWaitForTheTick) {
  Program& p = s.program;
  p.PendingKey = scan::kA;
  // Without the KeyPending flag the key is neither used nor dropped: it stays in PendingKey for a
  // later call.
  p.ActionFlags = 0;
  FileDialogKeys(p);
  EXPECT_EQ(p.nameField.text, "");
  EXPECT_EQ(p.PendingKey, scan::kA);
}

// Whole-program scenarios: the real start-up and main loop on the headless machine.
class FileDialogScenario : public ::testing::Test {
 protected:
  // Members are built in this order, which script and p depend on: both refer to s.
  ScopedTempDir dir;
  Session s;
  DialogScript script{s};
  Program& p = s.program;
};

class LoadByTypedName : public FileDialogScenario, public ::testing::WithParamInterface<const char*> {};

// The name is typed in capitals while the file may be in small letters, so on a case-sensitive
// file system the load has to match the name without regard to case.
TEST_P(LoadByTypedName, TypingTheNameAndEnterLoadsTheFile) {
  WriteCellList(GetParam(), kGlider);
  script.Key(scan::kF3);
  script.Check([&] {
    EXPECT_EQ(p.DialogRequest, 1);
    EXPECT_EQ(p.commandSet, FileDialogCommands);
    EXPECT_EQ(p.fileList.Count, 1);
  });
  script.Type("GLIDER");
  script.Check([&] {
    EXPECT_EQ(p.nameField.text, "GLIDER");
    EXPECT_EQ(p.commandSet, FileDialogNamedCommands);
  });
  script.Key(scan::kEnter);
  script.Check([&] {
    EXPECT_EQ(p.DialogRequest, 0);
    EXPECT_EQ(p.world.population, 5);
    EXPECT_EQ(p.world.name, "GLIDER");
    EXPECT_EQ(p.commandSet, BirthCommands);
  });
  EXPECT_TRUE(script.RunToQuit());
}

INSTANTIATE_TEST_SUITE_P(AnyCase, LoadByTypedName, ::testing::Values("GLIDER.LIF", "glider.lif"));

TEST_F(FileDialogScenario, EscClosesWithTheNameClearedAndDoesNothing) {
  WriteCellList("GLIDER.LIF", kGlider);
  script.Key(scan::kF3);
  script.Type("GLIDER");
  script.Key(scan::kEsc);
  script.Check([&] {
    EXPECT_EQ(p.DialogRequest, 0);
    EXPECT_EQ(p.nameField.text, "");
    EXPECT_EQ(p.world.population, 0);
    EXPECT_EQ(p.commandSet, EmptyFieldCommands);
  });
  // Opening again always starts with an empty name.
  script.Key(scan::kF3);
  script.Check([&] { EXPECT_EQ(p.nameField.text, ""); });
  script.Key(scan::kEsc);
  EXPECT_TRUE(script.RunToQuit());
}

// GLIDER stands in the selected first row, yet Enter goes by the name field and not by the
// selection, so the dialog closes with nothing loaded.
TEST_F(FileDialogScenario, EnterOnAnEmptyNameDoesNothing) {
  WriteCellList("GLIDER.LIF", kGlider);
  script.Key(scan::kF3);
  script.Key(scan::kEnter);
  script.Check([&] {
    EXPECT_EQ(p.DialogRequest, 0);
    EXPECT_EQ(p.world.population, 0);
    EXPECT_EQ(p.commandSet, EmptyFieldCommands);
  });
  EXPECT_TRUE(script.RunToQuit());
}

TEST_F(FileDialogScenario, ADoubleClickOnARowCopiesItsNameAndEnterLoadsIt) {
  WriteCellList("AAA.LIF", {{0, 0}});
  WriteCellList("BBB.LIF", kGlider);
  script.Key(scan::kF3);
  // Rows are 15 pixels high from y = 143, so 143 + 15 + 7 = 165 falls in the middle of the second,
  // 158 to 172.
  script.DoubleClick(520, 143 + 15 + 7);  // the second row
  script.Check([&] {
    EXPECT_EQ(p.fileList.Selected, 2);
    EXPECT_EQ(p.nameField.text, "BBB");
    EXPECT_EQ(p.commandSet, FileDialogNamedCommands);
  });
  script.Key(scan::kEnter);
  script.Check([&] {
    EXPECT_EQ(p.world.name, "BBB");
    EXPECT_EQ(p.world.population, 5);
  });
  EXPECT_TRUE(script.RunToQuit());
}

TEST_F(FileDialogScenario, ASingleClickSelectsWithoutCopying) {
  WriteCellList("AAA.LIF", {{0, 0}});
  WriteCellList("BBB.LIF", kGlider);
  script.Key(scan::kF3);
  script.Click(520, 143 + 15 + 7);
  script.Wait(10);
  script.Check([&] {
    EXPECT_EQ(p.fileList.Selected, 2);
    EXPECT_EQ(p.nameField.text, "");
  });
  script.Key(scan::kEsc);
  EXPECT_TRUE(script.RunToQuit());
}

TEST_F(FileDialogScenario, SavingThenOpeningTheLoadDialogListsTheNewFile) {
  // First an empty directory: the list has no rows.
  script.Key(scan::kF3);
  script.Check([&] {
    EXPECT_EQ(p.fileList.Count, 0);
    EXPECT_EQ(p.fileList.Selected, 1);
  });
  script.Key(scan::kEsc);
  script.Key(scan::kSpace);  // a live cell under the cursor box
  script.Key(scan::kF2);
  script.Type("NEWONE");
  script.Key(scan::kEnter);
  script.Check([&] {
    EXPECT_TRUE(std::filesystem::exists("NEWONE.LIF"));
    EXPECT_EQ(p.world.name, "NEWONE");
  });
  script.Key(scan::kF3);
  script.Check([&] {
    EXPECT_EQ(p.fileList.Count, 1);
    EXPECT_EQ(p.fileList.Bottom, 1);
    int black = 0;  // the row shows the name
    for (int y = 143; y < 158; ++y)
      for (int x = 470; x < 610; ++x) black += s.Pixel(x, y) == 0;
    EXPECT_GT(black, 10);
  });
  script.Key(scan::kIns);
  script.Check([&] { EXPECT_EQ(p.nameField.text, "NEWONE"); });
  script.Key(scan::kEsc);
  EXPECT_TRUE(script.RunToQuit());
}

TEST_F(FileDialogScenario, TheCancelButtonClosesLikeEsc) {
  WriteCellList("GLIDER.LIF", kGlider);
  script.Key(scan::kF3);
  script.Type("GLIDER");
  script.Click(540, 427);  // Cancel
  script.Check([&] {
    EXPECT_EQ(p.DialogRequest, 0);
    EXPECT_EQ(p.world.population, 0);
  });
  EXPECT_TRUE(script.RunToQuit());
}

TEST_F(FileDialogScenario, ReleasingTheButtonEndsAThumbDragAndTheArrowsScrollAgain) {
  for (int i = 0; i < 40; ++i) Touch("F" + std::to_string(100 + i) + ".LIF");
  int32_t draggedTop = 0;
  script.Key(scan::kF3);
  script.Move(615, 160);
  // These events go to the machine at times counted from the script's clock and do not move it on,
  // so the Wait of 12 has to reach past the release at +8.
  s.machine.Mouse(script.Time(), 1, 615, 160);  // press on the thumb and drag it down
  s.machine.Mouse(script.Time() + 2, 1, 615, 230);
  s.machine.Mouse(script.Time() + 8, 0, 615, 230);
  script.Wait(12);
  script.Check([&] {
    EXPECT_EQ(p.fileList.DragOffset, -1);
    EXPECT_GT(p.fileList.Top, 1);
    draggedTop = p.fileList.Top;
  });
  script.Click(615, 363);  // the down arrow
  script.Wait(2);
  script.Check([&] {
    // The list shows 15 rows, so with 40 files Top can reach 40 - 15 + 1 = 26. The drag may
    // already have ended there, and then the arrow has nothing left to scroll.
    EXPECT_EQ(p.fileList.Top, std::min(draggedTop + 1, 26));
    EXPECT_EQ(p.fileList.Bottom, p.fileList.Top + 14);
  });
  script.Key(scan::kEsc);
  EXPECT_TRUE(script.RunToQuit());
}

}  // namespace
