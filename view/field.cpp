#include "view/field.h"

#include <algorithm>
#include <vector>

#include "life/world.h"
#include "platform/colours.h"
#include "platform/machine.h"
#include "platform/surface.h"
#include "ui/mouse.h"
#include "ui/slider.h"
#include "view/blocks.h"
#include "view/cursor.h"

namespace {

using platform::kLightCyan;
using platform::kLightGrey;
using platform::kRed;

// A survivor of the step: already drawn, nothing to paint.
constexpr uint8_t kSurvivor = platform::kBlack;

constexpr int kWindowLeft = 20;    // first pixel of the window on both axes
constexpr int kWindowRight = 440;  // last grid line
constexpr uint64_t kPlane = uint64_t(1) << 32;

// Plane cells the window shows on a side at a zoom level.
uint64_t CellsAcross(int level) {
  if (level >= 1) return uint64_t(420 / kZoomTable[level - 1]);
  const int shift = 1 - level;
  return std::min<uint64_t>(420, kPlane >> shift) << shift;
}

Span WindowSpan(const FieldView& v, int32_t origin) { return {uint32_t(origin) + 1u, WindowCellsPerSide(v)}; }

// The window's red pixels below level 1, from the blocks' occupancy.
void PaintBlocks(FieldView& v) {
  const int n = v.CellsPerSide;
  std::vector<uint8_t> marks(size_t(n) * n);
  MarkLiveBlocks(v.world, WrapAdd(v.originX, 1), WrapAdd(v.originY, 1), v.ZoomShift, n, n, marks.data());
  RestoreBox(v);
  platform::Surface& g = v.screen.gfx;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      g.SetPixel(kWindowLeft + i, kWindowLeft + j, marks[size_t(j) * n + i] ? kRed : kLightCyan);
  SaveAndDrawBox(v);
  v.blocksStale = false;
}

// DrawCell for every live cell inside the window, found through the blocks.
void DrawVisibleCells(FieldView& v, uint8_t colour) {
  const int n = v.CellsPerSide;
  std::vector<uint8_t> marks(size_t(n) * n);
  const int32_t x0 = WrapAdd(v.originX, 1), y0 = WrapAdd(v.originY, 1);
  MarkLiveBlocks(v.world, x0, y0, 0, n, n, marks.data());
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      if (marks[size_t(j) * n + i]) DrawCell(v, WrapAdd(x0, i), WrapAdd(y0, j), colour);
}

bool AnyLiveOutsideWindow(const FieldView& v) {
  return AnyLiveOutside(v.world, WindowSpan(v, v.originX), WindowSpan(v, v.originY));
}

// Puts the Zoom slider on the level's value (its left end below level 1) and
// derives the cell size from the level.
void SetZoomLevel(FieldView& v, int level) {
  level = std::clamp(level, kBottomZoomLevel, kTopZoomLevel);
  {
    platform::InterruptsOff held;
    v.zoom.delta = std::max(level, 1) - v.zoom.value;
  }
  ApplyDelta(v.screen, v.zoom);
  v.ZoomShift = uint8_t(level < 1 ? 1 - level : 0);
  ComputeZoom(v);
}

// The cursor keeps its plane cell when the window still shows it; otherwise it
// goes to the nearest window cell.
void KeepCursorInWindow(FieldView& v) {
  FieldCursor& c = v.cursor;
  const auto place = [&](int32_t origin, int32_t& plane, int16_t& column) {
    const int64_t col = ColumnOfPlane(v, origin, plane);
    if (col >= 1 && col <= v.CellsPerSide) {
      column = int16_t(col);
      return;
    }
    // Nearer the window's far side than its near side, going round the plane.
    const uint64_t past = uint64_t(uint32_t(plane) - uint32_t(origin) - 1u) - WindowCellsPerSide(v);
    column = int16_t(past < (kPlane - WindowCellsPerSide(v)) / 2 ? v.CellsPerSide : 1);
    plane = PlaneOfColumn(v, origin, column);
  };
  place(v.originX, c.planeX, c.column);
  place(v.originY, c.planeY, c.row);
}

void Repaint(FieldView& v) {
  if (v.screen.mouse.MouseX <= 450 && v.screen.mouse.MouseY <= 450) HidePointer(v.screen.mouse);
  DrawField(v);
  RedrawAllCells(v);
  HidePointer(v.screen.mouse);
  v.events.CursorMoved();
  ShowPointer(v.screen.mouse);
  v.events.WindowRepainted();
}

}  // namespace

uint64_t WindowCellsPerSide(const FieldView& v) { return uint64_t(v.CellsPerSide) << v.ZoomShift; }

int ZoomLevel(const FieldView& v) { return v.ZoomShift ? 1 - int(v.ZoomShift) : int(v.zoom.value); }

int32_t ScrollCells(const FieldView& v) { return int32_t(uint32_t(v.ScrollStep) << v.ZoomShift); }

