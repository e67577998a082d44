#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/scan_codes.h"

namespace {

namespace scan = platform::scan;

// Stands in for the program's three handlers: a latch like the keyboard
// handler's, the mouse state, and a log of everything in arrival order.
struct Sink : platform::InterruptSink {
  platform::HeadlessMachine* machine = nullptr;
  uint8_t pending = 0;
  uint16_t buttons = 0;
  std::vector<std::string> log;
  std::vector<uint8_t> seenByTick;  // pending make codes as each tick found them
  std::vector<uint16_t> buttonsAtTick;
  std::vector<uint64_t> makeTicks;  // tick count when each make arrived

  void KeyboardInterrupt(uint8_t byte) override {
    log.push_back("k" + std::to_string(byte));
    pending = (byte & scan::kReleaseBit) ? 0 : byte;
    if (!(byte & scan::kReleaseBit)) makeTicks.push_back(machine->TickCount());
  }
  void MouseInterrupt(uint16_t, uint16_t b, int16_t x, int16_t) override {
    log.push_back("m" + std::to_string(b) + "@" + std::to_string(x));
    buttons = b;
  }
  void TimerInterrupt() override {
    log.push_back("t");
    seenByTick.push_back(pending);
    buttonsAtTick.push_back(buttons);
  }
  bool KeyTaken() const override { return pending == 0; }
  void FileDropped(const std::string& path) override { log.push_back("d" + path); }
};

class Feeder : public ::testing::Test {
 protected:
  void SetUp() override {
    sink.machine = &m;
    m.InstallKeyboard(&sink);
    m.InstallTick(&sink);
    m.MouseInstallCallback(&sink, 0x7F);
  }
  // The main loop: take the pending key after the tick that flagged it.
  std::vector<uint8_t> RunConsuming(uint64_t ticks) {
    std::vector<uint8_t> taken;
    size_t seen = 0;
    while (m.TickCount() < ticks) {
      m.Idle();
      for (; seen < sink.seenByTick.size(); ++seen)
        if (sink.seenByTick[seen] && sink.pending) {
          taken.push_back(sink.pending);
          sink.pending = 0;
        }
    }
    return taken;
  }
  void RunIdle(uint64_t ticks) {
    while (m.TickCount() < ticks) m.Idle();
  }

  platform::HeadlessMachine m;
  Sink sink;
};

}  // namespace

TEST_F(Feeder, KeyPressedAndReleasedWithinOneTickIsSeenByATick) {
  m.Tap(0.3, scan::kA);
  const std::vector<uint8_t> taken = RunConsuming(4);
  ASSERT_GE(sink.seenByTick.size(), 1u);
  EXPECT_EQ(sink.seenByTick[0], scan::kA);
  EXPECT_EQ(taken, std::vector<uint8_t>{scan::kA});
}

TEST_F(Feeder, ExtendedKeyKeepsItsPrefixBeforeMakeAndRelease) {
  m.Tap(0.2, scan::kEnter, true);
  RunConsuming(3);
  const std::vector<std::string> keys = [&] {
    std::vector<std::string> k;
    for (const auto& e : sink.log)
      if (e[0] == 'k') k.push_back(e);
    return k;
  }();
  EXPECT_EQ(keys, (std::vector<std::string>{"k224", "k28", "k224", "k156"}));
}

TEST_F(Feeder, EachMakeWaitsUntilThePreviousOneWasTaken) {
  // Three keys typed faster than the tick: none is lost or overwritten.
  m.KeyBytes(0.1, {scan::kA, scan::Released(scan::kA), scan::kB, scan::Released(scan::kB), scan::kC,
                   scan::Released(scan::kC)});
  EXPECT_EQ(RunConsuming(12), (std::vector<uint8_t>{scan::kA, scan::kB, scan::kC}));
  // With a consumer each key took a tick of its own, not more.
  ASSERT_EQ(sink.makeTicks.size(), 3u);
  EXPECT_EQ(sink.makeTicks[0], 0u);
  EXPECT_EQ(sink.makeTicks[1], 1u);
  EXPECT_EQ(sink.makeTicks[2], 2u);
}

