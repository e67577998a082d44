// Script steps beyond the dialog keys: Ctrl combinations, typed text, the
// clipboard and dropped files, for the additions' scenarios.
#pragma once
#include <string>

#include "tests/dialog_script.h"

class AdditionsScript : public DialogScript {
 public:
  explicit AdditionsScript(Session& s) : DialogScript(s), s_(s) {}
  // The key with the left Ctrl key held around it.
  void Ctrl(uint8_t code) {
    s_.machine.KeyBytes(Time(), {scan::kCtrl});
    Key(code);
    s_.machine.KeyBytes(Time(), {scan::Released(scan::kCtrl)});
    Wait(2);
  }
  void Clipboard(const std::string& text) {
    s_.machine.PutClipboard(Time(), text);
    Wait(1);
  }
  void Drop(const std::string& path) {
    s_.machine.Drop(Time(), path);
    Wait(4);
  }
  // A grey key (with the 0xE0 prefix).
  void Grey(uint8_t code) { Key(code, true); }
  // Text as a window types it: the key of each letter or digit that has one,
  // then the character as text (UTF-8); other characters as text alone.
  void Text(const std::string& utf8) {
    for (size_t i = 0; i < utf8.size();) {
      size_t n = 1;
      const unsigned char c = utf8[i];
      if (c >= 0xC0) n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      const std::string ch = utf8.substr(i, n);
      const uint8_t code = KeyOf(c);
      if (code) s_.machine.Tap(Time(), code);
      s_.machine.Text(Time(), ch);
      Wait(2);
      i += n;
    }
  }
  static uint8_t KeyOf(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return ScanCode(char(c));
    return c == ' ' ? scan::kSpace : c == '.' ? scan::kPeriod : c == '/' ? scan::kSlash : c == '-' ? scan::kMinus : 0;
  }

 private:
  Session& s_;
};