int32_t PlaneOfColumn(const FieldView& v, int32_t origin, int32_t c) {
  return int32_t(uint32_t(origin) + 1u + (uint32_t(c - 1) << v.ZoomShift));
}

int64_t ColumnOfPlane(const FieldView& v, int32_t origin, int32_t coordinate) {
  return int64_t((uint32_t(coordinate) - uint32_t(origin) - 1u) >> v.ZoomShift) + 1;
}

void ComputeZoom(FieldView& v) {
  if (v.ZoomShift > 0) {
    // One pixel a window cell; at 2^24 cells a pixel 256 of them hold the whole plane.
    v.CellSize = 1;
    v.CellsPerSide = int16_t(std::min<uint64_t>(420, kPlane >> v.ZoomShift));
    v.ScrollStep = int16_t(v.CellsPerSide / 100 + 1);
    return;
  }
  int32_t level = v.zoom.value;
  // The slider keeps its value on 1..12; an unbuilt slider must not read past the table.
  if (level < 1) level = 1;
  if (level > kTopZoomLevel) level = kTopZoomLevel;
  v.CellSize = kZoomTable[level - 1];
  v.CellsPerSide = int16_t(420 / v.CellSize);
  v.ScrollStep = int16_t(v.CellsPerSide / 100 + 1);
}

void CentreOnCursor(FieldView& v) {
  FieldCursor& c = v.cursor;
  c.column = c.row = int16_t(v.CellsPerSide / 2);
  // Below level 1 the cursor's cell becomes the first of its pixel's block.
  v.originX = WrapSub(c.planeX, PlaneOfColumn(v, 0, c.column));
  v.originY = WrapSub(c.planeY, PlaneOfColumn(v, 0, c.row));
}

void ResetCursor(FieldView& v) {
  v.cursor.planeX = 0;
  v.cursor.planeY = 0;
  CentreOnCursor(v);
}

void DrawField(FieldView& v) {
  platform::Surface& g = v.screen.gfx;
  g.SetFillStyle(kLightCyan);
  g.Bar(kWindowLeft, kWindowLeft, kWindowRight, kWindowRight);
  g.SetColour(kLightGrey);
  g.SetLineThickness(1);
  // Below 5 pixels a cell the grid would leave no room for the cells.
  if (v.CellSize > 4) {
    for (int n = 0; n <= v.CellsPerSide; ++n) {
      const int a = kWindowLeft + n * v.CellSize;
      g.Line(a, kWindowLeft, a, kWindowRight);
      g.Line(kWindowLeft, a, kWindowRight, a);
    }
  }
  v.blocksStale = false;
  SaveAndDrawBox(v);
}

void DrawCell(FieldView& v, int32_t x, int32_t y, uint8_t colour) {
  if (v.ZoomShift > 0) {
    const int64_t wx = ColumnOfPlane(v, v.originX, x), wy = ColumnOfPlane(v, v.originY, y);
    if (wx <= v.CellsPerSide && wy <= v.CellsPerSide) {
      if (colour == kSurvivor) return;
      // Other cells of the block may live on: the pixel is decided afterwards.
      if (colour == kLightCyan) {
        v.blocksStale = true;
        return;
      }
      const FieldCursor& c = v.cursor;
      // The box is drawn around its pixel, over the neighbouring ones.
      const bool touches = wx >= c.column - 1 && wx <= c.column + 1 && wy >= c.row - 1 && wy <= c.row + 1;
      if (touches) RestoreBox(v);
      v.screen.gfx.SetPixel(kWindowLeft + int(wx) - 1, kWindowLeft + int(wy) - 1, colour);
      if (touches) SaveAndDrawBox(v);
    } else if (colour != kLightCyan) {
      v.frame.wanted = 1;
    }
    return;
  }
  const int32_t wx = WrapSub(x, v.originX);
  const int32_t wy = WrapSub(y, v.originY);
  if (wx >= 1 && wx <= v.CellsPerSide && wy >= 1 && wy <= v.CellsPerSide) {
    if (colour == kSurvivor) return;
    const FieldCursor& c = v.cursor;
    // The box covers its own cell plus the first pixel column and row of the
    // cells right of and below it; those cells must go under the saved block.
    const bool touches = (wx == c.column || wx == c.column + 1) && (wy == c.row || wy == c.row + 1);
    if (touches) RestoreBox(v);
    const int s = v.CellSize;
    int x1 = kWindowLeft + (wx - 1) * s, y1 = kWindowLeft + (wy - 1) * s;
    const int x2 = kWindowLeft + wx * s - 1, y2 = kWindowLeft + wy * s - 1;
    if (s > 4) {
      ++x1;
      ++y1;
    }
    v.screen.gfx.SetFillStyle(colour);
    v.screen.gfx.Bar(x1, y1, x2, y2);
    if (touches) SaveAndDrawBox(v);
  } else if (colour != kLightCyan) {
    v.frame.wanted = 1;
  }
}

void DrawAllCells(FieldView& v, uint8_t colour) {
  life::ForEachCell(v.world, [&](const life::Point& n) { DrawCell(v, n.x, n.y, colour); });
}

