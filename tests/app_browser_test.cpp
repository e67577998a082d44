// Open (Ctrl+O) and Save as (Ctrl+S): the file browser as whole-program
// scenarios on the headless machine, where it is offered and where not, its
// folders and names, typed paths, the formats written and read back, and the
// failures it says.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/file_browser.h"
#include "platform/files.h"
#include "platform/font.h"
#include "tests/browser_script.h"
#include "tests/pattern_files_fixture.h"

namespace {

namespace fs = std::filesystem;
constexpr int kAccessErrorCaption = 25;
using lifetest::Cell;
using pftest::Shows;
using pftest::Slurp;
using pftest::Spit;

// The middle of visible row k (from 1) of the browser's list.
int16_t RowY(int k) { return int16_t(155 + (k - 1) * 15 + 7); }
constexpr int16_t kRowX = 530;

std::vector<std::string> RowNames(const Program& p) {
  std::vector<std::string> names;
  for (const BrowserEntry& e : p.browser.list.entries) names.push_back(e.folder ? e.name + "/" : e.name);
  return names;
}

std::set<Cell> CellsOf(const life::World& u) {
  std::set<Cell> cells;
  life::ForEachCell(u, [&](life::Point c) { cells.insert({c.x, c.y}); });
  return cells;
}

// The browser's own captions as it draws them: the headers red, the filter
// line brown, on the dialog's grey. Built before any session runs.
bool ShowsOwn(Session& s, int n) {
  static std::vector<uint8_t> cache[2][33];
  std::vector<uint8_t>& ref = cache[s.program.Language & 1][n];
  if (ref.empty()) ref = pftest::CaptionPixels(GetCaption(n), s.program.Language & 1, 7, n <= kSaveAsCaption ? 4 : 6);
  return pftest::ShowsPixels(s, GetCaption(n), ref);
}
struct OwnCaptions : ::testing::Environment {
  void SetUp() override {
    Session probe;
    for (uint8_t lang : {0, 1}) {
      probe.program.Language = lang;
      for (int n = kOpenCaption; n <= kAllFilesCaption; ++n) ShowsOwn(probe, n);
    }
  }
};
const auto* const kOwnCaptions = ::testing::AddGlobalTestEnvironment(new OwnCaptions);

const char kGliderRle[] = "#CXRLE Pos=10,-20\nx = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n";
const std::set<Cell> kGliderAt10 = {{11, -20}, {12, -19}, {10, -18}, {11, -18}, {12, -18}};

class Browser : public pftest::Scenario {
 protected:
  AdditionsScript extra{s};
  void Open() { extra.Ctrl(scan::kO); }
  void SaveAs() { extra.Ctrl(scan::kS); }
  // Types a name or path into the field and acts on it with Enter.
  void Enter(const std::string& text) {
    extra.Text(text);
    extra.Key(scan::kEnter);
    extra.Wait(3);
  }
  void Glider() { Spit("glider.rle", kGliderRle); }
};

// Open is offered exactly while Load is, Save as whenever the main menu is
// shown and no run goes on, at any generation.
TEST_F(Browser, OfferedWithLoadAndWithTheMainMenuOutsideARun) {
  Glider();
  struct Probe {
    const char* state;
    bool open, saveAs;
  };
  std::vector<std::pair<Probe, uint8_t>> seen;
  const auto probe = [&](Probe pr) {
    for (const bool save : {false, true}) {
      if (save)
        SaveAs();
      else
        Open();
      extra.Check([&, pr, save] {
        const uint8_t want = save ? (pr.saveAs ? kSaveAsDialog : kNoDialog) : (pr.open ? kOpenDialog : kNoDialog);
        EXPECT_EQ(p.DialogRequest, want) << pr.state << (save ? " Save as" : " Open");
        if (want != kNoDialog) {
          EXPECT_TRUE(ShowsOwn(s, save ? kSaveAsCaption : kOpenCaption));
          EXPECT_TRUE(p.machine.TextInputOn());
        }
      });
      extra.Key(scan::kEsc);
      extra.Wait(2);
      extra.Check([&] {
        EXPECT_EQ(p.DialogRequest, kNoDialog);
        EXPECT_FALSE(p.machine.TextInputOn());
      });
    }
  };
  probe({"empty field", true, true});
  extra.Key(scan::kSpace);
  probe({"generation 0", true, true});
  extra.Key(scan::kEnter);  // one generation: the lone cell dies
  extra.Wait(3);
  extra.Check([&] { ASSERT_EQ(p.commandSet, EmptyFieldCommands); });
  // A pattern that lives on.
  Open();
  Enter("glider.rle");
  extra.Key(scan::kEnter);
  extra.Wait(3);
  extra.Check([&] { ASSERT_EQ(p.world.generation, 1); });
  probe({"generation 1", false, true});
  // While running continuously neither; the keys are used up all the same.
  extra.Key(scan::kEnter, true);
  extra.Wait(2);
  Open();
  SaveAs();
  extra.Wait(10);
  extra.Check([&] {
    EXPECT_EQ(p.commandSet, RunningCommands);
    EXPECT_EQ(p.DialogRequest, kNoDialog);
    EXPECT_FALSE(p.machine.TextInputOn());
  });
  extra.Key(scan::kEnter);  // stop
  extra.Wait(60);
  extra.Check([&] { ASSERT_EQ(p.commandSet, EvolvedCommands); });
  // In the hot-keys page neither.
  extra.Key(scan::kF1);
  Open();
  SaveAs();
  extra.Check([&] { EXPECT_EQ(p.DialogRequest, kHotKeysDialog); });
  extra.Key(scan::kEsc);
  EXPECT_TRUE(extra.RunToQuit());
}

// Folders first with ".." to go up, then the pattern files of every format
// read, also compressed; Tab shows every file; hidden entries never.
TEST_F(Browser, ListsFoldersThenPatternsAndTabShowsEveryFile) {
  for (const char* f : {"b.rle", "A.LIF", "c.cells", "d.rle.gz", "e.Cells.GZ", "notes.txt", "x.gz", ".hidden.rle"})
    Spit(f, "x");
  for (const char* d : {"zeta", "Alpha", ".git"}) fs::create_directory(d);
  Open();
  extra.Check([&] {
    EXPECT_EQ(RowNames(p), (std::vector<std::string>{"../", "Alpha/", "zeta/", "A.LIF", "b.rle", "c.cells", "d.rle.gz",
                                                     "e.Cells.GZ"}));
    EXPECT_EQ(p.browser.folder, fs::current_path().string());
    EXPECT_EQ(p.browser.list.ItemText(1), "..");
    EXPECT_EQ(p.browser.list.ItemText(2), "Alpha/");
    EXPECT_TRUE(ShowsOwn(s, kPatternFilesCaption));
  });
  extra.Key(scan::kTab);
  extra.Check([&] {
    EXPECT_EQ(RowNames(p), (std::vector<std::string>{"../", "Alpha/", "zeta/", "A.LIF", "b.rle", "c.cells", "d.rle.gz",
                                                     "e.Cells.GZ", "notes.txt", "x.gz"}));
    EXPECT_TRUE(ShowsOwn(s, kAllFilesCaption));
  });
  extra.Key(scan::kTab);
  extra.Check([&] { EXPECT_EQ(p.browser.list.entries.size(), 8u); });
  extra.Key(scan::kEsc);
  EXPECT_TRUE(extra.RunToQuit());
}

// Enter or a double click enters a folder, ".." goes up with the folder left
// selected; the browser remembers its folder between openings; the process's
// current directory, where WORK.TIM lives, stays.
TEST_F(Browser, FoldersAreEnteredAndTheFolderIsRemembered) {
  fs::create_directories("one/two");
  Spit("one/two/deep.rle", kGliderRle);
  const std::string here = fs::current_path().string();
  Open();
  extra.Grey(scan::kDown);  // "one", after ".."
  extra.Key(scan::kEnter);
  extra.Check([&] {
    EXPECT_EQ(p.browser.folder, here + "/one");
    EXPECT_EQ(RowNames(p), (std::vector<std::string>{"../", "two/"}));
  });
  extra.DoubleClick(kRowX, RowY(2));  // "two"
  extra.Check([&] {
    EXPECT_EQ(p.browser.folder, here + "/one/two");
    EXPECT_EQ(RowNames(p), (std::vector<std::string>{"../", "deep.rle"}));
  });
  extra.DoubleClick(kRowX, RowY(1));  // ".."
  extra.Check([&] {
    EXPECT_EQ(p.browser.folder, here + "/one");
    EXPECT_EQ(p.browser.list.Selected, 2) << "the folder just left";
  });
  extra.Key(scan::kEnter);  // the selected row: back into "two"
  extra.Key(scan::kEsc);
  Open();
  extra.Check([&] {
    EXPECT_EQ(p.browser.folder, here + "/one/two");
    EXPECT_EQ(fs::current_path().string(), here);
  });
  extra.DoubleClick(kRowX, RowY(2));  // deep.rle
  extra.Check([&] {
    EXPECT_EQ(p.DialogRequest, kNoDialog);
    EXPECT_EQ(CellsOf(p.world), kGliderAt10);
    EXPECT_EQ(p.world.name, "deep");
  });
  // A run writes the snapshot into the current directory, not the browser's.
  extra.Key(scan::kEnter);
  extra.Wait(3);
  extra.Check([&] {
    p.snapshotWriter.Finish();
    EXPECT_TRUE(fs::exists(here + "/WORK.TIM"));
    EXPECT_FALSE(fs::exists(here + "/one/two/WORK.TIM"));
  });
  EXPECT_TRUE(extra.RunToQuit());
}

// A path typed relative to the folder shown, an absolute one, or a folder's
// name; a missing file says so and leaves the browser open.
TEST_F(Browser, TypedPathsRelativeOrAbsolute) {
  fs::create_directories("sub/inner");
  Spit("sub/inner/g.rle", kGliderRle);
  const std::string here = fs::current_path().string();
  Open();
  Enter("sub/inner/g.rle");
  extra.Check([&] {
    EXPECT_EQ(p.DialogRequest, kNoDialog);
    EXPECT_EQ(CellsOf(p.world), kGliderAt10);
    EXPECT_EQ(p.browser.folder, here + "/sub/inner") << "the folder of the file opened";
  });
  extra.Key(scan::kDel, true);
  Open();
  Enter("../../sub");  // a folder: entered, the name emptied
  extra.Check([&] {
    EXPECT_EQ(p.DialogRequest, kOpenDialog);
    EXPECT_EQ(p.browser.folder, here + "/sub");
    EXPECT_EQ(p.browser.name.text, "");
  });
  Enter("missing.rle");
  extra.Check([&] {
    EXPECT_TRUE(Shows(s, 20));  // FILE NOT FOUND
  });
  extra.Key(scan::kEsc);
  extra.Check([&] {
    EXPECT_EQ(p.DialogRequest, kOpenDialog) << "still open after the message";
    EXPECT_TRUE(ShowsOwn(s, kOpenCaption));
  });
  extra.Key(scan::kBackspace);
  for (int i = 0; i < 11; ++i) extra.Key(scan::kBackspace);
  Enter(here + "/sub/inner/g.rle");
  extra.Check([&] {
    EXPECT_EQ(p.DialogRequest, kNoDialog);
    EXPECT_EQ(CellsOf(p.world), kGliderAt10);
  });
  EXPECT_TRUE(extra.RunToQuit());
}

// Names with spaces and letters of any script: shown in code page 866 (with a
// mark for what it lacks), opened by their real bytes, typed as text.
TEST_F(Browser, NamesWithSpacesAndOtherLetters) {
  const std::string name = "Жизнь и café 日本.rle";
  Spit(name, kGliderRle);
  Open();
  extra.Check([&] {
    ASSERT_EQ(p.browser.list.entries.size(), 2u);
    EXPECT_EQ(p.browser.list.entries[1].name, name);
    std::string shown = platform::Utf8ToCp866("Жизнь и caf") + platform::kUnshownMark + " " + platform::kUnshownMark +
                        platform::kUnshownMark + ".rle";
    EXPECT_EQ(p.browser.list.ItemText(2), shown);
  });
  extra.Grey(scan::kDown);  // the file: its name goes into the field
  extra.Check([&] {
    EXPECT_EQ(p.browser.name.text, name);
    EXPECT_EQ(p.commandSet, FileDialogNamedCommands);
  });
  extra.Key(scan::kEnter);
  extra.Check([&] {
    EXPECT_EQ(CellsOf(p.world), kGliderAt10);
    EXPECT_EQ(p.world.name, "Жизнь и ") << "eight letters, not bytes";
  });
  extra.Key(scan::kDel, true);
  // Typed as text, whatever the keys that typed it.
  Open();
  Enter(name);
  extra.Check([&] { EXPECT_EQ(CellsOf(p.world), kGliderAt10); });
  EXPECT_TRUE(extra.RunToQuit());
}

// The name of any length scrolls sideways in the field; the caret moves, and
// a character goes where it is.
TEST_F(Browser, TheNameFieldScrollsAndEdits) {
  Open();
  const std::string longName = "a-rather-long-name-for-a-pattern-file-of-mine";
  extra.Text(longName);
  extra.Check([&] {
    const EditField& f = p.browser.name;
    EXPECT_EQ(f.text, longName);
    EXPECT_EQ(f.caret, longName.size());
    EXPECT_GT(f.first, 0u) << "scrolled to keep the caret in view";
    EXPECT_EQ(s.Pixel(470 + 3 + 6 * int(f.text.size() - f.first), 140), 0) << "the caret at the end";
  });
  extra.Grey(scan::kHome);
  extra.Check([&] {
    EXPECT_EQ(p.browser.name.caret, 0u);
    EXPECT_EQ(p.browser.name.first, 0u);
  });
  extra.Text("X");
  extra.Grey(scan::kEnd);
  extra.Key(scan::kBackspace);
  extra.Grey(scan::kLeft);
  extra.Key(scan::kDel, true);
  extra.Check([&] {
    const EditField& f = p.browser.name;
    EXPECT_EQ(f.text, "X" + longName.substr(0, longName.size() - 2));
    EXPECT_EQ(f.caret, f.text.size());
  });
  extra.Key(scan::kEsc);
  EXPECT_TRUE(extra.RunToQuit());
}

// A folder the browser may not read: said, not entered, the browser usable.
// Root reads every folder, so the scenario runs without the capabilities that
// let it (in a child process of its own when run as root).
void UnreadableFolderScenario() {
  ScopedTempDir dir;
  fs::create_directory("locked");
  Spit("locked/in.rle", kGliderRle);
  Spit("outside.rle", kGliderRle);
  chmod("locked", 0);
  Session s;
  AdditionsScript extra{s};
  Program& p = s.program;
  pftest::Reference(kAccessErrorCaption, 0);
  extra.Ctrl(scan::kO);
  extra.Grey(scan::kDown);  // "locked"
  extra.Key(scan::kEnter);
  extra.Check([&] { EXPECT_TRUE(Shows(s, kAccessErrorCaption)); });
  extra.Key(scan::kEsc);
  extra.Check([&] {
    EXPECT_EQ(p.DialogRequest, kOpenDialog);
    EXPECT_EQ(p.browser.folder, dir.path().string());
  });
  // Typed, too; then a file beside it opens.
  extra.Text("locked");
  extra.Key(scan::kEnter);
  extra.Check([&] { EXPECT_TRUE(Shows(s, kAccessErrorCaption)); });
  extra.Key(scan::kEsc);
  extra.DoubleClick(kRowX, RowY(3));  // outside.rle
  extra.Check([&] { EXPECT_EQ(CellsOf(p.world), kGliderAt10); });
  // Opening again in a folder that became unreadable: an empty list with "..", and the message.
  extra.Check([&] { chmod(dir.path().c_str(), 0300); });
  extra.Ctrl(scan::kO);
  extra.Check([&] { EXPECT_TRUE(Shows(s, kAccessErrorCaption)); });
  extra.Key(scan::kEsc);
  extra.Check([&] {
    EXPECT_EQ(RowNames(p), (std::vector<std::string>{"../"}));
    chmod(dir.path().c_str(), 0700);
  });
  extra.Key(scan::kEsc);
  EXPECT_TRUE(extra.RunToQuit());
  chmod((dir.path() / "locked").c_str(), 0700);
}

bool DropReadingCapabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    data[cap / 32].effective &= ~(1u << (cap % 32));
    data[cap / 32].permitted &= ~(1u << (cap % 32));
  }
  return syscall(SYS_capset, &header, data) == 0;
}

