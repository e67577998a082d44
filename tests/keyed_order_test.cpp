// The tile engine against the list engine: the same operations on both, and
// after each the same live cells in the same order, the same counters and
// nodes, and the same calls into the host (the draws of one generation in
// any order).
#include "life/tiles/keyed_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <future>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "life/tiles/tiles_engine.h"
#include "life/world.h"
#include "life_check.h"

namespace {

using lifetest::Cell;

// Writes down every call with the counters it sees.
struct Journal : life::StepHost {
  const life::World* w = nullptr;
  std::vector<std::string> calls;
  std::vector<std::tuple<int32_t, int32_t, int>> draws;
  bool orderAtFirstHandled = true;
  bool seenHandled = false;
  life::SurvivorReports want = life::SurvivorReports::Every;
  life::CellWindow window;

  void Note(const char* what) {
    std::ostringstream s;
    s << what << " p" << w->population << " c" << w->changeCount << " g" << w->generation << " q" << w->progressCount
      << " n" << w->NodesInUse();
    calls.push_back(s.str());
  }
  // The draws since the last call, in a fixed order, then the call.
  void Flush() {
    std::sort(draws.begin(), draws.end());
    for (auto& [x, y, c] : draws) {
      if (c == 0 && want == life::SurvivorReports::OneOutside) continue;
      calls.push_back("draw " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(c));
    }
    draws.clear();
  }
  life::SurvivorReports SurvivorsWanted(life::CellWindow& win) const override {
    win = window;
    return want;
  }
  void DrawCell(int32_t x, int32_t y, uint8_t c) override { draws.push_back({x, y, c}); }
  void BeginCellPasses() override { Flush(), Note("begin"); }
  void EndCellPasses() override { Flush(), Note("end"); }
  void RequestStop() override { Flush(), Note("stop"); }
  void GenerationCounted() override { Flush(), Note("counted"); }
  void UpdateStarted() override { Flush(), Note("started"); }
  void CellHandled() override {
    Flush();
    Note("handled");
    if (orderAtFirstHandled && !seenHandled) {
      seenHandled = true;
      std::ostringstream s;
      for (const Cell& c : lifetest::LiveOrder(*w)) s << c.first << "," << c.second << " ";
      calls.push_back(s.str());
    }
  }
  void UpdateFinished() override { Flush(), Note("finished"); }
  void OutOfMemory() override { Flush(), Note("oom"); }
};

struct Pair {
  life::World list{"list"}, tiles{"tiles", life::MakeKeyedOrder};
  Journal jl, jt;
  Pair() {
    jl.w = &list;
    jt.w = &tiles;
  }
  template <typename F>
  void Both(F&& f) {
    jl.calls.clear();
    jt.calls.clear();
    jl.seenHandled = jt.seenHandled = false;
    f(list, jl);
    f(tiles, jt);
    jl.Flush();
    jt.Flush();
  }
  void Expect(const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(jl.calls, jt.calls);
    ASSERT_EQ(lifetest::LiveOrder(list), lifetest::LiveOrder(tiles));
    ASSERT_EQ(list.population, tiles.population);
    ASSERT_EQ(list.generation, tiles.generation);
    ASSERT_EQ(list.changeCount, tiles.changeCount);
    ASSERT_EQ(list.progressCount, tiles.progressCount);
    ASSERT_EQ(list.NodesInUse(), tiles.NodesInUse());
    ASSERT_EQ(tiles.SelfCheck(false), "");
  }
  void Load(const std::vector<Cell>& cells) {
    Both([&](life::World& w, Journal& j) {
      w.BeginLoad();
      bool ok = true;
      for (const Cell& c : cells)
        if (!(ok = w.AddLoaded(c.first, c.second))) break;
      j.calls.push_back(ok ? "loaded" : "load failed");
      if (ok) j.calls.push_back(w.FinishLoad(j) ? "finished load" : "load out of memory");
      w.changeCount = w.population;
    });
    Expect("load");
  }
};

std::vector<Cell> Soup(uint32_t seed, int32_t x0, int32_t y0, int side, int percent) {
  auto cells = lifetest::RandomSoup(seed, x0, y0, side, percent);
  // File order is not the plane's order: shuffle, and give some cells twice.
  std::mt19937 rng(seed * 7 + 1);
  std::shuffle(cells.begin(), cells.end(), rng);
  for (size_t i = 0; i < cells.size() / 10; ++i) cells.push_back(cells[rng() % cells.size()]);
  return cells;
}

struct Place {
  int32_t x, y;
};
const Place kPlaces[] = {{0, 0}, {-40, -40}, {INT32_MAX - 30, 5}, {3, INT32_MIN + 2}, {INT32_MAX - 20, INT32_MAX - 20}};

void StepSoups(uint64_t keyRange) {
  for (const Place& pl : kPlaces) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::to_string(pl.x) + "," + std::to_string(pl.y) + " seed " + std::to_string(seed));
      Pair p;
      if (keyRange) {
        ASSERT_TRUE(life::SetOrderKeyRange(p.tiles.Impl(), keyRange));
      }
      p.Load(Soup(seed, pl.x, pl.y, 48, 30 + int(seed) * 5));
      for (int g = 0; g < 120; ++g) {
        p.Both([](life::World& w, Journal& j) { w.Step(j); });
        p.Expect("step " + std::to_string(g));
      }
    }
  }
}

