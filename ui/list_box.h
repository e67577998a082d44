// The scrolling list: rows of 15 pixels, a selection bar and a scroll bar. It holds
// no items; its descendants answer the text of item n.
#pragma once
#include <cstdint>
#include <string>

#include "ui/rect.h"

struct ScrollPart {
  Rect rect;
  uint8_t code = 0;  // the key code a click on the part stands for
};

class ListBox {
 public:
  ListBox(int16_t x, int16_t y, int32_t rows, int32_t top, int32_t selected);
  virtual ~ListBox() = default;

  // The four virtual operations, in their slot order.
  virtual void Draw(Program& p);
  virtual std::string ItemText(Program& p, int32_t n) = 0;
  virtual void MoveSelection(Program& p, int32_t n);
  virtual void Scroll(Program& p, int32_t n);

  void DrawItem(Program& p, int32_t n);
  void DrawScrollBar(Program& p);
  void UpdateThumb(Program& p);
  void HandleKey(Program& p);
  void MousePress(Program& p);
  void MouseTrack(Program& p);

  Rect Bounds;
  int32_t Rows;
  int32_t Top, Bottom, Selected, Count = 0;
  Rect ItemArea;
  Rect SelectionBar;
  ScrollPart UpArrow, PageUpArea, Thumb, PageDownArea, DownArrow;
  int16_t DragOffset = -1;

 protected:
  void ThumbGeometry();
  // Pixels between the arrows: 15 x Rows - 21.
  int32_t Track() const;
};