TEST_F(Feeder, WithoutAConsumerAKeyWaitsAFewTicksAtMost) {
  m.KeyBytes(0.1, {scan::kA, scan::Released(scan::kA), scan::kB, scan::Released(scan::kB)});
  RunIdle(10);
  ASSERT_EQ(sink.makeTicks.size(), 2u);
  EXPECT_EQ(sink.makeTicks[1] - sink.makeTicks[0], 3u);
  // Both makes were seen by a tick before anything replaced them.
  EXPECT_EQ(sink.seenByTick[0], scan::kA);
  EXPECT_EQ(sink.seenByTick[3], scan::kB);
}

TEST_F(Feeder, QuickClickReachesATickAsAPress) {
  m.Mouse(0.2, 1, 100, 100);
  m.Mouse(0.25, 0, 100, 100);
  m.Mouse(2.5, 2, 120, 100);
  m.Mouse(2.51, 0, 120, 100);
  RunIdle(5);
  ASSERT_GE(sink.buttonsAtTick.size(), 5u);
  EXPECT_EQ(sink.buttonsAtTick[0], 1);
  EXPECT_EQ(sink.buttonsAtTick[1], 0);
  EXPECT_EQ(sink.buttonsAtTick[2], 2);
  EXPECT_EQ(sink.buttonsAtTick[3], 0);
}

TEST_F(Feeder, WheelReachesTheCallbackOnlyWhenAskedForAndIsNoButton) {
  m.Wheel(0.2, -2, 100, 100);
  m.Mouse(0.3, 1, 100, 100);
  m.Wheel(0.4, 1, 100, 100, 1);
  m.Mouse(0.5, 0, 100, 100);
  RunIdle(3);
  EXPECT_EQ(sink.log[0], "m1@100") << "the wheel is left out under the described mask";
  sink.log.clear();
  m.MouseInstallCallback(&sink, 0xFF);
  m.Wheel(3.2, -2, 100, 100);
  m.Mouse(3.3, 1, 100, 100);
  m.Wheel(3.4, 1, 100, 100, 1);
  m.Mouse(3.5, 0, 100, 100);
  RunIdle(6);
  // The wheel's count rides in the high byte; the release still waits for a
  // tick to see the press, which the wheel event between does not undo.
  const std::vector<std::string> want = {"m65024@100", "m1@100", "m257@100", "t", "m0@100"};
  ASSERT_GE(sink.log.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(sink.log.begin(), sink.log.begin() + 5), want);
  EXPECT_EQ(platform::WheelClicks(65024), -2);
  EXPECT_EQ(platform::WheelClicks(257), 1);
}

TEST_F(Feeder, EventsKeepTimeOrderAmongThemselvesAndWithTicks) {
  m.Mouse(1.7, 0, 7, 0);
  m.Mouse(0.5, 0, 5, 0);
  m.Tap(0.6, scan::kSpace);
  m.Mouse(0.7, 0, 6, 0);
  m.Mouse(2.2, 0, 9, 0);
  RunConsuming(3);
  // The release of Space waits for the tick that sees its press, and the
  // motion behind it keeps its place in the queue.
  EXPECT_EQ(sink.log, (std::vector<std::string>{"m0@5", "k57", "t", "k185", "m0@6", "m0@7", "t", "m0@9", "t"}));
}

