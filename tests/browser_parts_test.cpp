// The file browser's parts on their own: the names it lists and writes, paths,
// what its rows and folder line show, the name field, the gzip writer and the
// machine's delivery of typed text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/pattern_names.h"
#include "formats/pattern_text.h"
#include "formats/readers.h"
#include "panels/browser_list.h"
#include "platform/files.h"
#include "platform/font.h"
#include "platform/headless.h"
#include "tests/harness.h"
#include "tests/pattern_files_fixture.h"
#include "ui/edit_field.h"

namespace {

TEST(PatternNames, TheFormatsReadAlsoCompressed) {
  for (const char* yes :
       {"a.lif", "B.LIF", "c.rle", "d.cells", "e.rle.gz", "f.CELLS.GZ", "g.lif.gz", "a b.rle", "h.mc", "i.MC.gz"})
    EXPECT_TRUE(formats::IsPatternFileName(yes)) << yes;
  // Something must stand before the extension, counted from the last slash, so ".rle" and "x/.rle"
  // both fail. A .gz alone names no format.
  for (const char* no : {"a.txt", "a.gz", "rle", ".rle", "a.rle.bak", "a.mc.zip", "a.rlegz", "x/.rle"})
    EXPECT_FALSE(formats::IsPatternFileName(no)) << no;
}

TEST(PatternNames, SaveAsChoosesByExtensionAndAddsRle) {
  using formats::OutputFormat;
  // Without a known extension .rle is added, before a final .gz if there is one: "/d/a.gz" becomes
  // "/d/a.rle.gz". An unknown extension counts as part of the name, and so does ".rle" with
  // nothing before it.
  const struct {
    const char* given;
    const char* path;
    OutputFormat format;
    bool gzip;
  } cases[] = {
      {"/d/a.rle", "/d/a.rle", OutputFormat::Rle, false},
      {"/d/a.RLE", "/d/a.RLE", OutputFormat::Rle, false},
      {"/d/a.cells", "/d/a.cells", OutputFormat::Plaintext, false},
      {"/d/a.lif", "/d/a.lif", OutputFormat::CellList, false},
      {"/d/a.lif.gz", "/d/a.lif.gz", OutputFormat::CellList, true},
      {"/d/a.rle.gz", "/d/a.rle.gz", OutputFormat::Rle, true},
      {"/d/a", "/d/a.rle", OutputFormat::Rle, false},
      {"/d/a.gz", "/d/a.rle.gz", OutputFormat::Rle, true},
      {"/d/a.txt", "/d/a.txt.rle", OutputFormat::Rle, false},
      {"/d/.rle", "/d/.rle.rle", OutputFormat::Rle, false},
  };
  for (const auto& c : cases) {
    const formats::SaveTarget t = formats::SaveTargetFor(c.given);
    EXPECT_EQ(t.path, c.path) << c.given;
    EXPECT_EQ(t.format, c.format) << c.given;
    EXPECT_EQ(t.gzip, c.gzip) << c.given;
  }
}

TEST(PlatformPaths, ResolvedAsTheyRead) {
  // An absolute second path replaces the first. ".." stops at the root: four steps up from "/a/b",
  // which is two deep, still give "/".
  const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
      {{"/a/b", "c.rle"}, "/a/b/c.rle"},        {{"/a/b", "../c"}, "/a/c"}, {{"/a/b", "/x/./y//z/"}, "/x/y/z"},
      {{"/a/b", "../../../.."}, "/"},           {{"/", "x"}, "/x"},         {{"/a", "."}, "/a"},
      {{"/a", "with space/"}, "/a/with space"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(platform::ResolvePath(in.first, in.second), out) << in.second;
  EXPECT_EQ(platform::ParentFolder("/a/b"), "/a");
  EXPECT_EQ(platform::ParentFolder("/a"), "/");
  EXPECT_EQ(platform::ParentFolder("/"), "/");
  EXPECT_EQ(platform::LastPart("/a/b"), "b");
}

TEST(PlatformPaths, ReadDirectoryTellsFoldersFromFilesAndSaysWhatFails) {
  ScopedTempDir dir;
  pftest::Spit("f.rle", "x");
  // The relative names land in `dir` because ScopedTempDir makes it the current directory.
  std::filesystem::create_directory("d");
  std::filesystem::create_symlink("d", "to-d");
  // A link to a folder counts as a folder, while a link whose target is missing is left out of the
  // list.
  std::filesystem::create_symlink("nowhere", "dangling");
  std::vector<platform::DirectoryEntry> found;
  ASSERT_EQ(platform::ReadDirectory(dir.path().string(), found), platform::kFileOk);
  std::set<std::pair<std::string, bool>> got;
  for (const auto& e : found) got.insert({e.name, e.folder});
  EXPECT_EQ(got, (std::set<std::pair<std::string, bool>>{{"f.rle", false}, {"d", true}, {"to-d", true}}));
  EXPECT_EQ(platform::ReadDirectory((dir.path() / "missing").string(), found), platform::kPathNotFound);
  EXPECT_EQ(platform::ReadDirectory((dir.path() / "f.rle").string(), found), platform::kPathNotFound);
  EXPECT_EQ(platform::CurrentDirectory(), dir.path().string());
}

TEST(BrowserRows, FoldersEndInASlashAndLongNamesKeepTheirEnds) {
  EXPECT_EQ(BrowserRowText({"..", true}, 23), "..");
  EXPECT_EQ(BrowserRowText({"Guns", true}, 23), "Guns/");
  EXPECT_EQ(BrowserRowText({"glider.rle", false}, 23), "glider.rle");
  // The name has 33 characters and the row 23: the first 14, two dots and the 7 of ".rle.gz" fill
  // it exactly.
  EXPECT_EQ(BrowserRowText({"syntheses-of-c2-spaceships.rle.gz", false}, 23),
            "syntheses-of-c.."
            ".rle.gz");
  EXPECT_EQ(BrowserRowText({"Жизнь.rle", false}, 23), platform::Utf8ToCp866("Жизнь.rle"));
  // A byte that is not valid UTF-8 shows as one mark. The literal is split because "\xffa" would
  // be read as a single hex escape.
  EXPECT_EQ(BrowserRowText({"\xff"
                            "a",
                            false},
                           23),
            std::string(1, platform::kUnshownMark) + "a");
}

TEST(BrowserRows, AFolderLineTooLongKeepsItsLastFoldersWhole) {
  EXPECT_EQ(ShownFolder("/usr/share", 27), "/usr/share");
  // The kept part takes 22 of the 27 characters; "/golly" would make it 28, so that folder goes as
  // a whole.
  EXPECT_EQ(ShownFolder("/usr/share/golly/Patterns/Life/Guns", 27), ".../Patterns/Life/Guns");
  EXPECT_EQ(ShownFolder("/a/" + std::string(40, 'x'), 27), "..." + std::string(24, 'x'));
}

TEST(EditField, EditsWholeCharactersAndShowsWhatTheCodePageLacksAsAMark) {
  EditField f(470, 131);
  InsertEditText(f,
                 "ab\x01"
                 "Жё日");
  EXPECT_EQ(f.text, "abЖё日");
  EditBackspace(f);
  EXPECT_EQ(f.text, "abЖё");
  // The caret is a byte offset. Ж and ё take two bytes each, so it goes 6, 4, 2, and the delete
  // then removes Ж without moving it.
  EditCaretLeft(f);
  EditCaretLeft(f);
  EditDelete(f);
  EXPECT_EQ(f.text, "abё");
  EXPECT_EQ(f.caret, 2u);
  EditCaretHome(f);
  InsertEditText(f, "日");
  EXPECT_EQ(platform::ShownCp866(f.text), std::string(1, platform::kUnshownMark) + "ab" + platform::Utf8ToCp866("ё"));
  EditCaretEnd(f);
  EXPECT_EQ(f.caret, f.text.size());
}

TEST(GzipWriter, WhatItWritesReadsBackAsTheSameCells) {
  ScopedTempDir dir;
  std::vector<formats::PatternCell> cells;
  // Three cells go to a row, and x wraps at 1000. The first cell is (0, 0) and no coordinate is
  // negative, so the pattern's corner is the origin.
  for (int i = 0; i < 5000; ++i) cells.push_back({i * 7 % 1000, i / 3});
  for (formats::OutputFormat f :
       {formats::OutputFormat::Rle, formats::OutputFormat::Plaintext, formats::OutputFormat::CellList}) {
    // The same name serves all three formats and gives none of them away, so the reader has to
    // tell them apart by content.
    ASSERT_EQ(formats::WritePatternFile("p.gz", f, cells, true), platform::kFileOk);
    const std::string bytes = pftest::Slurp("p.gz");
    // Reading the cells back would not by itself prove compression; the two signature bytes of
    // gzip do.
    ASSERT_EQ(bytes.substr(0, 2), "\x1f\x8b");
    struct Sink : formats::CellSink {
      // Only cells added after the last Begin are compared, and as a set, so the order in which a
      // format yields them does not matter.
      void Begin() override { got.clear(); }
      bool Add(int32_t x, int32_t y) override {
        got.insert({x, y});
        return true;
      }
      std::set<std::pair<int32_t, int32_t>> got;
    } sink;
    EXPECT_EQ(formats::ReadPatternFile("p.gz", sink), formats::ReadStatus::Ok);
    std::set<std::pair<int32_t, int32_t>> want;
    for (auto c : cells) want.insert({c.x, c.y});
    EXPECT_EQ(sink.got, want);
  }
}

// Typed text goes out in order with the keys, only while asked for.
TEST(MachineText, DeliveredInOrderWithTheKeysOnlyWhileWanted) {
  struct Sink : platform::InterruptSink {
    // Bit 0x80 marks a release, which is not logged. A press also sets `pending`, so KeyTaken
    // answers false until the next timer interrupt clears it.
    void KeyboardInterrupt(uint8_t b) override {
      if (!(b & 0x80)) log += "k" + std::to_string(b) + " ", pending = b;
    }
    void MouseInterrupt(uint16_t, uint16_t, int16_t, int16_t) override {}
    void TimerInterrupt() override { pending = 0; }
    bool KeyTaken() const override { return pending == 0; }
    void TextInput(const std::string& t) override { log += "t" + t + " "; }
    std::string log;
    uint8_t pending = 0;
  } sink;
  platform::HeadlessMachine m;
  m.InstallKeyboard(&sink);
  m.InstallTick(&sink);
  m.Text(1, "lost");  // before anyone asked for text
  m.At(2, [&] { m.SetTextInput(true); });
  // These five events share one time, so only the order of the calls can put each text behind its
  // own key and the key 0x0E between them.
  m.Tap(3, 0x1E);
  m.Text(3, "a");
  m.Tap(3, 0x0E);
  m.Tap(3, 0x30);
  m.Text(3, "b");
  m.At(10, [&] { m.SetTextInput(false); });
  m.Text(11, "late");
  while (m.Time() < 12) m.Idle();
  // The log holds scan codes in decimal: 0x1E is 30, 0x0E is 14 and 0x30 is 48. "lost" and "late"
  // fall outside the times 2 to 10, when text was wanted.
  EXPECT_EQ(sink.log, "k30 ta k14 k48 tb ");
}

}  // namespace