TEST(KeyedOrder, StepsLikeTheListAcrossTheEdges) { StepSoups(0); }

// Keys that run short are numbered afresh many times over these runs.
TEST(KeyedOrder, NumbersItsKeysAfreshWithoutChangingTheOrder) { StepSoups(uint64_t(1) << 15); }

TEST(KeyedOrder, TogglesStepsAndRecentresLikeTheList) {
  std::mt19937 rng(5);
  for (const Place& pl : kPlaces) {
    Pair p;
    for (int round = 0; round < 6; ++round) {
      for (int k = 0; k < 60; ++k) {
        const int32_t x = lifetest::Add(pl.x, int32_t(rng() % 24)), y = lifetest::Add(pl.y, int32_t(rng() % 24));
        p.Both([&](life::World& w, Journal& j) { j.calls.push_back(std::to_string(int(w.Toggle(x, y, j)))); });
        p.Expect("toggle");
      }
      for (int g = 0; g < 15; ++g) {
        p.Both([](life::World& w, Journal& j) { w.Step(j); });
        p.Expect("step");
      }
      if (round % 2 == 1) {
        p.Both([](life::World& w, Journal& j) {
          const life::Centre c = w.FindCentre();
          j.calls.push_back(std::to_string(c.x) + "," + std::to_string(c.y));
          w.Recentre();
        });
        p.Expect("recentre");
      }
      if (round == 3) {
        p.Both([](life::World& w, Journal&) { w.Clear(); });
        p.Expect("clear");
      }
    }
  }
}

TEST(KeyedOrder, RunsOutOfNodesWhereTheListDoes) {
  for (uint64_t cap : {0ull, 5ull, 60ull, 300ull, 700ull, 1200ull, 1500ull, 2000ull, 2600ull}) {
    SCOPED_TRACE("cap " + std::to_string(cap));
    Pair p;
    p.list.SetNodeCap(cap);
    p.tiles.SetNodeCap(cap);
    p.Load(Soup(9, -10, -10, 32, 40));
    // The list cannot step once it ran out: nothing offers a step then.
    auto ranOut = [&] {
      const std::string& last = p.jl.calls.back();
      return last.rfind("oom", 0) == 0 || last == "load failed" || last == "load out of memory";
    };
    for (int g = 0; g < 200 && !ranOut(); ++g) {
      p.Both([](life::World& w, Journal& j) { w.Step(j); });
      p.Expect("step " + std::to_string(g));
    }
    // Editing goes on after running out, with the same results.
    std::mt19937 rng(3);
    for (int k = 0; k < 40; ++k) {
      const int32_t x = int32_t(rng() % 40) - 14, y = int32_t(rng() % 40) - 14;
      p.Both([&](life::World& w, Journal& j) { j.calls.push_back(std::to_string(int(w.Toggle(x, y, j)))); });
      p.Expect("toggle");
    }
  }
}

