// Macrocell files: read and written in the peer's position convention,
// every pattern of the peer's collection run as the peer runs it (cells and
// places), the hostile cases, and loads into every engine.
#include "formats/macrocell.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formats/cell_list.h"
#include "formats/readers.h"
#include "formats/store_sink.h"
#include "life/hash/hash_engine.h"
#include "life/hash/plane.h"
#include "life/world.h"
#include "tests/gzip_bytes.h"
#include "tests/harness.h"
#include "tests/life_check.h"
#include "tests/scoped_env.h"

namespace fs = std::filesystem;

namespace {

using life::World;
using lifetest::Cell;
using lifetest::CellSet;
using lifetest::LiveOrder;
using lifetest::LiveSet;

const fs::path kHashLife = "/usr/share/golly/Patterns/HashLife";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

class QuietHost final : public life::StepHost {
 public:
  life::SurvivorReports SurvivorsWanted(life::CellWindow&) const override { return life::SurvivorReports::None; }
  bool Quiet() const override { return true; }
};

// A sink that keeps what the reader says besides cells.
class Sink final : public formats::StoreSink {
 public:
  explicit Sink(World& w) : StoreSink(w) {}
  void Generation(uint64_t g) override { generation = g; }
  void Problem(const std::string& why) override { problem = why; }
  uint64_t generation = 0;
  std::string problem;
};

// Loads a file or bytes into a World; the status, with the counts built.
formats::ReadStatus LoadFile(World& w, const std::string& path, Sink* keep = nullptr) {
  Sink own(w);
  Sink& sink = keep ? *keep : own;
  const formats::ReadStatus s = formats::ReadPatternFile(path, sink);
  QuietHost host;
  if (s == formats::ReadStatus::Ok && !sink.outOfMemory) {
    EXPECT_TRUE(w.FinishLoad(host));
  }
  return s;
}
formats::ReadStatus LoadBytes(World& w, const std::string& bytes, Sink& sink) {
  const formats::ReadStatus s = formats::ReadPatternBytes(bytes, sink);
  QuietHost host;
  if (s == formats::ReadStatus::Ok && !sink.outOfMemory) {
    EXPECT_TRUE(w.FinishLoad(host));
  }
  return s;
}

std::vector<Cell> Normalised(std::vector<Cell> v) {
  if (v.empty()) return v;
  int64_t mx = INT64_MAX, my = INT64_MAX;
  for (const Cell& c : v) {
    mx = std::min<int64_t>(mx, c.first);
    my = std::min<int64_t>(my, c.second);
  }
  for (Cell& c : v) c = {int32_t(c.first - mx), int32_t(c.second - my)};
  return v;
}

// The same cells in two trees of two stores, square by square.
bool SameSquares(const life::hash::NodeStore& a, life::hash::Ref x, const life::hash::NodeStore& b, life::hash::Ref y,
                 int level, std::set<std::pair<uint32_t, uint32_t>>& seen) {
  if (a.IsEmpty(x, level) || b.IsEmpty(y, level)) return a.IsEmpty(x, level) && b.IsEmpty(y, level);
  if (level == life::hash::kLeafLevel) return a.leaf(x) == b.leaf(y);
  if (!seen.insert({x, y}).second) return true;
  for (int q = 0; q < 4; ++q)
    if (!SameSquares(a, a.Child(x, q), b, b.Child(y, q), level - 1, seen)) return false;
  return true;
}

bool SameCells(const World& a, const World& b) {
  std::set<std::pair<uint32_t, uint32_t>> seen;
  return SameSquares(a.Far()->Store(), a.Far()->Plane(), b.Far()->Store(), b.Far()->Plane(), life::hash::kPlaneLevel,
                     seen);
}

// A gzip stream of `copies` times `line`, without holding the whole text.
void WriteGzipRepeat(const std::string& path, const std::string& head, const std::string& line, uint64_t copies) {
  gzFile f = gzopen(path.c_str(), "wb1");
  gzwrite(f, head.data(), unsigned(head.size()));
  std::string block;
  while (block.size() < (1 << 20)) block += line;
  const uint64_t perBlock = block.size() / line.size();
  for (uint64_t done = 0; done < copies; done += perBlock) gzwrite(f, block.data(), unsigned(block.size()));
  gzclose(f);
}

// ---- The peer's collection ----

class PeerMacrocell : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(kHashLife) || std::system("command -v bgolly >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "the golly package is not installed (scripts/deps.sh --test)";
  }
  // What the peer writes after running a file for generations (power of two) with its hash engine.
  bool Peer(const fs::path& file, uint64_t generations, const std::string& out) {
    const std::string g = std::to_string(generations);
    const std::string cmd =
        "bgolly -a HashLife -q -q -m " + g + " -i " + g + " -o '" + out + "' '" + file.string() + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 && fs::exists(out);
  }
  ScopedTempDir scratch;
};

