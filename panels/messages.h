// The hot-keys page and the message boxes, as they are drawn.
#pragma once
#include <cstdint>

#include "ui/rect.h"
#include "ui/screen.h"

// The one line under "ABOUT" on the hot-keys page, the same in both languages.
extern const char kCreditLine[];

void DrawHelpPage(Screen& s, uint8_t language);
// Caption `number` in a white box over the dialog's header. The pointer is the
// caller's to hide.
void DrawMessage(platform::Surface& g, int number, uint8_t language);
void DrawMessage(platform::Surface& g, const CaptionText& caption, uint8_t language);
