// The second hot-keys page: every addition's key, one line each in both
// languages, and the line on the first page that leads to it.
#pragma once
#include <cstdint>
#include <vector>

#include "ui/rect.h"
#include "ui/screen.h"

// The widest a line of the page may be, in characters: what the 150-pixel
// white box holds with a few pixels to spare.
constexpr size_t kAdditionsLineWidth = 23;

// On the first page's free row, under the described lines: "ДОПОЛНЕНИЯ: PgDn".
const CaptionText& AdditionsPageHint();
// The second page's lines, top first: its title, the additions, the way back.
const std::vector<CaptionText>& AdditionsPageLines();
// Draws the second page over the first page's upper box; the rest of the page
// (its lower box) stays as the first page drew it.
void DrawAdditionsPage(Screen& s, uint8_t language);
