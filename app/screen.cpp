/*
 * Hands the program's screen, progress, field and other state to the panel drawing routines.
 */
#include "app/screen.h"

#include "app/menu.h"
#include "app/program.h"
#include "panels/layout.h"
#include "ui/mouse.h"

void DrawStartupLayout(Program& p) {
  LayOutScreen(p.screen, p.progress, p.zoom, p.speed);
  DrawRightPanel(p);
}

void DrawRightPanel(Program& p) {
  // One hide spans labels and menu, so neither is drawn under a visible pointer.
  HidePointer(p.mouse);
  DrawPanelLabels(p.gfx, p.progress, p.Language);
  DrawMenu(p);
  ShowPointer(p.mouse);
}

void DrawStatus(Program& p) { DrawStatus(p.gfx, p.world, p.field.cursor); }
