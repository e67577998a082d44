// The fixed screen layout and the status panel.
#pragma once
#include <cstdint>
#include <string>

#include "ui/screen.h"

namespace life {
class World;
}
struct FieldCursor;
struct ProgressBar;
struct Slider;

// The start-up layout up to the right panel: the background, the widgets under
// the field built in their places, the mouse reset with the pointer of its zone.
void LayOutScreen(Screen& s, ProgressBar& progress, Slider& zoom, Slider& speed);
// The right panel but its menu: the background, the three labels and the
// progress bar's frame. The pointer is the caller's to hide.
void DrawPanelLabels(platform::Surface& g, const ProgressBar& progress, uint8_t language);
// The pattern's name, generation and population, and the cursor line.
void DrawStatus(platform::Surface& g, const life::World& world, const FieldCursor& cursor);
void DrawCursorPoint(platform::Surface& g, const FieldCursor& cursor);

// A count of the status panel: right-aligned to 12 characters; a longer one
// keeps its first 11 and '>' for the cut, as the organism list's numbers do.
std::string CountText(uint64_t v);
// The cursor line's text: x and the negated y, each right-aligned to 8, one space.
std::string CursorPointText(int32_t x, int32_t y);
