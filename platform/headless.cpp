/*
 * Scripted events collect in one list, and callbacks in a map of their own. Each service of the
 * base class calls Pump, which moves the due events into the base queue and then runs the due
 * callbacks, and after that Now, which advances the clock. The base queue still decides when an
 * event goes out, so a scripted key can arrive later than its time.
 */
#include "platform/headless.h"

#include <algorithm>
#include <limits>
#include <new>

#include "platform/scan_codes.h"

namespace platform {

HeadlessMachine::HeadlessMachine() { pollStride_ = 1; }

bool HeadlessMachine::OpenGraphics() {
  if (!graphicsAvailable_ || !font_.Load()) return false;
  surface_.SetFont(&font_);
  return true;
}

void HeadlessMachine::KeyBytes(double at, std::initializer_list<uint8_t> bytes) {
  uint8_t prefix = 0;
  for (uint8_t b : bytes) {
    // A prefix is kept for the next byte only: E0 48 E0 C8 makes two entries, each with prefix E0.
    // A prefix at the end of the list adds nothing.
    if (b == scan::kExtendedPrefix || b == scan::kPausePrefix) {
      prefix = b;
      continue;
    }
    script_.push_back({at, Pending::Key, prefix, b, 0, 0, 0, {}});
    scriptSorted_ = false;
    prefix = 0;
  }
}

void HeadlessMachine::Tap(double at, uint8_t make, bool extended) {
  const uint8_t prefix = extended ? scan::kExtendedPrefix : 0;
  // Press and release share one time; the stable sort keeps them in this order.
  script_.push_back({at, Pending::Key, prefix, make, 0, 0, 0, {}});
  script_.push_back({at, Pending::Key, prefix, scan::Released(make), 0, 0, 0, {}});
  scriptSorted_ = false;
}

void HeadlessMachine::Mouse(double at, uint16_t buttons, int16_t x, int16_t y) {
  script_.push_back({at, Pending::Mouse, 0, 0, buttons, x, y, {}});
  scriptSorted_ = false;
}

void HeadlessMachine::Drop(double at, const std::string& path) {
  script_.push_back({at, Pending::Drop, 0, 0, 0, 0, 0, path});
  scriptSorted_ = false;
}

// Whether text input is on is checked when the event is pumped, not here.
void HeadlessMachine::Text(double at, const std::string& utf8) {
  script_.push_back({at, Pending::Text, 0, 0, 0, 0, 0, utf8});
  scriptSorted_ = false;
}

void HeadlessMachine::PutClipboard(double at, const std::string& text) {
  // Sets the clipboard directly, so a clipboard fault does not stop it.
  At(at, [this, text] { clipboard_ = text; });
}

ClipboardRead HeadlessMachine::ReadClipboard(std::string& text, uint64_t maxBytes) {
  if (clipboardFault_ == ClipboardFault::NoMemory) throw std::bad_alloc();
  return Machine::ReadClipboard(text, maxBytes);
}

bool HeadlessMachine::SetClipboardText(std::string text) {
  if (clipboardFault_ == ClipboardFault::NoMemory) throw std::bad_alloc();
  return clipboardFault_ == ClipboardFault::None && Machine::SetClipboardText(std::move(text));
}

void HeadlessMachine::Wheel(double at, int clicks, int16_t x, int16_t y, uint16_t buttons) {
  script_.push_back({at, Pending::Mouse, 0, 0, WheelButtonWord(buttons, clicks), x, y, {}, kWheelMoved});
  scriptSorted_ = false;
}

void HeadlessMachine::SortScript() {
  // Only what was added since the last sort; the polls of a long generation
  // must not pay for it every time.
  if (scriptSorted_) return;
  // Entries before scriptPos_ have been handed over and must not move.
  std::stable_sort(script_.begin() + long(scriptPos_), script_.end(),
                   [](const Pending& a, const Pending& b) { return a.at < b.at; });
  scriptSorted_ = true;
}

void HeadlessMachine::At(double at, std::function<void()> fn) { callbacks_.emplace(at, std::move(fn)); }

void HeadlessMachine::Close(double at) { closeAt_ = at; }

double HeadlessMachine::Now() {
  now_ += pollCost_;
  return now_;
}

void HeadlessMachine::Pump() {
  // Hand scripted events to the queue once their time has come, in time order.
  SortScript();
  // Now will add pollCost_ right after this, so look ahead by as much: at 2.0 with a cost of
  // 1/4096, an event at 2.0001 still goes out in this service.
  while (scriptPos_ < script_.size() && script_[scriptPos_].at <= now_ + pollCost_) {
    const Pending& p = script_[scriptPos_++];
    if (p.kind == Pending::Key)
      QueueKey(p.at, p.prefix, p.byte);
    else if (p.kind == Pending::Drop)
      QueueDrop(p.at, p.path);
    else if (p.kind == Pending::Text)
      QueueText(p.at, p.path);
    else
      QueueMouse(p.at, p.condition, p.buttons, p.x, p.y);
  }
  if (closeAt_ >= 0 && now_ >= closeAt_) closeRequested_ = true;
  if (now_ > timeLimit_) {
    timedOut_ = true;
    closeRequested_ = true;
  }
  RunDueCallbacks();
}

void HeadlessMachine::RunDueCallbacks() {
  // A callback may poll and so come back here; the events are still pumped, but no second callback
  // starts inside the first.
  if (inCallback_) return;
  inCallback_ = true;
  while (!callbacks_.empty() && callbacks_.begin()->first <= now_) {
    // Taken out of the map before the call, since fn may schedule more.
    auto fn = std::move(callbacks_.begin()->second);
    callbacks_.erase(callbacks_.begin());
    fn();
  }
  inCallback_ = false;
}

void HeadlessMachine::Idle() {
  // Jump to whatever comes next: a queued or scripted event, a callback, a tick.
  // A queued event that is already due but held back waits for the next tick.
  double next = NextTickTime();
  // Counting an overdue head would keep the clock from jumping to the tick that releases it.
  if (QueueHeadTime() > now_) next = std::min(next, QueueHeadTime());
  SortScript();
  if (scriptPos_ < script_.size()) next = std::min(next, script_[scriptPos_].at);
  if (!callbacks_.empty()) next = std::min(next, callbacks_.begin()->first);
  if (closeAt_ > now_) next = std::min(next, closeAt_);
  if (next > now_) now_ = next;
  Service();
}

}  // namespace platform
