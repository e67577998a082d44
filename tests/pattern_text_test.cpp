// The output formats and compressed input: every file written loads back as
// the same cells; gzip-compressed files load as the file they hold.
#include "formats/pattern_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <sstream>

#include "formats/readers.h"
#include "tests/gzip_bytes.h"
#include "tests/harness.h"

namespace {

using formats::PatternCell;
constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();

struct ListSink : formats::CellSink {
  // Empties the list, so cells of an earlier read do not stay in a sink that is used again.
  void Begin() override { cells.clear(); }
  bool Add(int32_t x, int32_t y) override {
    cells.push_back({x, y});
    return true;
  }
  std::vector<PatternCell> cells;
};

// Order and repeats are dropped, for formats that may give the cells back in another order.
std::set<std::pair<int32_t, int32_t>> AsSet(const std::vector<PatternCell>& v) {
  std::set<std::pair<int32_t, int32_t>> s;
  for (PatternCell c : v) s.insert({c.x, c.y});
  return s;
}

// Adds in unsigned arithmetic, where overflow wraps round instead of being undefined. With dx =
// -2^31 and dy = 2^31 - 3, the glider's (1, 2) becomes (-2147483647, 2147483647).
std::vector<PatternCell> Moved(std::vector<PatternCell> v, int32_t dx, int32_t dy) {
  for (PatternCell& c : v) c = {int32_t(uint32_t(c.x) + uint32_t(dx)), int32_t(uint32_t(c.y) + uint32_t(dy))};
  return v;
}

const std::vector<PatternCell> kGlider = {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};

// Distinct cells in a repeatable order, the seed being fixed. There are 601 by 601, or 361201,
// places, and n must not be larger or the loop would never end. A shorter soup is the beginning of
// a longer one.
std::vector<PatternCell> Soup(size_t n) {
  std::mt19937 rng(13);
  std::uniform_int_distribution<int32_t> d(-300, 300);
  std::set<std::pair<int32_t, int32_t>> seen;
  std::vector<PatternCell> v;
  while (v.size() < n) {
    const PatternCell c{d(rng), d(rng)};
    if (seen.insert({c.x, c.y}).second) v.push_back(c);
  }
  return v;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(OutputFormats, EveryFormatLoadsBackTheSameCells) {
  ScopedTempDir dir;
  struct Pattern {
    const char* what;
    std::vector<PatternCell> cells;
  };
  const Pattern patterns[] = {
      {"glider at (0, 0)", kGlider},
      // The glider's box touches the smallest x and the largest y of the plane.
      {"glider at (-2^31, 2^31 - 1)", Moved(kGlider, kMin, kMax - 2)},
      {"cells at both ends of the plane", {{kMax, kMin}, {kMin, kMax}, {0, 0}}},
      {"10^5 cells", Soup(100000)},
  };
  struct Format {
    const char* name;
    formats::OutputFormat format;
  };
  const Format formats[] = {{"p.lif", formats::OutputFormat::CellList},
                            {"p.rle", formats::OutputFormat::Rle},
                            {"p.cells", formats::OutputFormat::Plaintext}};
  for (const Pattern& pat : patterns) {
    for (const Format& f : formats) {
      SCOPED_TRACE(std::string(pat.what) + " as " + f.name);
      ASSERT_EQ(formats::FormatForName(f.name), f.format);
      // The three names are used again for each pattern, so a file left from the last one would
      // spoil the check that nothing was written.
      std::filesystem::remove(f.name);
      const int code = formats::WritePatternFile(f.name, f.format, pat.cells);
      // Only the pattern with cells at both ends has three cells (the others have 5, 5 and
      // 100000), so the size picks it out. The other two formats have to write it.
      if (f.format == formats::OutputFormat::Plaintext && pat.cells.size() == 3) {
        // A box of 2^32 columns is no text file: refused, nothing written.
        EXPECT_EQ(code, -1);
        EXPECT_FALSE(std::filesystem::exists(f.name));
        continue;
      }
      ASSERT_EQ(code, 0);
      ListSink back;
      ASSERT_EQ(formats::ReadPatternFile(f.name, back), formats::ReadStatus::Ok);
      if (f.format == formats::OutputFormat::CellList) {
        // A cell list must keep the order of the cells as well; the two text formats are compared
        // as sets.
        EXPECT_TRUE(std::equal(back.cells.begin(), back.cells.end(), pat.cells.begin(), pat.cells.end(),
                               [](PatternCell a, PatternCell b) { return a.x == b.x && a.y == b.y; }));
      } else {
        EXPECT_EQ(AsSet(back.cells), AsSet(pat.cells));
      }
      if (f.format == formats::OutputFormat::Rle) {
        // The first line gives the position and the second the rule; the loop then holds the
        // remaining lines to 70 characters.
        std::istringstream lines(Slurp(f.name));
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line.rfind("#CXRLE Pos=", 0), 0u) << line;
        std::getline(lines, line);
        EXPECT_NE(line.find("rule = B3/S23"), std::string::npos) << line;
        while (std::getline(lines, line)) ASSERT_LE(line.size(), 70u);
      }
    }
  }
}

TEST(OutputFormats, FormatWordsAndExtensions) {
  formats::OutputFormat f;
  EXPECT_TRUE(formats::ParseFormat("rle", f) && f == formats::OutputFormat::Rle);
  EXPECT_TRUE(formats::ParseFormat("cells", f) && f == formats::OutputFormat::Plaintext);
  EXPECT_TRUE(formats::ParseFormat("list", f) && f == formats::OutputFormat::CellList);
  // Format words are case-sensitive, while the extensions below are matched without regard to
  // case.
  EXPECT_FALSE(formats::ParseFormat("RLE", f));
  // Only the last part of the path counts, so a dot in a directory name starts no extension.
  // Without a known extension the format is the cell list.
  EXPECT_EQ(formats::FormatForName("dir.rle/out"), formats::OutputFormat::CellList);
  EXPECT_EQ(formats::FormatForName("OUT.RLE"), formats::OutputFormat::Rle);
  EXPECT_EQ(formats::FormatForName("x.Cells"), formats::OutputFormat::Plaintext);
  EXPECT_EQ(formats::FormatForName("x.lif"), formats::OutputFormat::CellList);
  EXPECT_EQ(formats::FormatForName("x.txt"), formats::OutputFormat::CellList);
}

TEST(OutputFormats, RunLengthTextOfAGliderIsTheUsualOne) {
  // The move puts the corner of the box at (-1, -1). Row by row: one dead and one live cell, bo;
  // two dead and one live, 2bo; three live, 3o. Dead cells at the end of a row are left out.
  EXPECT_EQ(formats::RleText(Moved(kGlider, -1, -1)), "#CXRLE Pos=-1,-1\nx = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n");
}

TEST(OutputFormats, PlaintextKeepsThePositionAndEmptyRows) {
  std::string text;
  // The box starts at (5, -2), which the comment line records. Row -1 is empty and still gets a
  // dot, and in row 0 two dots lead from x = 5 to the cell at x = 7.
  ASSERT_TRUE(formats::PlaintextText({{5, -2}, {7, 0}}, text));
  EXPECT_EQ(text, "!Position=5,-2\nO\n.\n..O\n");
}

// A Position comment after the first row is an ordinary comment.
TEST(OutputFormats, PlaintextPositionCountsOnlyBeforeTheRows) {
  ListSink s;
  // Row 0 starts at (10, 20), so ".O" is (11, 20). The second comment neither moves the origin nor
  // takes up a row, so the next O is (10, 21).
  ASSERT_EQ(formats::ReadPatternBytes("!Position=10,20\n.O\n!Position=1,1\nO\n", s), formats::ReadStatus::Ok);
  ASSERT_EQ(s.cells.size(), 2u);
  EXPECT_EQ(AsSet(s.cells), AsSet({{11, 20}, {10, 21}}));
  EXPECT_EQ(formats::ReadPatternBytes("!Position=10\nO\n", s), formats::ReadStatus::Invalid);
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(CompressedFiles, LoadAsTheFileTheyHold) {
  ScopedTempDir dir;
  const std::string rle = formats::RleText(Soup(20000));
  std::string list;
  // Eight bytes a cell: x, then y, each with its low byte first, so 7 is 07 00 00 00.
  for (PatternCell c : Soup(3000))
    for (int32_t v : {c.x, c.y})
      for (int k = 0; k < 4; ++k) list.push_back(char(uint32_t(v) >> (8 * k)));
  struct Case {
    const char* what;
    std::string plain, packed;
  };
  // The last case cuts the text at byte 1000, without regard to lines or runs, so the reader has
  // to join what the two members hold.
  const Case cases[] = {
      {"run-length text", rle, GzipBytes(rle)},
      {"a cell list", list, GzipBytes(list)},
      {"two members one after the other", rle, GzipBytes(rle.substr(0, 1000)) + GzipBytes(rle.substr(1000))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("plain.lif", c.plain);
    Write("packed.gz", c.packed);
    ListSink plain, packed;
    ASSERT_EQ(formats::ReadPatternFile("plain.lif", plain), formats::ReadStatus::Ok);
    ASSERT_EQ(formats::ReadPatternFile("packed.gz", packed), formats::ReadStatus::Ok);
    EXPECT_EQ(packed.cells.size(), plain.cells.size());
    EXPECT_TRUE(std::equal(packed.cells.begin(), packed.cells.end(), plain.cells.begin(), plain.cells.end(),
                           [](PatternCell a, PatternCell b) { return a.x == b.x && a.y == b.y; }));
  }
}

// A saved pattern whose first x reads as a gzip header (1F 8B 08, flags 0..1F)
// is still the cell list it was written as.
TEST(CompressedFiles, ACellListThatBeginsLikeGzipLoadsAsWritten) {
  ScopedTempDir dir;
  for (int32_t x : {0x00088B1F, 0x1F088B1F}) {
    SCOPED_TRACE(x);
    std::string list;
    // Three cells make 24 bytes, a whole number of eight-byte records. The low byte of x goes
    // first, so 0x1F088B1F is stored as 1F 8B 08 1F.
    for (int32_t v : {x, 7, x + 1, 7, x + 2, 7})
      for (int k = 0; k < 4; ++k) list.push_back(char(uint32_t(v) >> (8 * k)));
    Write("far.lif", list);
    ListSink s;
    ASSERT_EQ(formats::ReadPatternFile("far.lif", s), formats::ReadStatus::Ok);
    ASSERT_EQ(s.cells.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(s.cells[i].x, x + i);
      EXPECT_EQ(s.cells[i].y, 7);
    }
  }
}

TEST(CompressedFiles, DamagedDataIsAnInvalidFile) {
  ScopedTempDir dir;
  const std::string packed = GzipBytes(formats::RleText(Soup(5000)));
  std::string flipped = packed;
  flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
  // Sizes that are no whole number of records, which are read as a cell list.
  const auto odd = [](std::string s) { return s.size() % 8 ? s : s.substr(0, s.size() - 1); };
  // odd drops one byte from a size that divides by eight, 1600 becoming 1599; the 12 bytes of the
  // header alone need no cut.
  const std::string cases[] = {
      odd(packed.substr(0, packed.size() / 2)),  // cut short
      odd(flipped),                              // a changed byte (the check sum, if not the data)
      packed.substr(0, 12),                      // the header alone
  };
  for (const std::string& bytes : cases) {
    Write("bad.gz", bytes);
    ListSink s;
    const formats::ReadStatus st = formats::ReadPatternFile("bad.gz", s);
    EXPECT_EQ(st, formats::ReadStatus::Invalid) << bytes.size();
  }
  // Reading ends with the pattern's "!", as in a file that is not compressed:
  // what follows the compressed data is not looked at.
  Write("tail.gz", packed + "trailing bytes");
  ListSink s;
  EXPECT_EQ(formats::ReadPatternFile("tail.gz", s), formats::ReadStatus::Ok);
  // All the cells arrived, so the tail did not cut the reading short.
  EXPECT_EQ(s.cells.size(), 5000u);
}

}  // namespace
