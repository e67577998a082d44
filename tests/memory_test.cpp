// Memory and the cell store: a load far too large for the machine, a load the
// user breaks off by closing the window, and what is offered while out of memory.
#include "platform/memory.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/menu.h"
#include "formats/readers.h"
#include "formats/store_sink.h"
#include "life/tiles/tiles_engine.h"
#include "life/world.h"
#include "tests/pattern_files_fixture.h"

namespace {

using lifetest::Cell;
using pftest::Spit;

// 25 bytes that name 2^31 - 1 live cells in one row.
const char kHugeRow[] = "x = 1, y = 1\n2147483647o!";
static_assert(sizeof kHugeRow - 1 == 25);

// The notice in the menu column, where the run buttons would be.
int NoticeInk(Session& s) {
  int ink = 0;
  for (int y = 350; y <= 370; ++y)
    for (int x = 460; x <= 630; ++x) ink += s.Pixel(x, y) != 7;
  return ink;
}

// The reader knows the run's length before it adds a cell: a run that cannot
// fit is refused at once, on every engine, with nothing of it added.
TEST(HugeLoad, ARunTooLargeForTheMemoryIsRefusedBeforeAnyCellOfIt) {
  for (std::string_view kind : life::EngineKinds()) {
    SCOPED_TRACE(std::string(kind));
    life::World w(kind);
    formats::StoreSink sink(w);
    // A row of three first: it stays, the huge run does not.
    EXPECT_EQ(formats::ReadPatternBytes("x = 3, y = 2\n3o$2147483647o!", sink), formats::ReadStatus::Ok);
    EXPECT_TRUE(sink.outOfMemory);
    EXPECT_EQ(w.population, 3);
    EXPECT_EQ(w.NodesInUse(), 3u);
  }
}

TEST(HugeLoad, TheBatchProgramEndsInOutOfMemory) {
  const std::string batch = std::string(LIFEPLANE_BINARY_DIR) + "/lifeplane-batch";
  if (!std::filesystem::exists(batch)) GTEST_SKIP() << "lifeplane-batch is not built";
  ScopedTempDir dir;
  Spit("huge.rle", kHugeRow);
  for (std::string engine : {"", "list"}) {
    SCOPED_TRACE(engine);
    // `timeout` only keeps a hang from holding up the run; the answer comes at once.
    const std::string cmd = "env -u LIFEPLANE_MAX_NODES timeout 120 '" + batch + "' " +
                            (engine.empty() ? "" : "--engine " + engine + " ") + "huge.rle 2>err.txt";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << pftest::Slurp("err.txt");
    EXPECT_NE(pftest::Slurp("err.txt").find("out of memory"), std::string::npos);
  }
}

// A cell named again keeps its first place and costs nothing more, however
// often a file names it: a gigabyte of zero records is one cell.
TEST(RepeatedCells, CostNothingWhileLoading) {
  for (std::string_view kind : life::EngineKinds()) {
    SCOPED_TRACE(std::string(kind));
    life::World w(kind);
    w.BeginLoad();
    ASSERT_TRUE(w.AddLoaded(5, 5));
    ASSERT_TRUE(w.AddLoadedRun(0, 7, 100));
    const uint64_t bytes = w.StoreBytes();
    for (int i = 0; i < 100000; ++i) {
      ASSERT_TRUE(w.AddLoaded(5, 5));
      ASSERT_TRUE(w.AddLoaded(i % 100, 7));
      if (i % 100 == 0) {
        ASSERT_TRUE(w.AddLoadedRun(0, 7, 100));
      }
    }
    EXPECT_EQ(w.StoreBytes(), bytes);
    EXPECT_EQ(w.population, 101);
    life::StepHost host;
    ASSERT_TRUE(w.FinishLoad(host));
    std::vector<Cell> want = {{5, 5}};
    for (int x = 0; x < 100; ++x) want.push_back({x, 7});
    EXPECT_EQ(lifetest::LiveOrder(w), want);
  }
}

std::vector<life::Point> ScatteredCells(uint32_t seed, int n) {
  std::mt19937 rng(seed);
  std::vector<life::Point> cells;
  for (int i = 0; i < n; ++i) cells.push_back({int32_t(rng()), int32_t(rng())});
  return cells;
}

bool LoadInto(life::World& w, const std::vector<life::Point>& cells) {
  w.BeginLoad();
  for (const life::Point& c : cells)
    if (!w.AddLoaded(c.x, c.y)) return false;
  life::StepHost host;
  return w.FinishLoad(host);
}

// Cells scattered far apart would cost the tiles a 64 x 64 tile each, where
// the list spends nine nodes: the default engine holds them in no more than
// the list does, loaded, stepped and in the order the editor asks for.
TEST(ScatteredCells, TakeNoMoreThanTheList) {
  const std::vector<life::Point> cells = ScatteredCells(7, 100000);
  life::World list("list"), other;
  ASSERT_TRUE(LoadInto(list, cells));
  ASSERT_TRUE(LoadInto(other, cells));
  constexpr uint64_t kSlack = 1 << 20;  // a small store the tiles may always hold
  EXPECT_LE(other.StoreBytes(), list.StoreBytes() + kSlack);
  EXPECT_EQ(lifetest::LiveOrder(other), lifetest::LiveOrder(list));
  life::StepHost host;
  for (int g = 0; g < 2; ++g) {
    list.Step(host);
    other.Step(host);
    EXPECT_LE(other.StoreBytes(), list.StoreBytes() + kSlack);
  }
  EXPECT_EQ(other.population, 0);
  EXPECT_EQ(other.NodesInUse(), list.NodesInUse());
}

// The budget is the node cap's: with the cap at 2^16 nodes, 4 MiB. Five
// thousand scattered cells (45 000 nodes) fit the list, where tiles would
// need some 7 MB: the default engine holds them as the list does, within it.
TEST(EngineBudget, ScatteredCellsUnderACapFitAsInTheList) {
  constexpr uint64_t kCap = 1 << 16, kBudget = 64 * kCap;
  const std::vector<life::Point> cells = ScatteredCells(8, 5000);
  for (std::string_view kind : life::EngineKinds()) {
    SCOPED_TRACE(std::string(kind));
    life::World w(kind);
    w.SetNodeCap(kCap);
    ASSERT_TRUE(LoadInto(w, cells));
    EXPECT_EQ(w.NodesInUse(), 9u * cells.size());
    EXPECT_LE(w.StoreBytes(), kBudget);
    lifetest::RecordingHost host;
    w.Step(host);
    EXPECT_EQ(host.outOfMemory, 0);
    EXPECT_EQ(w.population, 0);
    EXPECT_LE(w.StoreBytes(), kBudget);
  }
}

// Where the tiles may not hand the store to the list, what the budget
// refuses them is out of memory, before their bytes pass it.
TEST(EngineBudget, TilesThatWouldPassTheBudgetRunOutOfMemory) {
  constexpr uint64_t kCap = 1 << 16, kBudget = 64 * kCap;
  const std::vector<life::Point> cells = ScatteredCells(9, 5000);
  life::World w;
  if (!life::SetTilesAllowance(const_cast<life::Engine&>(w.Impl()), UINT64_MAX, 0, 1)) GTEST_SKIP();
  w.SetNodeCap(kCap);
  w.BeginLoad();
  size_t added = 0;
  while (added < cells.size() && w.AddLoaded(cells[added].x, cells[added].y)) ++added;
  EXPECT_LT(added, cells.size());
  EXPECT_GT(added, cells.size() / 4);
  EXPECT_LE(w.StoreBytes(), kBudget);
  EXPECT_FALSE(life::StoreOnList(w.Impl()));
  // What was kept is the load's first cells, in order.
  EXPECT_EQ(w.SelfCheck(false), "");
  const std::vector<lifetest::Cell> kept = lifetest::LiveOrder(w);
  ASSERT_EQ(kept.size(), size_t(w.population));
  ASSERT_LE(kept.size(), added);
  for (size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(kept[i], lifetest::Cell(cells[i].x, cells[i].y)) << i;
}

// The control group's limit, from fake /proc and /sys trees: the process's
// group in each interface, where its hierarchy is mounted, and the limits of
// the group and of the groups above it.
TEST(GroupLimit, ReadsBothInterfacesAndTheGroupsAbove) {
  constexpr uint64_t M = uint64_t{1} << 20;
  const std::string v1Unlimited = "9223372036854771712\n";
  const std::string v2Line = "0::/user.slice/app.scope\n";
  const std::string v1Line = "9:name=systemd:/\n4:memory:/process_api/abc\n0::/\n";
  const std::string mountV2 = "30 25 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
  const std::string mountV1 =
      "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
      "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
      "45 36 0:41 / /sys/fs/cgroup/systemd rw,relatime - cgroup cgroup rw,name=systemd\n";
  const std::string v2Dir = "sys/fs/cgroup/user.slice/app.scope/";
  const std::string v1Dir = "sys/fs/cgroup/memory/process_api/abc/";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    uint64_t limit;
  };
  const Case cases[] = {
      {"v2: the group's own limit",
       {{"proc/self/cgroup", v2Line}, {"proc/self/mountinfo", mountV2}, {v2Dir + "memory.max", "1073741824\n"}},
       1024 * M},
      {"v2: a group above is tighter",
       {{"proc/self/cgroup", v2Line},
        {"proc/self/mountinfo", mountV2},
        {v2Dir + "memory.max", "max\n"},
        {"sys/fs/cgroup/user.slice/memory.max", "536870912\n"}},
       512 * M},
      {"v2: no limit anywhere",
       {{"proc/self/cgroup", v2Line}, {"proc/self/mountinfo", mountV2}, {v2Dir + "memory.max", "max\n"}},
       0},
      {"v1: the group's own limit",
       {{"proc/self/cgroup", v1Line},
        {"proc/self/mountinfo", mountV1},
        {v1Dir + "memory.limit_in_bytes", "2147483648\n"}},
       2048 * M},
      {"v1: unlimited",
       {{"proc/self/cgroup", v1Line}, {"proc/self/mountinfo", mountV1}, {v1Dir + "memory.limit_in_bytes", v1Unlimited}},
       0},
      {"v1: a group above is tighter",
       {{"proc/self/cgroup", v1Line},
        {"proc/self/mountinfo", mountV1},
        {v1Dir + "memory.limit_in_bytes", v1Unlimited},
        {"sys/fs/cgroup/memory/process_api/memory.limit_in_bytes", "3221225472\n"}},
       3072 * M},
      {"v1: the hierarchical limit of groups the mount does not show",
       {{"proc/self/cgroup", v1Line},
        {"proc/self/mountinfo", mountV1},
        {v1Dir + "memory.limit_in_bytes", v1Unlimited},
        {v1Dir + "memory.stat",
         "cache 0\nrss 4096\nhierarchical_memory_limit 805306368\nhierarchical_memsw_limit 9\n"}},
       768 * M},
      {"both: the tighter of the two",
       {{"proc/self/cgroup", "4:memory:/process_api/abc\n0::/user.slice/app.scope\n"},
        {"proc/self/mountinfo", mountV1 + "46 36 0:42 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"},
        {v1Dir + "memory.limit_in_bytes", "2147483648\n"},
        {"sys/fs/cgroup/unified/user.slice/app.scope/memory.max", "1073741824\n"}},
       1024 * M},
      {"v1: memory mounted with other controllers",
       {{"proc/self/cgroup", "3:cpu,memory:/job\n"},
        {"proc/self/mountinfo", "50 36 0:50 / /sys/fs/cgroup/cpu,memory rw - cgroup cgroup rw,cpu,memory\n"},
        {"sys/fs/cgroup/cpu,memory/job/memory.limit_in_bytes", "104857600\n"}},
       100 * M},
      {"a container: its own group mounted as the root",
       {{"proc/self/cgroup", "0::/docker/f00\n"},
        {"proc/self/mountinfo", "30 25 0:26 /docker/f00 /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n"},
        {"sys/fs/cgroup/memory.max", "268435456\n"}},
       256 * M},
      {"a group outside the mount: the mount point's",
       {{"proc/self/cgroup", "0::/elsewhere\n"},
        {"proc/self/mountinfo", "30 25 0:26 /docker/f00 /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n"},
        {"sys/fs/cgroup/memory.max", "268435456\n"}},
       256 * M},
      {"a mount point with a space",
       {{"proc/self/cgroup", "0::/a\n"},
        {"proc/self/mountinfo", "30 25 0:26 / /sys/fs/my\\040groups rw - cgroup2 cgroup2 rw\n"},
        {"sys/fs/my groups/a/memory.max", "134217728\n"}},
       128 * M},
      {"nothing mounted: the usual place", {{"sys/fs/cgroup/memory.max", "67108864\n"}}, 64 * M},
      {"no files at all", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    for (const auto& [path, text] : c.files) {
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      Spit(path, text);
    }
    EXPECT_EQ(platform::GroupLimitBytes(dir.path().string()), c.limit);
  }
}

class MemoryScenario : public pftest::Scenario {};

// In the editor: the notice, and the field stays usable; a clear ends the state.
TEST_F(MemoryScenario, TheEditorShowsTheNoticeAndTheFieldStaysUsable) {
  Spit("HUGE.LIF", kHugeRow);
  script.Check([&] {
    EXPECT_TRUE(p.OutOfMemory);
    EXPECT_EQ(p.world.population, 0);
    EXPECT_EQ(p.world.name, "HUGE");
    EXPECT_GT(NoticeInk(s), 20);
  });
  script.Key(scan::kSpace);
  script.Check([&] {
    EXPECT_EQ(p.world.population, 1);
    EXPECT_EQ(p.commandSet, OutOfMemoryCommands);
    EXPECT_GT(NoticeInk(s), 20);
  });
  script.Key(scan::kDel, true);
  script.Check([&] {
    EXPECT_FALSE(p.OutOfMemory);
    EXPECT_EQ(p.commandSet, EmptyFieldCommands);
    EXPECT_EQ(NoticeInk(s), 0);
  });
  script.Key(scan::kSpace);
  script.Key(scan::kRight);
  script.Key(scan::kSpace);
  script.Key(scan::kRight);
  script.Key(scan::kSpace);
  script.Key(scan::kEnter);
  script.Wait(5);
  script.Check([&] {
    EXPECT_EQ(p.world.generation, 1);
    EXPECT_EQ(lifetest::LiveSet(p.world), (lifetest::CellSet{{1, -1}, {1, 0}, {1, 1}}));
  });
  EXPECT_TRUE(script.RunToQuit({"HUGE.LIF"}));
}

// The load polls: closing the window during a long load ends the program at
// once, long before the load would have finished (virtual time).
TEST_F(MemoryScenario, ClosingTheWindowEndsALongLoadAtOnce) {
  std::vector<Cell> cells;
  for (int i = 0; i < 2000000; ++i) cells.push_back({i % 2000, i / 2000 * 2});
  Spit("BIG.LIF", pftest::Records(cells));
  s.machine.Close(0.05);
  s.machine.SetTimeLimit(2000);
  EXPECT_EQ(s.Run({"BIG.LIF"}), 0);
  EXPECT_FALSE(s.machine.TimedOut());
  EXPECT_LT(s.machine.Time(), 5.0);
  EXPECT_EQ(p.world.population, 0);
}

// While out of memory no command that computes a generation is offered, also
// after the field was emptied and drawn again by hand, until a clear.
TEST_F(MemoryScenario, NoGenerationIsOfferedWhileOutOfMemory) {
  script.Check([&] { p.world.SetNodeCap(12); });
  // (0, 0) and (1, 0) fit; the neighbours of (2, 0) do not.
  script.Key(scan::kSpace);
  script.Key(scan::kRight);
  script.Key(scan::kSpace);
  script.Key(scan::kRight);
  script.Key(scan::kSpace);
  script.Check([&] {
    ASSERT_TRUE(p.OutOfMemory);
    EXPECT_EQ(p.commandSet, OutOfMemoryCommands);
    p.world.SetNodeCap(1 << 20);
  });
  // Empty the field by hand, then draw the blinker again.
  for (int i = 0; i < 3; ++i) {
    script.Key(scan::kSpace);
    script.Key(scan::kLeft);
  }
  script.Check([&] {
    EXPECT_EQ(p.world.population, 0);
    EXPECT_TRUE(p.OutOfMemory);
    EXPECT_EQ(p.commandSet, EmptyFieldCommands);
    EXPECT_GT(NoticeInk(s), 20);
  });
  for (int i = 0; i < 3; ++i) {
    script.Key(scan::kRight);
    script.Key(scan::kSpace);
  }
  script.Check([&] {
    EXPECT_EQ(p.world.population, 3);
    EXPECT_EQ(p.commandSet, OutOfMemoryCommands);
  });
  script.Key(scan::kEnter);
  script.Key(scan::kEnter, true);
  script.Wait(5);
  script.Check([&] {
    EXPECT_EQ(p.world.generation, 0);
    EXPECT_FALSE(p.Running);
  });
  EXPECT_TRUE(script.RunToQuit());
}

}  // namespace
