#include "ui/list_box.h"

#include "app/program.h"

// Stub: the list box is built by the dialogs work.
ListBox::ListBox(int16_t, int16_t, int32_t rows, int32_t top, int32_t selected)
    : Rows(rows), Top(top), Bottom(top + rows - 1), Selected(selected) {}
void ListBox::Draw(Program&) {}
void ListBox::MoveSelection(Program&, int32_t) {}
void ListBox::Scroll(Program&, int32_t) {}
void ListBox::DrawItem(Program&, int32_t) {}
void ListBox::DrawScrollBar(Program&) {}
void ListBox::UpdateThumb(Program&) {}
void ListBox::HandleKey(Program&) {}
void ListBox::MousePress(Program&) {}
void ListBox::MouseTrack(Program&) {}
void ListBox::ThumbGeometry() {}
