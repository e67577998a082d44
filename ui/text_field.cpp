#include "ui/text_field.h"

#include "app/program.h"

namespace {

// Character k of the table is the character of scan code k (1..50); a space
// stands for a key that types nothing.
constexpr char kScanCodeTable[] = " 1234567890-   QWERTYUIOP{}  ASDFGHJKL '~  ZXCVBNM";
static_assert(sizeof kScanCodeTable - 1 == 50);

constexpr size_t kMaxNameLength = 8;

}  // namespace

TextField::TextField(int16_t x, int16_t y) : Bounds{x, y, int16_t(x + 150), int16_t(y + 20)} {}

char TextFieldCharacter(uint8_t scanCode) {
  if (scanCode < 1 || scanCode > 50) return ' ';
  return kScanCodeTable[scanCode - 1];
}

void DrawTextField(Program& p, TextField& f) {
  FillRect(p, f.Bounds, 15);
  f.shown = f.text;
  // One fixed colour, whatever the drawing before left behind.
  p.gfx.SetColour(0);
  p.gfx.OutText((f.Bounds.x1 + f.Bounds.x2) / 2 + 5, (f.Bounds.y1 + f.Bounds.y2) / 2 - 2, f.shown);
}

void HandleTextFieldKey(Program& p, TextField& f) {
  const uint8_t code = p.PendingKey;
  switch (code) {
    case 0x0E:
      if (!f.text.empty()) f.text.pop_back();
      break;
    case 0x1C:
      p.PendingKey = 1;
      break;
    case 0x01:
    case 0x53:
      f.text.clear();
      break;
    default:
      if (code >= 2 && code <= 50 && f.text.size() < kMaxNameLength) {
        const char c = TextFieldCharacter(code);
        if (c != ' ') f.text += c;
      }
      break;
  }
  if (f.text != f.shown) DrawTextField(p, f);
}
