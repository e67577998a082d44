#include "panels/additions_page.h"

#include <string>

#include "platform/colours.h"
#include "platform/font.h"
#include "platform/surface.h"
#include "ui/mouse.h"

namespace {

// One line a key: what it does and the key, in each language (UTF-8 here).
// A new addition is one more row.
struct Addition {
  const char* russian;
  const char* russianKey;
  const char* english;
  const char* englishKey;
};
constexpr Addition kAdditions[] = {
    {"Вставка", "Ctrl+V", "Paste", "Ctrl+V"},
    {"Копирование", "Ctrl+C", "Copy", "Ctrl+C"},
    {"Отмена", "Ctrl+Z", "Undo", "Ctrl+Z"},
    {"Повтор", "Ctrl+Y", "Redo", "Ctrl+Y"},
    {"Рисование", "левой кнопкой", "Draw", "left drag"},
    {"Правка отсюда", "Ctrl+E", "Edit from here", "Ctrl+E"},
    {"Открыть", "Ctrl+O", "Open", "Ctrl+O"},
    {"Сохранить как", "Ctrl+S", "Save as", "Ctrl+S"},
    {"Загрузка", "файл в окно", "Load", "drop a file"},
    {"Вписать в окно", "Ctrl+F", "Fit", "Ctrl+F"},
    {"Масштаб", "колесо", "Zoom", "wheel"},
    {"Масштаб", "= и -", "Zoom", "= and -"},
    {"Сдвиг", "средняя кнопка", "Move view", "middle drag"},
    {"Автосмена", "Ctrl+Enter", "Run", "Ctrl+Enter"},
    {"Шаг 2^k", "[ ]", "Step 2^k", "[ ]"},
    {"Назад", "PgUp", "Back", "PgUp"},
};

// The rows of the page, 15 pixels apart as on the first page, under the header.
constexpr int16_t kFirstRow = 120, kRowHeight = 15;

// The name left, the key right, as the menu's captions stand.
std::string Line(const char* what, const char* key) {
  const std::string w = platform::Utf8ToCp866(what), k = platform::Utf8ToCp866(key);
  const size_t used = w.size() + k.size();
  return w + std::string(used < kAdditionsLineWidth ? kAdditionsLineWidth - used : 1, ' ') + k;
}

// Centred on the white box (a caption is drawn 5 pixels right of its rect's middle).
CaptionText Row(int n, std::string russian, std::string english, int16_t x2 = 620) {
  CaptionText c;
  c.rect = {460, int16_t(kFirstRow + n * kRowHeight), x2, int16_t(kFirstRow + (n + 1) * kRowHeight)};
  c.russian = std::move(russian);
  c.english = std::move(english);
  return c;
}

}  // namespace

const CaptionText& AdditionsPageHint() {
  // The row after a blank one under record 11, the last described line, and
  // centred as the described lines are.
  static const CaptionText hint =
      Row(15, platform::Utf8ToCp866("ДОПОЛНЕНИЯ: PgDn"), platform::Utf8ToCp866("ADDITIONS: PgDn"), 630);
  return hint;
}

const std::vector<CaptionText>& AdditionsPageLines() {
  static const std::vector<CaptionText> lines = [] {
    std::vector<CaptionText> l;
    l.push_back(Row(0, platform::Utf8ToCp866("ДОПОЛНЕНИЯ:"), platform::Utf8ToCp866("ADDITIONS:")));
    for (const Addition& a : kAdditions)
      l.push_back(Row(int(l.size()), Line(a.russian, a.russianKey), Line(a.english, a.englishKey)));
    return l;
  }();
  return lines;
}

void DrawAdditionsPage(Screen& s, uint8_t language) {
  platform::Surface& g = s.gfx;
  HidePointer(s.mouse);
  g.SetFillStyle(platform::kWhite);
  g.Bar(470, 115, 620, 380);
  g.SetColour(platform::kBlack);
  for (const CaptionText& line : AdditionsPageLines()) DrawCaption(g, line, language);
  ShowPointer(s.mouse);
}
