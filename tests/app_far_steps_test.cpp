// Runs in steps of 2^k generations in the editor: the step keys and their
// place in the menu column, far steps run, drawn and counted, the cells and
// their order after them, and what far patterns' sizes ask of the rest of the
// editor (counts past 32 bits, copies, saves, the snapshot, undo).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/far_steps.h"
#include "app/menu.h"
#include "formats/readers.h"
#include "formats/store_sink.h"
#include "life/world.h"
#include "panels/captions.h"
#include "panels/layout.h"
#include "tests/browser_script.h"
#include "tests/life_check.h"
#include "tests/pattern_files_fixture.h"
#include "view/field.h"

namespace {

using lifetest::Cell;
using pftest::Slurp;
using pftest::Spit;

const char kBreeder[] = "/usr/share/golly/Patterns/Life/Breeders/breeder.lif";
const char kMetacatacryst[] = "/usr/share/golly/Patterns/HashLife/metacatacryst.mc";
const std::string kBatch = std::string(LIFEPLANE_BINARY_DIR) + "/lifeplane-batch";
constexpr uint64_t k2To20 = uint64_t{1} << 20;
constexpr Rect kStepRow = {470, 398, 610, 416};

class QuietHost final : public life::StepHost {
 public:
  bool Quiet() const override { return true; }
  life::SurvivorReports SurvivorsWanted(life::CellWindow&) const override { return life::SurvivorReports::None; }
};

// A pattern file into a world as the loaders put it, counts built.
bool LoadFile(life::World& w, const std::string& path) {
  formats::StoreSink sink(w);
  if (formats::ReadPatternFile(path, sink) != formats::ReadStatus::Ok || sink.outOfMemory) return false;
  QuietHost quiet;
  return w.FinishLoad(quiet);
}

// What lifeplane-batch says the population is after n generations on the far-in-time engine.
uint64_t BatchPopulation(const std::string& pattern, uint64_t n) {
  const std::string command =
      "'" + kBatch + "' --engine hash --generations " + std::to_string(n) + " '" + pattern + "' > batch.txt";
  if (std::system(command.c_str()) != 0) return 0;
  const std::string out = Slurp("batch.txt");
  const size_t at = out.rfind("population ");
  return at == std::string::npos ? 0 : std::stoull(out.substr(at + 11));
}

// Live cells with (y, x) before the cell's, rows rising from y = -2^31, each
// from x = -2^31: where the canonical order puts it, asked by counts alone.
uint64_t CanonicalIndex(const life::World& w, life::Point c) {
  uint64_t n = 0;
  const uint32_t half = uint32_t(1) << 31;
  uint64_t rows = uint64_t(int64_t(c.y) - INT32_MIN);
  int32_t y0 = INT32_MIN;
  while (rows != 0) {
    const uint32_t h = uint32_t(std::min<uint64_t>(rows, half));
    n += w.CountLiveIn(INT32_MIN, y0, half, h) + w.CountLiveIn(0, y0, half, h);
    y0 = int32_t(uint32_t(y0) + h);
    rows -= h;
  }
  const uint32_t before = uint32_t(int64_t(c.x) - INT32_MIN);
  if (before != 0) n += w.CountLiveIn(INT32_MIN, c.y, before, 1);
  return n;
}

// The lowest and highest x (or y) of the live cells of a pattern that keeps
// clear of the plane's edges, by halving intervals of counts.
std::pair<int64_t, int64_t> Extent(const life::World& w, bool xAxis) {
  const auto count = [&](int64_t from, int64_t to) {  // [from, to)
    const uint32_t half = uint32_t(1) << 31;
    uint64_t n = 0;
    for (int32_t other : {INT32_MIN, 0})
      n += xAxis ? w.CountLiveIn(int32_t(from), other, uint32_t(to - from), half)
                 : w.CountLiveIn(other, int32_t(from), half, uint32_t(to - from));
    return n;
  };
  int64_t lo = INT32_MIN, hi = int64_t(INT32_MAX) + 1;  // the first occupied lies in [lo, hi)
  while (hi - lo > 1) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (count(lo, mid) != 0)
      hi = mid;
    else
      lo = mid;
  }
  const int64_t first = lo;
  lo = INT32_MIN;
  hi = int64_t(INT32_MAX) + 1;  // the last occupied lies in [lo, hi)
  while (hi - lo > 1) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (count(mid, hi) != 0)
      lo = mid;
    else
      hi = mid;
  }
  return {first, lo};
}

// A square of 2^16 x 2^16 live cells as a macrocell file: 2^32 cells, a
// population whose low 32 bits are 0.
std::string FullSquareMacrocell() {
  std::string s = "[M2]\n#R B3/S23\n";
  for (int r = 0; r < 8; ++r) s += "********$";
  s += "\n";
  for (int level = 4; level <= 16; ++level) {
    const std::string child = std::to_string(level - 3);
    s += std::to_string(level) + " " + child + " " + child + " " + child + " " + child + "\n";
  }
  return s;
}

