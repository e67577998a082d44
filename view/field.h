// The field window onto the plane: zoom, cells, grid and the outside-warning frame.
#pragma once
#include <cstdint>

struct Program;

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

void ComputeZoom(Program& p);
void CentreOnCursor(Program& p);
void ResetCursor(Program& p);
void DrawField(Program& p);
void DrawCell(Program& p, int32_t x, int32_t y, uint8_t colour);
void DrawAllCells(Program& p, uint8_t colour);
void RedrawAllCells(Program& p);
void UpdateFrame(Program& p);
void ChangeZoom(Program& p);

int ZoomLevel(const Program& p);
// Plane cells the window shows on a side (2^32 when it holds the whole plane).
uint64_t WindowCellsPerSide(const Program& p);
// Cells one scroll step moves the view: ScrollStep window cells (pixels below level 1).
int32_t ScrollCells(const Program& p);
// The first plane cell of window column (or row) c, counted from 1.
int32_t PlaneOfColumn(const Program& p, int32_t origin, int32_t c);
// The window column (or row) of plane coordinate v, counted from 1; above
// CellsPerSide (or wrapped below 1) when v is outside the window.
int64_t ColumnOfPlane(const Program& p, int32_t origin, int32_t v);
// Erases the live cells the window shows (light cyan), as DrawAllCells (11)
// does, at a cost that follows the window.
void EraseVisibleCells(Program& p);
// Below level 1 a dead cell's pixel may still hold live cells: DrawCell only
// notes it, and this repaints the window's pixels once the generation is drawn.
void RefreshStaleBlocks(Program& p);
// Zooms by whole levels now (the keys' and the wheel's request).
void ZoomByLevels(Program& p, const ZoomRequest& r);
// Ctrl+F: the nearest level that shows every live cell, centred on them.
void FitPattern(Program& p);