// A scripted drop is delivered at a poll point in its place among the other
// events; scripted clipboard text is there from its time on.
TEST_F(Feeder, DropsAndTheClipboardReplayFromTheScript) {
  m.Mouse(0.5, 0, 5, 0);
  m.Drop(0.6, "/a/b.rle");
  m.Tap(0.7, scan::kSpace);
  m.Drop(1.5, "/c.lif");
  m.PutClipboard(2.5, "x = 1, y = 1\no!");
  std::string before = "unset";
  m.At(2.4, [&] { before = m.ClipboardText(); });
  RunConsuming(3);
  EXPECT_EQ(sink.log, (std::vector<std::string>{"m0@5", "d/a/b.rle", "k57", "t", "k185", "d/c.lif", "t", "t"}));
  EXPECT_EQ(before, "");
  EXPECT_EQ(m.ClipboardText(), "x = 1, y = 1\no!");
  EXPECT_TRUE(m.SetClipboardText("copied"));
  EXPECT_EQ(m.ClipboardText(), "copied");
}

TEST_F(Feeder, IdleJumpsToTheNextEventOrTick) {
  m.Idle();
  EXPECT_EQ(m.TickCount(), 1u);
  EXPECT_GE(m.Time(), 1.0);
  EXPECT_LT(m.Time(), 1.01);

  m.Mouse(1.5, 0, 3, 0);
  m.Idle();
  EXPECT_EQ(m.TickCount(), 1u);
  EXPECT_GE(m.Time(), 1.5);
  EXPECT_LT(m.Time(), 1.51);
  ASSERT_FALSE(sink.log.empty());
  EXPECT_EQ(sink.log.back(), "m0@3");

  m.Idle();
  EXPECT_EQ(m.TickCount(), 2u);
  EXPECT_LT(m.Time(), 2.01);
}

TEST_F(Feeder, PollServicesAtItsStrideAndTicksKeepTheirRate) {
  // A busy program that only polls still gets every tick, one per tick of time.
  while (m.Time() < 10.5) m.Poll();
  EXPECT_EQ(m.TickCount(), 10u);
}

// On a window's machine skipped polls count for less while they come fast,
// and polls made still deliver every 64: a loop that polls now and then
// after a fast run is not left waiting for tens of thousands of its polls.
TEST_F(Feeder, SkippedPollsFollowTheClockAndPollsMadeKeepTheirStride) {
  m.SetPollStride(64);
  m.FollowTheClock(true);
  m.SetPollCost(1e-7);  // a delivering poll a few nanoseconds after the last
  for (int k = 0; k < 20; ++k) {
    m.SkipPolls(m.PollsBeforeService());
    m.Poll();
  }
  EXPECT_EQ(m.SkippedPollsPerService(), 1 << 16);
  // Slow polls without skipping: delivered again within 64 polls.
  m.SetPollCost(0.01);
  const double before = m.Time();
  for (int k = 0; k < 64 && m.Time() == before; ++k) m.Poll();
  EXPECT_GT(m.Time(), before);
  // Skipped polls far apart (a slow generation): they count in full again.
  for (int k = 0; k < 20; ++k) {
    m.SkipPolls(m.PollsBeforeService());
    m.Poll();
  }
  EXPECT_EQ(m.SkippedPollsPerService(), 64);
}

TEST(FeederAlone, EveryMakeIsSeenByATickEvenWhenTheConsumerLooksIdle) {
  // A consumer that always claims to be ready still gets each key for a tick.
  struct Eager : Sink {
    bool KeyTaken() const override { return true; }
  };
  platform::HeadlessMachine m;
  Eager sink;
  sink.machine = &m;
  m.InstallKeyboard(&sink);
  m.InstallTick(&sink);
  m.KeyBytes(0.1, {scan::kA, scan::Released(scan::kA), scan::kB, scan::Released(scan::kB)});
  while (m.TickCount() < 4) m.Idle();
  ASSERT_GE(sink.seenByTick.size(), 2u);
  EXPECT_EQ(sink.seenByTick[0], scan::kA);
  EXPECT_EQ(sink.makeTicks, (std::vector<uint64_t>{0, 1}));
}

