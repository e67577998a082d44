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

// Elements 0..23; element b < 16 is MenuButton b. Stored as its 16-bit word.
struct CommandSet {
  uint16_t bits = 0;
  bool Has(int element) const { return element < 16 && (bits >> element) & 1; }
  bool operator==(const CommandSet&) const = default;
};

constexpr CommandSet EmptyFieldCommands{0x08AD};
constexpr CommandSet BirthCommands{0x0DFF};
constexpr CommandSet EvolvedCommands{0x0D51};
constexpr CommandSet RunningCommands{0x0A40};
constexpr CommandSet OutOfMemoryCommands{0x087F};
constexpr CommandSet MainMenuCommands{0x0FFF};
constexpr CommandSet ListDialogCommands{0xA000};
constexpr CommandSet FileDialogCommands{0x9000};
constexpr CommandSet FileDialogNamedCommands{0xB000};
constexpr CommandSet ConfirmCommands{0xC000};
constexpr CommandSet MessageCommands{0x8000};

constexpr uint8_t kNoButton = 16;

void SetCommandSet(Program& p, CommandSet set);
void DrawMenu(Program& p);
void UpdateHighlight(Program& p);
