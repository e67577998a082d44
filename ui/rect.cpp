#include "ui/rect.h"

#include "app/program.h"

// Stub: the toolkit is built by the view work.
bool PointInRect(const Program&, const Rect&) { return false; }
void FillRect(Program&, const Rect&, uint8_t) {}
void HidePointerNear(Program&, const Rect&) {}
void DrawCaption(Program&, const CaptionText&) {}
void DrawRaisedFrame(Program&, const Rect&, uint8_t) {}
void EraseFrame(Program&, const Rect&) {}
