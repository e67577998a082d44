#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "platform/headless.h"
#include "ui/text_field.h"

namespace {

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
  bool Redrawn() { return machine.Screen().Pixel(471, 119) != 4; }
};

TEST(TextFieldTable, ScanCodesGiveTheirCharacters) {
  const std::string digits = "1234567890", top = "QWERTYUIOP", home = "ASDFGHJKL", bottom = "ZXCVBNM";
  for (int i = 0; i < 10; ++i) EXPECT_EQ(TextFieldCharacter(uint8_t(0x02 + i)), digits[i]);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(TextFieldCharacter(uint8_t(0x10 + i)), top[i]);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(TextFieldCharacter(uint8_t(0x1E + i)), home[i]);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(TextFieldCharacter(uint8_t(0x2C + i)), bottom[i]);
  EXPECT_EQ(TextFieldCharacter(0x0C), '-');
  EXPECT_EQ(TextFieldCharacter(0x1A), '{');  // the "[" key
  EXPECT_EQ(TextFieldCharacter(0x1B), '}');
  EXPECT_EQ(TextFieldCharacter(0x28), '\'');
  EXPECT_EQ(TextFieldCharacter(0x29), '~');  // the backquote key
  // Space, ";", "\", "=", ",", "." and codes past the table type nothing.
  for (uint8_t c : {0x39, 0x27, 0x2B, 0x0D, 0x33, 0x34, 0x01, 0x0F, 0x1D, 0x2A, 0x00, 0x33, 0x7F})
    EXPECT_EQ(TextFieldCharacter(c), ' ') << int(c);
}

TEST_F(TextFieldTest, TypingAppendsUpToEightCharactersAndANinthIsIgnoredWithoutRedraw) {
  Type({0x22, 0x26, 0x17, 0x20, 0x12, 0x13, 0x02, 0x03});  // GLIDER12
  EXPECT_EQ(field.text, "GLIDER12");
  EXPECT_EQ(field.shown, "GLIDER12");
  PlantMarker();
  Key(0x04);
  EXPECT_EQ(field.text, "GLIDER12");
  EXPECT_FALSE(Redrawn());
}

TEST_F(TextFieldTest, KeysThatTypeNothingAddNothingAndDrawNothing) {
  Type({0x1E});
  PlantMarker();
  for (uint8_t c : {0x39, 0x27, 0x2B, 0x0D, 0x33, 0x34, 0x48, 0x50, 0x52, 0x3B}) Key(c);
  EXPECT_EQ(field.text, "A");
  EXPECT_FALSE(Redrawn());
}

TEST_F(TextFieldTest, BracketAndBackquoteGiveBraceAndTilde) {
  Type({0x1A, 0x1B, 0x29, 0x28, 0x0C});
  EXPECT_EQ(field.text, "{}~'-");
}

TEST_F(TextFieldTest, BackspaceDeletesTheLastCharacterAndDoesNothingOnAnEmptyField) {
  Type({0x1E, 0x30});
  Key(0x0E);
  EXPECT_EQ(field.text, "A");
  Key(0x0E);
  EXPECT_EQ(field.text, "");
  PlantMarker();
  Key(0x0E);
  EXPECT_EQ(field.text, "");
  EXPECT_FALSE(Redrawn());
}

TEST_F(TextFieldTest, DelEmptiesTheFieldWhicheverBlockItComesFrom) {
  for (uint8_t extended : {0, 1}) {
    Type({0x1E, 0x30});
    p.ExtendedKey = extended;
    Key(0x53);
    EXPECT_EQ(field.text, "");
    EXPECT_EQ(p.PendingKey, 0x53);  // left for the list, which consumes it
  }
}

TEST_F(TextFieldTest, EnterTurnsIntoTheCloseCodeAndKeepsTheText) {
  Type({0x1E});
  Key(0x1C);
  EXPECT_EQ(p.PendingKey, 1);
  EXPECT_EQ(field.text, "A");
}

TEST_F(TextFieldTest, EscEmptiesTheTextAndStaysTheCloseCode) {
  Type({0x1E});
  PlantMarker();
  Key(0x01);
  EXPECT_EQ(p.PendingKey, 1);
  EXPECT_EQ(field.text, "");
  EXPECT_TRUE(Redrawn());
}

TEST_F(TextFieldTest, DrawPaintsAWhiteBarWithBlackTextWhateverTheColourBefore) {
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
  EXPECT_GT(black, 20);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(field.shown, "GLIDER");
}

}  // namespace
