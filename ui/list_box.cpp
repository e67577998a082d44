#include "ui/list_box.h"

#include <algorithm>

#include "app/program.h"
#include "ui/mouse.h"

namespace {

constexpr int16_t kRowHeight = 15;
constexpr uint8_t kBlack = 0, kBlue = 9, kBrown = 6, kGrey = 7, kWhite = 15;

void VerticalLine(Program& p, int16_t x, int16_t y1, int16_t y2) {
  p.gfx.SetLineThickness(1);
  p.gfx.SetColour(kBrown);
  p.gfx.Line(x, y1, x, y2);
}

}  // namespace

ListBox::ListBox(int16_t x, int16_t y, int32_t rows, int32_t top, int32_t selected)
    : Rows(rows), Top(top), Bottom(top + rows - 1), Selected(selected) {
  const int16_t height = int16_t(kRowHeight * rows);
  Bounds = {x, y, int16_t(x + 150), int16_t(y + height)};
  ItemArea = {x, y, int16_t(x + 139), int16_t(y + height - 1)};
  SelectionBar = {x, y, int16_t(x + 139), int16_t(y + kRowHeight - 1)};
  const int16_t sx1 = int16_t(x + 140), sx2 = int16_t(x + 150);
  UpArrow = {{sx1, y, sx2, int16_t(y + 10)}, 0x68};
  PageUpArea = {{sx1, int16_t(y + 10), sx2, int16_t(y + 10)}, 0x49};
  PageDownArea = {{sx1, int16_t(y + height - 11), sx2, int16_t(y + height - 11)}, 0x51};
  Thumb = {{sx1, int16_t(PageUpArea.rect.y2 + 1), sx2, int16_t(PageDownArea.rect.y1 - 1)}, 0};
  DownArrow = {{sx1, int16_t(y + height - 10), sx2, int16_t(y + height)}, 0x70};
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
  PageUpArea.rect.y2 = int16_t(Thumb.rect.y1 - 1);
  PageDownArea.rect.y1 = int16_t(Thumb.rect.y2 + 1);
}

void ListBox::Draw(Program& p) {
  FillRect(p, ItemArea, kWhite);
  ItemText(p, 0);
  if (Bottom > Count) {
    Top = std::max<int32_t>(1, Top + (Count - Bottom));
    Bottom = Count;
  }
  // A window that shrank with a short list grows back when the list has grown,
  // or it would keep showing only the old number of rows.
  if (Bottom - Top + 1 < Rows && Bottom < Count) Bottom = std::min(Count, Top + Rows - 1);
  if (Selected > Count) Selected = Count;
  if (Top < 1) {
    Bottom = Bottom - Top + 1;
    Top = 1;
  }
  if (Selected < 1) Selected = 1;
  SelectionBar.y1 = int16_t(Bounds.y1 + (Selected - Top) * kRowHeight);
  SelectionBar.y2 = int16_t(SelectionBar.y1 + kRowHeight - 1);
  // An empty list has nothing selected to show.
  if (Count > 0) FillRect(p, SelectionBar, kBlue);
  for (int32_t k = Top; k <= Bottom; ++k) DrawItem(p, k);
}

void ListBox::DrawItem(Program& p, int32_t n) {
  const int16_t x1 = Bounds.x1, x2 = int16_t(Bounds.x1 + 140);
  const int16_t y1 = int16_t(Bounds.y1 + (n - Top) * kRowHeight), y2 = int16_t(y1 + kRowHeight - 1);
  std::string text = ItemText(p, n);
  if (text.size() > 25) text.resize(25);
  p.gfx.SetColour(kBlack);
  p.gfx.OutText((x1 + x2) / 2 + 5, (y1 + y2) / 2 - 2, text);
}

void ListBox::DrawScrollBar(Program& p) {
  ThumbGeometry();
  FillRect(p, {UpArrow.rect.x1, Bounds.y1, DownArrow.rect.x2, Bounds.y2}, kGrey);
  DrawRaisedFrame(p, UpArrow.rect, kBrown);
  DrawRaisedFrame(p, Thumb.rect, kBrown);
  DrawRaisedFrame(p, DownArrow.rect, kBrown);

  p.gfx.SetLineThickness(1);
  p.gfx.SetColour(kBrown);
  const Rect& u = UpArrow.rect;
  p.gfx.Line(u.x1 + 2, u.y1 + 7, u.x2 - 3, u.y1 + 7);
  p.gfx.Line(u.x2 - 3, u.y1 + 7, u.x1 + 5, u.y1 + 3);
  p.gfx.Line(u.x1 + 5, u.y1 + 3, u.x1 + 2, u.y1 + 7);
  const Rect& d = DownArrow.rect;
  p.gfx.Line(d.x1 + 2, d.y2 - 7, d.x2 - 3, d.y2 - 7);
  p.gfx.Line(d.x2 - 3, d.y2 - 7, d.x1 + 5, d.y2 - 3);
  p.gfx.Line(d.x1 + 5, d.y2 - 3, d.x1 + 2, d.y2 - 7);

  for (const Rect* r : {&PageUpArea.rect, &PageDownArea.rect}) {
    VerticalLine(p, r->x1, r->y1, r->y2);
    VerticalLine(p, r->x2, r->y1, r->y2);
  }
}

void ListBox::UpdateThumb(Program& p) {
  FillRect(p, Thumb.rect, kGrey);
  VerticalLine(p, Thumb.rect.x1, Thumb.rect.y1, Thumb.rect.y2);
  VerticalLine(p, Thumb.rect.x2, Thumb.rect.y1, Thumb.rect.y2);
  ThumbGeometry();
  DrawRaisedFrame(p, Thumb.rect, kBrown);
}

void ListBox::MoveSelection(Program& p, int32_t n) {
  if (Count < 1) {
    // An empty list: the bar stays on the first row and nothing is drawn.
    Selected = 1;
    return;
  }
  Selected += n;
  if (Selected < 1) Selected = 1;
  if (Selected > Count) Selected = Count;
  HidePointerNear(p, Bounds);
  if (Selected < Top || Selected > Bottom) {
    Top += n;
    Bottom += n;
    Draw(p);
    UpdateThumb(p);
  } else {
    FillRect(p, SelectionBar, kWhite);
    DrawItem(p, Top + (SelectionBar.y1 - Bounds.y1) / kRowHeight);
    SelectionBar.y1 = int16_t(Bounds.y1 + (Selected - Top) * kRowHeight);
    SelectionBar.y2 = int16_t(SelectionBar.y1 + kRowHeight - 1);
    FillRect(p, SelectionBar, kBlue);
    DrawItem(p, Selected);
  }
  ShowPointer(p);
}

void ListBox::Scroll(Program& p, int32_t n) {
  if (Top + n >= 1 && Bottom + n <= Count) {
    Selected += n;
    Bottom += n;
    Top += n;
    HidePointerNear(p, Bounds);
    Draw(p);
    UpdateThumb(p);
    ShowPointer(p);
  } else {
    MoveSelection(p, n);
  }
}

void ListBox::HandleKey(Program& p) {
  switch (p.PendingKey) {
    case 0x48: MoveSelection(p, -1); break;
    case 0x50: MoveSelection(p, +1); break;
    case 0x49: MoveSelection(p, -(Bottom - Top + 1)); break;
    case 0x51: MoveSelection(p, Bottom - Top + 1); break;
    case 0x47: MoveSelection(p, -Selected); break;
    case 0x4F: MoveSelection(p, Count - Selected); break;
    case 0x68: Scroll(p, -1); break;
    case 0x70: Scroll(p, +1); break;
    default: break;
  }
  if (p.PendingKey != 1) p.PendingKey = 0;
}

void ListBox::MousePress(Program& p) {
  if (PointInRect(p, ItemArea)) MoveSelection(p, Top + (p.MouseY - Bounds.y1) / kRowHeight - Selected);
  if (PointInRect(p, Thumb.rect)) DragOffset = int16_t(p.MouseY - Thumb.rect.y1);
  MouseTrack(p);
}

void ListBox::MouseTrack(Program& p) {
  if (DragOffset >= 0) {
    if (UpArrow.rect.x1 - 5 < p.MouseX && p.MouseX < Bounds.x2) {
      int32_t d = int32_t((int64_t(p.MouseY - Thumb.rect.y1 - DragOffset) * Count) / Track());
      if (Bottom + d > Count)
        d = Count - Bottom;
      else if (Top + d < 1)
        d = 1 - Top;
      if (d != 0) Scroll(p, d);
    }
    return;
  }
  // One part acts: the first that holds the pointer. The arrow's last pixel
  // row is also the page-up area's first, and a part's action moves the thumb
  // and the page areas under a pointer that stays where it was.
  for (ScrollPart* part : {&UpArrow, &PageUpArea, &Thumb, &PageDownArea, &DownArrow}) {
    if (!PointInRect(p, part->rect)) continue;
    p.PendingKey = part->code;
    HandleKey(p);
    break;
  }
}
