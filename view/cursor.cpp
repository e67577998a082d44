#include "view/cursor.h"

#include <new>

#include "platform/colours.h"
#include "platform/surface.h"
#include "ui/mouse.h"
#include "view/field.h"

bool InitCursor(FieldCursor& c) {
  // Room for the largest box, 21 x 21 pixels at cell size 20.
  const unsigned size = platform::Surface::ImageSize(0, 0, 20, 20);
  try {
    c.image.assign(size, 0);
  } catch (const std::bad_alloc&) {
    c.image.clear();
    return false;
  }
  return true;
}

void DoneCursor(FieldCursor& c) {
  c.image.clear();
  c.image.shrink_to_fit();
}

void SaveAndDrawBox(FieldView& v) {
  FieldCursor& c = v.cursor;
  platform::Surface& g = v.screen.gfx;
  g.SetLineThickness(1);
  const int s = v.CellSize;
  c.boxX2 = int16_t(20 + c.column * s);
  c.boxY2 = int16_t(20 + c.row * s);
  c.boxX1 = int16_t(c.boxX2 - s);
  c.boxY1 = int16_t(c.boxY2 - s);
  if (v.ZoomShift > 0) {
    // Below level 1 the box goes round the cursor's pixel, one pixel wide.
    c.boxX1 = int16_t(c.boxX2 - 2);
    c.boxY1 = int16_t(c.boxY2 - 2);
  }
  g.SetColour(platform::kBlue);
  if (c.image.size() >= platform::Surface::ImageSize(c.boxX1, c.boxY1, c.boxX2, c.boxY2))
    g.GetImage(c.boxX1, c.boxY1, c.boxX2, c.boxY2, c.image.data());
  g.Rectangle(c.boxX1, c.boxY1, c.boxX2, c.boxY2);
}

void RestoreBox(FieldView& v) {
  FieldCursor& c = v.cursor;
  // A buffer that never held a block carries a zero size and restores nothing.
  if (c.image.size() < 4) return;
  v.screen.gfx.PutImage(c.boxX1, c.boxY1, c.image.data());
}

void MoveCursor(FieldView& v, int32_t dx, int32_t dy) {
  FieldCursor& c = v.cursor;
  HidePointer(v.screen.mouse);
  RestoreBox(v);
  c.column = int16_t(c.column + dx);
  c.row = int16_t(c.row + dy);
  // Below level 1 a step is one pixel, a whole block of cells.
  c.planeX = WrapAdd(c.planeX, int32_t(uint32_t(dx) << v.ZoomShift));
  c.planeY = WrapAdd(c.planeY, int32_t(uint32_t(dy) << v.ZoomShift));
  SaveAndDrawBox(v);
  v.events.CursorMoved();
  ShowPointer(v.screen.mouse);
}

void JumpToPointer(FieldView& v, int16_t x, int16_t y) {
  FieldCursor& c = v.cursor;
  HidePointer(v.screen.mouse);
  RestoreBox(v);
  c.column = int16_t((x - 20) / v.CellSize + 1);
  c.row = int16_t((y - 20) / v.CellSize + 1);
  // Where the whole plane takes fewer pixels than the window, the pointer
  // beyond them stays on the last.
  if (c.column > v.CellsPerSide) c.column = v.CellsPerSide;
  if (c.row > v.CellsPerSide) c.row = v.CellsPerSide;
  // Below level 1: the first cell of the clicked pixel's block.
  c.planeX = PlaneOfColumn(v, v.originX, c.column);
  c.planeY = PlaneOfColumn(v, v.originY, c.row);
  SaveAndDrawBox(v);
  ShowPointer(v.screen.mouse);
  v.events.CursorMoved();
}

void ScrollView(FieldView& v, ScrollRequest r) {
  FieldCursor& c = v.cursor;
  HidePointer(v.screen.mouse);
  EraseVisibleCells(v);
  v.originX = WrapAdd(v.originX, r.dx);
  v.originY = WrapAdd(v.originY, r.dy);
  c.planeX = WrapAdd(c.planeX, r.dx);
  c.planeY = WrapAdd(c.planeY, r.dy);
  v.events.CursorMoved();
  RedrawAllCells(v);
  v.events.WindowRepainted();
  ShowPointer(v.screen.mouse);
}
