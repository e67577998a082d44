#include "ui/rect.h"

#include "platform/colours.h"
#include "platform/surface.h"

void FillRect(platform::Surface& g, const Rect& r, uint8_t colour) {
  g.SetFillStyle(colour);
  g.Bar(r.x1, r.y1, r.x2, r.y2);
}

void DrawCaption(platform::Surface& g, const CaptionText& caption, uint8_t language) {
  const Rect& r = caption.rect;
  // The sums wrap as unsigned 16-bit values, as the record's coordinates are stored.
  const int cx = uint16_t(r.x1 + r.x2) / 2 + 5;
  const int cy = uint16_t(r.y1 + r.y2) / 2 - 2;
  g.OutText(cx, cy, language == 0 ? caption.russian : caption.english);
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

void DrawRaisedFrame(platform::Surface& g, const Rect& r, uint8_t shadow) {
  g.SetColour(platform::kWhite);
  g.SetLineThickness(1);
  LightEdges(g, r);
  g.SetColour(shadow);
  ShadowEdges(g, r);
}

void EraseFrame(platform::Surface& g, const Rect& r) {
  g.SetColour(platform::kLightGrey);
  g.SetLineThickness(1);
  LightEdges(g, r);
  ShadowEdges(g, r);
}