// Where the peer puts the cells of a macrocell file: the peer turns a
// run-length file with a given position into a macrocell file, and this
// reader finds every cell where the run-length file put it.
TEST_F(PeerMacrocell, CellsLieWhereThePeerPutsThem) {
  struct Case {
    const char* rle;
  };
  for (const char* rle :
       {"#CXRLE Pos=0,0\nx = 1, y = 1\no!\n", "#CXRLE Pos=-1,-1\nx = 1, y = 1\no!\n",
        "#CXRLE Pos=5,7\nx = 3, y = 3\nbo$2bo$3o!\n", "#CXRLE Pos=-1000003,77777\nx = 3, y = 2\no$b2o!\n",
        "#CXRLE Pos=123456789,-987654321\nx = 2, y = 2\n2o$2o!\n"}) {
    SCOPED_TRACE(rle);
    std::ofstream("in.rle") << rle;
    ASSERT_EQ(std::system("bgolly -a HashLife -q -q -m 0 -o out.mc in.rle >/dev/null 2>&1"), 0);
    World theirs("hash"), mine("list");
    ASSERT_EQ(LoadFile(theirs, "out.mc"), formats::ReadStatus::Ok);
    ASSERT_EQ(LoadFile(mine, "in.rle"), formats::ReadStatus::Ok);
    EXPECT_EQ(LiveSet(theirs), LiveSet(mine));
  }
}

// Each file of the collection with the generation it is run to: its
// pattern stays within 10^7 cells there (and the run within a second or
// so). The metapixel tilings hold 10^8 cells at every generation; they are
// compared square by square only. One file has another rule.
struct CollectionFile {
  const char* name;
  uint64_t generations;
};
const CollectionFile kCollection[] = {
    {"broken-lines.mc", 65536},
    {"catacryst.mc", 65536},
    {"demonoid-c512-hashlife-friendly.mc.gz", 16384},
    {"gotts-dots.mc", 65536},
    {"hashlife-oddity1.mc", 4096},
    {"hashlife-oddity2.mc", 4096},
    {"hexadecimal.mc.gz", 4096},
    {"jagged.mc", 65536},
    {"jagged2.mc", 16384},
    {"linear-propagator-p237228340.mc.gz", 65536},
    {"loafer-gun-p8388608-linear.mc.gz", 65536},
    {"logarithmic-width.mc", 65536},
    {"metacatacryst.mc", 65536},
    {"metapixel-galaxy.mc.gz", 65536},
    {"metapixel-p216-gun.mc.gz", 65536},
    {"metapixel-parity64.mc.gz", 65536},
    {"mosquito5.mc", 4096},
    {"nick-gotts-1.mc", 65536},
    {"nick-gotts-2.mc", 65536},
    {"puzzle.mc", 4096},
    {"ruler.mc", 65536},
    {"totalperiodic.mc", 65536},
    {"unlimited-novelty.mc", 4096},
    {"wedge-grow.mc", 65536},
    {"wolfram22.mc", 0},
};

class PeerCollection : public PeerMacrocell, public ::testing::WithParamInterface<CollectionFile> {};

