#include "ui/rect.h"

#include "app/program.h"
#include "ui/mouse.h"

bool PointInRect(const Program& p, const Rect& r) {
  const int16_t x = p.MouseX, y = p.MouseY;
  return r.x1 <= x && x <= r.x2 && r.y1 <= y && y <= r.y2;
}

void FillRect(Program& p, const Rect& r, uint8_t colour) {
  p.gfx.SetFillStyle(colour);
  p.gfx.Bar(r.x1, r.y1, r.x2, r.y2);
}

void HidePointerNear(Program& p, const Rect& r) {
  // The pointer image reaches up to 16 pixels from its hot spot in any direction.
  const int x = p.MouseX, y = p.MouseY;
  if (x + 16 >= r.x1 && x - 16 <= r.x2 && y + 16 >= r.y1 && y - 16 <= r.y2) HidePointer(p);
}

void DrawCaption(Program& p, const CaptionText& caption) {
  const Rect& r = caption.rect;
  // The sums wrap as unsigned 16-bit values, as the record's coordinates are stored.
  const int cx = uint16_t(r.x1 + r.x2) / 2 + 5;
  const int cy = uint16_t(r.y1 + r.y2) / 2 - 2;
  p.gfx.OutText(cx, cy, p.Language == 0 ? caption.russian : caption.english);
}

namespace {

// The six edges, light ones first; colours are set by the callers.
void LightEdges(platform::Surface& g, const Rect& r) {
  g.Line(r.x1, r.y2 - 2, r.x1, r.y1);
  g.Line(r.x1, r.y1, r.x2 - 2, r.y1);
}

void ShadowEdges(platform::Surface& g, const Rect& r) {
  g.Line(r.x2 - 1, r.y1, r.x2 - 1, r.y2 - 1);
  g.Line(r.x2 - 1, r.y2 - 1, r.x1, r.y2 - 1);
  g.Line(r.x1 + 1, r.y2, r.x2, r.y2);
  g.Line(r.x2, r.y2, r.x2, r.y1 + 1);
}

}  // namespace

void DrawRaisedFrame(Program& p, const Rect& r, uint8_t shadow) {
  platform::Surface& g = p.gfx;
  g.SetColour(15);
  g.SetLineThickness(1);
  LightEdges(g, r);
  g.SetColour(shadow);
  ShadowEdges(g, r);
}

void EraseFrame(Program& p, const Rect& r) {
  platform::Surface& g = p.gfx;
  g.SetColour(7);
  g.SetLineThickness(1);
  LightEdges(g, r);
  ShadowEdges(g, r);
}
