/*
 * Checks the two-way mapping between CP866 bytes and Unicode, and the font whose glyphs are looked
 * up by the same byte codes. The conversion tests go from the whole table to chosen bytes,
 * captions and bad input; the font tests load a file and count the set pixels of its glyphs.
 */
#include "platform/font.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/scoped_env.h"

using platform::Cp866ToUnicode;
using platform::Cp866ToUtf8;
using platform::Utf8ToCp866;

// The set refuses a character it already holds, so insert reports a byte that maps to the same
// character as an earlier one; a round trip needs all 256 to differ.
TEST(Cp866, EveryByteRoundTripsThroughUtf8AndNamesItsOwnCharacter) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, char(b));
    EXPECT_EQ(Utf8ToCp866(Cp866ToUtf8(one)), one) << "byte " << b;
    EXPECT_TRUE(seen.insert(Cp866ToUnicode(uint8_t(b))).second) << "byte " << b << " shares its character";
  }
}

TEST(Cp866, KnownBytes) {
  struct Case {
    uint8_t byte;
    char32_t cp;
  };
  const Case cases[] = {
      {0x01, U'☺'}, {0x1F, U'▼'}, {0x41, U'A'}, {0x7F, U'⌂'}, {0x80, U'А'},      {0x8F, U'П'},
      {0x9F, U'Я'}, {0xA0, U'а'}, {0xAF, U'п'}, {0xB0, U'░'}, {0xB3, U'│'},      {0xC4, U'─'},
      {0xC9, U'╔'}, {0xDB, U'█'}, {0xDF, U'▀'}, {0xE0, U'р'}, {0xEF, U'я'},      {0xF0, U'Ё'},
      {0xF1, U'ё'}, {0xF2, U'Є'}, {0xF7, U'ў'}, {0xF8, U'°'}, {0xF9, U'∙'},      {0xFA, U'·'},
      {0xFB, U'√'}, {0xFC, U'№'}, {0xFD, U'¤'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp866ToUnicode(c.byte), c.cp) << "byte " << int(c.byte);
}

TEST(Cp866, CaptionsConvertCharacterByCharacter) {
  EXPECT_EQ(Utf8ToCp866("Справка"), "\x91\xAF\xE0\xA0\xA2\xAA\xA0");
  EXPECT_EQ(Utf8ToCp866("Справка").size(), 7u);
  // The literal is split before the 1 because a hex escape takes in every hex digit after it:
  // \xFC1 would be one escape.
  EXPECT_EQ(Utf8ToCp866("ЁЖ ёж №1"),
            "\xF0\x86 \xF1\xA6 \xFC"
            "1");
  EXPECT_EQ(Cp866ToUtf8("\x91\xAF\xE0\xA0\xA2\xAA\xA0"), "Справка");
}

TEST(Cp866, CharactersWithoutAByteAndBrokenUtf8BecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp866("a€b"), "a?b");
  EXPECT_EQ(Utf8ToCp866("\xFF"
                        "x"),
            "?x");                        // not a lead byte
  EXPECT_EQ(Utf8ToCp866("x\xD0"), "x?");  // cut short at the end
  // A lead byte without its continuation costs one question mark, and the byte after it is read
  // afresh.
  EXPECT_EQ(Utf8ToCp866("\xD0"
                        "A"),
            "?A");                           // continuation missing
  EXPECT_EQ(Utf8ToCp866("\xC0\x80"), "??");  // overlong
}

TEST(Font, PackagedFontGivesSixByTwelveGlyphs) {
  platform::Font font;
  ASSERT_TRUE(font.Load()) << "font file: " << platform::Font::DefaultPath();
  EXPECT_EQ(font.Width(), 6);
  EXPECT_EQ(font.Height(), 12);
  // Glyph gives one byte a pixel, row by row, so the sum is the number of set pixels: 6 * 12 = 72
  // for a full cell.
  const auto ink = [&](uint8_t code) {
    int n = 0;
    for (int i = 0; i < font.Width() * font.Height(); ++i) n += font.Glyph(code)[i];
    return n;
  };
  EXPECT_EQ(ink(' '), 0);
  EXPECT_EQ(ink(0xFF), 0);   // no-break space
  EXPECT_EQ(ink(0xDB), 72);  // full block fills the whole cell
  for (uint8_t code : {uint8_t('A'), uint8_t(0x91), uint8_t(0xAF), uint8_t(0xF0), uint8_t(0xC4)})
    EXPECT_GT(ink(code), 5) << "code " << int(code);
  // Box drawing reaches the cell's edges so that lines join.
  const uint8_t* h = font.Glyph(0xC4);
  int row = -1;
  for (int y = 0; y < 12; ++y)
    if (h[y * 6] && h[y * 6 + 5]) row = y;
  EXPECT_GE(row, 0);
}

TEST(Font, MissingFileIsAFailure) {
  platform::Font font;
  EXPECT_FALSE(font.Load("/nonexistent/lifeplane-no-font.ttf"));
  EXPECT_FALSE(font.Load(""));
}

TEST(Font, EnvironmentOverridesTheFontFile) {
  // Load without an argument takes DefaultPath, so pointing the variable at a missing file makes
  // it fail.
  ScopedEnv env("LIFEPLANE_FONT", "/nonexistent/other.ttf");
  EXPECT_EQ(platform::Font::DefaultPath(), "/nonexistent/other.ttf");
  platform::Font font;
  EXPECT_FALSE(font.Load());
}
