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

void DrawTextField(Program& p, TextField& f);
void HandleTextFieldKey(Program& p, TextField& f);
