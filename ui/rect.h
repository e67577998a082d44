// Screen rectangles (both corners inclusive) and the small drawing toolkit.
#pragma once
#include <cstdint>
#include <string>

struct Program;

struct Rect {
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A bilingual text in code page 866; Russian first, as the caption records hold them.
struct CaptionText {
  Rect rect;
  std::string russian;  // code page 866, at most 25 characters
  std::string english;
};

bool PointInRect(const Program& p, const Rect& r);
void FillRect(Program& p, const Rect& r, uint8_t colour);
void HidePointerNear(Program& p, const Rect& r);
// The text of the current Language centred at ((x1 + x2) div 2 + 5, (y1 + y2) div 2 - 2),
// in the current drawing colour.
void DrawCaption(Program& p, const CaptionText& caption);
void DrawRaisedFrame(Program& p, const Rect& r, uint8_t shadow);
void EraseFrame(Program& p, const Rect& r);
