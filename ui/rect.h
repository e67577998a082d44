// Screen rectangles (both corners inclusive) and the small drawing toolkit.
#pragma once
#include <cstdint>
#include <string>

namespace platform {
class Surface;
}

struct Rect {
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A bilingual text in code page 866; Russian first, as the caption records hold them.
struct CaptionText {
  Rect rect;
  std::string russian;  // code page 866, at most 25 characters
  std::string english;
};

void FillRect(platform::Surface& g, const Rect& r, uint8_t colour);
// The text of the language (0 Russian, 1 English) centred at ((x1 + x2) div 2 + 5,
// (y1 + y2) div 2 - 2), in the current drawing colour.
void DrawCaption(platform::Surface& g, const CaptionText& caption, uint8_t language);
void DrawRaisedFrame(platform::Surface& g, const Rect& r, uint8_t shadow);
void EraseFrame(platform::Surface& g, const Rect& r);
