/*
 * Shows the rows Top to Bottom of a list numbered from 1 and moves the selection and that window
 * by key or mouse. A click on a scroll part becomes a key code, which HandleKey turns into
 * MoveSelection or Scroll. Both may leave the work of fitting the window to the list to Draw,
 * after which UpdateThumb moves the thumb to match.
 */
#include "ui/list_box.h"

#include <algorithm>

#include "platform/colours.h"
#include "platform/scan_codes.h"
#include "platform/surface.h"
#include "ui/mouse.h"

namespace {

namespace scan = platform::scan;
using platform::kBlack;
using platform::kBrown;
using platform::kLightBlue;
using platform::kLightGrey;
using platform::kWhite;
using platform::Surface;

constexpr int16_t kRowHeight = 15;

void VerticalLine(Surface& g, int16_t x, int16_t y1, int16_t y2) {
  g.SetLineThickness(1);
  g.SetColour(kBrown);
  g.Line(x, y1, x, y2);
}

}  // namespace

// The items take 140 pixels and the scroll bar the columns from x + 140 to x + 150. The page areas
// start one pixel row high, and ThumbGeometry later stretches them to the thumb. Bottom may lie
// past the end of the list until the first Draw.
ListBox::ListBox(int16_t x, int16_t y, int32_t rows, int32_t top, int32_t selected)
    : Rows(rows), Top(top), Bottom(top + rows - 1), Selected(selected) {
  const int16_t height = int16_t(kRowHeight * rows);
  Bounds = {x, y, int16_t(x + 150), int16_t(y + height)};
  ItemArea = {x, y, int16_t(x + 139), int16_t(y + height - 1)};
  SelectionBar = {x, y, int16_t(x + 139), int16_t(y + kRowHeight - 1)};
  const int16_t sx1 = int16_t(x + 140), sx2 = int16_t(x + 150);
  UpArrow = {{sx1, y, sx2, int16_t(y + 10)}, kUpArrowCode};
  PageUpArea = {{sx1, int16_t(y + 10), sx2, int16_t(y + 10)}, scan::kPageUp};
  PageDownArea = {{sx1, int16_t(y + height - 11), sx2, int16_t(y + height - 11)}, scan::kPageDown};
  Thumb = {{sx1, int16_t(PageUpArea.rect.y2 + 1), sx2, int16_t(PageDownArea.rect.y1 - 1)}, 0};
  DownArrow = {{sx1, int16_t(y + height - 10), sx2, int16_t(y + height)}, kDownArrowCode};
}

int32_t ListBox::Track() const { return DownArrow.rect.y1 - UpArrow.rect.y2 - 1; }

void ListBox::ThumbGeometry() {
  const int64_t track = Track();
  if (Count > 0) {
    // 64-bit products: a list of a few million items must not wrap the arithmetic.
    Thumb.rect.y1 = int16_t(UpArrow.rect.y2 + 1 + (int64_t(Top - 1) * track) / Count);
    Thumb.rect.y2 = int16_t(Thumb.rect.y1 + (int64_t(Bottom - Top + 1) * track) / Count);
  } else {
    // Nothing to scroll: the thumb is the whole track, as for a list that fits.
    Thumb.rect.y1 = int16_t(UpArrow.rect.y2 + 1);
    Thumb.rect.y2 = int16_t(Thumb.rect.y1 + track);
  }
  // The page areas fill what the thumb leaves, so they must follow each change of it.
  PageUpArea.rect.y2 = int16_t(Thumb.rect.y1 - 1);
  PageDownArea.rect.y1 = int16_t(Thumb.rect.y2 + 1);
}

void ListBox::Draw(Screen& s) {
  FillRect(s.gfx, ItemArea, kWhite);
  // Rows are numbered from 1, so the text for 0 is dropped. The call comes before Count is read,
  // so a descendant that updates Count in it is heeded in this same draw.
  ItemText(0);
  if (Bottom > Count) {
    // The window slides up by the excess, but not past row 1: 36 to 45 in a list of 40 becomes 31
    // to 40.
    Top = std::max<int32_t>(1, Top + (Count - Bottom));
    Bottom = Count;
  }
  // A window that shrank with a short list grows back when the list has grown,
  // or it would keep showing only the old number of rows.
  if (Bottom - Top + 1 < Rows && Bottom < Count) Bottom = std::min(Count, Top + Rows - 1);
  if (Selected > Count) Selected = Count;
  if (Top < 1) {
    // A window moved above the list keeps its height: -9 to 0 becomes 1 to 10. Bottom must be
    // computed while Top still has its old value.
    Bottom = Bottom - Top + 1;
    Top = 1;
  }
  // Comes after the clamp to Count, so an empty list ends with 1 selected, not 0.
  if (Selected < 1) Selected = 1;
  SelectionBar.y1 = int16_t(Bounds.y1 + (Selected - Top) * kRowHeight);
  SelectionBar.y2 = int16_t(SelectionBar.y1 + kRowHeight - 1);
  // An empty list has nothing selected to show.
  if (Count > 0) FillRect(s.gfx, SelectionBar, kLightBlue);
  for (int32_t k = Top; k <= Bottom; ++k) DrawItem(s.gfx, k);
}

void ListBox::DrawItem(Surface& g, int32_t n) {
  const int16_t x1 = Bounds.x1, x2 = int16_t(Bounds.x1 + 140);
  const int16_t y1 = int16_t(Bounds.y1 + (n - Top) * kRowHeight), y2 = int16_t(y1 + kRowHeight - 1);
  std::string text = ItemText(n);
  if (text.size() > 25) text.resize(25);
  g.SetColour(kBlack);
  g.OutText((x1 + x2) / 2 + 5, (y1 + y2) / 2 - 2, text);
}

void ListBox::DrawScrollBar(Surface& g) {
  // The thumb and page rectangles drawn below depend on this.
  ThumbGeometry();
  FillRect(g, {UpArrow.rect.x1, Bounds.y1, DownArrow.rect.x2, Bounds.y2}, kLightGrey);
  DrawRaisedFrame(g, UpArrow.rect, kBrown);
  DrawRaisedFrame(g, Thumb.rect, kBrown);
  DrawRaisedFrame(g, DownArrow.rect, kBrown);

  g.SetLineThickness(1);
  g.SetColour(kBrown);
  const Rect& u = UpArrow.rect;
  g.Line(u.x1 + 2, u.y1 + 7, u.x2 - 3, u.y1 + 7);
  g.Line(u.x2 - 3, u.y1 + 7, u.x1 + 5, u.y1 + 3);
  g.Line(u.x1 + 5, u.y1 + 3, u.x1 + 2, u.y1 + 7);
  const Rect& d = DownArrow.rect;
  g.Line(d.x1 + 2, d.y2 - 7, d.x2 - 3, d.y2 - 7);
  g.Line(d.x2 - 3, d.y2 - 7, d.x1 + 5, d.y2 - 3);
  g.Line(d.x1 + 5, d.y2 - 3, d.x1 + 2, d.y2 - 7);

  for (const Rect* r : {&PageUpArea.rect, &PageDownArea.rect}) {
    VerticalLine(g, r->x1, r->y1, r->y2);
    VerticalLine(g, r->x2, r->y1, r->y2);
  }
}

void ListBox::UpdateThumb(Surface& g) {
  // The old thumb is wiped before ThumbGeometry overwrites its rectangle. The two side lines
  // restore the look of the page areas where it stood.
  FillRect(g, Thumb.rect, kLightGrey);
  VerticalLine(g, Thumb.rect.x1, Thumb.rect.y1, Thumb.rect.y2);
  VerticalLine(g, Thumb.rect.x2, Thumb.rect.y1, Thumb.rect.y2);
  ThumbGeometry();
  DrawRaisedFrame(g, Thumb.rect, kBrown);
}

void ListBox::MoveSelection(Screen& s, int32_t n) {
  if (Count < 1) {
    // An empty list: the bar stays on the first row and nothing is drawn.
    Selected = 1;
    return;
  }
  // Any step is allowed, as the result is clamped to the list.
  Selected += n;
  if (Selected < 1) Selected = 1;
  if (Selected > Count) Selected = Count;
  HidePointerNear(s.mouse, Bounds);
  if (Selected < Top || Selected > Bottom) {
    // The window moves by the full step even if that takes it off the list, and Draw pulls it
    // back. From item 5 in rows 1 to 10 of 40, End steps 35: the window becomes 36 to 45, then 31
    // to 40.
    Top += n;
    Bottom += n;
    Draw(s);
    UpdateThumb(s.gfx);
  } else {
    FillRect(s.gfx, SelectionBar, kWhite);
    // Selected has already changed, so the row to repaint as unselected is worked out from where
    // the bar still stands.
    DrawItem(s.gfx, Top + (SelectionBar.y1 - Bounds.y1) / kRowHeight);
    SelectionBar.y1 = int16_t(Bounds.y1 + (Selected - Top) * kRowHeight);
    SelectionBar.y2 = int16_t(SelectionBar.y1 + kRowHeight - 1);
    FillRect(s.gfx, SelectionBar, kLightBlue);
    DrawItem(s.gfx, Selected);
  }
  ShowPointer(s.mouse);
}

void ListBox::Scroll(Screen& s, int32_t n) {
  // The window scrolls only if it fits whole, and the selection goes with it, staying on the same
  // screen row. At either end the selection moves instead.
  if (Top + n >= 1 && Bottom + n <= Count) {
    Selected += n;
    Bottom += n;
    Top += n;
    HidePointerNear(s.mouse, Bounds);
    Draw(s);
    UpdateThumb(s.gfx);
    ShowPointer(s.mouse);
  } else {
    MoveSelection(s, n);
  }
}

void ListBox::HandleKey(Screen& s, volatile uint8_t& key) {
  switch (key) {
    case scan::kUp: MoveSelection(s, -1); break;
    case scan::kDown: MoveSelection(s, +1); break;
    case scan::kPageUp: MoveSelection(s, -(Bottom - Top + 1)); break;
    case scan::kPageDown: MoveSelection(s, Bottom - Top + 1); break;
    // This aims at item 0, which MoveSelection clamps to 1.
    case scan::kHome: MoveSelection(s, -Selected); break;
    case scan::kEnd: MoveSelection(s, Count - Selected); break;
    case kUpArrowCode: Scroll(s, -1); break;
    case kDownArrowCode: Scroll(s, +1); break;
    default: break;
  }
  if (key != scan::kEsc) key = 0;
}

void ListBox::MousePress(Screen& s, volatile uint8_t& key) {
  const Mouse& m = s.mouse;
  // The row under the pointer is turned into a step from the current selection. A click below the
  // last item selects that last item.
  if (PointInRect(m, ItemArea)) MoveSelection(s, Top + (m.MouseY - Bounds.y1) / kRowHeight - Selected);
  // A value of 0 or more marks a drag and holds where on the thumb it was gripped, so the thumb
  // does not jump to the pointer.
  if (PointInRect(m, Thumb.rect)) DragOffset = int16_t(m.MouseY - Thumb.rect.y1);
  MouseTrack(s, key);
}

void ListBox::MouseTrack(Screen& s, volatile uint8_t& key) {
  const Mouse& m = s.mouse;
  if (DragOffset >= 0) {
    if (UpArrow.rect.x1 - 5 < m.MouseX && m.MouseX < Bounds.x2) {
      // Pixels moved become items, rounded towards zero: with 40 items on a track of 129, 3 pixels
      // give 0 and 4 give 1. The distance is taken from the thumb's present place, so once it has
      // moved only the rest counts.
      int32_t d = int32_t((int64_t(m.MouseY - Thumb.rect.y1 - DragOffset) * Count) / Track());
      // The limit keeps the step within what Scroll can do with the whole window, so a drag does
      // not fall back to moving the selection alone.
      if (Bottom + d > Count)
        d = Count - Bottom;
      else if (Top + d < 1)
        d = 1 - Top;
      if (d != 0) Scroll(s, d);
    }
    return;
  }
  // One part acts: the first that holds the pointer. The arrow's last pixel
  // row is also the page-up area's first, and a part's action moves the thumb
  // and the page areas under a pointer that stays where it was.
  for (ScrollPart* part : {&UpArrow, &PageUpArea, &Thumb, &PageDownArea, &DownArrow}) {
    if (!PointInRect(m, part->rect)) continue;
    key = part->code;
    HandleKey(s, key);
    break;
  }
}
