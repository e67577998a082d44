// What a poll point costs the generation step, which polls after every cell.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/headless.h"
#include "platform/sdl_machine.h"

namespace {

struct NullSink : platform::InterruptSink {
  void KeyboardInterrupt(uint8_t) override {}
  void MouseInterrupt(uint16_t, uint16_t, int16_t, int16_t) override {}
  void TimerInterrupt() override {}
  bool KeyTaken() const override { return true; }
};

void BM_WindowPoll(benchmark::State& state) {
  // The window machine without a screen to show it on.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("LIFEPLANE_SCALE", "1", 1);
  platform::SdlMachine machine;
  if (!machine.OpenGraphics()) {
    state.SkipWithError("no graphics");
    return;
  }
  NullSink sink;
  machine.InstallKeyboard(&sink);
  machine.InstallTick(&sink);
  for (auto _ : state) machine.Poll();
}
BENCHMARK(BM_WindowPoll);

void BM_HeadlessPoll(benchmark::State& state) {
  platform::HeadlessMachine machine;
  NullSink sink;
  machine.InstallTick(&sink);
  machine.SetTimeLimit(1e300);
  for (auto _ : state) machine.Poll();
}
BENCHMARK(BM_HeadlessPoll);

}  // namespace
