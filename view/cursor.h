// The cursor box on the field and scrolling of the view.
#pragma once
#include <cstdint>
#include <vector>

struct FieldView;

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
bool InitCursor(FieldCursor& c);
void DoneCursor(FieldCursor& c);
void SaveAndDrawBox(FieldView& v);
void RestoreBox(FieldView& v);
void MoveCursor(FieldView& v, int32_t dx, int32_t dy);
// The cursor box to the window cell under screen point (x, y).
void JumpToPointer(FieldView& v, int16_t x, int16_t y);
// The view and the cursor's plane cell move by the request.
void ScrollView(FieldView& v, ScrollRequest r);