void EraseVisibleCells(FieldView& v) {
  // An erased cell outside the window changes nothing, so only the window's are visited.
  if (v.ZoomShift > 0)
    v.blocksStale = true;
  else
    DrawVisibleCells(v, kLightCyan);
}

void RefreshStaleBlocks(FieldView& v) {
  if (v.ZoomShift == 0 || !v.blocksStale) return;
  HidePointer(v.screen.mouse);  // the caller shows it again
  PaintBlocks(v);
}

void RedrawAllCells(FieldView& v) {
  // As drawing every live cell in red would leave it, visiting only the window's.
  if (v.ZoomShift > 0)
    PaintBlocks(v);
  else
    DrawVisibleCells(v, kRed);
  v.frame.wanted = AnyLiveOutsideWindow(v) ? 1 : 0;
  UpdateFrame(v);
}

void UpdateFrame(FieldView& v) {
  if (v.frame.drawn == v.frame.wanted) return;
  platform::Surface& g = v.screen.gfx;
  g.SetLineThickness(3);
  g.SetColour(v.frame.wanted == 1 ? kRed : kLightCyan);
  HidePointer(v.screen.mouse);  // left hidden: every caller shows it when it is done
  g.Rectangle(17, 17, 443, 443);
  v.frame.drawn = v.frame.wanted;
}

void ChangeZoom(FieldView& v, const ZoomRequest& request) {
  if (request.levels != 0) {
    ZoomByLevels(v, request);
    return;
  }
  const int32_t before = v.zoom.value;
  ApplyDelta(v.screen, v.zoom);
  // The thumb or keypad + leave the levels below 1 for the table's.
  if (v.zoom.value != before) v.ZoomShift = 0;
  ComputeZoom(v);
  CentreOnCursor(v);
  if (v.screen.mouse.MouseX <= 450 && v.screen.mouse.MouseY <= 450) HidePointer(v.screen.mouse);
  DrawField(v);
  RedrawAllCells(v);
  ShowPointer(v.screen.mouse);
  v.events.WindowRepainted();
}

void ZoomByLevels(FieldView& v, const ZoomRequest& r) {
  const int from = ZoomLevel(v);
  const int to = std::clamp(from + r.levels, kBottomZoomLevel, kTopZoomLevel);
  if (to == from) return;
  if (!r.atPointer) {
    SetZoomLevel(v, to);
    CentreOnCursor(v);
  } else {
    // The first cell of what lies under the pointer stays under it.
    const auto column = [&](int16_t at) {
      return std::min<int32_t>((at - kWindowLeft) / v.CellSize + 1, v.CellsPerSide);
    };
    const int32_t ax = PlaneOfColumn(v, v.originX, column(r.x));
    const int32_t ay = PlaneOfColumn(v, v.originY, column(r.y));
    SetZoomLevel(v, to);
    v.originX = WrapSub(ax, PlaneOfColumn(v, 0, column(r.x)));
    v.originY = WrapSub(ay, PlaneOfColumn(v, 0, column(r.y)));
    KeepCursorInWindow(v);
  }
  Repaint(v);
}

void FitPattern(FieldView& v) {
  Span xs, ys;
  if (!LiveBounds(v.world, xs, ys)) return;
  const uint64_t longer = std::max(xs.length, ys.length);
  int level = kTopZoomLevel;
  while (level > kBottomZoomLevel && CellsAcross(level) < longer) --level;
  SetZoomLevel(v, level);
  // The spare window cells go half before the pattern, half after it.
  const uint64_t cells = WindowCellsPerSide(v);
  const auto origin = [&](const Span& s) {
    const uint64_t spare = cells > s.length ? (cells - s.length) / 2 : 0;
    return int32_t(uint32_t(s.start) - 1u - uint32_t(spare));
  };
  v.originX = origin(xs);
  v.originY = origin(ys);
  FieldCursor& c = v.cursor;
  c.column = c.row = int16_t(v.CellsPerSide / 2);
  c.planeX = PlaneOfColumn(v, v.originX, c.column);
  c.planeY = PlaneOfColumn(v, v.originY, c.row);
  Repaint(v);
}

bool ShowsNoLiveCell(const FieldView& v) {
  if (v.world.Population64() == 0) return false;
  const uint64_t cells = WindowCellsPerSide(v);
  if (cells >= kPlane) return false;  // the window holds the whole plane
  return v.world.CountLiveIn(WrapAdd(v.originX, 1), WrapAdd(v.originY, 1), uint32_t(cells), uint32_t(cells)) == 0;
}

void CentreOnPattern(FieldView& v) {
  Span xs, ys;
  if (!LiveBounds(v.world, xs, ys)) return;
  FieldCursor& c = v.cursor;
  c.planeX = int32_t(xs.start + uint32_t((xs.length - 1) / 2));
  c.planeY = int32_t(ys.start + uint32_t((ys.length - 1) / 2));
  CentreOnCursor(v);
}