TEST_P(PeerCollection, RunsAsThePeerRunsIt) {
  const fs::path f = kHashLife / GetParam().name;
  if (!fs::exists(f)) GTEST_SKIP() << f << " is not in this collection";
  if (GetParam().generations == 0) {
    // A rule of one dimension: refused with its name.
    World w("hash");
    Sink sink(w);
    EXPECT_EQ(formats::ReadPatternFile(f.string(), sink), formats::ReadStatus::OtherRule);
    EXPECT_EQ(sink.otherRule, "w22");
    return;
  }
  // Fewer generations where the checks make everything slow.
  const uint64_t g = kSanitized ? 256 : GetParam().generations;
  World ours("hash");
  ASSERT_EQ(LoadFile(ours, f.string()), formats::ReadStatus::Ok);
  QuietHost host;
  ASSERT_TRUE(ours.Advance(g, host));
  const std::string peerMc = (scratch.path() / "peer.mc").string(), peerRle = (scratch.path() / "peer.rle").string();
  ASSERT_TRUE(Peer(f, g, peerMc));
  World theirs("hash");
  Sink theirSink(theirs);
  ASSERT_EQ(LoadFile(theirs, peerMc, &theirSink), formats::ReadStatus::Ok);
  EXPECT_EQ(theirSink.generation, g);
  EXPECT_EQ(ours.Population64(), theirs.Population64());
  EXPECT_TRUE(SameCells(ours, theirs));
  if (theirs.Population64() > 10000000) return;
  // Cell for cell, places included, and the shape the peer's run-length text
  // gives (where its writer is quick: a box up to 2^20 wide).
  const std::vector<Cell> mine = LiveOrder(ours);
  EXPECT_EQ(mine, LiveOrder(theirs));
  const auto [left, right] =
      std::minmax_element(mine.begin(), mine.end(), [](Cell a, Cell b) { return a.first < b.first; });
  if (!mine.empty() && int64_t(right->first) - left->first > (1 << 20)) return;
  ASSERT_EQ(
      std::system(("bgolly -a HashLife -q -q -m 0 -o '" + peerRle + "' '" + peerMc + "' >/dev/null 2>&1").c_str()), 0);
  World shape("hash");
  ASSERT_EQ(LoadFile(shape, peerRle), formats::ReadStatus::Ok);
  EXPECT_EQ(Normalised(mine), Normalised(LiveOrder(shape)));
}

