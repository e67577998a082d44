#include "panels/layout.h"

#include "app/program.h"

// Stub: the layout is built by the view work.
void DrawStartupLayout(Program&) {}
void DrawRightPanel(Program&) {}
void DrawStatus(Program&) {}
void DrawCursorPoint(Program&) {}