class FarSteps : public ::testing::Test {
 protected:
  // Pictures of captions come from sessions of their own, made before any runs.
  static void SetUpTestSuite() {
    for (uint8_t lang : {0, 1}) {
      pftest::Reference(24, lang);
      for (int k : {1, 2, 3, 10, 20, 39, 40}) StepPixels(k, lang);
    }
  }
  static const std::vector<uint8_t>& StepPixels(int k, uint8_t language) {
    static std::vector<uint8_t> cache[2][41];
    std::vector<uint8_t>& ref = cache[language & 1][k];
    if (ref.empty()) ref = pftest::CaptionPixels(StepSizeCaption(k), language & 1, 7, 6);
    return ref;
  }

  Program& p() { return s.program; }
  platform::HeadlessMachine& m() { return s.machine; }
  life::World& u() { return s.program.world; }

  void StepKeys(DialogScript& script, int n, bool doubling = true) {
    for (int i = 0; i < n; ++i) script.Key(doubling ? scan::kRightBracket : scan::kLeftBracket);
  }
  // Whether the menu column's row under the run buttons shows "Step 2^k"
  // (nothing at all for k = 0) in the session's language.
  ::testing::AssertionResult ShowsStep(int k) {
    if (k == 0) {
      for (int y = kStepRow.y1; y <= kStepRow.y2; ++y)
        for (int x = kStepRow.x1; x <= kStepRow.x2; ++x)
          if (s.Pixel(x, y) != 7) return ::testing::AssertionFailure() << "pixel " << x << "," << y;
      return ::testing::AssertionSuccess();
    }
    if (pftest::ShowsPixels(s, StepSizeCaption(k), StepPixels(k, p().Language))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no Step 2^" << k;
  }
  // The status panel's number at (520, y) reads `text` in red.
  ::testing::AssertionResult ShowsNumber(int y1, int y, const std::string& text) {
    platform::Surface ref;
    ref.SetFont(m().Screen().GetFont());
    ref.SetFillStyle(7);
    ref.Bar(450, y1, 639, y1 + 15);
    ref.SetColour(4);
    ref.OutText(520, y, text);
    for (int py = y1; py <= y1 + 15; ++py)
      for (int px = 450; px < 640; ++px)
        if (ref.Pixel(px, py) != s.Pixel(px, py)) return ::testing::AssertionFailure() << "at " << px << "," << py;
    return ::testing::AssertionSuccess();
  }
  // Every pixel of the field below one pixel a cell is red exactly when its
  // block holds a live cell of `w` (the cursor box's pixels aside).
  void ExpectFieldShows(const life::World& w) {
    const FieldView& v = p().field;
    ASSERT_GT(v.ZoomShift, 0);
    const int n = v.CellsPerSide;
    std::vector<uint8_t> marks(size_t(n) * n);
    w.MarkOccupiedBlocks(WrapAdd(v.originX, 1), WrapAdd(v.originY, 1), v.ZoomShift, n, n, marks.data());
    int wrong = 0, red = 0;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        if (std::abs(i + 1 - v.cursor.column) <= 1 && std::abs(j + 1 - v.cursor.row) <= 1) continue;
        const uint8_t want = marks[size_t(j) * n + i] ? 4 : 11, got = s.Pixel(20 + i, 20 + j);
        red += got == 4;
        if (got != want && ++wrong <= 5) ADD_FAILURE() << "window pixel " << i << "," << j << ": " << int(got);
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(red, 1000) << "the pattern is drawn";
  }

  ScopedTempDir dir;
  Session s;
};

// `]` and `[` work exactly while Enter or keypad Enter would: at a birth, after
// a generation and during a run; not on an empty field, in a dialog or while a
// list is open. The step stays within 1 .. 2^40, and at step 1 nothing is drawn.
TEST_F(FarSteps, StepKeysWithTheRunKeysOnly) {
  WriteCellList("g.lif", {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}});
  AdditionsScript script(s);
  std::vector<uint8_t> atStart;
  script.Check([&] {
    atStart.assign(m().Screen().Pixels(), m().Screen().Pixels() + 640 * 480);
    EXPECT_EQ(p().commandSet, BirthCommands);
  });
  StepKeys(script, 1);
  script.Check([&] {
    EXPECT_EQ(p().StepExponent, 1);
    EXPECT_TRUE(ShowsStep(1));
  });
  StepKeys(script, 45);
  script.Check([&] {
    EXPECT_EQ(p().StepExponent, 40) << "no step beyond 2^40";
    EXPECT_TRUE(ShowsStep(40));
  });
  StepKeys(script, 1, false);
  script.Check([&] { EXPECT_TRUE(ShowsStep(39)); });
  script.Key(scan::kRightShift);
  script.Check([&] {
    EXPECT_EQ(p().Language, 1);
    EXPECT_TRUE(ShowsStep(39)) << "in English";
  });
  script.Key(scan::kRightShift);
  // The hot-keys page and the organism list take no step keys.
  script.Key(scan::kF1);
  StepKeys(script, 2, false);
  script.Check([&] { EXPECT_EQ(p().StepExponent, 39); });
  script.Key(scan::kEsc);
  script.Key(scan::kF7);
  StepKeys(script, 2, false);
  script.Check([&] { EXPECT_EQ(p().StepExponent, 39); });
  script.Key(scan::kEsc);
  script.Check([&] { EXPECT_TRUE(ShowsStep(39)) << "drawn again with the menu"; });
  StepKeys(script, 45, false);
  script.Check([&] {
    EXPECT_EQ(p().StepExponent, 0) << "no step below 1";
    EXPECT_TRUE(ShowsStep(0));
    const uint8_t* now = m().Screen().Pixels();
    EXPECT_TRUE(std::equal(atStart.begin(), atStart.end(), now)) << "at step 1 the screen is as it was";
  });
  // During a run (keypad Enter) the keys work; after it too.
  script.Key(scan::kEnter, true);
  StepKeys(script, 2);
  script.Check([&] {
    EXPECT_EQ(p().commandSet, RunningCommands);
    EXPECT_EQ(p().StepExponent, 2);
    EXPECT_TRUE(ShowsStep(2));
  });
  script.Key(scan::kEnter);
  script.Wait(20);
  StepKeys(script, 1);
  script.Check([&] {
    EXPECT_EQ(p().commandSet, EvolvedCommands);
    EXPECT_EQ(p().StepExponent, 3);
  });
  // An empty field offers no run, so no step either.
  script.Key(scan::kDel, true);
  StepKeys(script, 1);
  script.Check([&] {
    EXPECT_EQ(p().commandSet, EmptyFieldCommands);
    EXPECT_EQ(p().StepExponent, 3);
    EXPECT_TRUE(ShowsStep(3)) << "the step is still shown with the main menu";
  });
  EXPECT_TRUE(script.RunToQuit({"g.lif"}));
}

