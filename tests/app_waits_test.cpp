// Work the user waits for (a load, a save, the snapshot, a paste, a copy, the
// order of the live cells brought up) fills the progress bar from its second
// tick on and answers keys and the close button meanwhile, as a generation
// does; work within a tick never moves the bar. On the virtual clock: the
// bar's pixels and the view are noted at every tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/dispatch.h"
#include "app/menu.h"
#include "formats/pattern_text.h"
#include "formats/readers.h"
#include "life/list/list_engine.h"
#include "platform/colours.h"
#include "tests/dialog_script.h"
#include "tests/harness.h"

namespace {

using Cells = std::vector<std::pair<int32_t, int32_t>>;

// n lonely cells on a grid.
Cells Scattered(int n) {
  Cells cells;
  for (int i = 0; i < n; ++i) cells.push_back({(i % 256) * 3 - 384, (i / 256) * 3 - 96});
  return cells;
}

// n / 4 blocks: a still life, so a generation of it changes nothing.
Cells Blocks(int n) {
  Cells cells;
  for (int b = 0; b < n / 4; ++b) {
    const int32_t x = (b % 128) * 4 - 256, y = (b / 128) * 4 - 64;
    for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) cells.push_back({x + dx, y + dy});
  }
  return cells;
}

std::set<std::pair<int32_t, int32_t>> SetOf(const Cells& c) { return {c.begin(), c.end()}; }

// The list engine with the order kept behind the cells, as an engine that
// brings its order up later keeps it: after every change the order lags until
// BringOrderUp, which reports kOrderWork cells of work. Reading the order
// while it lags is noted as a fault of the program.
class LaggingOrder : public life::Engine {
 public:
  static constexpr int32_t kOrderWork = 20000;
  static inline int faults = 0, broughtUp = 0;
  static inline bool readDuringBringUp = false;

  explicit LaggingOrder(life::Counters& c) : Engine(c), in_(life::MakeListEngine(c)) {}
  static std::unique_ptr<life::Engine> Make(life::Counters& c) { return std::make_unique<LaggingOrder>(c); }

  bool OrderReady() const override { return !behind_; }
  void BringOrderUp(life::StepHost& host) override {
    ++broughtUp;
    bringing_ = true;
    host.UpdateStarted();
    c_.changeCount = kOrderWork;
    for (int32_t i = 1; i <= kOrderWork; ++i) {
      c_.progressCount = i;
      host.CellHandled();
    }
    c_.progressCount = 0;
    c_.changeCount = 0;
    host.UpdateFinished();
    bringing_ = false;
    behind_ = false;
  }

  void Clear() override { Changed(), in_->Clear(); }
  void Step(life::StepHost& host) override { Changed(), in_->Step(host); }
  life::ToggleResult Toggle(int32_t x, int32_t y, life::StepHost& host) override {
    Read();
    Changed();
    return in_->Toggle(x, y, host);
  }
  bool AddLoaded(int32_t x, int32_t y) override { return Changed(), in_->AddLoaded(x, y); }
  bool FinishLoad(life::StepHost& host) override { return Changed(), in_->FinishLoad(host); }
  life::Centre FindCentre() const override { return in_->FindCentre(); }
  void Recentre() override { Changed(), in_->Recentre(); }
  bool IsLive(int32_t x, int32_t y) const override { return in_->IsLive(x, y); }
  life::ToggleResult AddLive(const life::Point* cells, size_t count, life::StepHost& host) override {
    Read();
    Changed();
    return in_->AddLive(cells, count, host);
  }
  void VisitLive(life::LiveVisitor& v) const override {
    Read();
    in_->VisitLive(v);
  }
  void VisitCells(life::LiveVisitor& v) const override { in_->VisitCells(v); }
  bool LiveCellAt(uint32_t n, life::Point& out) const override {
    Read();
    return in_->LiveCellAt(n, out);
  }
  void MarkOccupiedBlocks(int32_t x0, int32_t y0, int shift, int w, int h, uint8_t* out) const override {
    in_->MarkOccupiedBlocks(x0, y0, shift, w, h, out);
  }
  uint64_t CountLiveIn(int32_t x0, int32_t y0, uint32_t w, uint32_t h) const override {
    return in_->CountLiveIn(x0, y0, w, h);
  }
  void SetNodeCap(uint64_t n) override { in_->SetNodeCap(n); }
  uint64_t NodeCap() const override { return in_->NodeCap(); }
  uint64_t NodesInUse() const override { return in_->NodesInUse(); }
  uint64_t StoreBytes() const override { return in_->StoreBytes(); }
  std::string SelfCheck(bool exact) const override { return in_->SelfCheck(exact); }

