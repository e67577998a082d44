/*
 * Checks the caption table and the caption built for a refused rule. GetCaption gives a rectangle
 * and two texts by number, and RuleCaption gives the same kind of record for a rule's name. The
 * texts are held in code page 866, so they are converted to UTF-8 before being compared with the
 * literals here, while lengths are taken from the raw strings, where a byte is a character.
 */
#include "panels/captions.h"

#include <gtest/gtest.h>

#include "platform/font.h"

namespace {

struct CaptionRow {
  int number;
  Rect rect;
  const char* russian;
  const char* english;
};

TEST(Captions, RecordsHoldTheirPlacesAndTexts) {
  // Captions 9 to 11 are one message over three lines in Russian; the English fits on the first,
  // so the other two are empty. Captions 31 and 32 share a place and are padded to 20 characters,
  // which keeps "Tab" at the same position in both.
  const CaptionRow rows[] = {
      {1, {460, 120, 630, 135}, "ДВИЖЕНИЕ КУРСОРА:", "MOVE OF CURSOR:"},
      {5, {460, 195, 630, 210}, "белые Up,Down,Right,Left", "White Up,Down,Right,Left"},
      {9, {460, 285, 630, 300}, "ОРГАНИЗМА:", "Spase,left mouse button"},
      {10, {460, 300, 630, 315}, "Space,", ""},
      {11, {460, 315, 630, 330}, "левая кнопка мыши", ""},
      {12, {470, 380, 620, 400}, "О ПРОГРАММЕ", "ABOUT"},
      {18, {470, 95, 620, 113}, "ЗАМЕНИТЬ?", "REPLASE?"},
      {21, {460, 22, 630, 38}, "Поколение", "Generation"},
      {22, {460, 55, 630, 71}, "Число организмов", "Number of organisms"},
      {23, {460, 445, 630, 461}, "Место курсора", "Point of cursor"},
      {24, {460, 350, 630, 370}, "ПЕРЕПОЛНЕНИЕ ПАМЯТИ", "OUT OF MEMORY"},
      {26, {470, 95, 620, 113}, "ФАЙЛ С ОШИБКОЙ", "INVALID FILE"},
      {27, {470, 95, 620, 113}, "ДИСК ПОЛОН", "DISK FULL"},
      {28, {470, 95, 620, 113}, "ДРУГОЕ ПРАВИЛО", "OTHER RULE"},
      {29, {470, 95, 620, 113}, "ОТКРЫТЬ", "OPEN"},
      {30, {470, 95, 620, 113}, "ЗАПИСАТЬ КАК", "SAVE AS"},
      {31, {470, 353, 620, 371}, "Только образцы   Tab", "Pattern files    Tab"},
      {32, {470, 353, 620, 371}, "Все файлы        Tab", "All files        Tab"},
  };
  for (const CaptionRow& r : rows) {
    SCOPED_TRACE(r.number);
    const CaptionText& c = GetCaption(r.number);
    EXPECT_EQ(c.rect.x1, r.rect.x1);
    EXPECT_EQ(c.rect.y1, r.rect.y1);
    EXPECT_EQ(c.rect.x2, r.rect.x2);
    EXPECT_EQ(c.rect.y2, r.rect.y2);
    EXPECT_EQ(platform::Cp866ToUtf8(c.russian), r.russian);
    EXPECT_EQ(platform::Cp866ToUtf8(c.english), r.english);
  }
}

TEST(Captions, TextsAreCodePage866AndFitTheRecord) {
  // One byte a character: "ДВИЖЕНИЕ" in code page 866.
  EXPECT_EQ(GetCaption(1).russian.substr(0, 8), "\x84\x82\x88\x86\x85\x8D\x88\x85");
  // In UTF-8 this text would take 34 bytes, so the size also shows that it was converted.
  EXPECT_EQ(GetCaption(3).russian.size(), 18u);  // "правая кнопка мыши"
  EXPECT_EQ(GetCaption(5).russian.size(), 24u);
  for (int n = 1; n <= 32; ++n) {
    SCOPED_TRACE(n);
    const CaptionText& c = GetCaption(n);
    EXPECT_LE(c.russian.size(), 25u);
    EXPECT_LE(c.english.size(), 25u);
    EXPECT_FALSE(c.russian.empty());
    EXPECT_EQ(c.english.empty(), n == 10 || n == 11);
    // No character fell back to '?': only the two questions carry one.
    const bool question = n == 18 || n == 19;
    // The comparison works both ways: captions 18 and 19 must have their question mark, and the
    // others must have none.
    EXPECT_EQ(c.russian.find('?') != std::string::npos, question);
  }
}

TEST(Captions, DialogMessagesShareTheHeaderPlace) {
  for (int n : {13, 14, 15, 16, 17, 18, 19, 20, 25, 26, 27, 28}) {
    const Rect& r = GetCaption(n).rect;
    EXPECT_EQ(r.x1, 470);
    EXPECT_EQ(r.y1, 95);
    EXPECT_EQ(r.x2, 620);
    EXPECT_EQ(r.y2, 113);
  }
}

TEST(Captions, NumbersOutsideTheTableAreEmpty) {
  // The table runs from 1 to 32, so these are the numbers just outside each end.
  EXPECT_TRUE(GetCaption(0).russian.empty());
  EXPECT_TRUE(GetCaption(33).english.empty());
}

// A refused rule is named when it fits the 25 characters of a caption and
// can be drawn; otherwise the message says only that it is another rule.
TEST(Captions, ARuleCaptionNamesTheRuleWhenItFits) {
  // "ПРАВИЛО " takes 8 of the 25 characters and leaves 17 for the rule. With 18 both languages
  // fall back together, although the English would need only 23.
  const struct {
    std::string rule, russian, english;
  } cases[] = {
      {"B36/S23", "ПРАВИЛО B36/S23", "RULE B36/S23"},
      {"B3/S23:T100,100", "ПРАВИЛО B3/S23:T100,100", "RULE B3/S23:T100,100"},
      {"B345678/S01234567", "ПРАВИЛО B345678/S01234567", "RULE B345678/S01234567"},  // 25 characters
      {"B345678/S012345678", "ДРУГОЕ ПРАВИЛО", "OTHER RULE"},
      {"", "ДРУГОЕ ПРАВИЛО", "OTHER RULE"},
      {"Wire World", "ДРУГОЕ ПРАВИЛО", "OTHER RULE"},
      {"Caf\xC3\xA9", "ДРУГОЕ ПРАВИЛО", "OTHER RULE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    const CaptionText t = RuleCaption(c.rule);
    EXPECT_EQ(platform::Cp866ToUtf8(t.russian), c.russian);
    EXPECT_EQ(platform::Cp866ToUtf8(t.english), c.english);
    // Checking the Russian text is enough, since it is the longer of the two in both forms.
    EXPECT_LE(t.russian.size(), 25u);
    EXPECT_EQ(t.rect.y1, 95);
  }
}

}  // namespace
