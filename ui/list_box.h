// The scrolling list: rows of 15 pixels, a selection bar and a scroll bar. It holds
// no items; its descendants answer the text of item n.
#pragma once
#include <cstdint>
#include <string>

#include "ui/rect.h"
#include "ui/screen.h"

struct ScrollPart {
  Rect rect;
  uint8_t code = 0;  // the key code a click on the part stands for
};

// The codes a click on the scroll arrows stands for: no key sends them.
constexpr uint8_t kUpArrowCode = 0x68, kDownArrowCode = 0x70;

class ListBox {
 public:
  ListBox(int16_t x, int16_t y, int32_t rows, int32_t top, int32_t selected);
  virtual ~ListBox() = default;

  // The four virtual operations, in their slot order.
  virtual void Draw(Screen& s);
  virtual std::string ItemText(int32_t n) = 0;
  virtual void MoveSelection(Screen& s, int32_t n);
  virtual void Scroll(Screen& s, int32_t n);

  void DrawItem(platform::Surface& g, int32_t n);
  void DrawScrollBar(platform::Surface& g);
  void UpdateThumb(platform::Surface& g);
  // The list's keys; every key but the close code 1 is used up (key := 0).
  void HandleKey(Screen& s, volatile uint8_t& key);
  // A press and a held button: a click on a scroll part stands for its key.
  void MousePress(Screen& s, volatile uint8_t& key);
  void MouseTrack(Screen& s, volatile uint8_t& key);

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
