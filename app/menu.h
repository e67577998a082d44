// The menu panel: the sixteen buttons and the sets of offered commands.
#pragma once
#include <cstdint>

#include "ui/rect.h"

struct Program;

struct MenuButton {
  CaptionText caption;  // area and both captions
  uint8_t extended;
  uint8_t scanCode;
};
// Built once from the UTF-8 source texts.
const MenuButton& GetMenuButton(int b);

// The buttons by number: 0 to 11 the main menu, 12 to 15 the dialog buttons.
enum MenuButtonNumber : uint8_t {
  kHelpButton,
  kSaveButton,
  kLoadButton,
  kRemoveButton,
  kFindButton,
  kLanguageButton,
  kClearButton,
  kBirthButton,
  kNextButton,
  kStopButton,
  kAutoButton,
  kQuitButton,
  kSelectButton,
  kExecuteButton,
  kYesButton,
  kCancelButton,
};

// Elements 0..23; element b < 16 is MenuButton b. Stored as its 16-bit word.
struct CommandSet {
  uint16_t bits = 0;
  bool Has(int element) const { return element < 16 && (bits >> element) & 1; }
  bool operator==(const CommandSet&) const = default;
};

template <typename... Button>
constexpr CommandSet Offering(Button... buttons) {
  return {uint16_t(((1u << buttons) | ...))};
}

constexpr CommandSet EmptyFieldCommands =
    Offering(kHelpButton, kLoadButton, kRemoveButton, kLanguageButton, kBirthButton, kQuitButton);
constexpr CommandSet BirthCommands =
    Offering(kHelpButton, kSaveButton, kLoadButton, kRemoveButton, kFindButton, kLanguageButton, kClearButton,
             kBirthButton, kNextButton, kAutoButton, kQuitButton);
constexpr CommandSet EvolvedCommands =
    Offering(kHelpButton, kFindButton, kClearButton, kNextButton, kAutoButton, kQuitButton);
constexpr CommandSet RunningCommands = Offering(kClearButton, kStopButton, kQuitButton);
constexpr CommandSet OutOfMemoryCommands = Offering(kHelpButton, kSaveButton, kLoadButton, kRemoveButton, kFindButton,
                                                    kLanguageButton, kClearButton, kQuitButton);
constexpr CommandSet MainMenuCommands =
    Offering(kHelpButton, kSaveButton, kLoadButton, kRemoveButton, kFindButton, kLanguageButton, kClearButton,
             kBirthButton, kNextButton, kStopButton, kAutoButton, kQuitButton);
constexpr CommandSet ListDialogCommands = Offering(kExecuteButton, kCancelButton);
constexpr CommandSet FileDialogCommands = Offering(kSelectButton, kCancelButton);
constexpr CommandSet FileDialogNamedCommands = Offering(kSelectButton, kExecuteButton, kCancelButton);
constexpr CommandSet ConfirmCommands = Offering(kYesButton, kCancelButton);
constexpr CommandSet MessageCommands = Offering(kCancelButton);
static_assert(EmptyFieldCommands.bits == 0x08AD && BirthCommands.bits == 0x0DFF && EvolvedCommands.bits == 0x0D51 &&
              RunningCommands.bits == 0x0A40 && OutOfMemoryCommands.bits == 0x087F && MainMenuCommands.bits == 0x0FFF &&
              ListDialogCommands.bits == 0xA000 && FileDialogCommands.bits == 0x9000 &&
              FileDialogNamedCommands.bits == 0xB000 && ConfirmCommands.bits == 0xC000 &&
              MessageCommands.bits == 0x8000);

// The Zoom slider is shown with the main menu (Quit stands for it) and in the organism list.
inline bool ZoomSliderShown(CommandSet set) { return set.Has(kQuitButton) || set == ListDialogCommands; }

constexpr uint8_t kNoButton = 16;

void SetCommandSet(Program& p, CommandSet set);
void DrawMenu(Program& p);
void UpdateHighlight(Program& p);
