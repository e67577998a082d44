// A machine without a window, for tests: a script of raw events and checks on a
// virtual clock. Idle() jumps the clock to the next scripted event or tick, and
// every poll that does real work advances it by a small fixed amount, so that a
// busy program also sees time pass. Everything is deterministic.
#pragma once
#include <functional>
#include <map>
#include <vector>

#include "platform/font.h"
#include "platform/machine.h"

namespace platform {

class HeadlessMachine : public Machine {
 public:
  HeadlessMachine();

  bool OpenGraphics() override;
  bool MouseDriverPresent() override { return mousePresent_; }
  int MouseReset() override { return mousePresent_ ? 3 : 0; }
  void MouseShow() override { pointerShown_ = true; }
  void MouseHide() override { pointerShown_ = false; }
  void MouseSetShape(const PointerImage& image) override {
    shape_ = image;
    ++shapeChanges_;
  }
  void Idle() override;
  bool CloseRequested() const override { return closeRequested_; }

  // Script, in ticks from the start. Events at the same time keep their order.
  void KeyBytes(double at, std::initializer_list<uint8_t> bytes);
  // Press and release of one key; extended keys get the 0xE0 prefix on both.
  void Tap(double at, uint8_t make, bool extended = false);
  void Mouse(double at, uint16_t buttons, int16_t x, int16_t y);
  // The wheel turned by clicks (negative: away from the user) with the pointer
  // at (x, y) and these buttons held.
  void Wheel(double at, int clicks, int16_t x, int16_t y, uint16_t buttons = 0);
  // Runs fn from a poll point at the first poll at or after the given time.
  void At(double at, std::function<void()> fn);
  // A file dropped on the window.
  void Drop(double at, const std::string& path);
  // Text typed (UTF-8), as a window delivers it after the key that typed it.
  void Text(double at, const std::string& utf8);
  // Another program puts text on the clipboard.
  void PutClipboard(double at, const std::string& text);
  // Makes the clipboard fail from now on: a copy refused, as a system may
  // refuse one, or reads and copies without the memory for their text
  // (std::bad_alloc).
  enum class ClipboardFault { None, Refused, NoMemory };
  void SetClipboardFault(ClipboardFault fault) { clipboardFault_ = fault; }
  ClipboardRead ReadClipboard(std::string& text, uint64_t maxBytes) override;
  bool SetClipboardText(std::string text) override;
  // Asks the program to end as the window's close button does.
  void Close(double at);

  void SetMousePresent(bool present) { mousePresent_ = present; }
  void SetGraphicsAvailable(bool ok) { graphicsAvailable_ = ok; }
  // The session fails safe: past this time CloseRequested() turns true.
  void SetTimeLimit(double ticks) { timeLimit_ = ticks; }
  // Virtual time that one serviced poll costs, in ticks.
  void SetPollCost(double ticks) { pollCost_ = ticks; }
  // Polls that go by between two that deliver (1 unless set), and whether
  // the stride follows the clock as on a window's machine.
  void SetPollStride(int polls) { pollStride_ = polls; }
  void FollowTheClock(bool on) { SetStrideFollowsClock(on); }
  using Machine::SkippedPollsPerService;

  double Time() const { return now_; }
  bool PointerShown() const { return pointerShown_; }
  const PointerImage& Shape() const { return shape_; }
  int ShapeChanges() const { return shapeChanges_; }
  bool TimedOut() const { return timedOut_; }

 protected:
  double Now() override;
  void Pump() override;

 private:
  struct Scheduled {
    std::function<void()> fn;
  };
  void RunDueCallbacks();
  void SortScript();

  Font font_;
  bool graphicsAvailable_ = true;
  bool mousePresent_ = true;
  ClipboardFault clipboardFault_ = ClipboardFault::None;
  bool pointerShown_ = false;
  PointerImage shape_;
  int shapeChanges_ = 0;
  double now_ = 0.0;
  double pollCost_ = 1.0 / 4096;
  double timeLimit_ = 100000.0;
  bool timedOut_ = false;
  bool inCallback_ = false;
  std::multimap<double, std::function<void()>> callbacks_;
  struct Pending {
    enum Kind : uint8_t { Key, Mouse, Drop, Text };
    double at;
    Kind kind;
    uint8_t prefix, byte;
    uint16_t buttons;
    int16_t x, y;
    std::string path;
    uint16_t condition = 0x7F;  // a mouse event's, as the driver reports it
  };
  std::vector<Pending> script_;  // sorted by time when pumped
  size_t scriptPos_ = 0;
  bool scriptSorted_ = true;
  double closeAt_ = -1.0;
};

}  // namespace platform
