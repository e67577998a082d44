#pragma once
#include <cstdint>
#include <string>

struct Program;

void DrawStartupLayout(Program& p);
void DrawRightPanel(Program& p);
void DrawStatus(Program& p);
void DrawCursorPoint(Program& p);

// The cursor line's text: x and the negated y, each right-aligned to 8, one space.
std::string CursorPointText(int32_t x, int32_t y);
