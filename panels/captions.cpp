#include "panels/captions.h"

#include <array>
#include <string>

#include "platform/font.h"

namespace {

struct Source {
  Rect rect;
  const char* russian;
  const char* english;
};

// Written in UTF-8 for the reader; the program only ever sees the code page 866 form.
constexpr Source kSources[] = {
    {{460, 120, 630, 135}, "ДВИЖЕНИЕ КУРСОРА:", "MOVE OF CURSOR:"},
    {{460, 135, 630, 150}, "Up,Down,Right,Left,", "Up,Down,Right,Left,"},
    {{460, 150, 630, 165}, "правая кнопка мыши", "right mouse button"},
    {{460, 180, 630, 195}, "СКРОЛЛИНГ ЭКРАНА:", "SCREEN SCROLLER:"},
    {{460, 195, 630, 210}, "белые Up,Down,Right,Left", "White Up,Down,Right,Left"},
    {{460, 225, 630, 240}, "ВОЗВРАТ В ТОЧКУ (0,0):", "RETURN TO (0,0):"},
    {{460, 240, 630, 255}, "Home", "Home"},
    {{460, 270, 630, 285}, "УСТАНОВКА ИЛИ УДАЛЕНИЕ", "PUT OR DELETE:"},
    {{460, 285, 630, 300}, "ОРГАНИЗМА:", "Spase,left mouse button"},
    // In English records 8 and 9 already say it all.
    {{460, 300, 630, 315}, "Space,", ""},
    {{460, 315, 630, 330}, "левая кнопка мыши", ""},
    {{470, 380, 620, 400}, "О ПРОГРАММЕ", "ABOUT"},
    {{470, 95, 620, 113}, "ЗАГРУЗКА", "LOAD"},
    {{470, 95, 620, 113}, "ЗАПИСЬ", "SAVE"},
    {{470, 95, 620, 113}, "УДАЛЕНИЕ", "REMOVE"},
    {{470, 95, 620, 113}, "ПОИСК ОРГАНИЗМА", "FIND ORGANISM"},
    {{470, 95, 620, 113}, "УПРАВЛЕНИЕ", "HOT KEYS"},
    {{470, 95, 620, 113}, "ЗАМЕНИТЬ?", "REPLASE?"},
    {{470, 95, 620, 113}, "УДАЛИТЬ?", "DELETE?"},
    {{470, 95, 620, 113}, "НЕТ ФАЙЛА", "FILE NOT FOUND"},
    {{460, 22, 630, 38}, "Поколение", "Generation"},
    {{460, 55, 630, 71}, "Число организмов", "Number of organisms"},
    {{460, 445, 630, 461}, "Место курсора", "Point of cursor"},
    {{460, 350, 630, 370}, "ПЕРЕПОЛНЕНИЕ ПАМЯТИ", "OUT OF MEMORY"},
    {{470, 95, 620, 113}, "НЕТ ДОСТУПА", "ACCESS ERROR"},
    {{470, 95, 620, 113}, "ФАЙЛ С ОШИБКОЙ", "INVALID FILE"},
    // Beyond the original table: a save that fails for want of space.
    {{470, 95, 620, 113}, "ДИСК ПОЛОН", "DISK FULL"},
    // A pattern of another rule, when its rule is too long to name (see RuleCaption).
    {{470, 95, 620, 113}, "ДРУГОЕ ПРАВИЛО", "OTHER RULE"},
    // The file browser: the headers of Open and Save as, and what its list shows (Tab switches).
    {{470, 95, 620, 113}, "ОТКРЫТЬ", "OPEN"},
    {{470, 95, 620, 113}, "ЗАПИСАТЬ КАК", "SAVE AS"},
    {{470, 353, 620, 371}, "Только образцы   Tab", "Pattern files    Tab"},
    {{470, 353, 620, 371}, "Все файлы        Tab", "All files        Tab"},
};

constexpr int kCaptions = 32;
static_assert(std::size(kSources) == kCaptions);

// "ПРАВИЛО " and a rule fit the 25 characters of a caption.
constexpr size_t kMaxRuleShown = 25 - 8;

const std::array<CaptionText, kCaptions>& Table() {
  static const std::array<CaptionText, kCaptions> table = [] {
    std::array<CaptionText, kCaptions> t;
    for (size_t i = 0; i < t.size(); ++i) {
      t[i].rect = kSources[i].rect;
      t[i].russian = platform::Utf8ToCp866(kSources[i].russian);
      t[i].english = platform::Utf8ToCp866(kSources[i].english);
    }
    return t;
  }();
  return table;
}

}  // namespace

CaptionText RuleCaption(const std::string& rule) {
  bool plain = !rule.empty() && rule.size() <= kMaxRuleShown;
  for (char c : rule) plain = plain && c > ' ' && c < 0x7F;
  if (!plain) return GetCaption(kOtherRuleCaption);
  CaptionText c = GetCaption(kOtherRuleCaption);
  c.russian = platform::Utf8ToCp866("ПРАВИЛО ") + rule;
  c.english = "RULE " + rule;
  return c;
}

CaptionText StepSizeCaption(int k) {
  const std::string power = "2^" + std::to_string(k);
  return {{470, 398, 610, 416}, platform::Utf8ToCp866("Шаг ") + power, "Step " + power};
}

const CaptionText& GetCaption(int n) {
  // A number outside the table gets an empty caption rather than a stray read.
  static const CaptionText none;
  if (n < 1 || n > kCaptions) return none;
  return Table()[size_t(n - 1)];
}
