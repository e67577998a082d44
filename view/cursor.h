// The cursor box on the field and scrolling of the view.
#pragma once
#include <cstdint>
#include <vector>

struct Program;

struct FieldCursor {
  int16_t boxX1 = 0, boxY1 = 0, boxX2 = 0, boxY2 = 0;
  int16_t column = 0, row = 0;
  int32_t planeX = 0, planeY = 0;
  std::vector<uint8_t> image;  // the saved block under the box
};

struct ScrollRequest {
  int32_t dx = 0, dy = 0;
};

// False when the image buffer cannot be had.
bool InitCursor(Program& p);
void DoneCursor(Program& p);
void SaveAndDrawBox(Program& p);
void RestoreBox(Program& p);
void MoveCursor(Program& p, int32_t dx, int32_t dy);
void JumpToPointer(Program& p);
void ScrollView(Program& p);
