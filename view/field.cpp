#include "view/field.h"

#include <algorithm>
#include <vector>

#include "app/dispatch.h"
#include "app/program.h"
#include "panels/layout.h"
#include "panels/organism_list.h"
#include "ui/mouse.h"
#include "ui/slider.h"
#include "view/blocks.h"
#include "view/cursor.h"

namespace {

constexpr int kWindowLeft = 20;   // first pixel of the window on both axes
constexpr int kWindowRight = 440; // last grid line
constexpr uint64_t kPlane = uint64_t(1) << 32;

// Plane cells the window shows on a side at a zoom level.
uint64_t CellsAcross(int level) {
  if (level >= 1) return uint64_t(420 / kZoomTable[level - 1]);
  const int shift = 1 - level;
  return std::min<uint64_t>(420, kPlane >> shift) << shift;
}

Span WindowSpan(const Program& p, int32_t origin) { return {uint32_t(origin) + 1u, WindowCellsPerSide(p)}; }

// The window's red pixels below level 1, from the blocks' occupancy.
void PaintBlocks(Program& p) {
  const int n = p.CellsPerSide;
  std::vector<uint8_t> marks(size_t(n) * n);
  MarkLiveBlocks(p, WrapAdd(p.originX, 1), WrapAdd(p.originY, 1), p.ZoomShift, n, n, marks.data());
  RestoreBox(p);
  platform::Surface& g = p.gfx;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) g.SetPixel(kWindowLeft + i, kWindowLeft + j, marks[size_t(j) * n + i] ? 4 : 11);
  SaveAndDrawBox(p);
  p.blocksStale = false;
}

// DrawCell for every live cell inside the window, found through the blocks.
void DrawVisibleCells(Program& p, uint8_t colour) {
  const int n = p.CellsPerSide;
  std::vector<uint8_t> marks(size_t(n) * n);
  const int32_t x0 = WrapAdd(p.originX, 1), y0 = WrapAdd(p.originY, 1);
  MarkLiveBlocks(p, x0, y0, 0, n, n, marks.data());
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      if (marks[size_t(j) * n + i]) DrawCell(p, WrapAdd(x0, i), WrapAdd(y0, j), colour);
}

bool AnyLiveOutsideWindow(const Program& p) {
  return AnyLiveOutside(p, WindowSpan(p, p.originX), WindowSpan(p, p.originY));
}

// Puts the Zoom slider on the level's value (its left end below level 1) and
// derives the cell size from the level.
void SetZoomLevel(Program& p, int level) {
  level = std::clamp(level, kBottomZoomLevel, kTopZoomLevel);
  {
    InterruptsOff held(p);
    p.zoom.delta = std::max(level, 1) - p.zoom.value;
  }
  ApplyDelta(p, p.zoom);
  p.ZoomShift = uint8_t(level < 1 ? 1 - level : 0);
  ComputeZoom(p);
}

// The cursor keeps its plane cell when the window still shows it; otherwise it
// goes to the nearest window cell.
void KeepCursorInWindow(Program& p) {
  FieldCursor& c = p.cursor;
  const auto place = [&](int32_t origin, int32_t& plane, int16_t& column) {
    const int64_t col = ColumnOfPlane(p, origin, plane);
    if (col >= 1 && col <= p.CellsPerSide) {
      column = int16_t(col);
      return;
    }
    // Nearer the window's far side than its near side, going round the plane.
    const uint64_t past = uint64_t(uint32_t(plane) - uint32_t(origin) - 1u) - WindowCellsPerSide(p);
    column = int16_t(past < (kPlane - WindowCellsPerSide(p)) / 2 ? p.CellsPerSide : 1);
    plane = PlaneOfColumn(p, origin, column);
  };
  place(p.originX, c.planeX, c.column);
  place(p.originY, c.planeY, c.row);
}

void Repaint(Program& p) {
  if (p.MouseX <= 450 && p.MouseY <= 450) HidePointer(p);
  DrawField(p);
  RedrawAllCells(p);
  HidePointer(p);
  DrawCursorPoint(p);
  ShowPointer(p);
  if (p.commandSet == ListDialogCommands) MarkSelectedCell(p, 9);
}

}  // namespace

uint64_t WindowCellsPerSide(const Program& p) { return uint64_t(p.CellsPerSide) << p.ZoomShift; }

int ZoomLevel(const Program& p) { return p.ZoomShift ? 1 - int(p.ZoomShift) : int(p.zoom.value); }

int32_t ScrollCells(const Program& p) { return int32_t(uint32_t(p.ScrollStep) << p.ZoomShift); }

int32_t PlaneOfColumn(const Program& p, int32_t origin, int32_t c) {
  return int32_t(uint32_t(origin) + 1u + (uint32_t(c - 1) << p.ZoomShift));
}

int64_t ColumnOfPlane(const Program& p, int32_t origin, int32_t v) {
  return int64_t((uint32_t(v) - uint32_t(origin) - 1u) >> p.ZoomShift) + 1;
}

