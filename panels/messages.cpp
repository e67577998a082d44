#include "panels/messages.h"

#include "app/dispatch.h"
#include "app/program.h"
#include "app/run.h"
#include "panels/captions.h"
#include "ui/mouse.h"

const char kCreditLine[] = "lifeplane: Life editor";

void ShowHelp(Program& p) {
  SetCommandSet(p, MessageCommands);
  p.gfx.SetFillStyle(15);
  HidePointer(p);
  p.gfx.Bar(470, 115, 620, 380);
  p.gfx.Bar(470, 400, 620, 415);
  p.gfx.SetColour(0);
  for (int n = 1; n <= 12; ++n) DrawCaption(p, GetCaption(n));
  p.gfx.OutText(550, 407, kCreditLine);
  ShowPointer(p);

  // Only Esc or Cancel closes the page; any other key waits to be replaced.
  while (p.PendingKey != 1) {
    PollInput(p);
    if (p.machine.CloseRequested()) break;
    if (p.ActionFlags != 0)
      ServeActions(p, kMessageMask);
    else
      PollOrIdle(p);
  }
  p.PendingKey = 0;
}

void ShowMessage(Program& p, int number, CommandSet commands) {
  const CaptionText& caption = GetCaption(number);
  HidePointer(p);
  FillRect(p, caption.rect, 15);
  // One fixed colour, whatever the drawing before left behind.
  p.gfx.SetColour(0);
  DrawCaption(p, caption);
  p.commandSet = commands;
  DrawMenu(p);
  ShowPointer(p);

  for (;;) {
    PollInput(p);
    // Tested before ServeActions could discard the bit; the key stays for the caller.
    if (p.ActionFlags & KeyPending) return;
    if (p.machine.CloseRequested()) {
      // The program is ending: answer as Esc would, which confirms nothing.
      if (p.PendingKey == 0) p.PendingKey = 1;
      return;
    }
    if (p.ActionFlags != 0)
      ServeActions(p, kMessageMask);
    else
      PollOrIdle(p);
  }
}
