#include "view/field.h"

#include "app/program.h"

// Stub: the field window is built by the view work.
void ComputeZoom(Program&) {}
void CentreOnCursor(Program&) {}
void ResetCursor(Program&) {}
void DrawField(Program&) {}
void DrawCell(Program&, int32_t, int32_t, uint8_t) {}
void DrawAllCells(Program&, uint8_t) {}
void RedrawAllCells(Program&) {}
void UpdateFrame(Program&) {}
void ChangeZoom(Program&) {}
