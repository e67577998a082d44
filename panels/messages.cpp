#include "panels/messages.h"

#include "app/program.h"

// Stub: help and message boxes are built by the dialogs work.
void ShowHelp(Program&) {}
void ShowMessage(Program&, int, CommandSet) {}
