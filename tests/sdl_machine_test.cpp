#include "platform/sdl_machine.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/scan_codes.h"
#include "tests/scoped_env.h"

// The window machine on SDL's dummy driver: events pushed into SDL come
// out of the feeder as scan code bytes and driver calls.
namespace {

namespace scan = platform::scan;

struct Sink : platform::InterruptSink {
  uint8_t pending = 0;
  std::vector<int> bytes;
  struct MouseCall {
    uint16_t condition;
    uint16_t buttons;
    int16_t x, y;
  };
  std::vector<MouseCall> mouse;
  int ticks = 0;

  void KeyboardInterrupt(uint8_t byte) override {
    bytes.push_back(byte);
    pending = (byte & scan::kReleaseBit) ? 0 : byte;
  }
  void MouseInterrupt(uint16_t c, uint16_t b, int16_t x, int16_t y) override { mouse.push_back({c, b, x, y}); }
  // A consumer that takes every key at the tick that sees it.
  void TimerInterrupt() override {
    ++ticks;
    pending = 0;
  }
  bool KeyTaken() const override { return pending == 0; }
  void FileDropped(const std::string& path) override {
    drops.push_back(path);
    bytesAtDrop.push_back(bytes.size());
  }
  std::vector<std::string> drops;
  std::vector<size_t> bytesAtDrop;
};

class SdlEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(machine.OpenGraphics()) << SDL_GetError();
    machine.InstallKeyboard(&sink);
    machine.InstallTick(&sink);
    machine.MouseInstallCallback(&sink, 0x7F);
  }

  // Idles until the condition holds; false after a few seconds without it.
  template <class Done>
  bool RunUntil(Done done) {
    const uint64_t end = SDL_GetTicks64() + 5000;
    while (!done()) {
      if (SDL_GetTicks64() > end) return false;
      machine.Idle();
    }
    return true;
  }
  // Lets every pushed event through, then two more ticks for anything held back.
  void Settle() {
    const int until = sink.ticks + 6;
    ASSERT_TRUE(RunUntil([&] { return sink.ticks >= until; }));
  }

  // Added as they are, with the given event time in milliseconds.
  static void Key(SDL_Scancode sc, bool down, bool repeat = false, uint32_t ms = 1000) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.timestamp = ms;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = sc;
    SDL_PeepEvents(&e, 1, SDL_ADDEVENT, 0, 0);
  }
  static void Button(uint8_t button, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }

  ScopedEnv driver{"SDL_VIDEODRIVER", "dummy"};
  ScopedEnv renderer{"SDL_RENDER_DRIVER", "software"};  // no GL behind an invisible window
  ScopedEnv scale{"LIFEPLANE_SCALE", "1"};
  platform::SdlMachine machine;
  Sink sink;
};

}  // namespace

TEST_F(SdlEvents, PressAndReleaseBecomeMakeAndBreakCodesWithThePrefixOnBoth) {
  Key(SDL_SCANCODE_KP_ENTER, true);
  Key(SDL_SCANCODE_KP_ENTER, false);
  Key(SDL_SCANCODE_RETURN, true);
  Key(SDL_SCANCODE_RETURN, false);
  Key(SDL_SCANCODE_UP, true);
  Key(SDL_SCANCODE_UP, false);
  Key(SDL_SCANCODE_KP_8, true);
  Key(SDL_SCANCODE_KP_8, false);
  Key(SDL_SCANCODE_AUDIOPLAY, true);  // no PC code: nothing arrives
  Key(SDL_SCANCODE_AUDIOPLAY, false);
  Settle();
  const int e0 = scan::kExtendedPrefix;
  EXPECT_EQ(sink.bytes, (std::vector<int>{e0, scan::kEnter, e0, scan::Released(scan::kEnter), scan::kEnter,
                                          scan::Released(scan::kEnter), e0, scan::kUp, e0, scan::Released(scan::kUp),
                                          scan::kUp, scan::Released(scan::kUp)}));
}

TEST_F(SdlEvents, AHeldKeyRepeatsItsMakeButRepeatsDoNotPileUp) {
  // Repeats at a keyboard's pace while the first make is still waiting: dropped.
  Key(SDL_SCANCODE_KP_6, true, false, 1000);
  Key(SDL_SCANCODE_KP_6, true, true, 1500);
  Key(SDL_SCANCODE_KP_6, true, true, 1540);
  Key(SDL_SCANCODE_KP_6, false, false, 1560);
  Settle();
  EXPECT_EQ(sink.bytes, (std::vector<int>{scan::kRight, scan::Released(scan::kRight)}));

  // A repeat once the last make was delivered is passed on.
  sink.bytes.clear();
  Key(SDL_SCANCODE_KP_6, true, false, 3000);
  Settle();
  Key(SDL_SCANCODE_KP_6, true, true, 3500);
  Settle();
  Key(SDL_SCANCODE_KP_6, false, false, 3600);
  Settle();
  EXPECT_EQ(sink.bytes, (std::vector<int>{scan::kRight, scan::kRight, scan::Released(scan::kRight)}));
}