 private:
  void Changed() { behind_ = true; }
  void Read() const {
    if (behind_) ++faults;
    if (bringing_) readDuringBringUp = true;
  }
  std::unique_ptr<life::Engine> in_;
  bool behind_ = true, bringing_ = false;
};

// Notes at every tick whether a wait goes on, the red pixels of the progress
// bar, the view and the pattern.
struct WatchedProgram : Program {
  using Program::Program;
  struct Tick {
    double t;
    bool waiting;
    int red;
    int32_t originX, population, generation;
    uint32_t waitFrom;
  };
  void TimerInterrupt() override {
    Program::TimerInterrupt();
    ticks.push_back({double(machine.TickCount()), wait.depth > 0, Red(), field.originX, world.population,
                     world.generation, wait.from});
  }
  int Red() const {
    int red = 0;
    for (int x = progress.lineStart; x <= progress.lineEnd; ++x) red += gfx.Pixel(x, progress.lineY) == platform::kRed;
    return red;
  }
  std::vector<Tick> ticks;
};

class WaitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LaggingOrder::faults = LaggingOrder::broughtUp = 0;
    LaggingOrder::readDuringBringUp = false;
    machine.SetTimeLimit(20000);
  }
  void Make(life::World::MakeFn engine = nullptr) { p = std::make_unique<WatchedProgram>(machine, engine); }
  int Run(const std::vector<std::string>& args = {}) {
    if (!p) Make();
    return RunProgram(*p, args);
  }
  // Every poll costs `cost` ticks from `at` on.
  void PollCost(double at, double cost) {
    machine.At(at, [this, cost] { machine.SetPollCost(cost); });
  }
  void Type(double at, const std::string& text) {
    for (char c : text) {
      machine.Tap(at, DialogScript::ScanCode(c));
      at += 2;
    }
  }
  void Ctrl(double at, uint8_t code) {
    machine.KeyBytes(at, {scan::kCtrl});
    machine.Tap(at + 0.5, code);
    machine.KeyBytes(at + 1, {scan::Released(scan::kCtrl)});
  }

  // The ticks of the one wait that began after `after`, and the tick after it.
  struct Span {
    size_t first = 0, last = 0;
    bool found = false;
  };
  Span WaitAfter(double after) const {
    Span s;
    const auto& t = p->ticks;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i].t <= after || !t[i].waiting) continue;
      s.first = s.last = i;
      while (s.last + 1 < t.size() && t[s.last + 1].waiting) ++s.last;
      s.found = true;
      break;
    }
    return s;
  }
  // The bar stays empty in the wait's first two ticks, then only grows, to at
  // least `least` pixels, and is empty again once the wait is over.
  void ExpectBarFilled(const Span& s, int least) const {
    ASSERT_TRUE(s.found) << "no tick fell inside the wait";
    const auto& t = p->ticks;
    ASSERT_GT(s.last - s.first, 3u) << "the wait lasted " << s.last - s.first + 1 << " ticks";
    EXPECT_EQ(t[s.first].red, 0) << "first tick of the wait";
    EXPECT_EQ(t[s.first + 1].red, 0) << "second tick of the wait";
    int most = 0;
    for (size_t i = s.first + 1; i <= s.last; ++i) {
      EXPECT_GE(t[i].red, t[i - 1].red) << "the bar went back at tick " << t[i].t;
      most = std::max(most, t[i].red);
    }
    EXPECT_GE(most, least);
    // A program that ended with the wait has no tick after it: the screen as it was left.
    EXPECT_EQ(s.last + 1 < t.size() ? t[s.last + 1].red : p->Red(), 0) << "the bar is emptied after the wait";
  }
  // The view moved while the wait went on.
  bool ScrolledDuring(const Span& s) const {
    const auto& t = p->ticks;
    for (size_t i = s.first + 1; i <= s.last; ++i)
      if (t[i].originX != t[s.first].originX) return true;
    return false;
  }

  ScopedTempDir dir;
  platform::HeadlessMachine machine;
  std::unique_ptr<WatchedProgram> p;
};

