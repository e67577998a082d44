/*
 * Feeds scan codes to the name field one at a time and checks its text, what it shows and what
 * becomes of the pending key. The fixture puts each code in the program's PendingKey and passes
 * that same variable to the handler, which may rewrite it; tests then read it back to see what the
 * rest of the program would receive. Whether a key caused a redraw is observed through a marker
 * pixel planted on the screen, since drawing the field paints over it.
 */
#include "ui/text_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "platform/headless.h"
#include "platform/scan_codes.h"

namespace {

namespace scan = platform::scan;

// The order of the members matters: the program is constructed on the machine, and field refers to
// a member of the program, so each must be declared after the one it depends on.
struct TextFieldTest : ::testing::Test {
  platform::HeadlessMachine machine;
  Program p{machine};
  TextField& field = p.nameField;

  void SetUp() override { ASSERT_TRUE(machine.OpenGraphics()); }
  void Key(uint8_t code) {
    p.PendingKey = code;
    HandleTextFieldKey(p.gfx, field, p.PendingKey);
  }
  void Type(const std::vector<uint8_t>& codes) {
    for (uint8_t c : codes) Key(c);
  }
  // A pixel inside the field that no glyph reaches: it shows whether the field was drawn.
  void PlantMarker() { machine.Screen().SetPixel(471, 119, 4); }
  // Colour 4 is neither the bar's 15 nor the text's 0, so the marker survives only if the field
  // was not painted. Call PlantMarker just before the key under test, because earlier typing draws
  // too.
  bool Redrawn() { return machine.Screen().Pixel(471, 119) != 4; }
};

TEST(TextFieldTable, ScanCodesGiveTheirCharacters) {
  const std::string digits = "1234567890", top = "QWERTYUIOP", home = "ASDFGHJKL", bottom = "ZXCVBNM";
  // Each loop relies on the scan codes of a keyboard row being consecutive; in the digit row, 0
  // follows 9.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(TextFieldCharacter(uint8_t(scan::k1 + i)), digits[i]);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(TextFieldCharacter(uint8_t(scan::kQ + i)), top[i]);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(TextFieldCharacter(uint8_t(scan::kA + i)), home[i]);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(TextFieldCharacter(uint8_t(scan::kZ + i)), bottom[i]);
  EXPECT_EQ(TextFieldCharacter(scan::kMinus), '-');
  EXPECT_EQ(TextFieldCharacter(scan::kLeftBracket), '{');  // the "[" key
  EXPECT_EQ(TextFieldCharacter(scan::kRightBracket), '}');
  EXPECT_EQ(TextFieldCharacter(scan::kApostrophe), '\'');
  EXPECT_EQ(TextFieldCharacter(scan::kBackquote), '~');  // the backquote key
  // Space, ";", "\", "=", ",", "." and codes past the table type nothing.
  for (uint8_t c : {scan::kSpace, scan::kSemicolon, scan::kBackslash, scan::kEquals, scan::kComma, scan::kPeriod,
                    scan::kEsc, scan::kTab, scan::kCtrl, scan::kLeftShift, uint8_t(0), scan::kComma, uint8_t(0x7F)})
    EXPECT_EQ(TextFieldCharacter(c), ' ') << int(c);
}

TEST_F(TextFieldTest, TypingAppendsUpToEightCharactersAndANinthIsIgnoredWithoutRedraw) {
  Type({scan::kG, scan::kL, scan::kI, scan::kD, scan::kE, scan::kR, scan::k1, scan::k2});  // GLIDER12
  EXPECT_EQ(field.text, "GLIDER12");
  EXPECT_EQ(field.shown, "GLIDER12");
  PlantMarker();
  // The field is already full at eight, so this key must change neither the text nor the screen.
  Key(scan::k3);
  EXPECT_EQ(field.text, "GLIDER12");
  EXPECT_FALSE(Redrawn());
}

TEST_F(TextFieldTest, KeysThatTypeNothingAddNothingAndDrawNothing) {
  Type({scan::kA});
  PlantMarker();
  for (uint8_t c : {scan::kSpace, scan::kSemicolon, scan::kBackslash, scan::kEquals, scan::kComma, scan::kPeriod,
                    scan::kUp, scan::kDown, scan::kIns, scan::kF1})
    Key(c);
  EXPECT_EQ(field.text, "A");
  EXPECT_FALSE(Redrawn());
}

TEST_F(TextFieldTest, BracketAndBackquoteGiveBraceAndTilde) {
  Type({scan::kLeftBracket, scan::kRightBracket, scan::kBackquote, scan::kApostrophe, scan::kMinus});
  EXPECT_EQ(field.text, "{}~'-");
}

TEST_F(TextFieldTest, BackspaceDeletesTheLastCharacterAndDoesNothingOnAnEmptyField) {
  Type({scan::kA, scan::kB});
  Key(scan::kBackspace);
  EXPECT_EQ(field.text, "A");
  Key(scan::kBackspace);
  EXPECT_EQ(field.text, "");
  PlantMarker();
  // The field was emptied by the second Backspace, so this third one has nothing to delete and
  // must not redraw.
  Key(scan::kBackspace);
  EXPECT_EQ(field.text, "");
  EXPECT_FALSE(Redrawn());
}

TEST_F(TextFieldTest, DelEmptiesTheFieldWhicheverBlockItComesFrom) {
  // ExtendedKey tells the two Del keys apart. The handler is not passed it, and both values must
  // give the same result.
  for (uint8_t extended : {0, 1}) {
    Type({scan::kA, scan::kB});
    p.ExtendedKey = extended;
    Key(scan::kDel);
    EXPECT_EQ(field.text, "");
    EXPECT_EQ(p.PendingKey, scan::kDel);  // left for the list, which consumes it
  }
}

TEST_F(TextFieldTest, EnterTurnsIntoTheCloseCodeAndKeepsTheText) {
  Type({scan::kA});
  Key(scan::kEnter);
  // Enter is rewritten to 1, the same code that Esc already carries, so both keys leave the
  // program one close code. What tells them apart afterwards is the text: Enter keeps it, Esc
  // clears it.
  EXPECT_EQ(p.PendingKey, 1);
  EXPECT_EQ(field.text, "A");
}

TEST_F(TextFieldTest, EscEmptiesTheTextAndStaysTheCloseCode) {
  Type({scan::kA});
  PlantMarker();
  Key(scan::kEsc);
  EXPECT_EQ(p.PendingKey, 1);
  EXPECT_EQ(field.text, "");
  EXPECT_TRUE(Redrawn());
}

TEST_F(TextFieldTest, DrawPaintsAWhiteBarWithBlackTextWhateverTheColourBefore) {
  // Leaves a colour behind that is neither 0 nor 15, so text drawn without setting its own colour
  // would be counted in other.
  machine.Screen().SetColour(6);
  field.text = "GLIDER";
  DrawTextField(p.gfx, field);
  int black = 0, other = 0;
  for (int y = field.Bounds.y1; y <= field.Bounds.y2; ++y)
    for (int x = field.Bounds.x1; x <= field.Bounds.x2; ++x) {
      const uint8_t c = machine.Screen().Pixel(x, y);
      black += c == 0;
      other += c != 0 && c != 15;
    }
  // More than 20 black pixels shows that glyphs were drawn and not just the bar; the exact shapes
  // are left open.
  EXPECT_GT(black, 20);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(field.shown, "GLIDER");
}

}  // namespace
