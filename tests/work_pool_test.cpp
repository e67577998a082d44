// The pool of work threads, and the default engine's generations shared over
// it: every piece runs once on a thread of its own numbering, and a large
// pattern gives the same cells, order and counters on any number of threads.
#include "life/work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace
