#pragma once

struct Program;

void DrawStartupLayout(Program& p);
void DrawRightPanel(Program& p);
void DrawStatus(Program& p);
void DrawCursorPoint(Program& p);
