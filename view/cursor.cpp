#include "view/cursor.h"

#include <new>

#include "app/dispatch.h"
#include "app/program.h"
#include "panels/layout.h"
#include "panels/organism_list.h"
#include "ui/mouse.h"

bool InitCursor(Program& p) {
  // Room for the largest box, 21 x 21 pixels at cell size 20.
  const unsigned size = platform::Surface::ImageSize(0, 0, 20, 20);
  try {
    p.cursor.image.assign(size, 0);
  } catch (const std::bad_alloc&) {
    p.cursor.image.clear();
    return false;
  }
  return true;
}

void DoneCursor(Program& p) {
  p.cursor.image.clear();
  p.cursor.image.shrink_to_fit();
}

void SaveAndDrawBox(Program& p) {
  FieldCursor& c = p.cursor;
  platform::Surface& g = p.gfx;
  g.SetLineThickness(1);
  const int s = p.CellSize;
  c.boxX2 = int16_t(20 + c.column * s);
  c.boxY2 = int16_t(20 + c.row * s);
  c.boxX1 = int16_t(c.boxX2 - s);
  c.boxY1 = int16_t(c.boxY2 - s);
  if (p.ZoomShift > 0) {
    // Below level 1 the box goes round the cursor's pixel, one pixel wide.
    c.boxX1 = int16_t(c.boxX2 - 2);
    c.boxY1 = int16_t(c.boxY2 - 2);
  }
  g.SetColour(1);
  if (c.image.size() >= platform::Surface::ImageSize(c.boxX1, c.boxY1, c.boxX2, c.boxY2))
    g.GetImage(c.boxX1, c.boxY1, c.boxX2, c.boxY2, c.image.data());
  g.Rectangle(c.boxX1, c.boxY1, c.boxX2, c.boxY2);
}

void RestoreBox(Program& p) {
  FieldCursor& c = p.cursor;
  // A buffer that never held a block carries a zero size and restores nothing.
  if (c.image.size() < 4) return;
  p.gfx.PutImage(c.boxX1, c.boxY1, c.image.data());
}

void MoveCursor(Program& p, int32_t dx, int32_t dy) {
  FieldCursor& c = p.cursor;
  HidePointer(p);
  RestoreBox(p);
  c.column = int16_t(c.column + dx);
  c.row = int16_t(c.row + dy);
  // Below level 1 a step is one pixel, a whole block of cells.
  c.planeX = WrapAdd(c.planeX, int32_t(uint32_t(dx) << p.ZoomShift));
  c.planeY = WrapAdd(c.planeY, int32_t(uint32_t(dy) << p.ZoomShift));
  SaveAndDrawBox(p);
  DrawCursorPoint(p);
  ShowPointer(p);
}

void JumpToPointer(Program& p) {
  FieldCursor& c = p.cursor;
  HidePointer(p);
  RestoreBox(p);
  int16_t x, y;
  {
    InterruptsOff held(p);
    x = p.JumpX;
    y = p.JumpY;
  }
  c.column = int16_t((x - 20) / p.CellSize + 1);
  c.row = int16_t((y - 20) / p.CellSize + 1);
  // Where the whole plane takes fewer pixels than the window, the pointer
  // beyond them stays on the last.
  if (c.column > p.CellsPerSide) c.column = p.CellsPerSide;
  if (c.row > p.CellsPerSide) c.row = p.CellsPerSide;
  // Below level 1: the first cell of the clicked pixel's block.
  c.planeX = PlaneOfColumn(p, p.originX, c.column);
  c.planeY = PlaneOfColumn(p, p.originY, c.row);
  SaveAndDrawBox(p);
  ShowPointer(p);
  DrawCursorPoint(p);
}

void ScrollView(Program& p) {
  FieldCursor& c = p.cursor;
  HidePointer(p);
  EraseVisibleCells(p);
  // The tick may replace the request, so it is read once and the origin and
  // the cursor move by the same amounts.
  ScrollRequest r;
  {
    InterruptsOff held(p);
    r = p.scrollRequest;
  }
  p.originX = WrapAdd(p.originX, r.dx);
  p.originY = WrapAdd(p.originY, r.dy);
  c.planeX = WrapAdd(c.planeX, r.dx);
  c.planeY = WrapAdd(c.planeY, r.dy);
  DrawCursorPoint(p);
  RedrawAllCells(p);
  if (p.commandSet == ListDialogCommands) MarkSelectedCell(p, 9);
  ShowPointer(p);
}
