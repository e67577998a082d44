#include "app/menu.h"

#include "app/program.h"

// Stub: the menu is built by the app work.
const MenuButton& GetMenuButton(int) {
  static MenuButton empty{};
  return empty;
}
void SetCommandSet(Program& p, CommandSet set) { p.commandSet = set; }
void DrawMenu(Program&) {}
void UpdateHighlight(Program&) {}
