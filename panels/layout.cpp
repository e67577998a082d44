#include "panels/layout.h"

#include <cstdio>
#include <string>

#include "life/world.h"
#include "panels/captions.h"
#include "platform/colours.h"
#include "platform/font.h"
#include "platform/surface.h"
#include "ui/mouse.h"
#include "ui/slider.h"
#include "view/cursor.h"

using platform::kLightGrey;
using platform::kRed;

namespace {

// Decimal, right-aligned with leading spaces; a wider number just runs longer.
std::string RightAligned(int32_t v, int width) {
  char text[24];
  std::snprintf(text, sizeof text, "%*ld", width, long(v));
  return text;
}

}  // namespace

void LayOutScreen(Screen& s, ProgressBar& progress, Slider& zoom, Slider& speed) {
  // The text style (centred, the one small font) is the surface's own; the font
  // was attached when the graphics were opened.
  s.gfx.SetFillStyle(kLightGrey);
  s.gfx.Bar(0, 0, 640, 480);
  InitProgressBar(progress, 160, 460);
  InitSlider(zoom, 15, 450, 120, 1, 12, 5, "-   Увеличение   +", "-      Zoom      +");
  InitSlider(speed, 325, 450, 120, 0, 50, 40, "<    Скорость    >", "<      Speed     >");
  // The organism list, the file list and the name field are built with the
  // program, in their places, item 1 at the top and selected.
  if (MousePresent(s.mouse)) {
    ResetMouse(s.mouse);
    SetPointerShape(s.mouse, kPointerShapes[s.mouse.PointerZone]);
  }
}

void DrawPanelLabels(platform::Surface& g, const ProgressBar& progress, uint8_t language) {
  g.SetFillStyle(kLightGrey);
  g.Bar(450, 0, 640, 480);
  g.SetColour(kRed);
  DrawCaption(g, GetCaption(21), language);
  DrawCaption(g, GetCaption(22), language);
  DrawCaption(g, GetCaption(23), language);
  DrawProgressFrame(g, progress);
}

std::string CountText(uint64_t v) {
  constexpr size_t kWidth = 12;
  char text[24];
  std::snprintf(text, sizeof text, "%*llu", int(kWidth), static_cast<unsigned long long>(v));
  std::string s(text);
  if (s.size() > kWidth) {
    s.resize(kWidth - 1);
    s += '>';
  }
  return s;
}

void DrawStatus(platform::Surface& g, const life::World& world, const FieldCursor& cursor) {
  DrawCursorPoint(g, cursor);
  g.SetFillStyle(kLightGrey);
  g.Bar(450, 0, 700, 15);
  g.Bar(450, 39, 700, 54);
  g.Bar(450, 72, 700, 87);
  g.SetColour(kRed);
  // Names come from file names: their letters as the code page has them.
  g.OutText(535, 8, platform::ShownCp866(world.name));
  // The counts past 32 bits: the far future reaches them.
  g.OutText(520, 46, CountText(world.Generation64()));
  g.OutText(520, 79, CountText(world.Population64()));
}

std::string CursorPointText(int32_t x, int32_t y) {
  // Plane y grows downwards on the screen; people read y growing upwards.
  const int32_t shownY = int32_t(0u - uint32_t(y));
  return RightAligned(x, 8) + " " + RightAligned(shownY, 8);
}

void DrawCursorPoint(platform::Surface& g, const FieldCursor& cursor) {
  g.SetFillStyle(kLightGrey);
  g.Bar(450, 460, 700, 476);
  g.SetColour(kRed);
  g.OutText(540, 468, CursorPointText(cursor.planeX, cursor.planeY));
}