TEST_F(SdlEvents, PressesTooCloseTogetherForARepeatAreAllKept) {
  // What the window system reports when a program types one key many times at once.
  Key(SDL_SCANCODE_KP_4, true, false, 1000);
  for (int i = 1; i <= 4; ++i) Key(SDL_SCANCODE_KP_4, true, true, 1000 + i);
  Key(SDL_SCANCODE_KP_4, false, false, 1005);
  Settle();
  EXPECT_EQ(sink.bytes, (std::vector<int>{scan::kLeft, scan::kLeft, scan::kLeft, scan::kLeft, scan::kLeft,
                                          scan::Released(scan::kLeft)}));
}

TEST_F(SdlEvents, ButtonsAndPositionsReachTheMouseCallback) {
  Button(SDL_BUTTON_LEFT, true, 100, 50);
  Button(SDL_BUTTON_LEFT, false, 100, 50);
  Button(SDL_BUTTON_RIGHT, true, 700, -5);  // a captured drag outside: clamped
  Button(SDL_BUTTON_MIDDLE, true, 639, 479);
  Button(SDL_BUTTON_RIGHT, false, 639, 479);
  Button(SDL_BUTTON_MIDDLE, false, 639, 479);
  Settle();
  ASSERT_EQ(sink.mouse.size(), 6u);
  const uint16_t buttons[] = {1, 0, 2, 6, 4, 0};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(sink.mouse[i].buttons, buttons[i]) << i;
  EXPECT_EQ(sink.mouse[0].x, 100);
  EXPECT_EQ(sink.mouse[0].y, 50);
  EXPECT_EQ(sink.mouse[2].x, 639);
  EXPECT_EQ(sink.mouse[2].y, 0);
}

TEST_F(SdlEvents, WheelBecomesTheDriversWheelWord) {
  machine.MouseInstallCallback(&sink, 0xFF);
  Button(SDL_BUTTON_MIDDLE, true, 10, 20);
  for (int y : {1, -3}) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
  }
  Settle();
  ASSERT_EQ(sink.mouse.size(), 3u);
  EXPECT_EQ(sink.mouse[1].condition, platform::kWheelMoved);
  EXPECT_EQ(platform::WheelClicks(sink.mouse[1].buttons), -1) << "up, away from the user";
  EXPECT_EQ(platform::WheelClicks(sink.mouse[2].buttons), 3);
  EXPECT_EQ(sink.mouse[2].buttons & 0xFF, 4) << "the held button stays in the low byte";
}

TEST_F(SdlEvents, ClosingTheWindowAsksTheProgramToEnd) {
  EXPECT_FALSE(machine.CloseRequested());
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&e);
  ASSERT_TRUE(RunUntil([&] { return machine.CloseRequested(); }));
}

TEST_F(SdlEvents, TerminationSignalAsksTheProgramToEnd) {
  EXPECT_FALSE(machine.CloseRequested());
  std::raise(SIGTERM);
  EXPECT_TRUE(machine.CloseRequested());
}

// A file dropped on the window comes out of the feeder in its place among the
// keys, and SDL's copy of the path is given back.
TEST_F(SdlEvents, ADroppedFileReachesTheSinkInTimeOrder) {
  Key(SDL_SCANCODE_SPACE, true);
  Key(SDL_SCANCODE_SPACE, false);
  SDL_Event e{};
  e.type = SDL_DROPFILE;
  e.drop.file = SDL_strdup("/some where/Long Pattern Name.rle.gz");
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  Key(SDL_SCANCODE_A, true);
  Key(SDL_SCANCODE_A, false);
  Settle();
  ASSERT_EQ(sink.drops, (std::vector<std::string>{"/some where/Long Pattern Name.rle.gz"}));
  EXPECT_EQ(sink.bytesAtDrop[0], 2u);
  EXPECT_EQ(sink.bytes,
            (std::vector<int>{scan::kSpace, scan::Released(scan::kSpace), scan::kA, scan::Released(scan::kA)}));
}
