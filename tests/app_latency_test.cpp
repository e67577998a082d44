// Keys served while a large generation is computed: zoom and scroll follow
// within one tick of the key's delivery, measured on the virtual clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "tests/harness.h"

namespace {

// Notes when each make code reaches the program.
struct TimedProgram : Program {
  using Program::Program;
  void KeyboardInterrupt(uint8_t byte) override {
    Program::KeyboardInterrupt(byte);
    if (!(byte & scan::kReleaseBit)) delivered.push_back({byte, clock()});
  }
  std::function<double()> clock;
  std::vector<std::pair<uint8_t, double>> delivered;
};

TEST(Latency, ZoomAndScrollWithinOneTickDuringALargeGeneration) {
  ScopedTempDir dir;
  // About 10^5 live cells: a square of 183 x 183 blinkers.
  std::vector<std::pair<int32_t, int32_t>> cells;
  const int side = 183;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c)
      for (int d = -1; d <= 1; ++d) cells.push_back({c * 5 - side * 5 / 2, r * 5 + d - side * 5 / 2});
  ASSERT_GE(cells.size(), 100000u);
  WriteCellList("big.lif", cells);

  platform::HeadlessMachine machine;
  machine.SetTimeLimit(5000);
  TimedProgram p(machine);
  p.clock = [&] { return machine.Time(); };

  // Samples every 1/100 tick from the Enter on: when did zoom and view change,
  // and was the generation still being computed then?
  struct Sample {
    double t;
    int32_t zoom, originX, progress;  // progress: cells handled so far, 0 outside an update
  };
  std::vector<Sample> samples;
  const double enter = 60, plus = 66.3, right = 70.6, minus = 74.9;
  for (int i = 0; i < 7000; ++i)
    machine.At(enter + i * 0.01, [&] {
      samples.push_back({machine.Time(), p.zoom.value, p.field.originX, p.world.progressCount});
    });
  int32_t population = 0;
  machine.At(enter - 1, [&] { population = p.world.population; });
  machine.Tap(enter, scan::kEnter);
  machine.Tap(plus, scan::kKeypadPlus);
  machine.Tap(right, scan::kRight);  // keypad: always scrolls
  machine.Tap(minus, scan::kKeypadMinus);
  machine.Tap(140, scan::kF10);
  ASSERT_EQ(RunProgram(p, {"big.lif"}), 0);
  ASSERT_EQ(population, int32_t(cells.size()));

  auto deliveredAt = [&](uint8_t code) {
    for (auto& [c, t] : p.delivered)
      if (c == code) return t;
    return -1.0;
  };
  // The first sample that shows the change, the generation still running.
  auto changedAt = [&](double after, auto field) {
    for (size_t i = 1; i < samples.size(); ++i)
      if (samples[i].t > after && field(samples[i]) != field(samples[i - 1])) {
        EXPECT_NE(samples[i].progress, 0) << "served during the generation";
        return samples[i].t;
      }
    return -1.0;
  };
  const double plusAt = deliveredAt(scan::kKeypadPlus), rightAt = deliveredAt(scan::kRight),
               minusAt = deliveredAt(scan::kKeypadMinus);
  ASSERT_GT(plusAt, 0);
  ASSERT_GT(rightAt, 0);
  ASSERT_GT(minusAt, 0);
  const double zoomIn = changedAt(plusAt, [](const Sample& s) { return s.zoom; }) - plusAt;
  const double scroll = changedAt(rightAt, [](const Sample& s) { return s.originX; }) - rightAt;
  const double zoomOut = changedAt(minusAt, [](const Sample& s) { return s.zoom; }) - minusAt;
  double updateStart = -1, updateEnd = -1;
  for (const Sample& s : samples) {
    if (s.progress != 0 && updateStart < 0) updateStart = s.t;
    if (s.progress == 0 && updateStart >= 0 && updateEnd < 0) updateEnd = s.t;
  }
  std::printf("neighbour update of %d cells: from %.2f to %.2f ticks\n", int(cells.size()), updateStart, updateEnd);
  std::printf("latency in ticks: keypad plus %.3f, keypad right %.3f, keypad minus %.3f\n", zoomIn, scroll, zoomOut);
  // One tick raises KeyPending, the next poll of the neighbour update serves it;
  // the samples add at most 1/100 tick.
  for (double l : {zoomIn, scroll, zoomOut}) {
    EXPECT_GE(l, 0.0);
    EXPECT_LE(l, 1.02);
  }
}

}  // namespace
