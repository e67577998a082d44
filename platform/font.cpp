#include "platform/font.h"

// Stub: the real font loading comes with the platform work.
namespace platform {
char32_t Cp866ToUnicode(uint8_t b) { return b; }
std::string Utf8ToCp866(std::string_view utf8) { return std::string(utf8); }
std::string Cp866ToUtf8(std::string_view cp866) { return std::string(cp866); }
bool Font::Load(const std::string&) {
  width_ = 6;
  height_ = 12;
  glyphs_.assign(256 * 72, 0);
  return true;
}
std::string Font::DefaultPath() { return ""; }
}  // namespace platform
