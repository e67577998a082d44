#include "app/menu.h"

#include <array>

#include "app/far_steps.h"
#include "app/program.h"
#include "panels/captions.h"
#include "platform/colours.h"
#include "platform/font.h"
#include "platform/scan_codes.h"
#include "ui/mouse.h"
#include "ui/slider.h"

namespace {

namespace scan = platform::scan;
using platform::kBrown;
using platform::kLightGrey;

// Drawn where the run buttons would stand while memory has run out.
constexpr int kOutOfMemoryCaption = 24;

struct ButtonSource {
  Rect area;
  const char* russian;  // UTF-8 here; code page 866 once built
  const char* english;
  uint8_t extended;
  uint8_t scanCode;
};

// Name left, key right: 21 characters for the main menu, 20 for the dialog buttons.
constexpr ButtonSource kButtons[16] = {
    {{470, 98, 610, 116}, "Справка            F1", "Help               F1", 0, scan::kF1},
    {{470, 118, 610, 136}, "Сохранение         F2", "Save               F2", 0, scan::kF2},
    {{470, 138, 610, 156}, "Загрузка           F3", "Load               F3", 0, scan::kF3},
    {{470, 158, 610, 176}, "Удаление файла     F8", "Remove file        F8", 0, scan::kF8},
    {{470, 198, 610, 216}, "Поиск организма    F7", "Find organism      F7", 0, scan::kF7},
    {{470, 218, 610, 236}, "Язык           RShift", "Language       RShift", 0, scan::kRightShift},
    {{470, 298, 610, 316}, "Очистка экрана    Del", "Clear             Del", 1, scan::kDel},
    {{470, 318, 610, 336}, "Восстановление    Ins", "Return to birth   Ins", 1, scan::kIns},
    {{470, 358, 610, 376}, "Смена поколения Enter", "Next generation Enter", 0, scan::kEnter},
    {{470, 358, 610, 376}, "Стоп            Enter", "Stop            Enter", 0, scan::kEnter},
    {{470, 378, 610, 396}, "Автосмена     WhEnter", "Autogeneration  WhEnt", 1, scan::kEnter},
    {{470, 418, 610, 436}, "Выход             F10", "Quit              F10", 0, scan::kF10},
    {{480, 378, 610, 396}, "Выбор            Ins", "Select           Ins", 1, scan::kIns},
    {{480, 398, 610, 416}, "Выполнить      Enter", "Execute        Enter", 0, scan::kEnter},
    {{480, 398, 610, 416}, "Да                 Y", "Yes                Y", 0, scan::kY},
    {{480, 418, 610, 436}, "Отмена           Esc", "Cancel           Esc", 0, scan::kEsc},
};

const std::array<MenuButton, 16>& Buttons() {
  static const std::array<MenuButton, 16> table = [] {
    std::array<MenuButton, 16> t{};
    for (int b = 0; b < 16; ++b) {
      const ButtonSource& s = kButtons[b];
      t[b].caption.rect = s.area;
      t[b].caption.russian = platform::Utf8ToCp866(s.russian);
      t[b].caption.english = platform::Utf8ToCp866(s.english);
      t[b].extended = s.extended;
      t[b].scanCode = s.scanCode;
    }
    return t;
  }();
  return table;
}

}  // namespace

const MenuButton& GetMenuButton(int b) {
  // Out-of-range numbers (kNoButton among them) never name a button; answer the
  // last one rather than read past the table.
  if (b < 0 || b > 15) b = 15;
  return Buttons()[size_t(b)];
}

void SetCommandSet(Program& p, CommandSet set) {
  // After an allocation failure the counts may be incomplete: until a clear no
  // set that computes a generation is offered, whichever path asks for one.
  if (p.OutOfMemory && (set == BirthCommands || set == EvolvedCommands)) set = OutOfMemoryCommands;
  // A single 16-bit store: the tick never sees half of a set.
  p.commandSet = set;
  HidePointer(p.mouse);
  DrawMenu(p);
  ShowPointer(p.mouse);
}

void DrawMenu(Program& p) {
  platform::Surface& g = p.gfx;
  const CommandSet set = p.commandSet;

  g.SetFillStyle(kLightGrey);
  if (set.bits & MainMenuCommands.bits)
    g.Bar(458, 88, 632, 442);
  else
    g.Bar(475, 376, 615, 437);  // dialog buttons only: the dialog's contents stay
  p.HighlightedButton = kNoButton;

  if (ZoomSliderShown(set))
    DrawSlider(g, p.zoom, p.Language);
  else
    DrawSliderDisabled(g, p.zoom);
  if (set == RunningCommands)
    DrawSlider(g, p.speed, p.Language);
  else
    DrawSliderDisabled(g, p.speed);

  for (int b = 0; b < 16; ++b) {
    if (!set.Has(b)) continue;
    const MenuButton& button = GetMenuButton(b);
    g.SetColour(kBrown);
    DrawCaption(g, button.caption, p.Language);
    if (PointInRect(p.mouse, button.caption.rect)) {
      p.HighlightedButton = uint8_t(b);
      DrawRaisedFrame(g, button.caption.rect, kBrown);
    }
  }

  // The step of a run, when it is more than one generation, with the main menu.
  if (set.bits & MainMenuCommands.bits) DrawStepSize(p, false);

  // The notice stays while the state lasts, also once the field is empty (a
  // load refused at once for its size leaves no cell).
  if (set == OutOfMemoryCommands || (set == EmptyFieldCommands && p.OutOfMemory)) {
    g.SetColour(kBrown);
    DrawCaption(g, GetCaption(kOutOfMemoryCaption), p.Language);
  }
}

void UpdateHighlight(Program& p) {
  HidePointer(p.mouse);
  if (p.HighlightedButton != kNoButton) EraseFrame(p.gfx, GetMenuButton(p.HighlightedButton).caption.rect);
  p.HighlightedButton = p.PointedButton;
  if (p.HighlightedButton != kNoButton) DrawRaisedFrame(p.gfx, GetMenuButton(p.HighlightedButton).caption.rect, kBrown);
  ShowPointer(p.mouse);
}
