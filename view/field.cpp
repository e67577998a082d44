#include "view/field.h"

#include "app/program.h"
#include "panels/organism_list.h"
#include "ui/mouse.h"
#include "ui/slider.h"

namespace {

constexpr int kWindowLeft = 20;   // first pixel of the window on both axes
constexpr int kWindowRight = 440; // last grid line

}  // namespace

void ComputeZoom(Program& p) {
  int32_t v = p.zoom.value;
  // The slider keeps its value on 1..12; an unbuilt slider must not read past the table.
  if (v < 1) v = 1;
  if (v > 12) v = 12;
  p.CellSize = kZoomTable[v - 1];
  p.CellsPerSide = int16_t(420 / p.CellSize);
  p.ScrollStep = int16_t(p.CellsPerSide / 100 + 1);
}

void CentreOnCursor(Program& p) {
  FieldCursor& c = p.cursor;
  c.column = c.row = int16_t(p.CellsPerSide / 2);
  p.originX = WrapSub(c.planeX, c.column);
  p.originY = WrapSub(c.planeY, c.row);
}

void ResetCursor(Program& p) {
  p.cursor.planeX = 0;
  p.cursor.planeY = 0;
  CentreOnCursor(p);
}

void DrawField(Program& p) {
  platform::Surface& g = p.gfx;
  g.SetFillStyle(11);
  g.Bar(kWindowLeft, kWindowLeft, kWindowRight, kWindowRight);
  g.SetColour(7);
  g.SetLineThickness(1);
  // Below 5 pixels a cell the grid would leave no room for the cells.
  if (p.CellSize > 4) {
    for (int n = 0; n <= p.CellsPerSide; ++n) {
      const int a = kWindowLeft + n * p.CellSize;
      g.Line(a, kWindowLeft, a, kWindowRight);
      g.Line(kWindowLeft, a, kWindowRight, a);
    }
  }
  SaveAndDrawBox(p);
}

void DrawCell(Program& p, int32_t x, int32_t y, uint8_t colour) {
  const int32_t wx = WrapSub(x, p.originX);
  const int32_t wy = WrapSub(y, p.originY);
  if (wx >= 1 && wx <= p.CellsPerSide && wy >= 1 && wy <= p.CellsPerSide) {
    if (colour == 0) return;  // a survivor: already drawn
    const FieldCursor& c = p.cursor;
    // The box covers its own cell plus the first pixel column and row of the
    // cells right of and below it; those cells must go under the saved block.
    const bool touches = (wx == c.column || wx == c.column + 1) && (wy == c.row || wy == c.row + 1);
    if (touches) RestoreBox(p);
    const int s = p.CellSize;
    int x1 = kWindowLeft + (wx - 1) * s, y1 = kWindowLeft + (wy - 1) * s;
    const int x2 = kWindowLeft + wx * s - 1, y2 = kWindowLeft + wy * s - 1;
    if (s > 4) {
      ++x1;
      ++y1;
    }
    p.gfx.SetFillStyle(colour);
    p.gfx.Bar(x1, y1, x2, y2);
    if (touches) SaveAndDrawBox(p);
  } else if (colour != 11) {
    p.frame.wanted = 1;
  }
}

void DrawAllCells(Program& p, uint8_t colour) {
  life::ForEachLive(p.universe, [&](const life::Point& n) { DrawCell(p, n.x, n.y, colour); });
}

void RedrawAllCells(Program& p) {
  p.frame.wanted = 0;
  DrawAllCells(p, 4);
  UpdateFrame(p);
}

void UpdateFrame(Program& p) {
  if (p.frame.drawn == p.frame.wanted) return;
  platform::Surface& g = p.gfx;
  g.SetLineThickness(3);
  g.SetColour(p.frame.wanted == 1 ? 4 : 11);
  HidePointer(p);  // left hidden: every caller shows it when it is done
  g.Rectangle(17, 17, 443, 443);
  p.frame.drawn = p.frame.wanted;
}

void ChangeZoom(Program& p) {
  ApplyDelta(p, p.zoom);
  ComputeZoom(p);
  CentreOnCursor(p);
  if (p.MouseX <= 450 && p.MouseY <= 450) HidePointer(p);
  DrawField(p);
  RedrawAllCells(p);
  ShowPointer(p);
  // The repaint covered the organism list's light-blue mark.
  if (p.commandSet == ListDialogCommands) MarkSelectedCell(p, 9);
}
