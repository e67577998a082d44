// Real pattern files from Debian's pattern collection, checked against an
// independent peer program that reads the same files (bgolly, package golly).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "formats/life_rule.h"
#include "formats/readers.h"
#include "formats/store_sink.h"
#include "life/world.h"
#include "tests/harness.h"

namespace fs = std::filesystem;

namespace {

// Pattern files found on disk go through formats::ReadPatternFile into a set of cells, and that
// set is compared with what the bgolly command writes for the same file. Both sides are first
// moved to the origin, so the comparison with the peer is of shape and not of place. The tests
// work out each file's rule from its raw text, apart from the reader, to know whether a load or a
// refusal is due. The last test also steps the cells through each engine and has the peer compute
// as many generations.
const fs::path kPatterns = "/usr/share/golly/Patterns";

using CellSet = std::set<std::pair<int64_t, int64_t>>;

struct SetSink : formats::CellSink {
  void Begin() override { cells.clear(); }
  bool Add(int32_t x, int32_t y) override {
    // A repeated cell vanishes in the set, and the answer is true either way.
    cells.insert({x, y});
    return true;
  }
  CellSet cells;
};

// The shape, moved so that its bounding box starts at (0, 0).
CellSet Normalised(const CellSet& s) {
  if (s.empty()) return s;
  int64_t mx = INT64_MAX, my = INT64_MAX;
  for (const auto& [x, y] : s) {
    mx = std::min(mx, x);
    my = std::min(my, y);
  }
  CellSet out;
  // For {(5, -2), (6, -1)} the minima are 5 and -2, which gives {(0, 0), (1, 1)}.
  for (const auto& [x, y] : s) out.insert({x - mx, y - my});
  return out;
}

std::string Head(const fs::path& p, size_t n) {
  std::ifstream in(p, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  // A file shorter than n gives a shorter string instead of one padded with zero bytes, and one
  // that can't be opened gives an empty string.
  s.resize(static_cast<size_t>(in.gcount()));
  return s;
}

std::vector<std::string> Lines(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // Binary mode keeps the CR of a CR LF ending; left in, "23/3\r" would not equal "23/3".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// What the peer reads from the file, as cells (it writes them as run-length text).
// With generations, what it computes from them.
bool PeerCells(const fs::path& file, const fs::path& scratch, CellSet& cells, int generations = 0) {
  fs::path out = scratch / "peer.rle";
  // Each call in a test writes to the same name, so an old result must go first, or the exists
  // check below could accept the previous pattern's cells.
  fs::remove(out);
  std::string cmd = "bgolly -a QuickLife -q -q -m " + std::to_string(generations) + " -o '" + out.string() + "' '" +
                    file.string() + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0 || !fs::exists(out)) return false;
  SetSink sink;
  if (formats::ReadPatternFile(out.string(), sink) != formats::ReadStatus::Ok) return false;
  // Set only on success; after a false return the caller's set is as it was.
  cells = Normalised(sink.cells);
  return true;
}

class GollyPatterns : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here keeps the test body from running, so Find does not meet a missing directory,
    // which would make its iterator throw.
    if (!fs::is_directory(kPatterns) || std::system("command -v bgolly >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "the golly package is not installed (scripts/deps.sh --test)";
  }
  std::vector<fs::path> Find(const std::function<bool(const fs::path&)>& want) {
    std::vector<fs::path> found;
    for (const auto& e : fs::recursive_directory_iterator(kPatterns))
      if (e.is_regular_file() && want(e.path())) found.push_back(e.path());
    // Directory iteration has no specified order; sorting makes runs repeatable.
    std::sort(found.begin(), found.end());
    return found;
  }
  ScopedTempDir scratch;
};

TEST_F(GollyPatterns, EveryLife105FileOfRule233LoadsAsThePeerReadsIt) {
  std::vector<fs::path> found = Find([](const fs::path& p) { return Head(p, 10) == "#Life 1.05"; });
  // Without a least number, an empty search would pass with its loop never entered.
  ASSERT_GE(found.size(), 4u);
  int loaded = 0, rejected = 0;
  for (const fs::path& f : found) {
    SCOPED_TRACE(f.string());
    bool otherRule = false;
    // The min keeps substr within a bare "#R", which is 2 long: it yields "" and counts as another
    // rule. A file with no #R line counts as 23/3.
    for (const std::string& line : Lines(f))
      if (line.rfind("#R", 0) == 0 && line.substr(std::min<size_t>(3, line.size())) != "23/3") otherRule = true;
    SetSink sink;
    formats::ReadStatus status = formats::ReadPatternFile(f.string(), sink);
    if (otherRule) {
      EXPECT_EQ(status, formats::ReadStatus::OtherRule);
      ++rejected;
      continue;
    }
    ASSERT_EQ(status, formats::ReadStatus::Ok);
    EXPECT_FALSE(sink.cells.empty());
    CellSet peer;
    ASSERT_TRUE(PeerCells(f, scratch.path(), peer));
    EXPECT_EQ(Normalised(sink.cells), peer);
    ++loaded;
  }
  EXPECT_GE(loaded, 3);
  EXPECT_EQ(rejected, 1);  // the one file with another rule
}

// Every run-length file loads exactly when its rule is 23/3 on the unbounded plane.
TEST_F(GollyPatterns, RunLengthFilesOfRule233LoadAsThePeerReadsThem) {
  std::vector<fs::path> found = Find([](const fs::path& p) { return p.extension() == ".rle"; });
  ASSERT_GE(found.size(), 100u);
  int loaded = 0, rejected = 0;
  for (const fs::path& f : found) {
    SCOPED_TRACE(f.string());
    std::string rule;
    for (const std::string& line : Lines(f)) {
      if (line.empty() || line[0] == '#') continue;
      size_t at = line.find("rule");
      if (at != std::string::npos) {
        // The search for '=' starts at "rule", past those of x and y: "x = 3, y = 3, rule =
        // B3/S23" gives " B3/S23", trimmed below.
        rule = line.substr(line.find('=', at) + 1);
        rule.erase(0, rule.find_first_not_of(' '));
        rule.erase(rule.find_last_not_of(" \t") + 1);
      }
      // Only the first line that is neither empty nor a comment is the header; pattern rows are
      // not searched.
      break;
    }
    // A lower-case copy, since RuleName below is given the rule as the file spells it.
    std::string lower = rule;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // No rule means 23/3. A rule with a suffix, such as "b3/s23:t100,100", equals neither
    // spelling, so a refusal is expected.
    bool life = lower.empty() || lower == "b3/s23" || lower == "23/3";
    SetSink sink;
    formats::ReadStatus status = formats::ReadPatternFile(f.string(), sink);
    if (!life) {
      EXPECT_EQ(status, formats::ReadStatus::OtherRule) << rule;
      EXPECT_EQ(sink.otherRule, formats::RuleName(rule));
      ++rejected;
      continue;
    }
    ASSERT_EQ(status, formats::ReadStatus::Ok);
    CellSet peer;
    ASSERT_TRUE(PeerCells(f, scratch.path(), peer));
    EXPECT_EQ(Normalised(sink.cells), peer);
    ++loaded;
  }
  EXPECT_GE(loaded, 100);
  EXPECT_GE(rejected, 50);
}

// Compressed run-length files load as the file they hold (one of them is not
// compressed at all, which changes nothing); the peer reads the
// compressed file itself.
TEST_F(GollyPatterns, CompressedRunLengthFilesOfRule233LoadAsThePeerReadsThem) {
  std::vector<fs::path> found = Find([](const fs::path& p) {
    const std::string s = p.string();
    // The size test comes first because size() - 7 is unsigned and would wrap on a shorter path.
    return s.find("/Patterns/Life/") != std::string::npos && s.size() > 7 && s.compare(s.size() - 7, 7, ".rle.gz") == 0;
  });
  ASSERT_GE(found.size(), 5u);
  int loaded = 0;
  for (const fs::path& f : found) {
    SCOPED_TRACE(f.string());
    const fs::path plain = scratch.path() / "plain.rle";
    // With -f, zcat passes uncompressed input through unchanged; the redirection replaces the
    // previous file's text.
    ASSERT_EQ(std::system(("zcat -f '" + f.string() + "' > '" + plain.string() + "'").c_str()), 0);
    std::string lower;
    for (const std::string& line : Lines(plain)) {
      if (line.empty() || line[0] == '#') continue;
      size_t at = line.find("rule");
      if (at != std::string::npos) lower = line.substr(line.find('=', at) + 1);
      break;
    }
    std::erase(lower, ' ');
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!(lower.empty() || lower == "b3/s23" || lower == "23/3")) continue;
    SetSink ours, unpacked;
    ASSERT_EQ(formats::ReadPatternFile(f.string(), ours), formats::ReadStatus::Ok);
    ASSERT_EQ(formats::ReadPatternFile(plain.string(), unpacked), formats::ReadStatus::Ok);
    // Compared without Normalised: one reader read both, so the positions must agree as well.
    EXPECT_EQ(ours.cells, unpacked.cells);
    CellSet peer;
    ASSERT_TRUE(PeerCells(f, scratch.path(), peer));
    EXPECT_EQ(Normalised(ours.cells), peer);
    ++loaded;
  }
  EXPECT_GE(loaded, 5);
}

// Every engine computes what the peer computes from the same files.
TEST_F(GollyPatterns, EveryEngineRunsRealPatternsAsThePeerDoes) {
  const std::pair<const char*, int> cases[] = {
      {"Life/Methuselahs/rabbits.lif", 500},
      {"Life/Guns/period-52-glider-gun.rle", 300},
      {"Life/Breeders/breeder.lif", 100},
      {"Life/Spaceships/orthogonal.rle", 150},
  };
  for (const auto& [file, generations] : cases) {
    const fs::path path = kPatterns / file;
    CellSet peer;
    // Computed once per file, before the engines, which are all held to this one answer.
    ASSERT_TRUE(PeerCells(path, scratch.path(), peer, generations)) << file;
    for (std::string_view kind : life::EngineKinds()) {
      SCOPED_TRACE(std::string(file) + " on " + std::string(kind));
      life::World w(kind);
      formats::StoreSink sink(w);
      ASSERT_EQ(formats::ReadPatternFile(path.string(), sink), formats::ReadStatus::Ok);
      life::StepHost host;
      ASSERT_TRUE(w.FinishLoad(host));
      for (int g = 0; g < generations; ++g) w.Step(host);
      CellSet ours;
      life::ForEachLive(w, [&](const life::Point& c) { ours.insert({c.x, c.y}); });
      // The engine's own counter against the distinct cells listed; a cell listed twice would
      // leave the set smaller.
      EXPECT_EQ(w.population, int32_t(ours.size()));
      EXPECT_EQ(Normalised(ours), peer);
    }
  }
}

}  // namespace