TEST_F(WaitsTest, ALargeLoadFillsTheBarAsItReadsAndCountsAndAnswersAScrollKey) {
  const Cells cells = Scattered(16384);
  WriteCellList("big.lif", cells);
  Make();
  // Expensive polls while the file is read, the usual ones once its cells are
  // counted (a poll a cell): the reading then spans several ticks.
  machine.SetPollCost(0.5);
  for (int k = 1; k < 400; ++k)
    machine.At(k * 0.25, [this] {
      if (p->wait.from >= (96u << 8)) machine.SetPollCost(1.0 / 4096);
    });
  machine.Tap(4.5, scan::kRight);  // keypad Right: always scrolls, here once the cells go in
  machine.Tap(120, scan::kF10);
  ASSERT_EQ(Run({"big.lif"}), 0);
  const Span s = WaitAfter(0);
  ExpectBarFilled(s, 110);
  EXPECT_TRUE(ScrolledDuring(s));
  // The reading itself moved the bar, before the cells were counted.
  bool readingShown = false;
  for (size_t i = s.first; i <= s.last; ++i)
    readingShown |= p->ticks[i].waitFrom < (96u << 8) && p->ticks[i].red > 0 && p->ticks[i].red < 96;
  EXPECT_TRUE(readingShown);
  EXPECT_EQ(p->ticks[s.last + 1].population, int32_t(cells.size()));
}

TEST_F(WaitsTest, ClosingTheWindowBreaksALargeLoadOff) {
  WriteCellList("big.lif", Scattered(16384));
  Make();
  machine.SetPollCost(0.5);
  machine.Close(3);
  ASSERT_EQ(Run({"big.lif"}), 0);
  EXPECT_FALSE(machine.TimedOut());
  // Ended in the reading: the cells were never counted, and soon.
  for (const auto& t : p->ticks) {
    EXPECT_LT(t.waitFrom, 96u << 8) << "at " << t.t;
    EXPECT_LT(t.population, 16384);
  }
  EXPECT_LT(machine.Time(), 8);
  EXPECT_EQ(p->world.population, 0);
}

TEST_F(WaitsTest, ASmallLoadNeverMovesTheBar) {
  // More than 200 cells, whose count the tick measures a generation's
  // progress against; the load takes most of a tick, and a tick falls in it.
  WriteCellList("small.lif", Scattered(300));
  Make();
  machine.Drop(0.5, "small.lif");
  PollCost(0.5, 0.9 / 320);
  PollCost(2, 1.0 / 4096);
  int32_t population = 0;
  machine.At(5, [&] { population = p->world.population; });
  // Between the ticks too.
  int most = 0;
  for (int k = 0; k < 200; ++k) machine.At(0.5 + k * 0.01, [&] { most = std::max(most, p->Red()); });
  machine.Tap(10, scan::kF10);
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(population, 300);
  EXPECT_EQ(most, 0);
  bool tickInside = false;
  for (const auto& t : p->ticks) {
    tickInside |= t.waiting;
    EXPECT_EQ(t.red, 0) << "at " << t.t;
  }
  EXPECT_TRUE(tickInside);
}

