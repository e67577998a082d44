#pragma once
#include "app/menu.h"

struct Program;

void ShowHelp(Program& p);
// Returns when a key is pending; the key stays in PendingKey for the caller.
void ShowMessage(Program& p, int number, CommandSet commands);
