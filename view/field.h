// The field window onto the plane: zoom, cells, grid and the outside-warning frame.
#pragma once
#include <cstdint>

struct Program;

constexpr int16_t kZoomTable[12] = {1, 2, 3, 4, 5, 6, 7, 10, 12, 14, 15, 20};

// Plane arithmetic wraps around at 32 bits, as the coordinates do.
inline int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t WrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

struct FrameState {
  uint8_t drawn = 1;
  uint8_t wanted = 0;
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
