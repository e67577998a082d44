// The one-line name field of the file dialog.
#pragma once
#include <string>

#include "ui/rect.h"

struct TextField {
  TextField(int16_t x, int16_t y);
  Rect Bounds;
  std::string shown;  // the text as last drawn
  std::string text;   // the current text, at most 8 characters while edited
};

// The character scan code 1..50 types; a space for a key that types nothing.
char TextFieldCharacter(uint8_t scanCode);
void DrawTextField(platform::Surface& g, TextField& f);
// Backspace, Del, Esc and the typing keys edit the text; Enter becomes the close
// code 1 in the key.
void HandleTextFieldKey(platform::Surface& g, TextField& f, volatile uint8_t& key);
