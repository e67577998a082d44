#include "ui/text_field.h"

#include "app/program.h"

// Stub: the text field is built by the dialogs work.
TextField::TextField(int16_t x, int16_t y) : Bounds{x, y, int16_t(x + 150), int16_t(y + 20)} {}
void DrawTextField(Program&, TextField&) {}
void HandleTextFieldKey(Program&, TextField&) {}
