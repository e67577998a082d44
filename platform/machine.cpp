#include "platform/machine.h"

#include <algorithm>
#include <limits>

#include "platform/scan_codes.h"

namespace platform {

namespace {
// A new key waits at most this many ticks for the previous one to be consumed;
// only ticks after which the program looked at the key count.
constexpr uint32_t kMaxKeyWaitTicks = 3;
}  // namespace

void Machine::QueueKey(double time, uint8_t prefix, uint8_t byte) {
  RawEvent e;
  e.kind = EventKind::KeyUnit;
  e.time = time;
  e.prefix = prefix;
  e.byte = byte;
  queue_.push_back(e);
}

void Machine::QueueMouse(double time, uint16_t condition, uint16_t buttons, int16_t x, int16_t y) {
  RawEvent e;
  e.kind = EventKind::Mouse;
  e.time = time;
  e.condition = condition;
  e.buttons = buttons;
  e.x = x;
  e.y = y;
  queue_.push_back(e);
}

void Machine::QueueDrop(double time, const std::string& path) {
  RawEvent e;
  e.kind = EventKind::Drop;
  e.time = time;
  e.path = path;
  queue_.push_back(std::move(e));
}

void Machine::QueueText(double time, const std::string& utf8) {
  if (!textInput_ || utf8.empty()) return;
  RawEvent e;
  e.kind = EventKind::Text;
  e.time = time;
  e.path = utf8;
  queue_.push_back(std::move(e));
}

ClipboardRead Machine::ReadClipboard(std::string& text, uint64_t maxBytes) {
  text.clear();
  if (clipboard_.empty()) return ClipboardRead::NoText;
  if (clipboard_.size() > maxBytes) return ClipboardRead::TooLarge;
  text = clipboard_;
  return ClipboardRead::Text;
}

std::string Machine::ClipboardText() {
  std::string text;
  if (ReadClipboard(text, UINT64_MAX) != ClipboardRead::Text) text.clear();
  return text;
}

bool Machine::HasQueuedKeyMake(uint8_t byte, uint8_t prefix) const {
  for (const RawEvent& e : queue_)
    if (e.kind == EventKind::KeyUnit && e.byte == byte && e.prefix == prefix) return true;
  return false;
}

// Delivers the head of the queue if the no-loss rules let it go now.
bool Machine::DeliverHead(double now) {
  if (queue_.empty() || queue_.front().time > now) return false;
  const RawEvent& e = queue_.front();
  if (e.kind == EventKind::KeyUnit) {
    const bool make = (e.byte & scan::kReleaseBit) == 0;
    if (makeOutstanding_) return false;  // no tick has seen the last make yet
    // A release would zero PendingKey and a make would replace it: both wait
    // until the key was consumed, or a few ticks at most.
    if (keyboard_ && !keyboard_->KeyTaken() && keyChances_ < kMaxKeyWaitTicks) return false;
    if (keyboard_) {
      if (e.prefix) keyboard_->KeyboardInterrupt(e.prefix);
      keyboard_->KeyboardInterrupt(e.byte);
    }
    if (make) {
      makeOutstanding_ = true;
      keyChances_ = 0;
      chanceTick_ = ticksDelivered_;
    }
  } else if (e.kind == EventKind::Drop) {
    // The keyboard's sink takes it: the program's input, not the mouse driver's.
    if (keyboard_) keyboard_->FileDropped(e.path);
  } else if (e.kind == EventKind::Text) {
    // Behind the make of the key that typed it, which has gone out; the
    // program collects text, so nothing waits for it to be taken.
    if (keyboard_ && textInput_) keyboard_->TextInput(e.path);
  } else {
    const uint16_t held = e.buttons & 0x00FF;  // the high byte is the wheel's
    const bool released = (lastButtons_ & ~held) != 0;
    const bool pressed = (held & ~lastButtons_) != 0;
    // Each change of the buttons is seen by a tick before the next one: a
    // release keeps its press, and a second press its release before it.
    if ((released || pressed) && buttonsOutstanding_) return false;
    if (released || pressed) buttonsOutstanding_ = true;
    lastButtons_ = held;
    const bool wanted = !(e.condition & kWheelMoved) || (mouseMask_ & kWheelMoved);
    if (mouse_ && wanted) mouse_->MouseInterrupt(e.condition, e.buttons, e.x, e.y);
  }
  queue_.pop_front();
  return true;
}

bool Machine::Service() {
  Pump();
  // The program has run since the last poll and looked at the key: the ticks
  // delivered before were one chance (however many there were) to take it.
  if (ticksDelivered_ != chanceTick_ && !(keyboard_ && keyboard_->KeyFlagged())) {
    chanceTick_ = ticksDelivered_;
    if (keyChances_ < kMaxKeyWaitTicks) ++keyChances_;
  }
  const double now = Now();
  if (strideFollowsClock_) FollowClock(now);
  countedDown_ = false;
  skippedPolls_ = 0;
  pollCountdown_ = pollStride_ * pollUnit_;
  bool any = false;
  for (;;) {
    // Events due before the next tick go first, in time order.
    if (!queue_.empty() && queue_.front().time < nextTick_ && DeliverHead(now)) {
      any = true;
      continue;
    }
    if (nextTick_ > now) break;
    nextTick_ += 1.0;
    ++ticksDelivered_;
    makeOutstanding_ = false;
    buttonsOutstanding_ = false;
    if (tick_) tick_->TimerInterrupt();
    any = true;
  }
  Present();
  return any;
}

void Machine::FollowClock(double now) {
  // In ticks: 10 and 80 microseconds; a skipped poll counts for 1/1024 of a
  // poll made at the least.
  constexpr double kShortGap = 10e-6 * kTicksPerSecond, kLongGap = 80e-6 * kTicksPerSecond;
  constexpr int kMostUnit = 1024;
  const double gap = now - lastService_;
  lastService_ = now;
  if (!countedDown_ || 2 * skippedPolls_ < pollStride_ * pollUnit_) return;
  if (gap < kShortGap && pollUnit_ < kMostUnit)
    pollUnit_ *= 2;
  else if (gap > kLongGap && pollUnit_ > 1)
    pollUnit_ = std::max(1, pollUnit_ / 4);
}

double Machine::QueueHeadTime() const {
  return queue_.empty() ? std::numeric_limits<double>::infinity() : queue_.front().time;
}

}  // namespace platform
