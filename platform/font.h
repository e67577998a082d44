// Glyphs for the 256 code page 866 bytes, rasterised once from a packaged font.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The Unicode code point that code page 866 byte b stands for.
char32_t Cp866ToUnicode(uint8_t b);
// UTF-8 text converted to code page 866; characters without a byte become '?'.
std::string Utf8ToCp866(std::string_view utf8);
std::string Cp866ToUtf8(std::string_view cp866);

// A name of any bytes (a file's) as code page 866 to show, one byte a
// character: what the code page has (ASCII, Cyrillic, its signs) as itself,
// other characters, control bytes and malformed bytes (one each) as the mark.
constexpr char kUnshownMark = char(0xFE);  // a small square
std::string ShownCp866(std::string_view utf8);
// Where the character that begins at byte i ends, as ShownCp866 counts them.
size_t NextCharacter(std::string_view utf8, size_t i);

class Font {
 public:
  // Loads the font file (TerminusTTF by default, LIFEPLANE_FONT overrides) and
  // rasterises every glyph. False when the file is missing or unreadable.
  bool Load(const std::string& path = DefaultPath());
  static std::string DefaultPath();

  int Width() const { return width_; }
  int Height() const { return height_; }
  // width x height bytes, 1 where the glyph has ink.
  const uint8_t* Glyph(uint8_t code) const { return &glyphs_[size_t(code) * width_ * height_]; }

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> glyphs_;
};

}  // namespace platform