// The breeder at step 2^10, 1024 steps to generation 2^20 (1.43 x 10^9 cells):
// the count the batch program gives, drawn below one pixel a cell after Fit,
// the organism list in the canonical order from its first page to its last;
// then Del, and a field of the described system again.
TEST_F(FarSteps, BreederToGeneration2To20AtStep2To10) {
  ASSERT_TRUE(std::filesystem::exists(kBreeder));
  const uint64_t batchPopulation = BatchPopulation(kBreeder, k2To20);
  ASSERT_EQ(batchPopulation, 1432547841u);
  // The same generation in one far step of a world of its own.
  life::World ref("hash");
  ASSERT_TRUE(LoadFile(ref, kBreeder));
  QuietHost quiet;
  ASSERT_TRUE(ref.Advance(k2To20, quiet));

  AdditionsScript script(s);
  StepKeys(script, 10);
  for (int i = 0; i < 1024; ++i) script.Key(scan::kEnter);
  script.Check([&] {
    EXPECT_EQ(u().Generation64(), k2To20);
    EXPECT_EQ(u().Population64(), batchPopulation);
    EXPECT_EQ(p().commandSet, EvolvedCommands);
    EXPECT_TRUE(ShowsNumber(39, 46, "     1048576"));
    EXPECT_TRUE(ShowsNumber(72, 79, "  1432547841"));
    EXPECT_EQ(s.Pixel(17, 200), 4) << "cells outside the window";
    p().snapshotWriter.Finish();
    EXPECT_GT(std::filesystem::file_size("WORK.TIM"), 0u) << "generation 0 kept before the first step";
  });
  script.Ctrl(scan::kF);
  script.Check([&] {
    // The nearest level that shows every cell: the extent fits it, not the level above.
    const auto [x0, x1] = Extent(ref, true);
    const auto [y0, y1] = Extent(ref, false);
    const uint64_t longer = uint64_t(std::max(x1 - x0, y1 - y0) + 1);
    const FieldView& v = p().field;
    EXPECT_GE(WindowCellsPerSide(v), longer);
    EXPECT_LT(WindowCellsPerSide(v) / 2, longer);
    EXPECT_EQ(s.Pixel(17, 200), 11) << "no live cell outside the window";
    ExpectFieldShows(ref);
  });
  // The organism list pages through the cells in the canonical order.
  script.Key(scan::kF7);
  const auto expectListed = [&](int32_t from, int32_t to) {
    for (int32_t n = from; n <= to; ++n) {
      life::Point c;
      ASSERT_TRUE(p().organismList.Cell(n, c)) << n;
      EXPECT_TRUE(ref.IsLive(c.x, c.y)) << n;
      EXPECT_EQ(CanonicalIndex(ref, c), uint64_t(n - 1)) << n;
    }
  };
  script.Check([&] {
    EXPECT_EQ(p().organismList.Count, 1432547841);
    expectListed(1, 17);
  });
  script.Key(scan::kEnd, true);
  script.Check([&] {
    EXPECT_EQ(p().organismList.Selected, 1432547841);
    expectListed(1432547841 - 16, 1432547841);
  });
  script.Key(scan::kPageUp, true);
  script.Check([&] { expectListed(p().organismList.Top, p().organismList.Bottom); });
  script.Key(scan::kEsc);
  // Del: the field of the described system, at step 1 as described (the step
  // is set before: an empty field offers no run).
  StepKeys(script, 10, false);
  script.Key(scan::kDel, true);
  script.Check([&] {
    EXPECT_EQ(p().commandSet, EmptyFieldCommands);
    EXPECT_FALSE(u().HeldFar());
    EXPECT_EQ(u().Far() == nullptr, u().Kind() != "hash");
    EXPECT_EQ(u().Generation64(), 0u);
  });
  script.Key(scan::kKeypadPlus);  // back to the levels where Space edits
  for (int i = 0; i < 3; ++i) {
    script.Key(scan::kSpace);
    script.Key(scan::kRight, true);
  }
  script.Key(scan::kEnter);
  script.Check([&] {
    life::World fresh;
    life::StepHost none;
    const int32_t cx = p().field.cursor.planeX - 3, cy = p().field.cursor.planeY;
    for (int i = 0; i < 3; ++i) fresh.Toggle(cx + i, cy, none);
    fresh.Step(none);
    EXPECT_EQ(lifetest::LiveOrder(u()), lifetest::LiveOrder(fresh));
    EXPECT_EQ(u().generation, 1);
    EXPECT_EQ(u().population, 3);
    EXPECT_EQ(p().commandSet, EvolvedCommands);
  });
  EXPECT_TRUE(script.RunToQuit({kBreeder}));
}