INSTANTIATE_TEST_SUITE_P(HashLife, PeerCollection, ::testing::ValuesIn(kCollection),
                         [](const ::testing::TestParamInfo<CollectionFile>& i) {
                           std::string n = i.param.name;
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// Every macrocell file of the collection is in the table above.
TEST_F(PeerMacrocell, TheTableHoldsTheWholeCollection) {
  std::set<std::string> listed;
  for (const CollectionFile& c : kCollection) listed.insert(c.name);
  for (const auto& e : fs::directory_iterator(kHashLife)) {
    const std::string n = e.path().filename().string();
    if (n.ends_with(".mc") || n.ends_with(".mc.gz")) {
      EXPECT_TRUE(listed.count(n)) << n;
    }
  }
}

// The peer reads what this writer writes, plain and compressed, and puts the cells in the same places.
TEST_F(PeerMacrocell, ThePeerReadsOurFiles) {
  QuietHost host;
  World w("tiles");
  ASSERT_TRUE(lifetest::Load(w, lifetest::RandomSoup(4, -300, 200, 64, 35)));
  ASSERT_TRUE(w.Advance(1000, host));
  for (const char* name : {"ours.mc", "ours.mc.gz"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(formats::WriteMacrocellFile(name, w, std::string(name).ends_with(".gz")), 0);
    ASSERT_EQ(
        std::system((std::string("bgolly -a HashLife -q -q -m 0 -o back.mc ") + name + " >/dev/null 2>&1").c_str()), 0);
    World back("list");
    Sink sink(back);
    ASSERT_EQ(LoadFile(back, "back.mc", &sink), formats::ReadStatus::Ok);
    EXPECT_EQ(LiveSet(back), LiveSet(w));
    EXPECT_EQ(sink.generation, 1000u);
  }
}

// ---- Without the peer ----

// What the writer writes loads back as the same cells, at the plane's very edges too.
TEST(Macrocell, WhatIsWrittenLoadsBackTheSame) {
  constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  const std::vector<std::vector<Cell>> patterns = {
      {},
      {{0, 0}},
      {{-1, -2}, {0, -1}, {-2, 0}, {-1, 0}, {0, 0}},
      lifetest::RandomSoup(8, -50, -70, 100, 30),
      {{kMin, kMin}, {kMax, kMax}, {kMin, kMax}, {kMax, kMin}, {0, kMin}, {kMin, 0}},
      lifetest::RandomSoup(9, lifetest::Add(kMax, -8), lifetest::Add(kMax, -8), 16, 50),
  };
  for (const auto& cells : patterns) {
    for (std::string_view kind : {"list", "hash"}) {
      World w(kind);
      ASSERT_TRUE(lifetest::Load(w, cells));
      std::string text;
      ASSERT_TRUE(formats::MacrocellText(w, text));
      ASSERT_EQ(text.rfind("[M2]", 0), 0u);
      World back("hash");
      Sink sink(back);
      ASSERT_EQ(LoadBytes(back, text, sink), formats::ReadStatus::Ok) << text << sink.problem;
      EXPECT_EQ(LiveSet(back), CellSet(cells.begin(), cells.end())) << text;
    }
  }
  // A small pattern makes the smallest tree, as the peer writes it.
  World g("list");
  ASSERT_TRUE(lifetest::Load(g, {{0, -1}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}));
  std::string text;
  ASSERT_TRUE(formats::MacrocellText(g, text));
  EXPECT_EQ(text.substr(text.find('\n') + 1), "#R B3/S23\n$$$$$$*$.*$\n.......*$\n**$\n4 0 1 2 3\n");
}

// Into an engine that keeps a list, the cells of a macrocell file come in the canonical order.
TEST(Macrocell, OtherEnginesGetTheCanonicalOrder) {
  const std::string text = "[M2] (x)\n#R b3/s23\n$$$$$$*$.*$\n.......*$\n**$\n4 0 1 2 3\n";
  for (std::string_view kind : life::EngineKinds()) {
    World w(kind);
    Sink sink(w);
    ASSERT_EQ(LoadBytes(w, text, sink), formats::ReadStatus::Ok);
    EXPECT_EQ(LiveOrder(w), (std::vector<Cell>{{0, -1}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}})) << kind;
    EXPECT_FALSE(w.HeldFar());
    EXPECT_EQ(w.SelfCheck(true), "");
  }
  // A sink that takes cells gets them in the same order.
  struct Cells final : formats::CellSink {
    void Begin() override { cells.clear(); }
    bool Add(int32_t x, int32_t y) override {
      cells.push_back({x, y});
      return true;
    }
    std::vector<Cell> cells;
  } plain;
  ASSERT_EQ(formats::ReadPatternBytes(text, plain), formats::ReadStatus::Ok);
  EXPECT_EQ(plain.cells, (std::vector<Cell>{{0, -1}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}));
}

// Records of a cell list may begin with the bytes "[M2]": they still load as the cells they are.
TEST(Macrocell, RecordsThatBeginLikeAMacrocellFileAreACellList) {
  ScopedTempDir dir;
  auto word = [](const char* four) {
    return int32_t(uint32_t(uint8_t(four[0])) | uint32_t(uint8_t(four[1])) << 8 | uint32_t(uint8_t(four[2])) << 16 |
                   uint32_t(uint8_t(four[3])) << 24);
  };
  // One that is not macrocell text before its first byte that no text has, one that is but for such bytes.
  const std::vector<std::vector<Cell>> lists = {
      {{word("[M2]"), word("\nxx\n")}, {word("4 1 "), word("0 0 ")}, {word("0\n\n\n"), 0}},
      {{word("[M2]"), int32_t(0x0A000000)}, {word("*$\n4"), word(" 1 0")}, {word(" 0 0"), word("\n\n\n\n")}}};
  for (const std::vector<Cell>& cells : lists) {
    size_t i = 0;
    ASSERT_EQ(formats::WriteCellRecords("records.lif",
                                        [&](int32_t& x, int32_t& y) {
                                          if (i == cells.size()) return false;
                                          x = cells[i].first;
                                          y = cells[i++].second;
                                          return true;
                                        }),
              0);
    World w("list");
    ASSERT_EQ(LoadFile(w, "records.lif"), formats::ReadStatus::Ok);
    EXPECT_EQ(LiveOrder(w), cells);
  }
}

// A square of 2^20 x 2^20 live cells (10^12) in a few lines: never a cell at a time.
std::string FullSquare(int level) {
  std::string t = "[M2]\n#R B3/S23\n";
  t += "********$********$********$********$********$********$********$********$\n";
  for (int l = 4, n = 1; l <= level; ++l, ++n) {
    const std::string k = std::to_string(n);
    t += std::to_string(l) + " " + k + " " + k + " " + k + " " + k + "\n";
  }
  return t;
}

TEST(Macrocell, AHugePatternStaysATree) {
  const std::string text = FullSquare(20);
  for (std::string_view kind : {"tiles", "list", "hash"}) {
    World w(kind);
    Sink sink(w);
    ASSERT_EQ(LoadBytes(w, text, sink), formats::ReadStatus::Ok);
    EXPECT_FALSE(sink.outOfMemory);
    EXPECT_EQ(w.Population64(), uint64_t{1} << 40) << kind;
    EXPECT_EQ(w.HeldFar(), kind != "hash");
    EXPECT_TRUE(w.IsLive(-(1 << 19), -(1 << 19) + 1));
    EXPECT_FALSE(w.IsLive(-(1 << 19), -(1 << 19)));
    QuietHost host;
    ASSERT_TRUE(w.Advance(1, host));
    EXPECT_LT(w.Population64(), uint64_t{1} << 40);
  }
  // A sink of cells that runs out of room stops the reading.
  struct Few final : formats::CellSink {
    void Begin() override {}
    bool Add(int32_t, int32_t) override { return ++n < 1000; }
    uint64_t n = 0;
  } few;
  EXPECT_EQ(formats::ReadPatternBytes(text, few), formats::ReadStatus::Ok);
  EXPECT_EQ(few.n, 1000u);
}

// The glider of the peer's own file, centred in a tree of the given level
// (>= 4): each level wraps the last one's quarters in the inner corners of
// four empty ones.
std::string CentredGlider(int level) {
  std::string t = "[M2]\n$$$$$$*$.*$\n.......*$\n**$\n";
  uint32_t c[4] = {0, 1, 2, 3}, next = 4;  // the children of the root so far
  for (int l = 5; l <= level; ++l) {
    for (int q = 0; q < 4; ++q) {
      uint32_t around[4] = {0, 0, 0, 0};
      around[3 - q] = c[q];
      t += std::to_string(l - 1) + " " + std::to_string(around[0]) + " " + std::to_string(around[1]) + " " +
           std::to_string(around[2]) + " " + std::to_string(around[3]) + "\n";
      c[q] = next++;
    }
  }
  return t + std::to_string(level) + " " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " +
         std::to_string(c[2]) + " " + std::to_string(c[3]) + "\n";
}

// Trees taller than the plane load when nothing lives beyond it.
TEST(Macrocell, ATallerTreeLoadsWhenNothingLivesBeyondThePlane) {
  const CellSet glider = {{0, -1}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  for (int level : {4, 5, 12, 31, 32, 33, 34, 40}) {
    World w("hash");
    Sink sink(w);
    ASSERT_EQ(LoadBytes(w, CentredGlider(level), sink), formats::ReadStatus::Ok) << level << ": " << sink.problem;
    EXPECT_EQ(LiveSet(w), glider) << level;
  }
}

// ---- Hostile files ----

struct Hostile {
  const char* name;
  std::string bytes;
  formats::ReadStatus status;
  const char* problem;  // part of what the reader says; "" for out of memory
};

std::vector<Hostile> HostileCases() {
  const std::string head = "[M2] (test)\n#R B3/S23\n";
  std::string tall = head + "*$\n4 1 0 0 0\n";
  for (int l = 5, n = 2; l <= 40; ++l, ++n) tall += std::to_string(l) + " " + std::to_string(n) + " 0 0 0\n";
  std::string full = head + "********$********$********$********$********$********$********$********$\n";
  for (int l = 4, n = 1; l <= 32; ++l, ++n) {
    const std::string k = std::to_string(n);
    full += std::to_string(l) + " " + k + " " + k + " " + k + " " + k + "\n";
  }
  return {
      {"forward_child", head + "*$\n4 2 0 0 0\n", formats::ReadStatus::Invalid, "not defined before"},
      {"itself_as_child", head + "*$\n4 1 0 0 0\n5 3 0 0 0\n", formats::ReadStatus::Invalid, "not defined before"},
      {"child_of_the_wrong_level", head + "*$\n4 1 0 0 0\n5 1 0 0 0\n", formats::ReadStatus::Invalid,
       "of level 3 in a node of level 5"},
      {"leaf_as_a_large_node", head + "*$\n6 1 1 1 1\n", formats::ReadStatus::Invalid,
       "of level 3 in a node of level 6"},
      {"level_of_a_leaf", head + "*$\n3 1 0 0 0\n", formats::ReadStatus::Invalid, "node of level 3"},
      {"level_one_of_many_states", head + "1 0 1 0 1\n", formats::ReadStatus::Invalid, "node of level 1"},
      {"level_beyond_any_tree", head + "*$\n4 1 0 0 0\n4294967301 2 0 0 0\n", formats::ReadStatus::Invalid,
       "level above 255"},
      {"cells_beyond_the_plane", tall, formats::ReadStatus::Invalid, "beyond the plane"},
      {"a_full_plane", full, formats::ReadStatus::Invalid, "64 bits"},
      {"child_number_past_32_bits", head + "*$\n4 99999999999999999999 0 0 0\n", formats::ReadStatus::Invalid,
       "below 2^32"},
      {"generation_past_64_bits", head + "#G 18446744073709551616\n*$\n", formats::ReadStatus::Invalid, "2^64"},
      {"generation_not_a_number", head + "#G soon\n*$\n", formats::ReadStatus::Invalid, "2^64"},
      {"three_children", head + "*$\n4 1 0 0\n", formats::ReadStatus::Invalid, "four children"},
      {"five_children", head + "*$\n4 1 0 0 0 0\n", formats::ReadStatus::Invalid, "more than four"},
      {"leaf_row_of_nine", head + "*********$\n", formats::ReadStatus::Invalid, "more than 8 cells"},
      {"leaf_of_nine_rows", head + "$$$$$$$$$*$\n", formats::ReadStatus::Invalid, "more than 8 rows"},
      {"leaf_of_other_signs", head + "*o*$\n", formats::ReadStatus::Invalid, "only ., * and $"},
      {"another_rule", "[M2]\n#R B36/S23\n*$\n", formats::ReadStatus::OtherRule, "rule B36/S23"},
      {"a_line_of_neither", head + "*$\nhello\n", formats::ReadStatus::Invalid, "neither"},
      {"a_line_too_long", head + std::string(5000, '.') + "\n", formats::ReadStatus::Invalid, "longer than 4096"},
      {"cut_short_after_its_leaves", head + "$$$$$$*$.*$\n.......*$\n**$\n", formats::ReadStatus::Invalid, "cut short"},
      {"cut_short_within_its_nodes", head + "*$\n.*$\n4 1 0 0 0\n4 0 2 0 0\n5 3 0 0 0\n", formats::ReadStatus::Invalid,
       "cut short"},
      {"no_header", "#R B3/S23\n[M2]\n*$\n", formats::ReadStatus::Invalid, ""},
  };
}

class HostileMacrocell : public ::testing::TestWithParam<size_t> {};

TEST_P(HostileMacrocell, EndsInAClearMessage) {
  const Hostile h = HostileCases()[GetParam()];
  for (std::string_view kind : {"hash", "list"}) {
    World w(kind);
    Sink sink(w);
    EXPECT_EQ(formats::ReadPatternBytes(h.bytes, sink), h.status) << kind;
    if (std::string(h.name) != "no_header") {
      EXPECT_NE(sink.problem.find(h.problem), std::string::npos) << sink.problem;
      EXPECT_EQ(sink.begun, 1);
    }
    EXPECT_FALSE(sink.outOfMemory);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileMacrocell, ::testing::Range<size_t>(0, HostileCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& i) { return HostileCases()[i.param].name; });

// The accepted spellings of the rule, and a file's generation.
TEST(Macrocell, RuleSpellingsAndTheGeneration) {
  for (const char* rule : {"B3/S23", "b3/s23", "23/3", "S23/B3", "B3S23"}) {
    World w("hash");
    Sink sink(w);
    EXPECT_EQ(LoadBytes(w, std::string("[M2]\n#R ") + rule + "\n#G 4096\n#C any\n#FRAMES 3\n*$\n", sink),
              formats::ReadStatus::Ok)
        << rule << sink.problem;
    EXPECT_EQ(sink.generation, 4096u);
    EXPECT_EQ(w.population, 1);
    EXPECT_EQ(w.generation, 0);  // a load starts at generation 0; the batch program takes the file's
  }
}

// Compressed data cut short, a compressed file of endless comments and one
// of endless squares: each ends at once, in a message or out of memory.
TEST(Macrocell, DamagedAndBombedCompressedFilesEndSoon) {
  ScopedTempDir dir;
  {
    std::string text = "[M2]\n#R B3/S23\n";
    for (int i = 0; i < 4000; ++i) text += std::string(i % 8 + 1, '*') + "$" + std::string(i % 5, '.') + "*$\n";
    std::string gz = GzipBytes(text);
    gz.resize(gz.size() / 2 + 1);
    if (gz.size() % 8 == 0) gz.pop_back();  // not whole records either
    std::ofstream("cut.mc.gz", std::ios::binary) << gz;
    World w("hash");
    Sink sink(w);
    EXPECT_EQ(formats::ReadPatternFile("cut.mc.gz", sink), formats::ReadStatus::Invalid);
    EXPECT_NE(sink.problem.find("cut short"), std::string::npos) << sink.problem;
  }
  // 64 MB of comments.
  WriteGzipRepeat("comments.mc.gz", "[M2]\n", "#C " + std::string(60, 'x') + "\n", uint64_t{1} << 20);
  {
    World w("hash");
    Sink sink(w);
    EXPECT_EQ(formats::ReadPatternFile("comments.mc.gz", sink), formats::ReadStatus::Invalid);
    EXPECT_NE(sink.problem.find("1 MiB of comments"), std::string::npos) << sink.problem;
  }
  // 64 MB of empty squares: each counts against the node cap.
  WriteGzipRepeat("squares.mc.gz", "[M2]\n", "4 0 0 0 0\n", uint64_t{64} << 17);
  {
    ScopedEnv cap{"LIFEPLANE_MAX_NODES", "100000"};
    World w("hash");
    Sink sink(w);
    EXPECT_EQ(formats::ReadPatternFile("squares.mc.gz", sink), formats::ReadStatus::Ok);
    EXPECT_TRUE(sink.outOfMemory);
    EXPECT_EQ(w.population, 0);
  }
}

// The batch program: the hash engine, far counts, every output format, and what it says of a bad file.
class BatchMacrocell : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(batch_)) GTEST_SKIP() << "lifeplane-batch is not built";
  }
  int Run(const std::string& args, std::string* out = nullptr, std::string* err = nullptr) {
    const int status = std::system(("'" + batch_ + "' " + args + " >out.txt 2>err.txt").c_str());
    if (out) *out = Slurp("out.txt");
    if (err) *err = Slurp("err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static std::string Slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  ScopedTempDir dir;
  const std::string batch_ = std::string(LIFEPLANE_BINARY_DIR) + "/lifeplane-batch";
};

TEST_F(BatchMacrocell, FarCountsAndEveryFormat) {
  std::ofstream("glider.rle") << "#CXRLE Pos=-1,-1\nx = 3, y = 3\nbo$2bo$3o!\n";
  std::string out, err;
  // 2^63 - 1 generations: the glider wraps round the plane.
  EXPECT_EQ(
      Run("--engine hash --generations 9223372036854775807 --every 4611686018427387904 --output g.mc glider.rle", &out),
      0);
  EXPECT_EQ(out, "generation 4611686018427387904 population 5\ngeneration 9223372036854775807 population 5\n");
  EXPECT_EQ(Run("--engine hash --generations 9223372036854775808 glider.rle"), 1);
  EXPECT_EQ(Run("--engine hash --generations 99999999999999999999 glider.rle"), 1);
  EXPECT_EQ(Run("--engine hash --changes glider.rle", nullptr, &err), 1);
  // The file keeps the generation; one more step from it is the glider again.
  EXPECT_EQ(Run("--engine hash --generations 1 --output g.cells g.mc", &out), 0);
  EXPECT_EQ(out, "generation 9223372036854775808 population 5\n");
  for (const char* name : {"g.rle", "g.lif", "g.mc.gz"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Run(std::string("--engine hash --generations 1 --output ") + name + " g.mc"), 0);
    World w("list");
    ASSERT_EQ(LoadFile(w, name), formats::ReadStatus::Ok);
    EXPECT_EQ(LiveSet(w), (CellSet{{0, -1}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}));
  }
  // The cell list of the hash engine is in the canonical order.
  EXPECT_EQ(Run("--engine hash --output order.lif glider.rle"), 0);
  World w("list");
  ASSERT_EQ(LoadFile(w, "order.lif"), formats::ReadStatus::Ok);
  EXPECT_EQ(LiveOrder(w), (std::vector<Cell>{{0, -1}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}));
  // A file's generation and more cannot pass 2^64 - 1.
  std::ofstream("late.mc") << "[M2]\n#G 18446744073709551000\n*$\n";
  EXPECT_EQ(Run("--engine hash --generations 615 late.mc", &out), 0);
  EXPECT_EQ(out, "generation 18446744073709551615 population 0\n");
  EXPECT_EQ(Run("--engine hash --generations 616 late.mc"), 1);
  // Another rule: its name on a line of its own, exit 2.
  std::ofstream("other.mc") << "[M2]\n#R B36/S23\n*$\n";
  EXPECT_EQ(Run("other.mc", nullptr, &err), 2);
  EXPECT_NE(err.find("OTHER RULE B36/S23"), std::string::npos) << err;
  // A pattern of 2^40 cells counts past 32 bits; on the tiles engine it stays far.
  std::ofstream("full.mc") << FullSquare(20);
  EXPECT_EQ(Run("full.mc", &out), 0);
  EXPECT_EQ(out, "generation 0 population 1099511627776\n");
  std::string hashOut;
  EXPECT_EQ(Run("--generations 3 full.mc", &out), 0);
  EXPECT_EQ(Run("--engine hash --generations 3 full.mc", &hashOut), 0);
  EXPECT_EQ(out, hashOut);
  EXPECT_EQ(Run("--engine hash --output full.rle full.mc", nullptr, &err), 3);
  EXPECT_NE(err.find("out of memory"), std::string::npos) << err;
}

}  // namespace
