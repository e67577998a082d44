// A one-line field for text of any length in any characters (a file name or a
// path): the text is kept as typed (UTF-8, or whatever bytes a name holds),
// shown in code page 866, with a caret, and scrolled sideways so the caret
// stays in view.
#pragma once
#include <cstddef>
#include <string>

#include "ui/rect.h"

struct EditField {
  EditField(int16_t x, int16_t y) : Bounds{x, y, int16_t(x + 150), int16_t(y + 20)} {}
  Rect Bounds;
  std::string text;
  size_t caret = 0;  // a byte index at a character's start
  size_t first = 0;  // the first character shown
};

// Characters the field shows at once.
int EditFieldColumns(const platform::Surface& g, const EditField& f);
void DrawEditField(platform::Surface& g, EditField& f);

// Editing; each keeps the caret on a character's start. Control characters
// are not inserted.
void SetEditText(EditField& f, const std::string& text);  // caret at the end
void InsertEditText(EditField& f, const std::string& utf8);
void EditBackspace(EditField& f);
void EditDelete(EditField& f);
void EditCaretLeft(EditField& f);
void EditCaretRight(EditField& f);
void EditCaretHome(EditField& f);
void EditCaretEnd(EditField& f);
// The caret to the character boundary nearest screen column x.
void EditCaretToPoint(const platform::Surface& g, EditField& f, int x);
