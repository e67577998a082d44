#include "view/cursor.h"

#include "app/program.h"

// Stub: the cursor box is built by the view work.
bool InitCursor(Program&) { return true; }
void DoneCursor(Program&) {}
void SaveAndDrawBox(Program&) {}
void RestoreBox(Program&) {}
void MoveCursor(Program&, int32_t, int32_t) {}
void JumpToPointer(Program&) {}
void ScrollView(Program&) {}
