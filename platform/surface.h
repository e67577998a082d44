// The 640 x 480 sixteen-colour drawing surface: plain memory, one palette index a pixel.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

class Font;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

class Surface {
 public:
  Surface();

  // Drawing state, as the drawing operations expect it to be set beforehand.
  void SetFillStyle(uint8_t colour) { fill_ = colour & 15; }
  void SetColour(uint8_t colour) { colour_ = colour & 15; }
  uint8_t Colour() const { return colour_; }
  void SetLineThickness(int thickness) { thickness_ = thickness == 3 ? 3 : 1; }
  void SetFont(const Font* font) { font_ = font; }
  const Font* GetFont() const { return font_; }

  // Inclusive filled bar in the fill colour, clipped at the screen edges.
  void Bar(int x1, int y1, int x2, int y2);
  // Both end points drawn; a 3-pixel line is centred on its coordinates.
  void Line(int x1, int y1, int x2, int y2);
  // Outline in the current line thickness and colour.
  void Rectangle(int x1, int y1, int x2, int y2);
  // Code page 866 text centred on (x, y); only the glyphs' strokes are drawn.
  void OutText(int x, int y, std::string_view cp866);
  int TextWidth(std::string_view cp866) const;

  // Save and restore of a block, copy mode.
  static unsigned ImageSize(int x1, int y1, int x2, int y2);
  void GetImage(int x1, int y1, int x2, int y2, uint8_t* buffer) const;
  void PutImage(int x, int y, const uint8_t* buffer);

  uint8_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, uint8_t colour);
  const uint8_t* Pixels() const { return pixels_.data(); }
  // Bumped by every change, so a display knows when to present again.
  uint64_t Version() const { return version_; }

 private:
  void Plot(int x, int y) {
    if (unsigned(x) < unsigned(kScreenWidth) && unsigned(y) < unsigned(kScreenHeight))
      pixels_[size_t(y) * kScreenWidth + x] = colour_;
  }
  void ThinLine(int x1, int y1, int x2, int y2);

  std::vector<uint8_t> pixels_;
  uint8_t fill_ = 15;
  uint8_t colour_ = 15;
  int thickness_ = 1;
  const Font* font_ = nullptr;
  uint64_t version_ = 0;
};

}  // namespace platform
