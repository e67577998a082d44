// What a widget draws on: the surface, and the mouse pointer, which is hidden
// while a drawing goes on under it.
#pragma once

namespace platform {
class Surface;
}
struct Mouse;

struct Screen {
  platform::Surface& gfx;
  Mouse& mouse;
};
