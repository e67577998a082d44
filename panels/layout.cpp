#include "panels/layout.h"

#include <cstdio>
#include <string>

#include "app/menu.h"
#include "app/program.h"
#include "panels/captions.h"
#include "ui/mouse.h"
#include "ui/slider.h"

namespace {

// Decimal, right-aligned with leading spaces; a wider number just runs longer.
std::string RightAligned(int32_t v, int width) {
  char text[24];
  std::snprintf(text, sizeof text, "%*ld", width, long(v));
  return text;
}

}  // namespace

void DrawStartupLayout(Program& p) {
  // The text style (centred, the one small font) is the surface's own; the font
  // was attached when the graphics were opened.
  p.gfx.SetFillStyle(7);
  p.gfx.Bar(0, 0, 640, 480);
  InitProgressBar(p.progress, 160, 460);
  InitSlider(p.zoom, 15, 450, 120, 1, 12, 5, "-   Увеличение   +", "-      Zoom      +");
  InitSlider(p.speed, 325, 450, 120, 0, 50, 40, "<    Скорость    >", "<      Speed     >");
  // The organism list, the file list and the name field are built with the
  // Program, in their places, item 1 at the top and selected.
  if (MousePresent(p)) {
    ResetMouse(p);
    SetPointerShape(p, kPointerShapes[p.PointerZone]);
  }
  DrawRightPanel(p);
}

void DrawRightPanel(Program& p) {
  HidePointer(p);
  p.gfx.SetFillStyle(7);
  p.gfx.Bar(450, 0, 640, 480);
  p.gfx.SetColour(4);
  DrawCaption(p, GetCaption(21));
  DrawCaption(p, GetCaption(22));
  DrawCaption(p, GetCaption(23));
  DrawProgressFrame(p, p.progress);
  DrawMenu(p);
  ShowPointer(p);
}

void DrawStatus(Program& p) {
  DrawCursorPoint(p);
  platform::Surface& g = p.gfx;
  g.SetFillStyle(7);
  g.Bar(450, 0, 700, 15);
  g.Bar(450, 39, 700, 54);
  g.Bar(450, 72, 700, 87);
  g.SetColour(4);
  g.OutText(535, 8, p.universe.name);
  g.OutText(520, 46, RightAligned(p.universe.generation, 12));
  g.OutText(520, 79, RightAligned(p.universe.population, 12));
}

std::string CursorPointText(int32_t x, int32_t y) {
  // Plane y grows downwards on the screen; people read y growing upwards.
  const int32_t shownY = int32_t(0u - uint32_t(y));
  return RightAligned(x, 8) + " " + RightAligned(shownY, 8);
}

void DrawCursorPoint(Program& p) {
  platform::Surface& g = p.gfx;
  g.SetFillStyle(7);
  g.Bar(450, 460, 700, 476);
  g.SetColour(4);
  g.OutText(540, 468, CursorPointText(p.cursor.planeX, p.cursor.planeY));
}
