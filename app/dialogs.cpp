#include "app/dialogs.h"

#include <algorithm>

#include "app/dispatch.h"
#include "app/program.h"
#include "app/run.h"
#include "app/wait.h"
#include "panels/additions_page.h"
#include "panels/captions.h"
#include "panels/messages.h"
#include "panels/organism_list.h"
#include "platform/colours.h"
#include "platform/scan_codes.h"
#include "ui/mouse.h"
#include "view/field.h"

namespace scan = platform::scan;
using platform::kLightBlue;
using platform::kRed;

void ShowHelp(Program& p) {
  SetCommandSet(p, MessageCommands);
  DrawHelpPage(p.screen, p.Language);

  // Only Esc or Cancel closes the page; PgDn turns to the additions' page and
  // PgUp back; any other key waits to be replaced.
  bool additions = false;
  while (p.PendingKey != kCloseCode) {
    PollInput(p);
    if (p.machine.CloseRequested()) break;
    if (p.ActionFlags & KeyPending) {
      const uint8_t key = p.PendingKey;
      if (key == scan::kPageDown || key == scan::kPageUp) {
        const bool turnTo = key == scan::kPageDown;
        if (turnTo != additions) {
          additions = turnTo;
          if (additions)
            DrawAdditionsPage(p.screen, p.Language);
          else
            DrawHelpPage(p.screen, p.Language);
        }
        p.ExtendedKey = 0;
        ConsumeKey(p);
      }
    }
    if (p.ActionFlags != 0)
      ServeActions(p, kMessageMask);
    else
      PollOrIdle(p);
  }
  p.PendingKey = 0;
}

void ShowMessage(Program& p, int number, CommandSet commands) { ShowMessage(p, GetCaption(number), commands); }

void ShowMessage(Program& p, const CaptionText& caption, CommandSet commands) {
  HidePointer(p.mouse);
  DrawMessage(p.gfx, caption, p.Language);
  p.commandSet = commands;
  DrawMenu(p);
  ShowPointer(p.mouse);

  for (;;) {
    PollInput(p);
    // Tested before ServeActions could discard the bit; the key stays for the caller.
    if (p.ActionFlags & KeyPending) return;
    if (p.machine.CloseRequested()) {
      // The program is ending: answer as Esc would, which confirms nothing.
      if (p.PendingKey == 0) p.PendingKey = kCloseCode;
      return;
    }
    if (p.ActionFlags != 0)
      ServeActions(p, kMessageMask);
    else
      PollOrIdle(p);
  }
}

void JumpToOrganism(Program& p) {
  life::Point c;
  if (!p.organismList.Cell(p.organismList.Selected, c)) return;
  const FieldCursor& cursor = p.field.cursor;
  RequestScroll(p, WrapSub(c.x, cursor.planeX), WrapSub(c.y, cursor.planeY));
  MarkSelectedCell(p.organismList, kLightBlue);
}

void OrganismDialogKeys(Program& p) {
  if (!(p.ActionFlags & KeyPending)) return;
  if (p.CtrlDown && p.PendingKey == scan::kF) {  // Ctrl+F: fit the pattern in the window
    FitPattern(p.field);
    p.PendingKey = 0;
    ClearBits(p, KeyPending);
    return;
  }
  const int32_t step = ScrollCells(p.field);
  switch (p.PendingKey) {
    case scan::kEnter: JumpToOrganism(p); break;
    case scan::kKeypadPlus:
      if (p.zoom.value != p.zoom.maximum) {
        p.zoom.delta = +1;
        Raise(p, ZoomDue);
      }
      break;
    case scan::kKeypadMinus:
      if (p.zoom.value != p.zoom.minimum) {
        p.zoom.delta = -1;
        Raise(p, ZoomDue);
      }
      break;
    case scan::kLeft:
    case scan::kRight:
      if (p.ExtendedKey)
        p.ExtendedKey = 0;
      else
        RequestScroll(p, p.PendingKey == scan::kLeft ? -step : step, 0);
      break;
    case scan::kUp:
    case scan::kDown:
      if (p.ExtendedKey) {
        p.ExtendedKey = 0;  // the grey keys move the selection
      } else {
        RequestScroll(p, 0, p.PendingKey == scan::kUp ? -step : step);
        p.PendingKey = 0;
      }
      break;
    default: p.ExtendedKey = 0; break;
  }
  p.organismList.HandleKey(p.screen, p.PendingKey);
  ClearBits(p, KeyPending);
}

void OrganismDialog(Program& p) {
  // The list reads the order of the live cells: when it lags (after a run, or
  // a large load) and its first page cannot be known yet, it is brought up
  // until it can, the bar showing how far, while the main menu still stands
  // (its list mark would read the order meanwhile).
  const OrganismList& list = p.organismList;
  BringFirstPlaces(p, uint32_t(std::max({list.Top + list.Rows - 1, list.Bottom, list.Selected, 0})));
  SetCommandSet(p, ListDialogCommands);
  HidePointerNear(p.mouse, p.organismList.Bounds);
  p.organismList.Draw(p.screen);
  p.organismList.DrawScrollBar(p.gfx);
  ShowPointer(p.mouse);

  for (;;) {
    PollInput(p);
    if (p.machine.CloseRequested()) break;
    if (p.ActionFlags == 0) {
      PollOrIdle(p);
      continue;
    }
    const bool keyHandled = p.ActionFlags & KeyPending;
    // Past its first page the list needs the order itself: whatever may move
    // in it waits for the order first (closing does not).
    constexpr uint16_t kReadsTheList = OrganismListClick | OrganismListDoubleClick | OrganismListHeld | LocateDue;
    if (((p.ActionFlags & kReadsTheList) || (keyHandled && p.PendingKey != scan::kEsc)) && !p.world.OrderReady()) {
      // The key is the list's, not one the wait would serve as a generation's.
      const uint8_t key = p.PendingKey, extended = p.ExtendedKey;
      if (keyHandled) {
        ClearBits(p, KeyPending);
        p.PendingKey = 0;
      }
      BringOrderUp(p);
      if (keyHandled) {
        p.PendingKey = key;
        p.ExtendedKey = extended;
        Raise(p, KeyPending);
      }
    }
    OrganismDialogKeys(p);
    const bool closing = keyHandled && p.PendingKey == kCloseCode;
    ServeActions(p, kOrganismDialogMask);
    if (closing) break;
  }
  p.PendingKey = 0;
  MarkSelectedCell(p.organismList, kRed);
}
