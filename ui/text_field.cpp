#include "ui/text_field.h"

#include "platform/colours.h"
#include "platform/scan_codes.h"
#include "platform/surface.h"

namespace {

namespace scan = platform::scan;

// Character k of the table is the character of scan code k (Esc to M); a space
// stands for a key that types nothing.
constexpr char kScanCodeTable[] = " 1234567890-   QWERTYUIOP{}  ASDFGHJKL '~  ZXCVBNM";
static_assert(sizeof kScanCodeTable - 1 == scan::kM);

constexpr size_t kMaxNameLength = 8;

}  // namespace

TextField::TextField(int16_t x, int16_t y) : Bounds{x, y, int16_t(x + 150), int16_t(y + 20)} {}

char TextFieldCharacter(uint8_t scanCode) {
  if (scanCode < scan::kEsc || scanCode > scan::kM) return ' ';
  return kScanCodeTable[scanCode - 1];
}

void DrawTextField(platform::Surface& g, TextField& f) {
  FillRect(g, f.Bounds, platform::kWhite);
  f.shown = f.text;
  // One fixed colour, whatever the drawing before left behind.
  g.SetColour(platform::kBlack);
  g.OutText((f.Bounds.x1 + f.Bounds.x2) / 2 + 5, (f.Bounds.y1 + f.Bounds.y2) / 2 - 2, f.shown);
}

void HandleTextFieldKey(platform::Surface& g, TextField& f, volatile uint8_t& key) {
  const uint8_t code = key;
  switch (code) {
    case scan::kBackspace:
      if (!f.text.empty()) f.text.pop_back();
      break;
    case scan::kEnter:
      key = scan::kEsc;  // the dialog's close code
      break;
    case scan::kEsc:
    case scan::kDel: f.text.clear(); break;
    default:
      if (code >= scan::k1 && code <= scan::kM && f.text.size() < kMaxNameLength) {
        const char c = TextFieldCharacter(code);
        if (c != ' ') f.text += c;
      }
      break;
  }
  if (f.text != f.shown) DrawTextField(g, f);
}