TEST_F(WaitsTest, ALargeSaveFillsTheBarAndIsFinishedBeforeTheWindowCloses) {
  const Cells cells = Scattered(65536);
  WriteCellList("big.lif", cells);
  Make();
  machine.Tap(20, scan::kF2);
  Type(24, "OUT");
  const double enter = 32;
  PollCost(enter - 0.5, 0.5);
  machine.Tap(enter, scan::kEnter);
  machine.Tap(enter + 1, scan::kRight);
  machine.Close(enter + 3);
  ASSERT_EQ(Run({"big.lif"}), 0);
  EXPECT_FALSE(machine.TimedOut());
  const Span s = WaitAfter(enter);
  ExpectBarFilled(s, 100);
  EXPECT_TRUE(ScrolledDuring(s));
  // The whole file, recentred; no temporary left beside it.
  ASSERT_EQ(std::filesystem::file_size("OUT.LIF"), 8 * cells.size());
  struct Collect : formats::CellSink {
    Cells got;
    void Begin() override {}
    bool Add(int32_t x, int32_t y) override {
      got.push_back({x, y});
      return true;
    }
  } back;
  ASSERT_EQ(formats::ReadPatternFile("OUT.LIF", back), formats::ReadStatus::Ok);
  int64_t sx = 0, sy = 0;
  for (auto [x, y] : cells) sx += x, sy += y;
  const int32_t cx = int32_t(sx / int64_t(cells.size())), cy = int32_t(sy / int64_t(cells.size()));
  Cells moved;
  for (auto [x, y] : cells) moved.push_back({x - cx, y - cy});
  EXPECT_EQ(back.got, moved);
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

// The start of a run from a large generation 0: the undo step's copy of the
// cells (the snapshot is then written behind the run from it), or, with more
// cells than the history keeps, the snapshot itself.
class LargeRunStart : public WaitsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LargeRunStart, FillsTheBarAndStopWorksMeanwhile) {
  const Cells cells = Blocks(65536);
  WriteCellList("blocks.lif", cells);
  Make();
  if (!GetParam()) p->history.SetCellBudget(cells.size());
  const double enter = 20;
  PollCost(enter - 0.5, 0.4);
  machine.Tap(enter, scan::kEnter, true);  // keypad Enter: a continuous run
  machine.Tap(enter + 1, scan::kRight);
  machine.Tap(enter + 2.5, scan::kEnter);  // Stop, during the wait
  PollCost(enter + 12, 1.0 / 4096);
  CommandSet after{};
  machine.At(enter + 20, [&] { after = p->commandSet; });
  machine.Tap(enter + 30, scan::kF10);
  ASSERT_EQ(Run({"blocks.lif"}), 0);
  const Span s = WaitAfter(enter);
  ExpectBarFilled(s, 100);
  EXPECT_TRUE(ScrolledDuring(s));
  for (size_t i = s.first; i <= s.last; ++i) EXPECT_EQ(p->ticks[i].generation, 0);
  EXPECT_EQ(std::filesystem::file_size("WORK.TIM"), 8 * cells.size());
  // The still life stops the run after its one generation anyway; Stop showed
  // the evolved menu at once.
  EXPECT_EQ(after, EvolvedCommands);
}

INSTANTIATE_TEST_SUITE_P(Snapshot, LargeRunStart, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "behind_the_run" : "too_large_to_keep"; });

TEST_F(WaitsTest, ClosingTheWindowDuringTheSnapshotWritesItAndComputesNoGeneration) {
  const Cells cells = Blocks(65536);
  WriteCellList("blocks.lif", cells);
  Make();
  const double enter = 20;
  PollCost(enter - 0.5, 0.25);
  machine.Tap(enter, scan::kEnter);
  machine.Close(enter + 2.5);
  ASSERT_EQ(Run({"blocks.lif"}), 0);
  EXPECT_FALSE(machine.TimedOut());
  for (const auto& t : p->ticks) EXPECT_EQ(t.generation, 0);
  EXPECT_EQ(std::filesystem::file_size("WORK.TIM"), 8 * cells.size());
}

TEST_F(WaitsTest, ALargePasteFillsTheBarAndAnswersAScrollKey) {
  const Cells cells = Scattered(8192);
  std::vector<formats::PatternCell> text;
  for (auto [x, y] : cells) text.push_back({x, y});
  machine.PutClipboard(1, formats::RleText(text));
  Make();
  const double paste = 10;
  PollCost(paste - 0.5, 1.0 / 512);
  Ctrl(paste, scan::kV);
  machine.Tap(paste + 3, scan::kRight);
  PollCost(paste + 40, 1.0 / 4096);
  int32_t population = 0;
  machine.At(paste + 45, [&] { population = p->world.population; });
  machine.Tap(paste + 50, scan::kF10);
  ASSERT_EQ(Run(), 0);
  const Span s = WaitAfter(paste);
  ExpectBarFilled(s, 100);
  EXPECT_TRUE(ScrolledDuring(s));
  EXPECT_EQ(population, int32_t(cells.size()));
}

