// The screen as the program lays it out: the panels' parts with the menu
// between them.
#pragma once

struct Program;

// At start-up: the background and the widgets in their places, then the right panel.
void DrawStartupLayout(Program& p);
// The whole right panel: labels, progress frame and the menu of the current set.
void DrawRightPanel(Program& p);
// The status panel of the program's pattern and cursor; the caller hides the pointer.
void DrawStatus(Program& p);