TEST(BrowserAccess, AFolderThatCannotBeReadIsSaidAndTheBrowserStaysUsable) {
  if (geteuid() != 0) {
    UnreadableFolderScenario();
    return;
  }
  EXPECT_EXIT(
      {
        if (!DropReadingCapabilities()) std::_Exit(3);
        UnreadableFolderScenario();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

struct FormatCase {
  const char* name;    // as typed
  const char* file;    // as written
  const char* begins;  // the file's first bytes
  bool gzip;
  bool ordered;  // the cell list keeps the live cells' order
};

class SaveAsFormats : public Browser, public ::testing::WithParamInterface<FormatCase> {};

// Save as at a later generation writes the cells where they are in the format
// the name asks for; Open of that file gives the same cells at the same places.
TEST_P(SaveAsFormats, WritesWhereTheCellsAreAndOpensBackTheSame) {
  const FormatCase& c = GetParam();
  // A glider and a block far from it, a generation on.
  Spit("start.lif", "#Life 1.06\n-6 11\n-5 12\n-7 13\n-6 13\n-5 13\n3000 -2000\n3001 -2000\n3000 -1999\n3001 -1999\n");
  std::vector<Cell> order;
  std::set<Cell> cells;
  Open();
  Enter("start.lif");
  extra.Key(scan::kEnter);
  extra.Wait(3);
  extra.Check([&] {
    ASSERT_EQ(p.world.generation, 1);
    order = lifetest::LiveOrder(p.world);
    cells = CellsOf(p.world);
  });
  SaveAs();
  extra.Check([&] { EXPECT_EQ(p.browser.name.text, "start.rle") << "the pattern's name proposed"; });
  for (int i = 0; i < 9; ++i) extra.Key(scan::kBackspace);
  Enter(c.name);
  extra.Check([&] {
    EXPECT_EQ(p.DialogRequest, kNoDialog);
    EXPECT_EQ(p.world.generation, 1);
    EXPECT_EQ(lifetest::LiveOrder(p.world), order) << "no recentring";
    EXPECT_EQ(p.field.cursor.planeX, 0);
    ASSERT_TRUE(fs::exists(c.file));
    std::string bytes = Slurp(c.file);
    if (c.gzip) {
      ASSERT_GE(bytes.size(), 2u);
      EXPECT_EQ(bytes.substr(0, 2), "\x1f\x8b");
    } else {
      EXPECT_EQ(bytes.substr(0, std::string(c.begins).size()), c.begins);
    }
  });
  extra.Key(scan::kDel, true);
  Open();
  Enter(c.file);
  extra.Check([&] {
    EXPECT_EQ(CellsOf(p.world), cells);
    if (c.ordered) {
      EXPECT_EQ(lifetest::LiveOrder(p.world), order);
    }
    EXPECT_EQ(p.world.generation, 0);
  });
  EXPECT_TRUE(extra.RunToQuit());
}

INSTANTIATE_TEST_SUITE_P(Names, SaveAsFormats,
                         ::testing::Values(FormatCase{"a.rle", "a.rle", "#CXRLE Pos=", false, false},
                                           FormatCase{"b.cells", "b.cells", "!Position=", false, false},
                                           FormatCase{"c.lif", "c.lif", "", false, true},
                                           FormatCase{"d.rle.gz", "d.rle.gz", "", true, false},
                                           FormatCase{"e.cells.gz", "e.cells.gz", "", true, false},
                                           FormatCase{"f.lif.gz", "f.lif.gz", "", true, true},
                                           FormatCase{"no extension", "no extension.rle", "#CXRLE Pos=", false, false},
                                           FormatCase{"g.txt", "g.txt.rle", "#CXRLE Pos=", false, false},
                                           FormatCase{"h.gz", "h.rle.gz", "", true, false},
                                           FormatCase{"Жизнь.RLE", "Жизнь.RLE", "#CXRLE Pos=", false, false}),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// Over an existing file Save as asks "REPLASE?": anything but Y keeps the file
// and the browser open; Y replaces it. A read-only file is not replaced.
TEST_F(Browser, SaveAsAsksBeforeReplacingAndSaysWhatFails) {
  Glider();
  Spit("old.rle", "old");
  Spit("locked.rle", "locked");
  chmod("locked.rle", 0444);
  Open();
  Enter("glider.rle");
  SaveAs();
  extra.Check([&] { EXPECT_EQ(p.browser.name.text, "glider.rle"); });
  for (int i = 0; i < 10; ++i) extra.Key(scan::kBackspace);
  Enter("old.rle");
  extra.Check([&] { EXPECT_TRUE(Shows(s, 18)); });
  extra.Key(scan::kN);
  extra.Check([&] {
    EXPECT_EQ(Slurp("old.rle"), "old");
    EXPECT_EQ(p.DialogRequest, kSaveAsDialog);
    EXPECT_TRUE(ShowsOwn(s, kSaveAsCaption));
  });
  extra.Key(scan::kEnter);
  extra.Check([&] { EXPECT_TRUE(Shows(s, 18)); });
  extra.Key(scan::kY);
  extra.Check([&] {
    EXPECT_EQ(p.DialogRequest, kNoDialog);
    EXPECT_EQ(Slurp("old.rle").substr(0, 11), "#CXRLE Pos=");
    EXPECT_EQ(p.world.name, "old");
  });
  SaveAs();
  for (int i = 0; i < 7; ++i) extra.Key(scan::kBackspace);
  Enter("locked.rle");
  extra.Check([&] {
    EXPECT_TRUE(Shows(s, 25));  // ACCESS ERROR, without a question
  });
  extra.Key(scan::kEsc);
  extra.Check([&] {
    EXPECT_EQ(Slurp("locked.rle"), "locked");
    EXPECT_EQ(p.DialogRequest, kSaveAsDialog);
  });
  // No room on the medium.
  extra.Check([&] { platform::InjectWriteFailureAfter(0, ENOSPC); });
  for (int i = 0; i < 10; ++i) extra.Key(scan::kBackspace);
  Enter("full.rle");
  extra.Check([&] {
    platform::InjectWriteFailureAfter(-1);
    EXPECT_TRUE(Shows(s, 27));  // DISK FULL
    EXPECT_FALSE(fs::exists("full.rle"));
  });
  extra.Key(scan::kEsc);
  // Into a folder that does not exist.
  for (int i = 0; i < 8; ++i) extra.Key(scan::kBackspace);
  Enter("nowhere/x.rle");
  extra.Check([&] { EXPECT_TRUE(Shows(s, 25)); });
  extra.Key(scan::kEsc);
  extra.Key(scan::kEsc);
  EXPECT_TRUE(extra.RunToQuit());
}

// A file of another rule opened says its rule; a pattern far away opened
// brings the view to it.
TEST_F(Browser, OpenSaysAnotherRuleAndCentresAFarPattern) {
  Spit("high.rle", "x = 3, y = 1, rule = B36/S23\n3o!\n");
  Spit("far.rle", "#CXRLE Pos=50000,50000\nx = 3, y = 1, rule = B3/S23\n3o!\n");
  const CaptionText caption = RuleCaption("B36/S23");
  const std::vector<uint8_t> expected = pftest::CaptionPixels(caption, 0);
  Open();
  Enter("high.rle");
  extra.Check([&] { EXPECT_TRUE(pftest::ShowsPixels(s, caption, expected)); });
  extra.Key(scan::kEsc);
  extra.Check([&] { EXPECT_EQ(p.DialogRequest, kOpenDialog); });
  for (int i = 0; i < 8; ++i) extra.Key(scan::kBackspace);
  Enter("far.rle");
  extra.Check([&] {
    EXPECT_EQ(p.field.cursor.planeX, 50001);
    EXPECT_EQ(p.field.cursor.planeY, 50000);
    EXPECT_EQ(CellColour(s, 50000, 50000), 4);
  });
  EXPECT_TRUE(extra.RunToQuit());
}

}  // namespace