TEST(KeyedOrder, ReportsOneSurvivorOutsideTheWindowWhenAsked) {
  Pair p;
  p.jl.want = p.jt.want = life::SurvivorReports::OneOutside;
  p.jl.window = p.jt.window = {-5, -5, 12, 12};
  // A block outside the window, a blinker inside it.
  p.Load({{30, 30}, {31, 30}, {30, 31}, {31, 31}, {0, 0}, {1, 0}, {2, 0}});
  struct Outside : life::StepHost {
    int outside = 0, inside = 0;
    life::SurvivorReports SurvivorsWanted(life::CellWindow& w) const override {
      w = {-5, -5, 12, 12};
      return life::SurvivorReports::OneOutside;
    }
    void DrawCell(int32_t x, int32_t y, uint8_t c) override {
      if (c != 0) return;
      (uint32_t(x) + 5u < 12 && uint32_t(y) + 5u < 12 ? inside : outside)++;
    }
  } h;
  p.tiles.Step(h);
  EXPECT_GE(h.outside, 1);
  p.tiles.Clear();
  lifetest::Load(p.tiles, {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
  h.outside = 0;
  p.tiles.Step(h);
  EXPECT_EQ(h.outside, 0);
}

TEST(KeyedOrder, CountsAndMarksLikeAWalkOfTheCells) {
  life::World w("tiles", life::MakeKeyedOrder);
  auto cells = lifetest::RandomSoup(4, INT32_MAX - 100, -70, 200, 20);
  lifetest::Load(w, cells);
  std::mt19937 rng(8);
  for (int k = 0; k < 50; ++k) {
    const int32_t x0 = int32_t(uint32_t(INT32_MAX) - 150u + rng() % 300), y0 = int32_t(rng() % 300) - 150;
    const uint32_t wd = rng() % 260, ht = rng() % 260;
    uint64_t n = 0;
    for (const Cell& c : cells) n += uint32_t(c.first) - uint32_t(x0) < wd && uint32_t(c.second) - uint32_t(y0) < ht;
    EXPECT_EQ(w.CountLiveIn(x0, y0, wd, ht), n);
    const int shift = int(rng() % 9), bw = 1 + int(rng() % 40), bh = 1 + int(rng() % 40);
    std::vector<uint8_t> got(size_t(bw * bh)), want(size_t(bw * bh));
    w.MarkOccupiedBlocks(x0, y0, shift, bw, bh, got.data());
    for (const Cell& c : cells) {
      const uint64_t i = (uint32_t(c.first) - uint32_t(x0)) >> shift, j = (uint32_t(c.second) - uint32_t(y0)) >> shift;
      if (i < uint64_t(bw) && j < uint64_t(bh)) want[j * bw + i] = 1;
    }
    EXPECT_EQ(got, want);
  }
}

// The batch program's way: a load the plane alone takes, quiet generations
// that leave the order behind, then the store handed to the list, which
// replays the load and catches up on its own.
TEST(LazyEngine, HandsAPendingLoadToTheListAfterQuietGenerations) {
  struct Silent final : life::StepHost {
    bool Quiet() const override { return true; }
    life::SurvivorReports SurvivorsWanted(life::CellWindow&) const override { return life::SurvivorReports::None; }
  };
  for (const bool toggleFirst : {false, true}) {
    SCOPED_TRACE(toggleFirst ? "the keyed engine loaded, then behind" : "a load only the plane holds");
    life::World list("list"), lazy(life::DefaultEngineKind());
    if (!life::SetTilesAllowance(const_cast<life::Engine&>(lazy.Impl()), uint64_t(1) << 30, 48, 1000)) GTEST_SKIP();
    const std::vector<Cell> soup = Soup(9, -30, 20, 60, 35);
    for (life::World* w : {&list, &lazy}) {
      w->BeginLoad();
      for (const Cell& c : soup) ASSERT_TRUE(w->AddLoaded(c.first, c.second));
      Silent q;
      ASSERT_TRUE(w->FinishLoad(q));
      if (toggleFirst) w->Toggle(500, 500, q);
      for (int g = 0; g < 12; ++g) w->Step(q);
    }
    EXPECT_EQ(life::GenerationsBehind(lazy.Impl()), 12u);
    life::SetTilesAllowance(const_cast<life::Engine&>(lazy.Impl()), 0, 0, 1000);
    EXPECT_TRUE(life::StoreOnList(lazy.Impl()));
    EXPECT_EQ(lifetest::LiveOrder(lazy), lifetest::LiveOrder(list));
    EXPECT_EQ(lazy.NodesInUse(), list.NodesInUse());
    EXPECT_EQ(lazy.population, list.population);
    EXPECT_EQ(lazy.SelfCheck(true), "");
    lifetest::RecordingHost a, b;
    for (int g = 0; g < 10; ++g) {
      list.Step(a);
      lazy.Step(b);
    }
    EXPECT_EQ(lifetest::LiveOrder(lazy), lifetest::LiveOrder(list));
  }
}

// A clear after a run that left the order far behind drops the generations
// the order's thread had yet to begin: nobody waits for an order thrown away.
// What comes after is as on the list.
TEST(LazyEngine, AClearDropsTheGenerationsTheOrderHadYetToBegin) {
  life::World list("list"), lazy(life::DefaultEngineKind());
  life::Engine& impl = const_cast<life::Engine&>(lazy.Impl());
  if (!life::HoldOrderWorker(impl, true)) GTEST_SKIP();
  auto load = [](life::World& w, const std::vector<Cell>& cells) {
    lifetest::RecordingHost h;
    w.BeginLoad();
    for (const Cell& c : cells) ASSERT_TRUE(w.AddLoaded(c.first, c.second));
    ASSERT_TRUE(w.FinishLoad(h));
  };
  load(lazy, Soup(3, -40, -40, 80, 35));
  lifetest::RecordingHost h;
  for (int g = 0; g < 30; ++g) lazy.Step(h);
  auto cleared = std::async(std::launch::async, [&] { lazy.Clear(); });
  const bool done = cleared.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  life::HoldOrderWorker(impl, false);
  cleared.wait();
  EXPECT_TRUE(done) << "the clear waited for generations nobody wanted";
  EXPECT_EQ(life::GenerationsBehind(impl), 0u);
  const std::vector<Cell> next = Soup(4, 10, -20, 50, 40);
  for (life::World* w : {&list, &lazy}) {
    w->Clear();
    load(*w, next);
    lifetest::RecordingHost q;
    for (int g = 0; g < 20; ++g) w->Step(q);
  }
  EXPECT_EQ(lifetest::LiveOrder(lazy), lifetest::LiveOrder(list));
  EXPECT_EQ(lazy.population, list.population);
  EXPECT_EQ(lazy.generation, list.generation);
  EXPECT_EQ(lazy.SelfCheck(true), "");
}

// Blocks that never change, then a 120 x 120 soup that churns for long beside them.
std::vector<Cell> BlocksBesideASoup(int blocks, uint32_t seed) {
  std::vector<Cell> cells;
  for (int k = 0; k < blocks; ++k)
    for (const Cell& c : std::vector<Cell>{{0, 0}, {1, 0}, {0, 1}, {1, 1}})
      cells.push_back({c.first + 90 * k, c.second - 60});
  for (const Cell& c : Soup(seed, 0, 0, 120, 35)) cells.push_back(c);
  return cells;
}

// While the order is behind, the first places of the live part are known from
// the cells that stayed live since a generation the order had reached, and
// are the list's: with the order's thread held (the order stays where it
// was), let on a few generations now and then (far behind, it passes the
// generations where the plane began to mark), and running (read between two
// of its generations), at random moments. Reading them brings nothing up.
TEST(LazyEngine, TheFirstPlacesAreTheListsWhileTheOrderIsBehind) {
  enum Mode { kHeld, kLetOn, kRunning };
  for (const Mode mode : {kHeld, kLetOn, kRunning}) {
    const bool held = mode != kRunning;
    SCOPED_TRACE(mode == kHeld ? "the order's thread held" : mode == kLetOn ? "let on now and then" : "running");
    life::World list("list"), lazy(life::DefaultEngineKind());
    life::Engine& impl = const_cast<life::Engine&>(lazy.Impl());
    for (life::World* w : {&list, &lazy}) ASSERT_TRUE(lifetest::Load(*w, BlocksBesideASoup(6, 7)));
    std::mt19937 rng(5 + mode);
    uint32_t aheadKnown = 0, behind = 0, farKnown = 0;
    lifetest::RecordingHost a, b;
    for (int g = 0; g < 400; ++g) {
      list.Step(a);
      lazy.Step(b);
      if (g == 0 && held) {
        life::Point c;
        ASSERT_TRUE(lazy.LiveCellAt(0, c));  // the order has the load and a generation, then stays there
        if (!life::HoldOrderWorker(impl, true)) GTEST_SKIP();
      }
      if (mode == kLetOn && g > 0 && rng() % 8 == 0) life::LetHeldOrderWorkerStep(impl, 1 + rng() % 6);
      if (rng() % 4 != 0) continue;
      // Past the blocks' 24 cells, the places need soup cells that settled
      // long after the order was held.
      const uint32_t n = 1 + rng() % 48;
      const bool ready = lazy.OrderReady();
      if (!ready) ++behind;
      if (!lazy.OrderKnownBelow(n)) continue;
      if (!ready) ++aheadKnown;
      if (!ready && n > 24 && g > 200) ++farKnown;
      for (uint32_t k = 0; k < n; ++k) {
        life::Point x, y;
        ASSERT_TRUE(list.LiveCellAt(k, x));
        ASSERT_TRUE(lazy.LiveCellAt(k, y)) << "generation " << lazy.generation << " place " << k;
        ASSERT_TRUE(x.x == y.x && x.y == y.y) << "generation " << lazy.generation << " place " << k;
      }
      if (held) {
        EXPECT_FALSE(lazy.OrderReady()) << "reading the first places brought the order up";
      }
    }
    if (held) life::HoldOrderWorker(impl, false);
    EXPECT_GT(behind, 0u);
    // Running, the thread may keep up: what is read is checked all the same.
    if (held) {
      EXPECT_GT(aheadKnown, 0u) << "the first places were never known ahead of the order";
    }
    if (mode == kLetOn) {
      EXPECT_GT(farKnown, 0u) << "no marks begun while the order lagged came into use";
    }
    EXPECT_EQ(lifetest::LiveOrder(lazy), lifetest::LiveOrder(list));
    EXPECT_EQ(lazy.SelfCheck(true), "");
  }
}

// Brought up for its first places alone, the order far behind stops as soon
// as they are known (where it passes the start of a set of marks that holds
// enough of them), with the bar's work told to that point; they are the
// list's, and the rest follows when read. Where no set holds as many, the
// whole order comes up.
TEST(LazyEngine, BringingTheFirstPlacesStopsWhereTheyAreKnown) {
  for (const auto& [n, early] : std::vector<std::pair<uint32_t, bool>>{{24, true}, {400, false}}) {
    SCOPED_TRACE(n);
    life::World list("list"), lazy(life::DefaultEngineKind());
    life::Engine& impl = const_cast<life::Engine&>(lazy.Impl());
    for (life::World* w : {&list, &lazy}) ASSERT_TRUE(lifetest::Load(*w, BlocksBesideASoup(5, 11)));
    lifetest::RecordingHost a, b;
    constexpr int kGenerations = 300;
    for (int g = 0; g < kGenerations; ++g) {
      list.Step(a);
      lazy.Step(b);
      if (g == 0) {
        life::Point c;
        ASSERT_TRUE(lazy.LiveCellAt(0, c));
        if (!life::HoldOrderWorker(impl, true)) GTEST_SKIP();
      }
    }
    ASSERT_FALSE(lazy.OrderKnownBelow(n)) << "known without the order moving";
    // The held worker steps a generation at each of the wait's looks.
    struct Letting final : life::StepHost {
      void UpdateStarted() override { ++started; }
      void StretchHandled() override {
        ++looks;
        most = std::max(most, w->progressCount);
        work = w->changeCount;
        life::LetHeldOrderWorkerStep(*e, lets);
      }
      void UpdateFinished() override { ++finished; }
      life::Engine* e = nullptr;
      const life::World* w = nullptr;
      int started = 0, finished = 0, looks = 0;
      int32_t most = 0, work = 0;
      uint32_t lets = 1;
    } letting;
    // One at a time where it matters where they stop.
    letting.lets = early ? 1 : 16;
    letting.e = &impl;
    letting.w = &lazy;
    const int32_t changes = lazy.changeCount, progress = lazy.progressCount;
    lazy.BringFirstPlaces(n, letting);
    EXPECT_EQ(letting.started, 1);
    EXPECT_EQ(letting.finished, 1);
    EXPECT_TRUE(lazy.OrderKnownBelow(n));
    EXPECT_GT(letting.most, 0) << "the bar never moved";
    if (early) {
      EXPECT_FALSE(lazy.OrderReady()) << "the whole order was brought up";
      EXPECT_LT(letting.work, kGenerations / 2) << "the work told is the whole order's";
    } else {
      EXPECT_TRUE(lazy.OrderReady());
      EXPECT_EQ(letting.work, kGenerations - 1);
    }
    EXPECT_EQ(lazy.changeCount, changes);
    EXPECT_EQ(lazy.progressCount, progress);
    for (uint32_t k = 0; k < n; ++k) {
      life::Point x, y;
      ASSERT_TRUE(list.LiveCellAt(k, x));
      ASSERT_TRUE(lazy.LiveCellAt(k, y));
      ASSERT_TRUE(x.x == y.x && x.y == y.y) << "place " << k;
    }
    life::HoldOrderWorker(impl, false);
    EXPECT_EQ(lifetest::LiveOrder(lazy), lifetest::LiveOrder(list));
    EXPECT_EQ(lazy.SelfCheck(true), "");
  }
}

// Cells scattered over the plane beside a soup send the store to the list;
// once they have died the soup sits well in tiles again and goes back there.
TEST(LazyEngine, ComesBackToTheTilesWhenTheScatteredCellsHaveDied) {
  std::vector<Cell> cells = lifetest::RandomSoup(11, -200, -200, 400, 35);
  std::mt19937 rng(12);
  for (int i = 0; i < 20000; ++i) cells.push_back({int32_t(rng()), int32_t(rng())});
  life::World list("list"), lazy(life::DefaultEngineKind());
  if (!life::SetTilesAllowance(const_cast<life::Engine&>(lazy.Impl()), uint64_t(1) << 20, 48, 16)) GTEST_SKIP();
  ASSERT_TRUE(lifetest::Load(list, cells));
  ASSERT_TRUE(lifetest::Load(lazy, cells));
  EXPECT_TRUE(life::StoreOnList(lazy.Impl()));
  lifetest::RecordingHost a, b;
  for (int g = 1; g <= 40; ++g) {
    list.Step(a);
    lazy.Step(b);
    if (g % 10 == 0) {
      ASSERT_EQ(lifetest::LiveOrder(lazy), lifetest::LiveOrder(list)) << g;
      ASSERT_EQ(lazy.NodesInUse(), list.NodesInUse()) << g;
    }
  }
  EXPECT_GT(list.NodesInUse(), 1u << 16);
  EXPECT_FALSE(life::StoreOnList(lazy.Impl()));
  EXPECT_EQ(lazy.SelfCheck(true), "");
}

}  // namespace
