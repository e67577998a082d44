// The pool of work threads, and the default engine's generations shared over
// it: every piece runs once on a thread of its own numbering, and a large
// pattern gives the same cells, order and counters on any number of threads.
#include "life/work_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "life/tiles/bit_plane.h"
#include "life/world.h"
#include "life_check.h"

namespace {

class AllThreadsAfter {
 public:
  ~AllThreadsAfter() { life::LimitWorkThreads(0); }
};

TEST(WorkPool, EveryPieceRunsOnceOnAThreadWithinTheLimit) {
  AllThreadsAfter after;
  for (unsigned limit : {1u, 2u, 3u, 0u}) {
    life::LimitWorkThreads(limit);
    const unsigned threads = life::WorkThreads();
    ASSERT_GE(threads, 1u);
    if (limit != 0) {
      EXPECT_LE(threads, limit);
    }
    for (size_t pieces : {size_t(0), size_t(1), size_t(2), size_t(7), size_t(1000)}) {
      SCOPED_TRACE("limit " + std::to_string(limit) + ", pieces " + std::to_string(pieces));
      // Many rounds in a row: a thread that wakes late must not join the next one wrongly.
      for (int round = 0; round < 50; ++round) {
        std::vector<std::atomic<int>> runs(pieces);
        std::atomic<bool> threadInRange{true};
        life::ForEachPiece(pieces, [&](size_t i, unsigned t) {
          runs[i].fetch_add(1);
          if (t >= threads) threadInRange = false;
        });
        for (size_t i = 0; i < pieces; ++i) ASSERT_EQ(runs[i].load(), 1) << "piece " << i;
        EXPECT_TRUE(threadInRange.load());
      }
    }
  }
}

TEST(WorkPool, CoresTakenOutsideThePoolAreLeftToThem) {
  // With every core of the machine taken, a round runs on its caller alone;
  // given back, the pool may use them again. Every piece still runs once.
  AllThreadsAfter after;
  const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<std::unique_ptr<life::CoreTaken>> taken;
    if (pass == 0)
      for (unsigned i = 0; i < cores; ++i) taken.push_back(std::make_unique<life::CoreTaken>());
    for (int round = 0; round < 20; ++round) {
      std::vector<std::atomic<int>> runs(64);
      std::atomic<unsigned> highest{0};
      life::ForEachPiece(runs.size(), [&](size_t i, unsigned t) {
        runs[i].fetch_add(1);
        unsigned h = highest.load();
        while (t > h && !highest.compare_exchange_weak(h, t)) {
        }
      });
      for (auto& r : runs) ASSERT_EQ(r.load(), 1);
      if (pass == 0) {
        ASSERT_EQ(highest.load(), 0u) << "a round ran on a core taken outside the pool";
      }
    }
  }
}

// What a run shows: the counters after every generation.
class Counting final : public life::StepHost {
 public:
  explicit Counting(const life::World& w) : w_(w) {}
  bool Quiet() const override { return true; }
  life::SurvivorReports SurvivorsWanted(life::CellWindow&) const override { return life::SurvivorReports::None; }
  void GenerationCounted() override {
    seen.push_back(std::to_string(w_.generation) + ":" + std::to_string(w_.population) + "/" +
                   std::to_string(w_.changeCount));
  }
  std::vector<std::string> seen;

 private:
  const life::World& w_;
};

struct RunSeen {
  std::vector<std::string> counters;
  std::vector<life::Point> live;
  uint64_t nodes = 0;
};

// A soup across the plane's corner, large enough that its generations are shared.
RunSeen RunSoup(unsigned threads) {
  life::LimitWorkThreads(threads);
  life::World w("tiles");
  for (const lifetest::Cell& c : lifetest::RandomSoup(19, -700, -700, 1400, 35)) w.AddLoaded(c.first, c.second);
  Counting host(w);
  w.FinishLoad(host);
  for (int g = 0; g < 30; ++g) {
    w.Step(host);
    if (g % 10 == 9) host.seen.push_back("nodes " + std::to_string(w.NodesInUse()));
  }
  RunSeen r;
  r.counters = host.seen;
  life::ForEachLive(w, [&](life::Point p) { r.live.push_back(p); });
  r.nodes = w.NodesInUse();
  return r;
}

TEST(WorkPool, ALargePatternRunsTheSameOnOneThreadAndOnAll) {
  AllThreadsAfter after;
  const RunSeen one = RunSoup(1), all = RunSoup(0);
  EXPECT_EQ(one.counters, all.counters);
  EXPECT_EQ(one.nodes, all.nodes);
  ASSERT_EQ(one.live.size(), all.live.size());
  EXPECT_TRUE(one.live == all.live) << "the live cells or their order differ";
}

class CellsOf final : public life::LiveVisitor {
 public:
  void Cells(const life::Point* cells, size_t count) override {
    for (size_t i = 0; i < count; ++i) seen.push_back({cells[i].x, cells[i].y});
  }
  std::vector<std::pair<int32_t, int32_t>> seen;
};

// A shared generation computed and put aside, then cells edited: the next
// one must not go by what the one put aside had worked out.
TEST(WorkPool, ASharedGenerationPutAsideLeavesNothingBehind) {
  AllThreadsAfter after;
  struct Sharing {
    Sharing() { life::BitPlane::SetSharing(1, 2); }
    ~Sharing() { life::BitPlane::SetSharing(384, 24); }
  } sharing;
  life::BitPlane one, shared;
  for (const lifetest::Cell& c : lifetest::RandomSoup(7, 0, 0, 320, 35)) {
    ASSERT_TRUE(one.Set(c.first, c.second, true));
    ASSERT_TRUE(shared.Set(c.first, c.second, true));
  }
  uint32_t rng = 12345;
  for (int g = 0; g < 60; ++g) {
    SCOPED_TRACE("generation " + std::to_string(g));
    life::LimitWorkThreads(4);
    ASSERT_TRUE(shared.Compute());
    shared.Discard();
    // A block cleared: tiles that changed there may now stay as they are,
    // and the tiles beyond them no longer be asked for by them.
    rng = rng * 1103515245u + 12345u;
    const int32_t x0 = int32_t(rng >> 8) % 320, y0 = int32_t(rng >> 20) % 320;
    for (int32_t y = y0; y < y0 + 24; ++y)
      for (int32_t x = x0; x < x0 + 24; ++x) {
        ASSERT_TRUE(shared.Set(x, y, false));
        ASSERT_TRUE(one.Set(x, y, false));
      }
    ASSERT_TRUE(shared.Compute());
    life::LimitWorkThreads(1);
    ASSERT_TRUE(one.Compute());
    EXPECT_EQ(one.Births(), shared.Births());
    EXPECT_EQ(one.Deaths(), shared.Deaths());
    one.Advance();
    shared.Advance();
    CellsOf a, b;
    one.VisitCells(a);
    shared.VisitCells(b);
    ASSERT_EQ(a.seen, b.seen);
  }
}

}  // namespace