// Notes when each make code reaches the program.
struct TimedProgram : Program {
  using Program::Program;
  void KeyboardInterrupt(uint8_t byte) override {
    Program::KeyboardInterrupt(byte);
    if (!(byte & scan::kReleaseBit)) delivered.push_back({byte, clock()});
  }
  double DeliveredAt(uint8_t code) const {
    for (const auto& [c, t] : delivered)
      if (c == code) return t;
    return -1;
  }
  std::function<double()> clock;
  std::vector<std::pair<uint8_t, double>> delivered;
};

// A key during a step of 2^20 generations is answered within a tick of its
// delivery, while the step is still computed: the zoom, the step size, and
// Enter, which ends the run after that step. On the virtual clock every poll
// costs 1/32 tick here, so the step (a few hundred polls) lasts several ticks.
TEST(FarStepLatency, KeysAnsweredWithinATickDuringAStepOf2To20) {
  ASSERT_TRUE(std::filesystem::exists(kMetacatacryst));
  ScopedTempDir dir;
  platform::HeadlessMachine machine;
  machine.SetTimeLimit(20000);
  TimedProgram p(machine);
  p.clock = [&] { return machine.Time(); };
  struct Sample {
    double t;
    int32_t zoom;
    uint8_t step;
    uint64_t generation;
    bool running;
  };
  std::vector<Sample> samples;
  double t = 5;
  for (int i = 0; i < 20; ++i, t += 2) machine.Tap(t, scan::kRightBracket);
  const double enter = t + 5, plus = enter + 2.3, bracket = enter + 4.6, stop = enter + 6.9;
  machine.At(enter - 1, [&] { machine.SetPollCost(1.0 / 32); });
  for (int i = 0; i < 4000; ++i)
    machine.At(enter + i * 0.01, [&] {
      samples.push_back({machine.Time(), p.zoom.value, p.StepExponent, p.world.Generation64(), p.Running});
    });
  machine.Tap(enter, scan::kEnter, true);  // keypad Enter: a run of steps of 2^20
  machine.Tap(plus, scan::kKeypadPlus);
  machine.Tap(bracket, scan::kLeftBracket);
  machine.Tap(stop, scan::kEnter);
  uint64_t generation = 0;
  CommandSet after{};
  machine.At(enter + 200, [&] {
    generation = p.world.Generation64();
    after = p.commandSet;
  });
  machine.Tap(enter + 201, scan::kF10);
  ASSERT_EQ(RunProgram(p, {kMetacatacryst}), 0);
  EXPECT_EQ(generation, k2To20) << "the run ended after the step under way";
  EXPECT_EQ(after, EvolvedCommands);
  double stepEnd = -1;
  for (const Sample& x : samples)
    if (x.generation != 0 && stepEnd < 0) stepEnd = x.t;
  ASSERT_GT(stepEnd, stop + 1) << "the step lasts past the keys";
  const auto answered = [&](uint8_t code, auto field) {
    const double at = p.DeliveredAt(code);
    EXPECT_GT(at, enter);
    for (size_t i = 1; i < samples.size(); ++i)
      if (samples[i].t > at && field(samples[i]) != field(samples[i - 1])) {
        EXPECT_EQ(samples[i].generation, 0u) << "answered during the step";
        EXPECT_TRUE(samples[i].running);
        return samples[i].t - at;
      }
    return -1.0;
  };
  const double zoomLatency = answered(scan::kKeypadPlus, [](const Sample& x) { return x.zoom; });
  const double stepLatency = answered(scan::kLeftBracket, [](const Sample& x) { return int32_t(x.step); });
  std::printf("step of 2^20 from %.2f to %.2f ticks; latency: keypad plus %.3f, [ %.3f\n", enter, stepEnd, zoomLatency,
              stepLatency);
  for (double l : {zoomLatency, stepLatency}) {
    EXPECT_GE(l, 0.0);
    EXPECT_LE(l, 1.0 + 1.0 / 32 + 0.02);
  }
  EXPECT_EQ(p.StepExponent, 19);
}