void ComputeZoom(Program& p) {
  if (p.ZoomShift > 0) {
    // One pixel a window cell; at 2^24 cells a pixel 256 of them hold the whole plane.
    p.CellSize = 1;
    p.CellsPerSide = int16_t(std::min<uint64_t>(420, kPlane >> p.ZoomShift));
    p.ScrollStep = int16_t(p.CellsPerSide / 100 + 1);
    return;
  }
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
  // Below level 1 the cursor's cell becomes the first of its pixel's block.
  p.originX = WrapSub(c.planeX, PlaneOfColumn(p, 0, c.column));
  p.originY = WrapSub(c.planeY, PlaneOfColumn(p, 0, c.row));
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
  p.blocksStale = false;
  SaveAndDrawBox(p);
}

void DrawCell(Program& p, int32_t x, int32_t y, uint8_t colour) {
  if (p.ZoomShift > 0) {
    const int64_t wx = ColumnOfPlane(p, p.originX, x), wy = ColumnOfPlane(p, p.originY, y);
    if (wx <= p.CellsPerSide && wy <= p.CellsPerSide) {
      if (colour == 0) return;
      // Other cells of the block may live on: the pixel is decided afterwards.
      if (colour == 11) {
        p.blocksStale = true;
        return;
      }
      const FieldCursor& c = p.cursor;
      // The box is drawn around its pixel, over the neighbouring ones.
      const bool touches = wx >= c.column - 1 && wx <= c.column + 1 && wy >= c.row - 1 && wy <= c.row + 1;
      if (touches) RestoreBox(p);
      p.gfx.SetPixel(kWindowLeft + int(wx) - 1, kWindowLeft + int(wy) - 1, colour);
      if (touches) SaveAndDrawBox(p);
    } else if (colour != 11) {
      p.frame.wanted = 1;
    }
    return;
  }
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
  life::ForEachCell(p.universe, [&](const life::Point& n) { DrawCell(p, n.x, n.y, colour); });
}

void EraseVisibleCells(Program& p) {
  // An erased cell outside the window changes nothing, so only the window's are visited.
  if (p.ZoomShift > 0)
    p.blocksStale = true;
  else
    DrawVisibleCells(p, 11);
}

void RefreshStaleBlocks(Program& p) {
  if (p.ZoomShift == 0 || !p.blocksStale) return;
  HidePointer(p);  // the caller shows it again
  PaintBlocks(p);
}

void RedrawAllCells(Program& p) {
  // As drawing every live cell in red would leave it, visiting only the window's.
  if (p.ZoomShift > 0)
    PaintBlocks(p);
  else
    DrawVisibleCells(p, 4);
  p.frame.wanted = AnyLiveOutsideWindow(p) ? 1 : 0;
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
  ZoomRequest request;
  {
    InterruptsOff held(p);
    request = p.zoomRequest;
    p.zoomRequest = {};
  }
  if (request.levels != 0) {
    ZoomByLevels(p, request);
    return;
  }
  const int32_t before = p.zoom.value;
  ApplyDelta(p, p.zoom);
  // The thumb or keypad + leave the levels below 1 for the table's.
  if (p.zoom.value != before) p.ZoomShift = 0;
  ComputeZoom(p);
  CentreOnCursor(p);
  if (p.MouseX <= 450 && p.MouseY <= 450) HidePointer(p);
  DrawField(p);
  RedrawAllCells(p);
  ShowPointer(p);
  // The repaint covered the organism list's light-blue mark.
  if (p.commandSet == ListDialogCommands) MarkSelectedCell(p, 9);
}

void ZoomByLevels(Program& p, const ZoomRequest& r) {
  const int from = ZoomLevel(p);
  const int to = std::clamp(from + r.levels, kBottomZoomLevel, kTopZoomLevel);
  if (to == from) return;
  if (!r.atPointer) {
    SetZoomLevel(p, to);
    CentreOnCursor(p);
  } else {
    // The first cell of what lies under the pointer stays under it.
    const auto column = [&](int16_t at) {
      return std::min<int32_t>((at - kWindowLeft) / p.CellSize + 1, p.CellsPerSide);
    };
    const int32_t ax = PlaneOfColumn(p, p.originX, column(r.x));
    const int32_t ay = PlaneOfColumn(p, p.originY, column(r.y));
    SetZoomLevel(p, to);
    p.originX = WrapSub(ax, PlaneOfColumn(p, 0, column(r.x)));
    p.originY = WrapSub(ay, PlaneOfColumn(p, 0, column(r.y)));
    KeepCursorInWindow(p);
  }
  Repaint(p);
}

void FitPattern(Program& p) {
  Span xs, ys;
  if (!LiveBounds(p, xs, ys)) return;
  const uint64_t longer = std::max(xs.length, ys.length);
  int level = kTopZoomLevel;
  while (level > kBottomZoomLevel && CellsAcross(level) < longer) --level;
  SetZoomLevel(p, level);
  // The spare window cells go half before the pattern, half after it.
  const uint64_t cells = WindowCellsPerSide(p);
  const auto origin = [&](const Span& s) {
    const uint64_t spare = cells > s.length ? (cells - s.length) / 2 : 0;
    return int32_t(uint32_t(s.start) - 1u - uint32_t(spare));
  };
  p.originX = origin(xs);
  p.originY = origin(ys);
  FieldCursor& c = p.cursor;
  c.column = c.row = int16_t(p.CellsPerSide / 2);
  c.planeX = PlaneOfColumn(p, p.originX, c.column);
  c.planeY = PlaneOfColumn(p, p.originY, c.row);
  Repaint(p);
}
