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

 private:
  Session& s_;
};
