// A small script writer for whole-program dialog scenarios on the headless
// machine: keys, clicks and checks laid out one after the other in ticks.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/harness.h"

class DialogScript {
 public:
  explicit DialogScript(Session& s, double start = 5) : s_(s), t_(start) {}

  void Key(uint8_t code, bool extended = false) {
    s_.machine.Tap(t_, code, extended);
    t_ += 2;
  }
  // Letters and digits as the name field's keys type them.
  void Type(const std::string& text) {
    for (char c : text) Key(ScanCode(c));
  }
  void Move(int16_t x, int16_t y) {
    s_.machine.Mouse(t_, 0, x, y);
    t_ += 1;
  }
  void Click(int16_t x, int16_t y, uint16_t button = 1) {
    s_.machine.Mouse(t_, 0, x, y);
    s_.machine.Mouse(t_ + 1, button, x, y);
    s_.machine.Mouse(t_ + 2, 0, x, y);
    t_ += 3;
  }
  // Two presses well inside the 8-tick double-click window.
  void DoubleClick(int16_t x, int16_t y) {
    s_.machine.Mouse(t_, 0, x, y);
    s_.machine.Mouse(t_ + 1, 1, x, y);
    s_.machine.Mouse(t_ + 2, 0, x, y);
    s_.machine.Mouse(t_ + 4, 1, x, y);
    s_.machine.Mouse(t_ + 5, 0, x, y);
    t_ += 7;
  }
  void Wait(double ticks) { t_ += ticks; }
  void Check(std::function<void()> fn) {
    ++scheduled_;
    s_.machine.At(t_, [this, fn = std::move(fn)] {
      ++ran_;
      fn();
    });
    t_ += 1;
  }
  // Ends the session with F10 and runs it; true when it ended by itself with 0.
  bool RunToQuit(const std::vector<std::string>& args = {}) {
    Key(scan::kF10);
    s_.machine.SetTimeLimit(t_ + 2000);
    const int code = s_.Run(args);
    EXPECT_EQ(ran_, scheduled_) << "checks that never ran";
    return code == 0 && !s_.machine.TimedOut();
  }
  double Time() const { return t_; }

  static uint8_t ScanCode(char c) {
    static const std::string rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const uint8_t first[] = {scan::k1, scan::kQ, scan::kA, scan::kZ};
    const char u = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    for (int r = 0; r < 4; ++r) {
      const size_t k = rows[r].find(u);
      if (k != std::string::npos) return uint8_t(first[r] + k);
    }
    ADD_FAILURE() << "no key types " << c;
    return 0;
  }

 private:
  Session& s_;
  double t_;
  int scheduled_ = 0, ran_ = 0;
};

// The middle of plane cell (x, y) on the screen, as the view draws it now.
inline std::pair<int16_t, int16_t> CellPoint(const Program& p, int32_t x, int32_t y) {
  const int s = p.field.CellSize;
  const int c = int(int32_t(uint32_t(x) - uint32_t(p.field.originX)));
  const int r = int(int32_t(uint32_t(y) - uint32_t(p.field.originY)));
  return {int16_t(20 + (c - 1) * s + s / 2), int16_t(20 + (r - 1) * s + s / 2)};
}
inline uint8_t CellColour(Session& s, int32_t x, int32_t y) {
  const auto [px, py] = CellPoint(s.program, x, y);
  return s.Pixel(px, py);
}
