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
void DrawTextField(Program& p, TextField& f);
void HandleTextFieldKey(Program& p, TextField& f);
