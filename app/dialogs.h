// The modal loops the panels are shown in: the hot-keys page, the message
// boxes and the organism list.
#pragma once
#include "app/menu.h"

struct Program;

void ShowHelp(Program& p);
// Returns when a key is pending; the key stays in PendingKey for the caller.
void ShowMessage(Program& p, int number, CommandSet commands);
void ShowMessage(Program& p, const CaptionText& caption, CommandSet commands);

void OrganismDialog(Program& p);
void OrganismDialogKeys(Program& p);
// The view moves so that the selected cell comes under the cursor box.
void JumpToOrganism(Program& p);