// After a far step the cells take the canonical order, and every generation
// at step 1 goes on from them exactly as from a load of those cells.
TEST_F(FarSteps, StepOneAfterAFarStepIsALoadOfItsCells) {
  const std::vector<Cell> rPentomino = {{1, 0}, {2, 0}, {0, 1}, {1, 1}, {1, 2}};
  WriteCellList("r.lif", rPentomino);
  life::World far("hash");
  ASSERT_TRUE(lifetest::Load(far, rPentomino));
  QuietHost quiet;
  ASSERT_TRUE(far.Advance(256, quiet));
  std::vector<Cell> canonical = lifetest::LiveOrder(far);
  std::vector<Cell> sorted = canonical;
  std::sort(sorted.begin(), sorted.end(), [](const Cell& a, const Cell& b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  ASSERT_EQ(canonical, sorted) << "row by row from the top-left";
  life::World loaded;  // the engine the program runs
  ASSERT_TRUE(lifetest::Load(loaded, canonical));

  ASSERT_EQ(lifetest::LiveOrder(loaded), canonical) << "a load keeps the order";
  AdditionsScript script(s);
  StepKeys(script, 8);
  script.Key(scan::kEnter);
  script.Check([&] {
    EXPECT_EQ(u().Generation64(), 256u);
    EXPECT_EQ(lifetest::LiveOrder(u()), canonical);
    for (int32_t n = 1; n <= int32_t(canonical.size()); ++n) {
      life::Point c;
      ASSERT_TRUE(p().organismList.Cell(n, c));
      EXPECT_EQ(Cell(c.x, c.y), canonical[size_t(n - 1)]);
    }
  });
  StepKeys(script, 8, false);
  for (int g = 1; g <= 40; ++g) {
    script.Key(scan::kEnter);
    script.Check([&, g] {
      life::StepHost none;
      loaded.Step(none);
      EXPECT_EQ(u().Generation64(), 256u + g);
      ASSERT_EQ(lifetest::LiveOrder(u()), lifetest::LiveOrder(loaded)) << "generation " << 256 + g;
      EXPECT_FALSE(u().HeldFar());
    });
  }
  EXPECT_TRUE(script.RunToQuit({"r.lif"}));
}

// A far state the node cap leaves no room for in the engine in use stays
// with the far engine: the organism list pages through it in the canonical
// order, step 1 goes on there (the order kept), and Del brings the chosen
// engine back.
TEST_F(FarSteps, AStateBeyondTheNodeCapStaysFar) {
  // The breeder's 4060 cells fit the cap, with room for the far engine's
  // tree; its 4096th generation (29 377 cells, a node for each and its
  // candidates) does not.
  constexpr uint64_t kCap = 30000;
  life::World ref("hash");
  ASSERT_TRUE(LoadFile(ref, kBreeder));
  QuietHost quiet;
  ASSERT_TRUE(ref.Advance(4096, quiet));
  ASSERT_EQ(ref.Population64(), 29377u);
  const std::vector<Cell> canonical = lifetest::LiveOrder(ref);
  ASSERT_TRUE(std::is_sorted(canonical.begin(), canonical.end(), [](const Cell& a, const Cell& b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  }));

  AdditionsScript script(s);
  script.Check([&] {
    EXPECT_EQ(u().population, 4060);
    u().SetNodeCap(kCap);
  });
  StepKeys(script, 12);
  script.Key(scan::kEnter);
  script.Check([&] {
    EXPECT_EQ(u().Generation64(), 4096u);
    EXPECT_FALSE(p().OutOfMemory);
    EXPECT_EQ(p().commandSet, EvolvedCommands);
    EXPECT_TRUE(u().HeldFar() || u().Kind() == "hash");
    EXPECT_EQ(lifetest::LiveOrder(u()), canonical);
  });
  // The first pages of the list by PgDn, the last by End and PgUp.
  const auto expectPage = [&] {
    script.Check([&] {
      OrganismList& list = p().organismList;
      EXPECT_EQ(list.Count, int32_t(canonical.size()));
      for (int32_t n = list.Top; n <= list.Bottom; ++n) {
        life::Point c;
        ASSERT_TRUE(list.Cell(n, c)) << n;
        EXPECT_EQ(Cell(c.x, c.y), canonical[size_t(n - 1)]) << n;
      }
    });
  };
  script.Key(scan::kF7);
  expectPage();
  for (int page = 0; page < 10; ++page) {
    script.Key(scan::kPageDown, true);
    expectPage();
  }
  script.Key(scan::kEnd, true);
  expectPage();
  for (int page = 0; page < 10; ++page) {
    script.Key(scan::kPageUp, true);
    expectPage();
  }
  script.Check([&] { EXPECT_LT(p().organismList.Bottom, int32_t(canonical.size()) - 100); });
  script.Key(scan::kEsc);
  // Step 1 on the far engine, generation after generation as the reference's.
  StepKeys(script, 12, false);
  for (int g = 1; g <= 30; ++g) {
    script.Key(scan::kEnter);
    script.Wait(40);
    script.Check([&, g] {
      life::StepHost none;
      ref.Step(none);
      EXPECT_EQ(u().Generation64(), 4096u + g);
      EXPECT_TRUE(u().HeldFar() || u().Kind() == "hash");
      ASSERT_EQ(lifetest::LiveOrder(u()), lifetest::LiveOrder(ref)) << "generation " << 4096 + g;
    });
  }
  script.Key(scan::kDel, true);
  script.Check([&] {
    EXPECT_EQ(p().commandSet, EmptyFieldCommands);
    EXPECT_FALSE(u().HeldFar());
    EXPECT_EQ(u().Far() == nullptr, u().Kind() != "hash");
  });
  EXPECT_TRUE(script.RunToQuit({kBreeder}));
}

// Steps of 2^6 run continuously: each drawn where the cells are, the red
// frame once they leave the window, the speed's pause between steps, the
// wheel during the run, and Enter ends the run after the step under way.
TEST_F(FarSteps, ARunOfFarStepsAsARunOfGenerations) {
  const std::vector<Cell> glider = {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
  WriteCellList("g.lif", glider);
  AdditionsScript script(s);
  StepKeys(script, 6);
  std::vector<std::pair<double, uint64_t>> changes;
  uint64_t last = 0;
  const double start = script.Time() + 1;
  for (int i = 0; i < 1200; ++i)
    m().At(start + i * 0.1, [&] {
      if (u().Generation64() != last) {
        last = u().Generation64();
        changes.push_back({m().Time(), last});
      }
      // Each step is drawn: the glider's cells red where they are, while the window holds them.
      if (p().commandSet == RunningCommands && p().field.frame.drawn == 0) {
        life::ForEachLive(u(), [&](life::Point c) { EXPECT_EQ(CellColour(s, c.x, c.y), 4); });
      }
    });
  script.Key(scan::kEnter, true);
  bool redFrame = false;
  script.Wait(50);
  script.Check([&] {
    EXPECT_EQ(p().commandSet, RunningCommands);
    redFrame = s.Pixel(17, 200) == 4 && p().field.frame.drawn == 1;
  });
  // The wheel zooms out while the run goes on.
  int32_t zoomBefore = 0;
  script.Check([&] { zoomBefore = ZoomLevel(p().field); });
  m().Wheel(script.Time(), 1, 200, 200);
  script.Wait(3);
  script.Check([&] {
    EXPECT_EQ(ZoomLevel(p().field), zoomBefore - 1);
    EXPECT_EQ(p().commandSet, RunningCommands);
  });
  script.Wait(40);
  script.Key(scan::kEnter);
  script.Wait(20);
  uint64_t stopped = 0;
  script.Check([&] {
    EXPECT_FALSE(p().Running);
    EXPECT_EQ(p().commandSet, EvolvedCommands);
    stopped = u().Generation64();
  });
  script.Wait(30);
  lifetest::CellSet cells;
  script.Check([&] {
    EXPECT_EQ(u().Generation64(), stopped) << "stopped after the step under way";
    cells = lifetest::LiveSet(u());
  });
  EXPECT_TRUE(script.RunToQuit({"g.lif"}));
  EXPECT_TRUE(redFrame) << "the glider leaves the 84 cells of the window within 50 ticks";
  ASSERT_GE(changes.size(), 8u);
  EXPECT_EQ(stopped % 64, 0u);
  EXPECT_EQ(changes.back().second, stopped);
  // The Speed slider at 40: ten ticks between steps.
  for (size_t i = 1; i < changes.size(); ++i) {
    EXPECT_EQ(changes[i].second - changes[i - 1].second, 64u);
    EXPECT_GE(changes[i].first - changes[i - 1].first, 10.0 - 0.1);
    EXPECT_LE(changes[i].first - changes[i - 1].first, 11.0 + 0.1);
  }
  // Where the glider went: 16 cells down and right every step.
  life::World ref;
  ASSERT_TRUE(lifetest::Load(ref, glider));
  QuietHost quiet;
  ASSERT_TRUE(ref.Advance(stopped, quiet));
  EXPECT_EQ(lifetest::LiveSet(ref), cells);
}

// A generation past 10^12 keeps eleven of its digits and the cut mark.
TEST_F(FarSteps, ALongGenerationIsCut) {
  const std::vector<Cell> glider = {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
  WriteCellList("g.lif", glider);
  AdditionsScript script(s);
  StepKeys(script, 40);
  script.Key(scan::kEnter);
  script.Check([&] {
    EXPECT_EQ(u().Generation64(), uint64_t{1} << 40);
    EXPECT_TRUE(ShowsNumber(39, 46, "10995116277>"));
    EXPECT_TRUE(ShowsNumber(72, 79, "           5"));
    // 2^38 cells down and right: round the plane 64 times, back where it was.
    EXPECT_EQ(lifetest::LiveSet(u()), lifetest::CellSet(glider.begin(), glider.end()));
  });
  EXPECT_TRUE(script.RunToQuit({"g.lif"}));
}

// 2^32 live cells, a count whose low 32 bits are 0: a pattern all the same,
// listed to the 2^31 - 65th cell, never copied or written as text, no snapshot,
// and step 1 goes on with the far engine, which alone holds it.
TEST_F(FarSteps, APopulationOf2To32IsNoEmptyField) {
  Spit("sq.mc", FullSquareMacrocell());
  life::World ref("hash");
  ASSERT_TRUE(LoadFile(ref, "sq.mc"));
  ASSERT_EQ(ref.Population64(), uint64_t{1} << 32);
  AdditionsScript script(s);
  script.Check([&] {
    EXPECT_EQ(u().Population64(), uint64_t{1} << 32);
    EXPECT_EQ(u().population, 0) << "the low 32 bits";
    EXPECT_EQ(p().commandSet, BirthCommands);
    EXPECT_TRUE(ShowsNumber(72, 79, "  4294967296"));
    EXPECT_EQ(CellColour(s, 5, 5), 4);
  });
  script.Key(scan::kF7);
  script.Key(scan::kEnd, true);
  script.Check([&] {
    EXPECT_EQ(p().organismList.Count, kMostListed);
    EXPECT_EQ(p().organismList.Selected, kMostListed);
    EXPECT_EQ(p().organismList.Bottom, kMostListed);
    life::Point c;
    ASSERT_TRUE(p().organismList.Cell(kMostListed, c));
    // Row 32767 of the square's rows from y = -32767, from x = -32768.
    EXPECT_EQ(c, (life::Point{32702, 0}));
    EXPECT_EQ(CanonicalIndex(ref, c), uint64_t(kMostListed) - 1);
  });
  script.Key(scan::kEsc);
  script.Ctrl(scan::kC);
  script.Check([&] {
    EXPECT_TRUE(pftest::Shows(s, 24)) << "OUT OF MEMORY";
    EXPECT_EQ(m().ClipboardText(), "");
  });
  script.Key(scan::kEsc);
  script.Ctrl(scan::kS);
  for (int i = 0; i < 8; ++i) script.Key(scan::kBackspace);
  script.Text("sq2.rle");
  script.Key(scan::kEnter);
  script.Check([&] { EXPECT_TRUE(pftest::Shows(s, 24)) << "OUT OF MEMORY for text"; });
  script.Key(scan::kEsc);
  for (int i = 0; i < 8; ++i) script.Key(scan::kBackspace);
  script.Text("sq2.mc");
  script.Key(scan::kEnter);
  script.Wait(3);
  script.Check([&] {
    EXPECT_EQ(p().DialogRequest, kNoDialog);
    EXPECT_FALSE(std::filesystem::exists("sq2.rle"));
    life::World back("hash");
    ASSERT_TRUE(LoadFile(back, "sq2.mc"));
    EXPECT_EQ(back.Population64(), uint64_t{1} << 32);
    EXPECT_EQ(u().name, "sq2");
  });
  // A run from generation 0: no snapshot of 2^32 cells (it could never be read
  // back), and the generation computed where the cells are.
  script.Key(scan::kEnter);
  script.Check([&] {
    EXPECT_FALSE(std::filesystem::exists("WORK.TIM"));
    QuietHost quiet;
    ref.Step(quiet);
    EXPECT_EQ(u().Generation64(), 1u);
    EXPECT_EQ(u().Population64(), ref.Population64());
    EXPECT_EQ(lifetest::LiveOrder(u()), lifetest::LiveOrder(ref));
    EXPECT_EQ(p().commandSet, EvolvedCommands);
    EXPECT_EQ(CellColour(s, 5, 5), 11) << "the inside died";
    EXPECT_EQ(s.Pixel(17, 200), 4) << "its outline is outside the window";
  });
  EXPECT_TRUE(script.RunToQuit({"sq.mc"}));
}

// After one step to 1.43 x 10^9 cells: a copy and a text save say OUT OF
// MEMORY, a macrocell save keeps the tree; edit from here makes generation 0
// without a snapshot it could never read back; toggles there undo; undo goes
// back to the run's start, and the far state, too large to keep, is no redo.
TEST_F(FarSteps, AfterAStepToBillionsOfCells) {
  std::filesystem::copy_file(kBreeder, "breeder.lif");
  life::World start;
  ASSERT_TRUE(LoadFile(start, "breeder.lif"));
  AdditionsScript script(s);
  StepKeys(script, 20);
  script.Key(scan::kEnter);
  std::string snapshot;
  script.Check([&] {
    EXPECT_EQ(u().Generation64(), k2To20);
    EXPECT_EQ(u().Population64(), 1432547841u);
    EXPECT_TRUE(u().HeldFar() || u().Kind() == "hash");
    p().snapshotWriter.Finish();
    snapshot = Slurp("WORK.TIM");
    EXPECT_EQ(snapshot.size(), 8 * uint64_t(start.population));
  });
  script.Ctrl(scan::kC);
  script.Check([&] { EXPECT_TRUE(pftest::Shows(s, 24)); });
  script.Key(scan::kEsc);
  script.Ctrl(scan::kS);
  for (int i = 0; i < 11; ++i) script.Key(scan::kBackspace);
  script.Text("far.mc");
  script.Key(scan::kEnter);
  script.Wait(3);
  script.Check([&] {
    const std::string text = Slurp("far.mc");
    EXPECT_NE(text.find("\n#G 1048576\n"), std::string::npos);
    life::World back("hash");
    ASSERT_TRUE(LoadFile(back, "far.mc"));
    EXPECT_EQ(back.Population64(), 1432547841u);
  });
  script.Ctrl(scan::kE);
  script.Check([&] { EXPECT_TRUE(pftest::Shows(s, 24)) << "no snapshot of 1.43 x 10^9 cells"; });
  script.Key(scan::kEsc);
  bool wasLive = false;
  script.Check([&] {
    EXPECT_EQ(u().Generation64(), 0u);
    EXPECT_EQ(u().name, "WORK");
    EXPECT_EQ(p().commandSet, BirthCommands);
    EXPECT_EQ(Slurp("WORK.TIM"), snapshot) << "the older snapshot stays";
    wasLive = u().IsLive(p().field.cursor.planeX, p().field.cursor.planeY);
  });
  script.Key(scan::kSpace);
  script.Check([&] {
    EXPECT_NE(u().IsLive(p().field.cursor.planeX, p().field.cursor.planeY), wasLive);
    EXPECT_EQ(u().Population64(), wasLive ? 1432547840u : 1432547842u);
  });
  script.Ctrl(scan::kZ);
  script.Check([&] {
    EXPECT_EQ(u().IsLive(p().field.cursor.planeX, p().field.cursor.planeY), wasLive);
    EXPECT_EQ(u().Population64(), 1432547841u);
  });
  script.Ctrl(scan::kY);
  script.Check([&] { EXPECT_NE(u().IsLive(p().field.cursor.planeX, p().field.cursor.planeY), wasLive); });
  script.Ctrl(scan::kZ);
  script.Ctrl(scan::kZ);
  script.Check([&] {
    EXPECT_EQ(u().Generation64(), k2To20) << "edit from here undone";
    EXPECT_EQ(u().name, "far") << "as Save as named it";
    EXPECT_EQ(p().commandSet, EvolvedCommands);
  });
  script.Ctrl(scan::kZ);
  script.Check([&] {
    EXPECT_EQ(u().Generation64(), 0u) << "the run undone";
    EXPECT_EQ(lifetest::LiveOrder(u()), lifetest::LiveOrder(start));
    EXPECT_EQ(p().commandSet, BirthCommands);
    EXPECT_FALSE(u().HeldFar());
  });
  script.Ctrl(scan::kY);
  script.Check([&] {
    EXPECT_EQ(u().Generation64(), 0u) << "the far state was not kept";
    EXPECT_EQ(lifetest::LiveOrder(u()), lifetest::LiveOrder(start));
  });
  EXPECT_TRUE(script.RunToQuit({"breeder.lif"}));
}

}  // namespace
