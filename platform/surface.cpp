/*
 * Draws into an array of one palette index per pixel, stored row by row, which Present turns into
 * colours. Drawing advances version_, the sign that a new frame is due. Rectangle is built from
 * Line, and Line from one or three ThinLine passes. Text needs a font set first; without one
 * OutText draws nothing and TextWidth gives 0.
 */
#include "platform/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/font.h"

namespace platform {

Surface::Surface() : pixels_(size_t(kScreenWidth) * kScreenHeight, 0) {}

void Surface::Bar(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // Clipping comes after sorting, so a bar wholly off the surface ends with its corners crossed
  // and returns without a version change.
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  y2 = std::min(y2, kScreenHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  for (int y = y1; y <= y2; ++y) std::memset(&pixels_[size_t(y) * kScreenWidth + x1], fill_, size_t(x2 - x1 + 1));
  ++version_;
}

// Error-stepping line with both ends included; dy is kept negative. Both tests use the same e2, so
// one pass may step diagonally: (0,0) to (3,1) plots (0,0), (1,0), (2,1), (3,1).
void Surface::ThinLine(int x1, int y1, int x2, int y2) {
  int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Plot(x1, y1);
    if (x1 == x2 && y1 == y2) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

void Surface::Line(int x1, int y1, int x2, int y2) {
  if (thickness_ == 1) {
    ThinLine(x1, y1, x2, y2);
  } else if (std::abs(x2 - x1) >= std::abs(y2 - y1)) {
    // Mostly horizontal: thickened across y, from end point to end point.
    for (int d = -1; d <= 1; ++d) ThinLine(x1, y1 + d, x2, y2 + d);
  } else {
    for (int d = -1; d <= 1; ++d) ThinLine(x1 + d, y1, x2 + d, y2);
  }
  ++version_;
}

void Surface::Rectangle(int x1, int y1, int x2, int y2) {
  // Sorted corners make the overreach below point outwards.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // A thick outline's corners: the top and bottom sides reach over the
  // left and right ones by the half thickness.
  const int over = thickness_ == 1 ? 0 : 1;
  Line(x1 - over, y1, x2 + over, y1);
  Line(x2, y1, x2, y2);
  Line(x2 + over, y2, x1 - over, y2);
  Line(x1, y2, x1, y1);
}

int Surface::TextWidth(std::string_view text) const { return font_ ? int(text.size()) * font_->Width() : 0; }

// Centres the text on (x, y): five characters 8 wide at x = 100 start at 80. Unset glyph pixels
// leave the background alone.
void Surface::OutText(int x, int y, std::string_view text) {
  if (!font_ || text.empty()) return;
  const int w = font_->Width(), h = font_->Height();
  int left = x - (int(text.size()) * w) / 2;
  int top = y - h / 2;
  for (unsigned char ch : text) {
    const uint8_t* glyph = font_->Glyph(ch);
    for (int gy = 0; gy < h; ++gy)
      for (int gx = 0; gx < w; ++gx)
        if (glyph[gy * w + gx]) Plot(left + gx, top + gy);
    left += w;
  }
  ++version_;
}

unsigned Surface::ImageSize(int x1, int y1, int x2, int y2) {
  return unsigned(std::abs(x2 - x1) + 1) * unsigned(std::abs(y2 - y1) + 1) + 4;
}

// The buffer must hold ImageSize bytes: width and height, low byte first, then the pixels. A 10 by
// 10 area takes 104.
void Surface::GetImage(int x1, int y1, int x2, int y2, uint8_t* buffer) const {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int w = x2 - x1 + 1, h = y2 - y1 + 1;
  buffer[0] = uint8_t(w);
  buffer[1] = uint8_t(w >> 8);
  buffer[2] = uint8_t(h);
  buffer[3] = uint8_t(h >> 8);
  uint8_t* out = buffer + 4;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) *out++ = Pixel(x, y);
}

void Surface::PutImage(int x, int y, const uint8_t* buffer) {
  const int w = buffer[0] | (buffer[1] << 8), h = buffer[2] | (buffer[3] << 8);
  const uint8_t* in = buffer + 4;
  // Pixels off the surface are dropped, but the input still advances, keeping rows aligned.
  for (int dy = 0; dy < h; ++dy)
    for (int dx = 0; dx < w; ++dx) SetPixel(x + dx, y + dy, *in++);
  ++version_;
}

uint8_t Surface::Pixel(int x, int y) const {
  if (unsigned(x) < unsigned(kScreenWidth) && unsigned(y) < unsigned(kScreenHeight))
    return pixels_[size_t(y) * kScreenWidth + x];
  return 0;
}

void Surface::SetPixel(int x, int y, uint8_t colour) {
  // As unsigned, a negative coordinate becomes huge and fails the same test.
  if (unsigned(x) < unsigned(kScreenWidth) && unsigned(y) < unsigned(kScreenHeight)) {
    pixels_[size_t(y) * kScreenWidth + x] = colour & 15;
    ++version_;
  }
}

}  // namespace platform
