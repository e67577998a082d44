// The machine as the program sees it: a surface, a keyboard that sends scan code
// set 1 bytes, an optional mouse driver, and the 18.2 Hz timer tick.
//
// No threads: the three event sources are delivered synchronously from Poll(),
// in time order, to the InterruptSink that the program installed. Raw events
// are queued and fed so that none is lost: a make code is delivered only after
// a tick has seen the previous one and its consumer has taken it (or a few ticks
// have passed after which the program looked at it), a release waits for the tick that
// sees its press, and a change of the mouse buttons (press or release) waits
// for the tick that sees the change before it.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "platform/surface.h"

namespace platform {

constexpr double kTicksPerSecond = 1193182.0 / 65536.0;  // 18.2065 Hz

// The mouse driver's button bits.
constexpr uint16_t kLeftButton = 0x1, kRightButton = 0x2, kMiddleButton = 0x4;

// The mouse callback's wheel extension: condition bit 7 says the wheel moved,
// and the high byte of the button word holds the signed count of its clicks,
// negative away from the user (up), positive towards the user (down). The low
// byte keeps the button bits as before.
constexpr uint16_t kWheelMoved = 0x80;
inline uint16_t WheelButtonWord(uint16_t buttons, int clicks) {
  if (clicks > 127) clicks = 127;
  if (clicks < -127) clicks = -127;
  return uint16_t((buttons & 0x00FF) | (uint16_t(uint8_t(int8_t(clicks))) << 8));
}
inline int WheelClicks(uint16_t buttons) { return int8_t(uint8_t(buttons >> 8)); }

// Marks a section that must not be split by an event handler. Events are
// delivered only at poll points, so nothing needs to be switched off; the
// guard keeps the indivisible sections visible.
struct InterruptsOff {
  InterruptsOff() {}  // user-provided: a guard is no unused variable
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;
};

// What the program installs in place of the interrupt handlers.
class InterruptSink {
 public:
  virtual ~InterruptSink() = default;
  virtual void KeyboardInterrupt(uint8_t byte) = 0;
  virtual void MouseInterrupt(uint16_t condition, uint16_t buttons, int16_t x, int16_t y) = 0;
  virtual void TimerInterrupt() = 0;
  // True once the last delivered make code has been consumed (PendingKey is 0).
  virtual bool KeyTaken() const = 0;
  // True while a tick has flagged the pending key and the program has not yet
  // looked at it: polls in between are no chance to take the key.
  virtual bool KeyFlagged() const { return false; }
  // A file was dropped on the window (the path as the window system gives it).
  virtual void FileDropped(const std::string& /*path*/) {}
  // Text the keyboard typed, in UTF-8, after the key events that typed it;
  // only while the program asks for text (Machine::SetTextInput).
  virtual void TextInput(const std::string& /*utf8*/) {}
};

// What a read of the clipboard found.
enum class ClipboardRead : uint8_t {
  Text,      // the whole text
  NoText,    // the clipboard is empty or holds nothing as text
  TooLarge,  // more bytes than were allowed: none of them is kept
  Failed,    // the program holding it did not hand it over in time
};

// A graphic pointer shape as the mouse driver takes it.
struct PointerImage {
  uint8_t hotX = 0, hotY = 0;
  uint16_t screenMask[16] = {};
  uint16_t pointerMask[16] = {};
};

class Machine {
 public:
  virtual ~Machine() = default;

  // Opens the graphics surface (window and font). False when it cannot be opened.
  virtual bool OpenGraphics() = 0;
  // Why OpenGraphics failed, for the one-line message; empty when unknown.
  virtual std::string GraphicsError() const { return {}; }
  Surface& Screen() { return surface_; }

  // Interrupt vectors.
  void InstallKeyboard(InterruptSink* sink) { keyboard_ = sink; }
  void RestoreKeyboard() { keyboard_ = nullptr; }
  void InstallTick(InterruptSink* sink) { tick_ = sink; }
  void RestoreTick() { tick_ = nullptr; }

  // Mouse driver services.
  virtual bool MouseDriverPresent() = 0;
  virtual int MouseReset() = 0;  // number of buttons, 0 when no driver answers
  virtual void MouseShow() = 0;
  virtual void MouseHide() = 0;
  virtual void MouseSetShape(const PointerImage& image) = 0;
  // Mask bit 7 (kWheelMoved) asks for the wheel's events too.
  void MouseInstallCallback(InterruptSink* sink, uint16_t mask) {
    mouse_ = mask ? sink : nullptr;
    mouseMask_ = mask;
  }
  void MouseRemoveCallback() { mouse_ = nullptr; }

