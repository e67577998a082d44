#pragma once
#include "app/menu.h"

struct Program;

// The one line under "ABOUT" on the hot-keys page, the same in both languages.
extern const char kCreditLine[];

void ShowHelp(Program& p);
// Returns when a key is pending; the key stays in PendingKey for the caller.
void ShowMessage(Program& p, int number, CommandSet commands);
