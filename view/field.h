// The field window onto the plane: zoom, cells, grid and the outside-warning frame.
#pragma once
#include <cstdint>

#include "ui/screen.h"
#include "view/cursor.h"

namespace life {
class World;
}
struct Slider;

constexpr int16_t kZoomTable[12] = {1, 2, 3, 4, 5, 6, 7, 10, 12, 14, 15, 20};

// Zoom levels as one number: 1..12 are the Zoom slider's values (the table's
// cell sizes); a level L below 1 shows 2^(1 - L) cells a pixel, down to 2^24,
// where the whole plane fits the window.
constexpr int kTopZoomLevel = 12;
constexpr int kBottomZoomLevel = -23;
constexpr int kMaxZoomShift = 24;

// Plane arithmetic wraps around at 32 bits, as the coordinates do.
inline int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t WrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

struct FrameState {
  uint8_t drawn = 1;
  uint8_t wanted = 0;
};

// A zoom by whole levels waiting for ZoomDue: from the wheel, kept at the
// pointer position it was turned at, or from the main keyboard's - and =,
// centred on the cursor.
struct ZoomRequest {
  int32_t levels = 0;
  bool atPointer = false;
  int16_t x = 0, y = 0;
};

// What the field view tells the program around it.
class FieldEvents {
 public:
  virtual ~FieldEvents() = default;
  // The cursor box stands on another plane cell.
  virtual void CursorMoved() = 0;
  // The window was painted anew, over whatever the program had marked in it.
  virtual void WindowRepainted() = 0;
};

// The window onto the plane: where it looks, at what zoom, the cursor box and
// the frame; what it shows (the world), what it draws on and the Zoom slider,
// whose value is the zoom level from 1 up.
struct FieldView {
  FieldView(Screen s, const life::World& w, Slider& z, FieldEvents& e) : screen(s), world(w), zoom(z), events(e) {}
  FieldView(const FieldView&) = delete;
  FieldView& operator=(const FieldView&) = delete;

  Screen screen;
  const life::World& world;
  Slider& zoom;
  FieldEvents& events;

  int16_t CellSize = 5, CellsPerSide = 84, ScrollStep = 1;
  // WindowOrigin: window cell (c, r) shows plane cell (originX + c, originY + r).
  int32_t originX = 0, originY = 0;
  // Below zoom level 1: 2^ZoomShift cells a pixel (0 at the Zoom slider's own levels).
  uint8_t ZoomShift = 0;
  bool blocksStale = false;  // a pixel below level 1 may show a block that has died
  FrameState frame;
  FieldCursor cursor;
};

void ComputeZoom(FieldView& v);
void CentreOnCursor(FieldView& v);
void ResetCursor(FieldView& v);
void DrawField(FieldView& v);
void DrawCell(FieldView& v, int32_t x, int32_t y, uint8_t colour);
void DrawAllCells(FieldView& v, uint8_t colour);
void RedrawAllCells(FieldView& v);
void UpdateFrame(FieldView& v);
// The action of ZoomDue: a request by levels if there is one, else the Zoom
// slider's pending delta, centred on the cursor.
void ChangeZoom(FieldView& v, const ZoomRequest& request);

int ZoomLevel(const FieldView& v);
// Plane cells the window shows on a side (2^32 when it holds the whole plane).
uint64_t WindowCellsPerSide(const FieldView& v);
// Cells one scroll step moves the view: ScrollStep window cells (pixels below level 1).
int32_t ScrollCells(const FieldView& v);
// The first plane cell of window column (or row) c, counted from 1.
int32_t PlaneOfColumn(const FieldView& v, int32_t origin, int32_t c);
// The window column (or row) of a plane coordinate, counted from 1; above
// CellsPerSide (or wrapped below 1) when it is outside the window.
int64_t ColumnOfPlane(const FieldView& v, int32_t origin, int32_t coordinate);
// Erases the live cells the window shows (light cyan), as DrawAllCells (11)
// does, at a cost that follows the window.
void EraseVisibleCells(FieldView& v);
// Below level 1 a dead cell's pixel may still hold live cells: DrawCell only
// notes it, and this repaints the window's pixels once the generation is drawn.
void RefreshStaleBlocks(FieldView& v);
// Zooms by whole levels now (the keys' and the wheel's request).
void ZoomByLevels(FieldView& v, const ZoomRequest& r);
// Ctrl+F: the nearest level that shows every live cell, centred on them.
void FitPattern(FieldView& v);
// Whether there are live cells and the window shows none of them.
bool ShowsNoLiveCell(const FieldView& v);
// The view at the zoom in use moves so that the middle of the live cells'
// bounding box (across the plane's edges where that is smaller) lies under the
// cursor box in the window's middle. Nothing is drawn.
void CentreOnPattern(FieldView& v);
