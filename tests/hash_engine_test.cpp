// The far-in-time engine ("hash") against the tile engine, generation by
// generation, on soups and gliders across the 32-bit edges; its counts past
// 32 bits; its memory; the World's Advance on the other engines; and the
// queries the program makes of any engine.
#include "life/hash/hash_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "formats/readers.h"
#include "formats/store_sink.h"
#include "life/list/universe.h"
#include "life/world.h"
#include "tests/life_check.h"

namespace {

using life::Point;
using life::World;
using lifetest::Add;
using lifetest::Cell;
using lifetest::CellSet;
using lifetest::LiveOrder;
using lifetest::LiveSet;
using lifetest::RandomSoup;

constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;

class QuietHost final : public life::StepHost {
 public:
  life::SurvivorReports SurvivorsWanted(life::CellWindow&) const override { return life::SurvivorReports::None; }
  bool Quiet() const override { return true; }
  void OutOfMemory() override { ++outOfMemory; }
  int outOfMemory = 0;
};

// Counts what a host that watches is told.
class Watching final : public life::StepHost {
 public:
  void CellHandled() override { ++polls; }
  void RequestStop() override { ++stops; }
  void GenerationCounted() override { ++counted; }
  void OutOfMemory() override { ++outOfMemory; }
  uint64_t polls = 0;
  int stops = 0, counted = 0, outOfMemory = 0;
};

std::vector<Cell> Glider(int32_t x, int32_t y, int dx, int dy) {
  // A glider heading (dx, dy), each +1 or -1.
  const int shape[5][2] = {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
  std::vector<Cell> cells;
  for (const auto& s : shape) cells.push_back({Add(x, dx > 0 ? s[0] : 2 - s[0]), Add(y, dy > 0 ? s[1] : 2 - s[1])});
  return cells;
}

std::vector<Cell> Concat(std::vector<std::vector<Cell>> parts) {
  std::vector<Cell> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The canonical order: by y, then x, as signed numbers.
std::vector<Cell> Canonical(const CellSet& s) {
  std::vector<Cell> v(s.begin(), s.end());
  std::sort(v.begin(), v.end(),
            [](Cell a, Cell b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
  return v;
}

struct Sequence {
  const char* name;
  std::vector<Cell> cells;
};

std::vector<Sequence> Sequences() {
  return {
      {"soup_across_both_edges", RandomSoup(1, Add(kMax, -20), Add(kMax, -23), 48, 35)},
      {"soup_at_origin", RandomSoup(2, -30, -30, 60, 30)},
      {"soup_across_the_left_edge", RandomSoup(3, Add(kMin, -7), 1000, 40, 40)},
      {"gliders_across_every_edge",
       Concat({Glider(Add(kMax, -3), 10, 1, 1), Glider(kMin + 2, -40, -1, 1), Glider(50, Add(kMax, -2), 1, 1),
               Glider(-70, kMin + 1, 1, -1), Glider(Add(kMax, -1), Add(kMax, -1), 1, 1)})},
      {"r_pentomino_on_the_corner",
       {{kMax, kMax}, {kMin, kMax}, {Add(kMax, -1), kMin}, {kMax, kMin}, {kMax, kMin + 1}}},
  };
}

class HashAgainstTiles : public ::testing::TestWithParam<size_t> {};

// Counts of every kind: single steps, powers of two, and others.
TEST_P(HashAgainstTiles, EveryCountGivesTheTileEnginesCells) {
  const Sequence seq = Sequences()[GetParam()];
  SCOPED_TRACE(seq.name);
  World tiles("tiles"), far("hash"), once("hash");
  ASSERT_TRUE(lifetest::Load(tiles, seq.cells));
  ASSERT_TRUE(lifetest::Load(far, seq.cells));
  QuietHost host;
  uint64_t at = 0;
  for (uint64_t target : {1, 2, 3, 4, 7, 8, 16, 33, 64, 100, 128, 257}) {
    SCOPED_TRACE("generation " + std::to_string(target));
    for (; at < target; ++at) tiles.Step(host);
    ASSERT_TRUE(far.Advance(target - far.Generation64(), host));
    const CellSet want = LiveSet(tiles);
    EXPECT_EQ(LiveSet(far), want);
    EXPECT_EQ(far.population, tiles.population);
    EXPECT_EQ(far.Population64(), want.size());
    EXPECT_EQ(far.Generation64(), target);
    EXPECT_EQ(far.generation, int32_t(target));
    // Its live part lists the cells in the canonical order.
    EXPECT_EQ(LiveOrder(far), Canonical(want));
    // One call for the whole count gives the same as the pieces.
    once.Reset("hash");
    ASSERT_TRUE(lifetest::Load(once, seq.cells));
    ASSERT_TRUE(once.Advance(target, host));
    EXPECT_EQ(LiveSet(once), want);
    EXPECT_EQ(far.SelfCheck(), "");
  }
  EXPECT_EQ(host.outOfMemory, 0);
}

INSTANTIATE_TEST_SUITE_P(Sequences, HashAgainstTiles, ::testing::Range<size_t>(0, 5),
                         [](const ::testing::TestParamInfo<size_t>& i) { return Sequences()[i.param].name; });

// Step on the hash engine tells the host what Step on the list tells it:
// births, deaths, the counters, the stop rule.
TEST(HashEngine, OneStepTellsTheHostWhatTheListTellsIt) {
  struct Drawing final : life::StepHost {
    void DrawCell(int32_t x, int32_t y, uint8_t c) override {
      if (c != 0) changes.insert({x, y, c});
    }
    void RequestStop() override { ++stops; }
    std::set<std::tuple<int32_t, int32_t, uint8_t>> changes;
    int stops = 0;
  };
  for (const auto& cells :
       {RandomSoup(7, Add(kMax, -5), -5, 12, 40), std::vector<Cell>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}}) {
    World list("list"), far("hash");
    ASSERT_TRUE(lifetest::Load(list, cells));
    ASSERT_TRUE(lifetest::Load(far, cells));
    for (int g = 0; g < 6; ++g) {
      Drawing a, b;
      list.Step(a);
      far.Step(b);
      EXPECT_EQ(a.changes, b.changes);
      EXPECT_EQ(a.stops, b.stops);
      EXPECT_EQ(list.population, far.population);
      EXPECT_EQ(list.generation, far.generation);
      EXPECT_EQ(LiveSet(list), LiveSet(far));
    }
  }
}

// A host that watches a window hears of every change inside it, and of a
// live cell outside it when there is one (for the frame), and counts
// agree with the list's: a step costs what the window and the tree cost.
TEST(HashEngine, AWindowedHostHearsOfItsWindowAndOneCellOutside) {
  struct Windowed final : life::StepHost {
    life::SurvivorReports SurvivorsWanted(life::CellWindow& w) const override {
      w = window;
      return life::SurvivorReports::OneOutside;
    }
    void DrawCell(int32_t x, int32_t y, uint8_t c) override {
      const bool inside = uint32_t(x) - uint32_t(window.x0) < window.w && uint32_t(y) - uint32_t(window.y0) < window.h;
      if (inside && c != 0) changes.insert({x, y, c});
      if (!inside && c != 11) ++outside;
    }
    life::CellWindow window;
    std::set<std::tuple<int32_t, int32_t, uint8_t>> changes;
    int outside = 0;
  };
  const std::vector<Cell> soup = Concat({RandomSoup(17, Add(kMax, -30), -30, 60, 35), Glider(500, 500, 1, 1)});
  World list("list"), far("hash");
  ASSERT_TRUE(lifetest::Load(list, soup));
  ASSERT_TRUE(lifetest::Load(far, soup));
  for (const life::CellWindow w :
       {life::CellWindow{Add(kMax, -10), -10, 25, 25}, life::CellWindow{-1000, -1000, 3000, 3000}}) {
    for (int g = 0; g < 3; ++g) {
      Windowed a, b;
      a.window = b.window = w;
      list.Step(a);
      far.Step(b);
      EXPECT_EQ(a.changes, b.changes);
      EXPECT_EQ(a.outside > 0, b.outside > 0);
      EXPECT_LE(b.outside, 1);
      EXPECT_EQ(list.changeCount, far.changeCount);
      EXPECT_EQ(LiveSet(list), LiveSet(far));
    }
  }
}

// The plane wraps at 2^32: a glider is back where it began after 2^34
// generations, so any multiple of that leaves it as it was, and 2^63 - 1 is
// one generation short of one.
TEST(HashEngine, FarCountsWrapRoundThePlane) {
  const std::vector<Cell> glider = Glider(100, -200, 1, 1);
  World w("hash");
  ASSERT_TRUE(lifetest::Load(w, glider));
  QuietHost host;
  ASSERT_TRUE(w.Advance(uint64_t{1} << 40, host));
  EXPECT_EQ(LiveSet(w), CellSet(glider.begin(), glider.end()));
  EXPECT_EQ(w.Generation64(), uint64_t{1} << 40);
  EXPECT_EQ(w.generation, 0);  // the 32-bit counter wraps as it always has

  w.Clear();
  ASSERT_TRUE(lifetest::Load(w, glider));
  ASSERT_TRUE(w.Advance(uint64_t(INT64_MAX), host));
  EXPECT_EQ(w.Generation64(), uint64_t(INT64_MAX));
  w.Step(host);
  EXPECT_EQ(LiveSet(w), CellSet(glider.begin(), glider.end()));
  EXPECT_EQ(w.Generation64(), uint64_t{1} << 63);

  // A blinker on the other engines: 2^63 - 1 is odd.
  for (std::string_view kind : life::EngineKinds()) {
    World b(kind);
    ASSERT_TRUE(lifetest::Load(b, {{0, 0}, {1, 0}, {2, 0}}));
    ASSERT_TRUE(b.Advance(uint64_t(INT64_MAX), host));
    EXPECT_EQ(LiveSet(b), (CellSet{{1, -1}, {1, 0}, {1, 1}})) << kind;
    EXPECT_EQ(b.Generation64(), uint64_t(INT64_MAX));
    EXPECT_FALSE(b.HeldFar());
    EXPECT_EQ(b.Kind(), kind);
  }
}

// Far from the start the generation passes 2^32 and is counted whole.
TEST(HashEngine, GenerationsPast32Bits) {
  World w("tiles");
  ASSERT_TRUE(lifetest::Load(w, Glider(0, 0, 1, 1)));
  QuietHost host;
  const uint64_t far = (uint64_t{1} << 33) + 5;
  ASSERT_TRUE(w.Advance(far, host));
  EXPECT_EQ(w.Generation64(), far);
  EXPECT_EQ(w.generation, 5);
  w.Step(host);
  EXPECT_EQ(w.Generation64(), far + 1);
  w.SetGeneration64(7);
  EXPECT_EQ(w.Generation64(), 7u);
  EXPECT_EQ(w.generation, 7);
  w.Clear();
  EXPECT_EQ(w.Generation64(), 0u);
}

// After a far step the other engines hold the cells in the canonical order,
// and carry on from there exactly as after a load of those cells.
TEST(WorldAdvance, TheEngineInUseCarriesOnFromTheCanonicalOrder) {
  const std::vector<Cell> soup = RandomSoup(11, Add(kMax, -15), Add(kMax, -15), 30, 35);
  QuietHost host;
  for (std::string_view kind : life::EngineKinds()) {
    SCOPED_TRACE(std::string(kind));
    World w(kind), reference("list");
    ASSERT_TRUE(lifetest::Load(w, soup));
    ASSERT_TRUE(lifetest::Load(reference, soup));
    for (int g = 0; g < 77; ++g) reference.Step(host);
    ASSERT_TRUE(w.Advance(77, host));
    EXPECT_EQ(w.Kind(), kind);
    EXPECT_FALSE(w.HeldFar());
    const CellSet cells = LiveSet(reference);
    EXPECT_EQ(LiveOrder(w), Canonical(cells));
    EXPECT_EQ(w.population, reference.population);
    EXPECT_EQ(w.generation, 77);
    EXPECT_EQ(w.SelfCheck(true), "");
    // What a load of those cells in that order gives, generation by generation.
    World loaded("list");
    ASSERT_TRUE(lifetest::Load(loaded, Canonical(cells)));
    for (int g = 0; g < 5; ++g) {
      w.Step(host);
      loaded.Step(host);
      EXPECT_EQ(LiveOrder(w), LiveOrder(loaded));
    }
  }
}

// A run of far steps may keep the cells far, and Settle brings them back.
TEST(WorldAdvance, FarStepsMayKeepTheCellsFarUntilSettled) {
  const std::vector<Cell> soup = RandomSoup(12, -20, -20, 40, 35);
  QuietHost host;
  World w("tiles"), reference("tiles");
  ASSERT_TRUE(lifetest::Load(w, soup));
  ASSERT_TRUE(lifetest::Load(reference, soup));
  ASSERT_TRUE(w.Advance(50, host, false));
  EXPECT_TRUE(w.HeldFar());
  ASSERT_TRUE(w.Advance(50, host, false));
  ASSERT_TRUE(w.Advance(1, host));  // a single step runs where the cells are
  EXPECT_TRUE(w.HeldFar());
  for (int g = 0; g < 101; ++g) reference.Step(host);
  EXPECT_EQ(LiveSet(w), LiveSet(reference));
  EXPECT_TRUE(w.Settle(host));
  EXPECT_FALSE(w.HeldFar());
  EXPECT_EQ(w.Generation64(), 101u);
  EXPECT_EQ(LiveOrder(w), Canonical(LiveSet(reference)));
  EXPECT_EQ(w.SelfCheck(true), "");
  EXPECT_TRUE(w.Settle(host));  // nothing far: nothing to do
}

const char kGliderGun[] =
    "x = 36, y = 9\n24bo$22bobo$12b2o6b2o12b2o$11bo3bo4b2o12b2o$2o8bo5bo3b2o$2o8bo3bob2o4bobo$10bo5bo7bo$11bo3bo$"
    "12b2o!";

// A result too large for the chosen engine's cap stays with the far engine,
// which then takes single steps too, until a clear brings the chosen one back.
TEST(WorldAdvance, AResultTooLargeForTheCapStaysFar) {
  QuietHost host;
  World w("list"), reference("hash");
  for (World* x : {&w, &reference}) {
    formats::StoreSink sink(*x);
    ASSERT_EQ(formats::ReadPatternBytes(kGliderGun, sink), formats::ReadStatus::Ok);
    ASSERT_TRUE(x->FinishLoad(host));
  }
  // Room for the far engine to work, not for the gun's stream of 4096 generations in the list.
  w.SetNodeCap(w.NodesInUse() + 3000);
  ASSERT_TRUE(w.Advance(4096, host));
  ASSERT_TRUE(reference.Advance(4097, host));
  EXPECT_TRUE(w.HeldFar());
  ASSERT_NE(w.Far(), nullptr);
  EXPECT_EQ(w.Kind(), "list");
  EXPECT_LE(w.NodesInUse(), w.NodeCap());
  w.Step(host);
  EXPECT_EQ(LiveSet(w), LiveSet(reference));
  EXPECT_EQ(LiveOrder(w), LiveOrder(reference));  // the canonical order, as the far engine keeps it
  EXPECT_EQ(w.Generation64(), 4097u);
  w.Clear();
  EXPECT_FALSE(w.HeldFar());
  EXPECT_EQ(w.Far(), nullptr);
  EXPECT_EQ(w.population, 0);
  ASSERT_TRUE(lifetest::Load(w, {{0, 0}, {1, 0}, {2, 0}}));
  w.Step(host);
  EXPECT_EQ(LiveOrder(w), (std::vector<Cell>{{1, 0}, {1, -1}, {1, 1}}));  // the list's order again
}

// A full store collects what nothing reaches and goes on with the same
// answers; a live tree that alone does not fit is out of memory, with the
// cells those of the last whole power of two reached.
TEST(HashMemory, ACollectionKeepsTheAnswersAndTooLittleRoomIsOutOfMemory) {
  const std::vector<Cell> soup = RandomSoup(9, -100, -100, 200, 35);
  QuietHost host;
  World reference("hash");
  ASSERT_TRUE(lifetest::Load(reference, soup));
  ASSERT_TRUE(reference.Advance(3000, host));

  World tight("hash");
  tight.SetNodeCap(60000);  // under 4 MB
  ASSERT_TRUE(lifetest::Load(tight, soup));
  ASSERT_TRUE(tight.Advance(3000, host));
  EXPECT_GT(tight.Far()->Store().Collections(), 0u);
  EXPECT_EQ(LiveSet(tight), LiveSet(reference));
  EXPECT_LE(tight.StoreBytes(), 60000 * life::BytesPerListNode());
  EXPECT_EQ(tight.SelfCheck(), "");

  // Room for the loaded soup and little more.
  const std::vector<Cell> big = RandomSoup(9, -100, -100, 300, 35);
  World tiny("hash");
  ASSERT_TRUE(lifetest::Load(tiny, big));
  tiny.SetNodeCap(tiny.NodesInUse());
  Watching watch;
  EXPECT_FALSE(tiny.Advance(3000, watch));
  EXPECT_EQ(watch.outOfMemory, 1);
  const uint64_t reached = tiny.Generation64();
  EXPECT_LT(reached, 3000u);
  // Only whole steps of the powers of two of 3000 (2048, 512, 256, 128, 32, 16, 8), the largest first.
  uint64_t sum = 0;
  for (int k = 11; k >= 0 && sum < reached; --k)
    if ((3000 >> k) & 1) sum += uint64_t{1} << k;
  EXPECT_EQ(sum, reached);
  World check("tiles");
  ASSERT_TRUE(lifetest::Load(check, big));
  for (uint64_t g = 0; g < reached; ++g) check.Step(host);
  EXPECT_EQ(LiveSet(tiny), LiveSet(check));
  EXPECT_EQ(tiny.SelfCheck(), "");
}

// A host that watches is polled while a long step is computed; the batch's
// quiet host is not.
TEST(HashEngine, ALongComputationPollsTheHost) {
  const std::vector<Cell> soup = RandomSoup(13, 0, 0, 100, 40);
  World w("hash");
  ASSERT_TRUE(lifetest::Load(w, soup));
  Watching watch;
  ASSERT_TRUE(w.Advance(uint64_t{1} << 14, watch));
  EXPECT_GT(watch.polls, 10u);
  EXPECT_EQ(watch.counted, 1);
  Watching still;
  World block("hash");
  ASSERT_TRUE(lifetest::Load(block, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
  ASSERT_TRUE(block.Advance(1000, still));
  EXPECT_EQ(still.stops, 1);  // nothing changed
}

// Populations past 32 bits: a still life of blocks over 2^19 x 2^19 cells and a blinker.
TEST(HashEngine, PopulationsPast32Bits) {
  std::string mc = "[M2]\n#R B3/S23\n**$**$\n";  // 1: a block in the corner of an 8 x 8 leaf
  mc += "4 1 1 1 1\n";                           // 2
  for (int level = 5, n = 2; level <= 19; ++level, ++n) {
    const std::string k = std::to_string(n);
    mc += std::to_string(level) + " " + k + " " + k + " " + k + " " + k + "\n";
  }
  World w("hash");
  formats::StoreSink sink(w);
  ASSERT_EQ(formats::ReadPatternBytes(mc, sink), formats::ReadStatus::Ok);
  EXPECT_FALSE(sink.outOfMemory);
  QuietHost host;
  ASSERT_TRUE(w.FinishLoad(host));
  const uint64_t blocks = uint64_t{1} << 34;  // (2^19 / 8)^2 blocks of 4 cells
  EXPECT_EQ(w.Population64(), blocks);
  ASSERT_EQ(w.Toggle(kMax, 0, host), life::ToggleResult::MadeLive);
  ASSERT_EQ(w.Toggle(kMin, 0, host), life::ToggleResult::MadeLive);
  ASSERT_EQ(w.Toggle(Add(kMin, 1), 0, host), life::ToggleResult::MadeLive);
  EXPECT_EQ(w.Population64(), blocks + 3);
  EXPECT_EQ(w.population, 3);  // wrapped
  ASSERT_TRUE(w.Advance(1001, host));
  EXPECT_EQ(w.Population64(), blocks + 3);
  EXPECT_TRUE(w.IsLive(kMin, -1));
  EXPECT_FALSE(w.IsLive(kMax, 0));
  EXPECT_EQ(w.SelfCheck(), "");
}

// A generation judged on the whole counts: 2^34 cells are no empty field,
// and a step of more changes than 32 bits count polls a bounded number of
// times, its progress still reaching the end.
TEST(HashEngine, AGenerationPast32BitsOfCellsOrChanges) {
  // Blocks in the corners of 8 x 8 leaves over 2^19 x 2^19 cells; the blocks
  // at (0, 1) and (16, 1) give way to a beacon of 6 cells, then 8.
  std::string mc = "[M2]\n#R B3/S23\n**$**$\n4 1 1 1 1\n";
  for (int level = 5, n = 2; level <= 19; ++level, ++n) {
    const std::string k = std::to_string(n);
    mc += std::to_string(level) + " " + k + " " + k + " " + k + " " + k + "\n";
  }
  World w("hash");
  formats::StoreSink sink(w);
  ASSERT_EQ(formats::ReadPatternBytes(mc, sink), formats::ReadStatus::Ok);
  QuietHost quiet;
  ASSERT_TRUE(w.FinishLoad(quiet));
  for (Cell c : std::vector<Cell>{{1, 2}, {3, 3}, {2, 4}, {3, 4}, {16, 1}, {17, 1}, {16, 2}, {17, 2}})
    w.Toggle(c.first, c.second, quiet);
  const uint64_t full = uint64_t{1} << 34;
  ASSERT_EQ(w.Population64(), full - 2);
  struct Stops final : life::StepHost {
    life::SurvivorReports SurvivorsWanted(life::CellWindow&) const override { return life::SurvivorReports::None; }
    void RequestStop() override { ++stops; }
    int stops = 0;
  } watch;
  w.Step(watch);
  EXPECT_EQ(w.Population64(), full);
  EXPECT_EQ(w.population, 0);
  EXPECT_EQ(watch.stops, 0) << "a run goes on";
  w.Step(watch);
  EXPECT_EQ(w.Population64(), full - 2);
  EXPECT_EQ(watch.stops, 0);

  // A square of 2^16 x 2^16 cells: all but its corners die, 2^18 - 8 cells
  // are born around it. The host watches a window of 100 x 100 cells.
  std::string square = "[M2]\n#R B3/S23\n";
  for (int r = 0; r < 8; ++r) square += "********$";
  square += "\n";
  for (int level = 4; level <= 16; ++level) {
    const std::string child = std::to_string(level - 3);
    square += std::to_string(level) + " " + child + " " + child + " " + child + " " + child + "\n";
  }
  World sq("hash");
  formats::StoreSink squareSink(sq);
  ASSERT_EQ(formats::ReadPatternBytes(square, squareSink), formats::ReadStatus::Ok);
  ASSERT_TRUE(sq.FinishLoad(quiet));
  ASSERT_EQ(sq.Population64(), uint64_t{1} << 32);
  struct Progress final : life::StepHost {
    explicit Progress(const World& w) : w(w) {}
    life::SurvivorReports SurvivorsWanted(life::CellWindow& window) const override {
      window = {0, 0, 100, 100};
      return life::SurvivorReports::OneOutside;
    }
    void UpdateStarted() override { updating = true; }
    void CellHandled() override {
      if (!updating) return;
      ++polls;
      fraction = double(w.progressCount) / double(w.changeCount);
    }
    void UpdateFinished() override { updating = false; }
    const World& w;
    bool updating = false;
    uint64_t polls = 0;
    double fraction = 0;
  } progress(sq);
  sq.Step(progress);
  EXPECT_EQ(sq.Population64(), 4 + (uint64_t{1} << 18) - 8);
  EXPECT_GT(progress.polls, 100u);
  EXPECT_LE(progress.polls, 4096u);
  EXPECT_EQ(progress.fraction, 1.0) << "the bar ends full";
}

// What the program asks of an engine, on the hash engine against a naive
// answer from the cells: cells by place, the n-th in order, areas, blocks,
// the centre and recentring (as the list does them).
TEST(HashEngine, QueriesAnswerAsTheCellsSay) {
  const std::vector<Cell> cells = Concat({RandomSoup(21, Add(kMax, -40), Add(kMax, -40), 80, 20),
                                          RandomSoup(22, 1000, -5000, 50, 30),
                                          {{0, 0}, {kMin, kMin}}});
  World w("hash"), list("list");
  ASSERT_TRUE(lifetest::Load(w, cells));
  ASSERT_TRUE(lifetest::Load(list, cells));
  const CellSet set = LiveSet(list);
  const std::vector<Cell> order = Canonical(set);
  ASSERT_EQ(LiveOrder(w), order);
  for (const Cell& c : order) EXPECT_TRUE(w.IsLive(c.first, c.second));
  EXPECT_FALSE(w.IsLive(1, 1));
  // The n-th cell: in order, backwards, and at random.
  Point p;
  for (uint32_t n = 0; n < order.size(); ++n) {
    ASSERT_TRUE(w.LiveCellAt(n, p));
    ASSERT_EQ(Cell(p.x, p.y), order[n]) << n;
  }
  EXPECT_FALSE(w.LiveCellAt(uint32_t(order.size()), p));
  std::mt19937 rng(3);
  for (int k = 0; k < 200; ++k) {
    const uint32_t n = rng() % order.size();
    ASSERT_TRUE(w.LiveCellAt(n, p));
    EXPECT_EQ(Cell(p.x, p.y), order[n]) << n;
  }
  // Areas and blocks, also where they wrap.
  struct Area {
    int32_t x0, y0;
    uint32_t w, h;
  };
  for (const Area& a : {Area{Add(kMax, -10), Add(kMax, -10), 30, 25}, Area{-3, -3, 7, 7}, Area{990, -5010, 70, 70},
                        Area{0, 0, UINT32_MAX, UINT32_MAX}, Area{kMin, kMax, 100000, 2}}) {
    uint64_t naive = 0;
    for (const Cell& c : set)
      naive += uint32_t(c.first) - uint32_t(a.x0) < a.w && uint32_t(c.second) - uint32_t(a.y0) < a.h;
    EXPECT_EQ(w.CountLiveIn(a.x0, a.y0, a.w, a.h), naive) << a.x0 << "," << a.y0;
  }
  for (int shift : {0, 2, 5, 13, 24})
    for (Point o : {Point{Add(kMax, -100), Add(kMax, -90)}, Point{-500, -6000}, Point{kMin, kMin}}) {
      const int bw = 60, bh = 50;
      std::vector<uint8_t> ours(bw * bh), want(bw * bh), reference(bw * bh);
      w.MarkOccupiedBlocks(o.x, o.y, shift, bw, bh, ours.data());
      list.MarkOccupiedBlocks(o.x, o.y, shift, bw, bh, reference.data());
      for (const Cell& c : set) {
        const uint64_t i = (uint32_t(c.first) - uint32_t(o.x)) >> shift,
                       j = (uint32_t(c.second) - uint32_t(o.y)) >> shift;
        if (i < uint64_t(bw) && j < uint64_t(bh)) want[j * bw + i] = 1;
      }
      EXPECT_EQ(ours, want) << "shift " << shift;
      EXPECT_EQ(reference, want);
    }
  const life::Centre a = w.FindCentre(), b = list.FindCentre();
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  w.Recentre();
  list.Recentre();
  EXPECT_EQ(LiveSet(w), LiveSet(list));
  EXPECT_EQ(w.SelfCheck(), "");
}

// Toggling and adding cells keep the population and say what they did.
TEST(HashEngine, TogglesAndAddedCells) {
  World w("hash");
  lifetest::RecordingHost host;
  EXPECT_EQ(w.Toggle(5, -7, host), life::ToggleResult::MadeLive);
  EXPECT_EQ(w.Toggle(kMax, kMin, host), life::ToggleResult::MadeLive);
  EXPECT_EQ(w.population, 2);
  EXPECT_EQ(w.Toggle(5, -7, host), life::ToggleResult::MadeEmpty);
  EXPECT_EQ(w.population, 1);
  ASSERT_EQ(host.draws.size(), 3u);
  EXPECT_EQ(host.draws[0].colour, 4);
  EXPECT_EQ(host.draws[2].colour, 11);
  const Point add[] = {{kMax, kMin}, {1, 1}, {2, 2}, {1, 1}};
  EXPECT_EQ(w.AddLive(add, 4, host), life::ToggleResult::MadeLive);
  EXPECT_EQ(LiveOrder(w), (std::vector<Cell>{{kMax, kMin}, {1, 1}, {2, 2}}));
  EXPECT_EQ(w.SelfCheck(), "");
  w.Clear();
  EXPECT_EQ(w.population, 0);
  EXPECT_EQ(w.Population64(), 0u);
  EXPECT_EQ(LiveOrder(w), std::vector<Cell>{});
}

// Loading runs far too long for memory is refused before any of them goes in.
TEST(HashMemory, ALoadBeyondTheCapIsRefused) {
  World w("hash");
  w.SetNodeCap(4000);
  formats::StoreSink sink(w);
  EXPECT_EQ(formats::ReadPatternBytes("x = 3, y = 2\n3o$2147483647o!", sink), formats::ReadStatus::Ok);
  EXPECT_TRUE(sink.outOfMemory);
  EXPECT_EQ(w.population, 3);
}

}  // namespace
