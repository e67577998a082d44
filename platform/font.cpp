/*
 * Translates text between UTF-8 and code page 866 and rasterises one fixed-size bitmap for each of
 * the 256 bytes. A single compile-time table gives the code point of a byte; a hash map inverted
 * from it on first use serves the other direction. Text going to code page 866 is decoded one
 * sequence at a time and looked up in that map, while font loading walks the same table, so a
 * converted byte is also the index of its glyph. The conversions need no loaded font.
 */
#include "platform/font.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <glob.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <unordered_map>

namespace platform {

namespace {

// Code page 866: the PC graphic characters below 0x20 and at 0x7F, ASCII,
// Cyrillic in two blocks around the box-drawing characters, then the extras.
constexpr std::array<char16_t, 256> kCp866 = [] {
  std::array<char16_t, 256> t{};
  constexpr char16_t low[32] = {0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
                                0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
                                0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
  constexpr char16_t box[48] = {0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563,
                                0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
                                0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
                                0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
                                0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580};
  constexpr char16_t high[16] = {0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
                                 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};
  // Together these steps fill each of the 256 slots exactly once: 32 + 95 + 1 + 48 + 48 + 16 + 16.
  for (int i = 0; i < 32; ++i) t[i] = low[i];
  for (int i = 0x20; i < 0x7F; ++i) t[i] = char16_t(i);
  t[0x7F] = 0x2302;
  for (int i = 0; i < 48; ++i) t[0x80 + i] = char16_t(0x0410 + i);  // А..Я а..п
  for (int i = 0; i < 48; ++i) t[0xB0 + i] = box[i];
  for (int i = 0; i < 16; ++i) t[0xE0 + i] = char16_t(0x0440 + i);  // р..я
  for (int i = 0; i < 16; ++i) t[0xF0 + i] = high[i];
  return t;
}();

const std::unordered_map<char32_t, uint8_t>& ReverseTable() {
  // Built on the first call and never freed, so the reference stays valid even for code that runs
  // during program exit.
  static const auto* table = [] {
    auto* m = new std::unordered_map<char32_t, uint8_t>();
    for (int b = 0; b < 256; ++b) m->emplace(kCp866[b], uint8_t(b));
    return m;
  }();
  return *table;
}

// Decodes one UTF-8 sequence at s[i]; malformed input yields U+FFFD and moves on by one byte.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  // The caller guarantees i < s.size(). Every path advances i by at least one, which is what ends
  // the callers' loops.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  int extra = 0;
  char32_t cp = 0, min = 0;
  if (c < 0x80) {
    ++i;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    // min is the smallest code point that needs this length. The bytes D0 96 give 0x10, then 0x10
    // << 6 | 0x16 = U+0416.
    extra = 1, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, cp = c & 0x07, min = 0x10000;
  } else {
    ++i;
    return 0xFFFD;
  }
  // The sequence would run past the end of the text; stopping here keeps the loop below from
  // reading out of bounds.
  if (i + size_t(extra) >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Refuses overlong forms, surrogates and values beyond Unicode. C0 AF decodes to 0x2F, below min
  // 0x80, so each of its two bytes yields its own U+FFFD.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += size_t(extra) + 1;
  return cp;
}

// Three bytes are enough because the code points come from a table of 16-bit values.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

}  // namespace

char32_t Cp866ToUnicode(uint8_t b) { return kCp866[b]; }

std::string Utf8ToCp866(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  const auto& reverse = ReverseTable();
  for (size_t i = 0; i < utf8.size();) {
    const char32_t cp = NextCodePoint(utf8, i);
    // The table holds graphic signs below 0x20, so a line feed has no entry and becomes '?', while
    // U+263A becomes byte 0x01.
    const auto it = reverse.find(cp);
    out += it == reverse.end() ? '?' : char(it->second);
  }
  return out;
}

size_t NextCharacter(std::string_view utf8, size_t i) {
  // The decoder reads s[i] unconditionally, so a position at or past the end must be answered
  // here.
  if (i >= utf8.size()) return utf8.size();
  NextCodePoint(utf8, i);
  return i;
}

std::string ShownCp866(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  const auto& reverse = ReverseTable();
  for (size_t i = 0; i < utf8.size();) {
    const char32_t cp = NextCodePoint(utf8, i);
    // NUL is the one control character the table does contain; without this test it would come out
    // as byte 0 instead of the mark.
    const auto it = cp < 0x20 || cp == 0x7F ? reverse.end() : reverse.find(cp);
    out += it == reverse.end() ? kUnshownMark : char(it->second);
  }
  return out;
}

std::string Cp866ToUtf8(std::string_view cp866) {
  std::string out;
  out.reserve(cp866.size() * 2);
  for (unsigned char b : cp866) AppendUtf8(out, kCp866[b]);
  return out;
}

std::string Font::DefaultPath() {
  // An empty variable counts as unset.
  if (const char* env = std::getenv("LIFEPLANE_FONT"); env && *env) return env;
  // The regular face only: the package also ships bold and italic files.
  std::string found;
  glob_t g{};
  if (glob("/usr/share/fonts/truetype/terminus/TerminusTTF-[0-9]*.ttf", 0, nullptr, &g) == 0 && g.gl_pathc > 0)
    found = g.gl_pathv[g.gl_pathc - 1];  // sorted: the newest version last
  globfree(&g);
  return found.empty() ? "/usr/share/fonts/truetype/terminus/TerminusTTF.ttf" : found;
}

// The bitmaps are built in a local vector and the members change only at the end, so a failed load
// leaves an earlier font usable. Each exit after a successful TTF_Init pairs it with TTF_Quit.
bool Font::Load(const std::string& path) {
  constexpr int kPixelSize = 12;
  if (path.empty()) return false;
  if (TTF_Init() != 0) return false;
  TTF_Font* font = TTF_OpenFont(path.c_str(), kPixelSize);
  if (!font) {
    TTF_Quit();
    return false;
  }
  TTF_SetFontHinting(font, TTF_HINTING_MONO);

  // A monospaced cell: the advance of a Latin letter by the font's line height.
  int advance = 0;
  if (TTF_GlyphMetrics32(font, 'M', nullptr, nullptr, nullptr, nullptr, &advance) != 0 || advance <= 0) {
    TTF_CloseFont(font);
    TTF_Quit();
    return false;
  }
  const int w = advance, h = TTF_FontHeight(font);
  std::vector<uint8_t> glyphs(size_t(256) * w * h, 0);
  const SDL_Color ink{255, 255, 255, 255};
  for (int code = 0; code < 256; ++code) {
    const char32_t cp = kCp866[code];
    // Skipped codes keep the zeros the vector was filled with and so draw as blank cells.
    if (cp == 0 || cp == ' ' || cp == 0x00A0 || !TTF_GlyphIsProvided32(font, cp)) continue;
    SDL_Surface* s = TTF_RenderGlyph32_Solid(font, cp, ink);
    if (!s) continue;
    // Solid rendering gives an 8-bit surface whose index 0 is the background.
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    const auto* pixels = static_cast<const uint8_t*>(s->pixels);
    uint8_t* cell = &glyphs[size_t(code) * w * h];
    // A glyph larger than the cell is clipped, so it cannot spill into the next code's bitmap.
    // Source rows are stepped by pitch, which may exceed the surface width.
    for (int y = 0; y < std::min(h, s->h); ++y)
      for (int x = 0; x < std::min(w, s->w); ++x) cell[y * w + x] = pixels[y * s->pitch + x] != 0;
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
  }
  TTF_CloseFont(font);
  TTF_Quit();
  width_ = w;
  height_ = h;
  glyphs_ = std::move(glyphs);
  return true;
}

}  // namespace platform