TEST_F(Feeder, SecondClickWithinOneTickReachesATickAsASecondPress) {
  // Two clicks sent at once: each press and each release is seen by a tick of its own.
  m.Mouse(0.2, 1, 100, 100);
  m.Mouse(0.25, 0, 100, 100);
  m.Mouse(0.3, 0, 140, 100);
  m.Mouse(0.35, 1, 140, 100);
  m.Mouse(0.4, 0, 140, 100);
  RunIdle(5);
  ASSERT_GE(sink.buttonsAtTick.size(), 4u);
  EXPECT_EQ(sink.buttonsAtTick[0], 1);
  EXPECT_EQ(sink.buttonsAtTick[1], 0);
  EXPECT_EQ(sink.buttonsAtTick[2], 1);
  EXPECT_EQ(sink.buttonsAtTick[3], 0);
  // The motion to the second place went out with the first release, not later.
  const auto second = std::find(sink.log.begin(), sink.log.end(), "m0@140");
  ASSERT_NE(second, sink.log.end());
  EXPECT_EQ(std::count(sink.log.begin(), second, std::string("t")), 1);
}

TEST_F(Feeder, KeyWaitsOutTicksThatPassedWithoutAPoll) {
  // A long generation or redraw: five ticks pass before the program polls again.
  m.Tap(0.1, scan::kA);
  m.Tap(0.2, scan::kB);
  m.SetPollCost(0.15);
  m.Poll();
  ASSERT_EQ(sink.pending, scan::kA);
  m.SetPollCost(5.0);
  m.Poll();
  ASSERT_GE(sink.seenByTick.size(), 5u);
  EXPECT_EQ(sink.pending, scan::kA) << "the key is still there for the program to take";
  // The program takes it at its next chance; the next key follows.
  sink.pending = 0;
  m.SetPollCost(1.0 / 4096);
  EXPECT_EQ(RunConsuming(12), std::vector<uint8_t>{scan::kB});
}

TEST_F(Feeder, KeyNobodyTakesGoesAfterThreePollsThatFollowedTicks) {
  m.KeyBytes(0.1, {scan::kA, scan::Released(scan::kA)});
  m.SetPollCost(0.15);
  m.Poll();  // the make goes out
  m.SetPollCost(10.0);
  for (int poll = 1; poll <= 3; ++poll) {
    m.Poll();
    EXPECT_EQ(sink.pending, scan::kA) << "after poll " << poll;
  }
  m.Poll();
  EXPECT_EQ(sink.pending, 0) << "the release went out";
}

TEST(FeederAlone, PollsAtWhichTheProgramDoesNotLookAreNoChanceForTheKey) {
  // A loop that polls but handles no keys (as a long read would) leaves the
  // tick's key flag standing: the key waits for a loop that looks at it.
  struct Flagging : Sink {
    bool flagged = false;
    void TimerInterrupt() override {
      Sink::TimerInterrupt();
      if (pending) flagged = true;
    }
    bool KeyFlagged() const override { return flagged; }
  };
  platform::HeadlessMachine m;
  Flagging sink;
  sink.machine = &m;
  m.InstallKeyboard(&sink);
  m.InstallTick(&sink);
  m.KeyBytes(0.1, {scan::kA, scan::Released(scan::kA)});
  m.SetPollCost(0.15);
  m.Poll();
  ASSERT_EQ(sink.pending, scan::kA);
  m.SetPollCost(1.0);
  for (int poll = 0; poll < 20; ++poll) m.Poll();
  EXPECT_EQ(sink.pending, scan::kA) << "twenty polls that did not look";
  // Now the program looks before every poll but leaves the key: after its
  // third look the release goes out.
  for (int look = 1; look <= 2; ++look) {
    sink.flagged = false;
    m.Poll();
    EXPECT_EQ(sink.pending, scan::kA) << "look " << look;
  }
  sink.flagged = false;
  m.Poll();
  EXPECT_EQ(sink.pending, 0) << "the release went out";
}