TEST_F(WaitsTest, ALargeCopyFillsTheBarAndAnswersAScrollKey) {
  const Cells cells = Scattered(65536);
  WriteCellList("big.lif", cells);
  Make();
  const double copy = 20;
  PollCost(copy - 0.5, 0.5);
  Ctrl(copy, scan::kC);
  machine.Tap(copy + 2, scan::kRight);
  PollCost(copy + 25, 1.0 / 4096);
  machine.Tap(copy + 30, scan::kF10);
  ASSERT_EQ(Run({"big.lif"}), 0);
  const Span s = WaitAfter(copy);
  // Taking the cells is the part with the most poll points: an eighth of the bar.
  ExpectBarFilled(s, 16);
  EXPECT_TRUE(ScrolledDuring(s));
  struct Collect : formats::CellSink {
    Cells got;
    void Begin() override {}
    bool Add(int32_t x, int32_t y) override {
      got.push_back({x, y});
      return true;
    }
  } back;
  ASSERT_EQ(formats::ReadPatternText(machine.ClipboardText(), back), formats::ReadStatus::Ok);
  EXPECT_EQ(SetOf(back.got), SetOf(cells));
}

TEST_F(WaitsTest, ClosingTheWindowDuringALargeCopyLeavesTheClipboardAlone) {
  WriteCellList("big.lif", Scattered(65536));
  Make();
  machine.PutClipboard(1, "before");
  const double copy = 20;
  PollCost(copy - 0.5, 0.25);
  Ctrl(copy, scan::kC);
  machine.Close(copy + 3.5);
  ASSERT_EQ(Run({"big.lif"}), 0);
  EXPECT_FALSE(machine.TimedOut());
  EXPECT_LT(machine.Time(), copy + 8);
  EXPECT_EQ(machine.ClipboardText(), "before");
}

TEST_F(WaitsTest, TheOrganismListWaitsForTheOrderWithTheBarAndTheViewStillMoves) {
  const Cells cells = Scattered(50);
  WriteCellList("few.lif", cells);
  Make(&LaggingOrder::Make);
  const double f7 = 10;
  int before = -1;
  machine.At(f7 - 1, [&] { before = LaggingOrder::broughtUp; });
  PollCost(f7 - 0.5, 1.0 / 2048);
  machine.Tap(f7, scan::kF7);
  machine.Tap(f7 + 1, scan::kRight);
  CommandSet shown{};
  machine.At(f7 + 12, [&] { shown = p->commandSet; });
  machine.Tap(f7 + 14, scan::kEsc);
  machine.Tap(f7 + 18, scan::kF10);
  ASSERT_EQ(Run({"few.lif"}), 0);
  const Span s = WaitAfter(f7);
  ExpectBarFilled(s, 100);
  EXPECT_TRUE(ScrolledDuring(s));
  EXPECT_EQ(shown, ListDialogCommands);
  EXPECT_EQ(LaggingOrder::broughtUp, before + 1);
  EXPECT_EQ(LaggingOrder::faults, 0) << "the order was read while it lagged";
  EXPECT_FALSE(LaggingOrder::readDuringBringUp);
}

// Whatever reads the order brings it up first: the list, a toggle, a save,
// the snapshot and the undo step of a run, a paste onto live cells, undo.
TEST_F(WaitsTest, NothingReadsTheOrderWhileItLags) {
  WriteCellList("few.lif", Scattered(50));
  machine.PutClipboard(1, "x = 2, y = 1\noo!\n");
  Make(&LaggingOrder::Make);
  // Each bringing up takes some five ticks: the commands well apart.
  machine.Tap(10, scan::kSpace);  // a toggle
  machine.Tap(30, scan::kF7);
  machine.Tap(50, scan::kEsc);
  Ctrl(70, scan::kV);  // onto live cells
  Ctrl(90, scan::kZ);  // undo
  machine.Tap(110, scan::kF2);
  Type(112, "SAVED");
  machine.Tap(122, scan::kEnter);
  machine.Tap(140, scan::kEnter);  // one generation: the snapshot first
  Ctrl(160, scan::kZ);             // back to generation 0
  machine.Tap(180, scan::kF10);
  ASSERT_EQ(Run({"few.lif"}), 0);
  EXPECT_FALSE(machine.TimedOut());
  EXPECT_TRUE(std::filesystem::exists("SAVED.LIF"));
  EXPECT_TRUE(std::filesystem::exists("WORK.TIM"));
  EXPECT_GE(LaggingOrder::broughtUp, 5);
  EXPECT_EQ(LaggingOrder::faults, 0) << "the order was read while it lagged";
  EXPECT_FALSE(LaggingOrder::readDuringBringUp);
}

}  // namespace
