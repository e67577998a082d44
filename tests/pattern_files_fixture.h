// Whole-program scenarios about pattern files: a session in a fresh directory,
// a script, and a check that a given caption is what the message box shows.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/menu.h"
#include "panels/captions.h"
#include "tests/dialog_script.h"
#include "tests/harness.h"
#include "tests/life_check.h"
#include "ui/rect.h"

namespace pftest {

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
inline void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
inline std::string Records(const std::vector<lifetest::Cell>& cells) {
  std::string s;
  for (const auto& [x, y] : cells)
    for (int32_t v : {x, y})
      for (int i = 0; i < 4; ++i) s.push_back(char((uint32_t(v) >> (8 * i)) & 0xFF));
  return s;
}

// The pixels of a message box showing the caption (or of the caption in other
// colours), drawn on a separate surface.
inline std::vector<uint8_t> CaptionPixels(const CaptionText& c, uint8_t language, uint8_t paper = 15, uint8_t ink = 0) {
  Session ref;
  ref.Start();
  ref.program.Language = language;
  FillRect(ref.program.gfx, c.rect, paper);
  ref.program.gfx.SetColour(ink);
  DrawCaption(ref.program.gfx, c, ref.program.Language);
  std::vector<uint8_t> px;
  for (int y = c.rect.y1; y <= c.rect.y2; ++y)
    for (int x = c.rect.x1; x <= c.rect.x2; ++x) px.push_back(ref.Pixel(x, y));
  return px;
}
inline std::vector<uint8_t> CaptionPixels(int n, uint8_t language) { return CaptionPixels(GetCaption(n), language); }

// Built before a session runs: a second program must not start inside a running one.
inline const std::vector<uint8_t>& Reference(int n, uint8_t language) {
  static std::vector<uint8_t> cache[2][33];
  std::vector<uint8_t>& r = cache[language & 1][n];
  if (r.empty()) r = CaptionPixels(n, language & 1);
  return r;
}

// True when the caption's rectangle shows these pixels.
inline bool ShowsPixels(Session& s, const CaptionText& c, const std::vector<uint8_t>& ref) {
  size_t i = 0;
  for (int y = c.rect.y1; y <= c.rect.y2; ++y)
    for (int x = c.rect.x1; x <= c.rect.x2; ++x)
      if (s.Pixel(x, y) != ref[i++]) return false;
  return true;
}

// True when the message box area shows caption n in the session's language.
inline bool Shows(Session& s, int n) { return ShowsPixels(s, GetCaption(n), Reference(n, s.program.Language)); }

class Scenario : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (int n : {18, 19, 20, 24, 25, 26, 27, 28, 29, 30, 31, 32})
      for (uint8_t lang : {0, 1}) Reference(n, lang);
  }
  ScopedTempDir dir;
  Session s;
  DialogScript script{s};
  Program& p = s.program;
};

const std::vector<lifetest::Cell> kGlider = {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};

}  // namespace pftest
