// The readers and writers tell how far a long piece of work has come, and a
// reading stops when told to; a large pattern's text comes out right from
// the sort in pieces.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "formats/cell_list.h"
#include "formats/macrocell.h"
#include "formats/pattern_text.h"
#include "formats/progress.h"
#include "formats/readers.h"
#include "tests/harness.h"
#include "tests/life_check.h"

namespace {

using formats::ReadStatus;
using Cells = std::vector<std::pair<int32_t, int32_t>>;

// Notes each report before deciding, so a stopAfter of 3 lets two pass and returns false on the
// third, which is kept too. The default of SIZE_MAX lets the work run to its end.
struct Recorder : formats::Progress {
  bool Advance(uint64_t done, uint64_t total) override {
    reports.push_back({done, total});
    return reports.size() < stopAfter;
  }
  double Last() const { return reports.empty() ? 0 : double(reports.back().first) / double(reports.back().second); }
  // Every report within its total; each at least as far as the one before.
  void ExpectSound(bool rising) const {
    double before = 0;
    for (auto [done, total] : reports) {
      // Keeps a zero total from the division below. A failed ASSERT leaves this function alone;
      // the calling test goes on.
      ASSERT_GT(total, 0u);
      EXPECT_LE(done, total);
      const double f = double(done) / double(total);
      // Writers are held to fractions that do not fall; for readings the callers pass false and
      // the order goes unchecked.
      if (rising) {
        EXPECT_GE(f, before);
      }
      before = f;
    }
  }
  std::vector<std::pair<uint64_t, uint64_t>> reports;
  size_t stopAfter = SIZE_MAX;
};

// Begin drops what an earlier reading left, so one Sink can serve two readings in a row. Add
// accepts every cell, so a stop in these tests comes from the Recorder.
struct Sink : formats::CellSink {
  void Begin() override { cells.clear(); }
  bool Add(int32_t x, int32_t y) override {
    cells.push_back({x, y});
    return true;
  }
  Cells cells;
};

// About n cells, some named twice, spread over rows of every length.
std::vector<formats::PatternCell> Soup(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> x(-3000, 3000), y(-400, 400);
  std::vector<formats::PatternCell> cells;
  for (size_t i = 0; i < n; ++i) cells.push_back({x(rng), y(rng)});
  // Adds a tenth again as repeats: 200000 cells become 220000 entries. The index stays below n,
  // and push_back allows an element of the same vector as its argument even when it has to grow.
  for (size_t i = 0; i < n / 10; ++i) cells.push_back(cells[i * 7 % n]);
  return cells;
}

std::set<std::pair<int32_t, int32_t>> SetOf(const std::vector<formats::PatternCell>& v) {
  std::set<std::pair<int32_t, int32_t>> s;
  for (auto c : v) s.insert({c.x, c.y});
  return s;
}

class FormatProgress : public ::testing::Test {
 protected:
  ScopedTempDir dir;
};

TEST_F(FormatProgress, ReadingTellsTheBytesOfEveryReadingToTheEnd) {
  const std::vector<formats::PatternCell> soup = Soup(200000, 1);
  struct Case {
    const char* name;
    formats::OutputFormat format;
    bool gzip;
  };
  for (const Case& c :
       {Case{"soup.lif", formats::OutputFormat::CellList, false}, Case{"soup.rle", formats::OutputFormat::Rle, false},
        Case{"soup.cells", formats::OutputFormat::Plaintext, false},
        Case{"soup.rle.gz", formats::OutputFormat::Rle, true}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(formats::WritePatternFile(c.name, c.format, soup, c.gzip), 0);
    const uint64_t size = std::filesystem::file_size(c.name);
    Recorder r;
    Sink sink;
    ASSERT_EQ(formats::ReadPatternFile(c.name, sink, &r), ReadStatus::Ok);
    r.ExpectSound(false);
    EXPECT_EQ(r.Last(), 1.0);
    // A report a piece of the file at least, of each reading.
    EXPECT_GE(r.reports.size(), size / (1 << 16));
    // The text kinds are read twice, to measure and to place: half way is told.
    if (c.format != formats::OutputFormat::CellList) {
      bool half = false;
      for (auto [done, total] : r.reports) half |= std::abs(double(done) / double(total) - 0.5) < 0.05;
      EXPECT_TRUE(half);
      ASSERT_GE(r.reports.size(), 2u);
      // The report before the last is still measured against both readings together, hence twice
      // the file's size.
      EXPECT_EQ(r.reports[r.reports.size() - 2].second, 2 * size);
    }
  }
}

TEST_F(FormatProgress, AMacrocellFileTellsItsBytes) {
  std::vector<lifetest::Cell> cells;
  for (auto c : Soup(200000, 5)) cells.push_back({c.x, c.y});
  life::World w("list");
  ASSERT_TRUE(lifetest::Load(w, cells));
  ASSERT_EQ(formats::WriteMacrocellFile("soup.mc", w, false), 0);
  // Makes sure of more than four pieces of 65536 bytes, so that the four reports asked for below
  // can be expected and a stop at the third comes before the end.
  ASSERT_GT(std::filesystem::file_size("soup.mc"), uint64_t{4} << 16);
  Recorder r;
  Sink sink;
  ASSERT_EQ(formats::ReadPatternFile("soup.mc", sink, &r), ReadStatus::Ok);
  r.ExpectSound(false);
  EXPECT_GE(r.reports.size(), 4u);
  EXPECT_EQ(r.Last(), 1.0);
  Recorder stop;
  stop.stopAfter = 3;
  EXPECT_EQ(formats::ReadPatternFile("soup.mc", sink, &stop), ReadStatus::Stopped);
}

TEST_F(FormatProgress, AReadingStopsWhenTold) {
  const std::vector<formats::PatternCell> soup = Soup(200000, 2);
  ASSERT_EQ(formats::WritePatternFile("soup.rle", formats::OutputFormat::Rle, soup), 0);
  Recorder r;
  r.stopAfter = 3;
  Sink sink;
  EXPECT_EQ(formats::ReadPatternFile("soup.rle", sink, &r), ReadStatus::Stopped);
  // Exactly three: after the report that returned false no further one is made.
  EXPECT_EQ(r.reports.size(), 3u);
  Recorder t;
  t.stopAfter = 2;
  EXPECT_EQ(formats::ReadPatternText(formats::RleText(soup), sink, &t), ReadStatus::Stopped);
}

TEST_F(FormatProgress, WritingTellsHowFarItHasComeInEveryFormat) {
  const std::vector<formats::PatternCell> soup = Soup(300000, 3);
  for (auto [format, gzip] : {std::pair{formats::OutputFormat::CellList, false},
                              {formats::OutputFormat::CellList, true},
                              {formats::OutputFormat::Rle, false},
                              {formats::OutputFormat::Rle, true},
                              {formats::OutputFormat::Plaintext, false}}) {
    SCOPED_TRACE(int(format) * 2 + gzip);
    Recorder r;
    ASSERT_EQ(formats::WritePatternFile("out", format, soup, gzip, &r), 0);
    r.ExpectSound(true);
    EXPECT_GE(r.reports.size(), 4u);
    // Unlike a reading, a writing need not report its full total at the end.
    EXPECT_GE(r.Last(), 0.98);
  }
}

TEST_F(FormatProgress, TheTextOfALargePatternIsRightFromTheSortInPieces) {
  // Several runs of the sort and several rounds of merges, cells named twice.
  const std::vector<formats::PatternCell> soup = Soup(400000, 4);
  Recorder r;
  const std::string text = formats::RleText(soup, &r);
  r.ExpectSound(true);
  Sink back;
  ASSERT_EQ(formats::ReadPatternText(text, back), ReadStatus::Ok);
  std::vector<formats::PatternCell> got;
  for (auto [x, y] : back.cells) got.push_back({x, y});
  // The soup has at least 40000 repeats, and the text read back must give each cell once.
  EXPECT_EQ(got.size(), SetOf(got).size());
  EXPECT_EQ(SetOf(got), SetOf(soup));
  // Written without a Recorder the text is the same, so reporting has no effect on the result.
  EXPECT_EQ(text, formats::RleText(soup));
}

TEST(ProgressParts, PartsFillTheirSharesInOrder) {
  Recorder r;
  // Shares of 1 and 3 put the first part at 0 to 0.25 and the second at 0.25 to 1. Two of 4 is
  // 0.25 + 0.75 / 2 = 0.625, and 9 is held to 4, giving 1. Begin itself makes no report, so three
  // are counted.
  formats::ProgressParts parts(&r, {1, 3});
  parts.Begin(0, 10);
  parts.Advance(10);
  parts.Begin(1, 4);
  parts.Advance(2);
  parts.Advance(9);  // past the part's total: its end, no further
  ASSERT_EQ(r.reports.size(), 3u);
  EXPECT_DOUBLE_EQ(double(r.reports[0].first) / double(r.reports[0].second), 0.25);
  EXPECT_DOUBLE_EQ(double(r.reports[1].first) / double(r.reports[1].second), 0.25 + 0.75 / 2);
  EXPECT_DOUBLE_EQ(double(r.reports[2].first) / double(r.reports[2].second), 1.0);
  formats::ProgressParts none(nullptr, {1});
  // With no Progress to tell, Advance answers true, so the work carries on.
  none.Begin(0, 5);
  EXPECT_TRUE(none.Advance(3));
}

}  // namespace