  // A poll point: delivers what is due. Cheap enough to call after every cell
  // of a generation; the real work runs only every so many calls.
  void Poll() {
    if ((pollCountdown_ -= pollUnit_) > 0) return;
    countedDown_ = true;
    Service();
  }
  // A poll point after a stretch of work of its own (a piece of a file, a few
  // thousand cells): delivers what is due at once, whatever the stride.
  void PollNow() { Service(); }
  // How many polls may go by, skipped, before the next that delivers;
  // SkipPolls(n) stands for n of them. Where the stride follows the clock, a
  // skipped poll may count for less than one made.
  int PollsBeforeService() const { return pollCountdown_ > 1 ? pollCountdown_ - 1 : 0; }
  void SkipPolls(int n) {
    pollCountdown_ -= n;
    skippedPolls_ += n;
  }
  // Nothing to do: wait for the next event or tick, then deliver it.
  virtual void Idle() = 0;
  // The window was closed or the process was asked to end.
  virtual bool CloseRequested() const { return closeRequested_; }

  // Ticks delivered so far.
  uint64_t TickCount() const { return ticksDelivered_; }

  // Whether typed text is wanted besides the scan codes: a field that takes
  // any character asks for it while it is shown. Text typed while it is off
  // is not delivered.
  virtual void SetTextInput(bool on) { textInput_ = on; }
  bool TextInputOn() const { return textInput_; }

  // The clipboard that other programs share, read and written from the main
  // flow like a file. A read takes the whole text, NUL bytes and all, or
  // nothing: no more than maxBytes of it are ever held.
  virtual ClipboardRead ReadClipboard(std::string& text, uint64_t maxBytes);
  // The text, empty when the clipboard holds none.
  std::string ClipboardText();
  // False when the clipboard could not be taken; it is then as it was.
  virtual bool SetClipboardText(std::string text) {
    clipboard_ = std::move(text);
    return true;
  }

 protected:
  enum class EventKind : uint8_t { KeyUnit, Mouse, Drop, Text };
  struct RawEvent {
    EventKind kind = EventKind::KeyUnit;
    double time = 0;     // in ticks, on this machine's clock
    uint8_t prefix = 0;  // 0xE0 or 0xE1 before the key byte, 0 for none
    uint8_t byte = 0;    // scan code byte (make, or make | 0x80)
    uint16_t condition = 0, buttons = 0;
    int16_t x = 0, y = 0;
    std::string path;  // a dropped file, or typed text
  };

  // The current time in ticks (fractional).
  virtual double Now() = 0;
  // Gathers new raw events from the outside world (window system, script).
  virtual void Pump() {}
  // Shows the surface, at most at display rate.
  virtual void Present() {}

  void QueueKey(double time, uint8_t prefix, uint8_t byte);
  void QueueMouse(double time, uint16_t condition, uint16_t buttons, int16_t x, int16_t y);
  void QueueDrop(double time, const std::string& path);
  // Typed text, kept in order with the keys; dropped while text input is off.
  void QueueText(double time, const std::string& utf8);
  // Delivers due events and ticks up to Now(). Returns true if anything was delivered.
  bool Service();
  double NextTickTime() const { return nextTick_; }
  // Time of the first queued raw event, or +infinity.
  double QueueHeadTime() const;
  // Whether this key's make (with this prefix) is still waiting in the queue.
  bool HasQueuedKeyMake(uint8_t byte, uint8_t prefix = 0) const;

  // A machine on a real clock: where the polls are mostly skipped ones
  // (cells handled at a nanosecond each), a skipped poll counts for less than
  // one made, so that a delivering poll comes every few tens of microseconds;
  // polls made still deliver every pollStride_ of them.
  void SetStrideFollowsClock(bool on) { strideFollowsClock_ = on; }
  int SkippedPollsPerService() const { return pollStride_ * pollUnit_; }

  Surface surface_;
  std::string clipboard_;
  bool closeRequested_ = false;
  bool textInput_ = false;
  int pollStride_ = 64;
  int pollUnit_ = 1;  // what a poll made counts for, in skipped ones

 private:
  bool DeliverHead(double now);

  void FollowClock(double now);
  bool strideFollowsClock_ = false;
  double lastService_ = 0;
  bool countedDown_ = false;  // this service ends a countdown of polls
  int skippedPolls_ = 0;      // of them, stood for by SkipPolls

  InterruptSink* keyboard_ = nullptr;
  InterruptSink* tick_ = nullptr;
  InterruptSink* mouse_ = nullptr;
  uint16_t mouseMask_ = 0;
  std::deque<RawEvent> queue_;
  double nextTick_ = 1.0;
  uint64_t ticksDelivered_ = 0;
  bool makeOutstanding_ = false;     // a make was delivered and no tick has seen it yet
  uint32_t keyChances_ = 0;          // polls after a tick since the last make went out
  uint64_t chanceTick_ = 0;          // ticksDelivered_ when a chance was last counted
  bool buttonsOutstanding_ = false;  // a press or release no tick has seen yet
  uint16_t lastButtons_ = 0;
  int pollCountdown_ = 1;
};

}  // namespace platform
