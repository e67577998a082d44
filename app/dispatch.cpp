#include "app/dispatch.h"

#include "app/program.h"

// Stub: dispatch is built by the app work.
void Raise(Program& p, uint16_t bits) { p.ActionFlags = p.ActionFlags | bits; }
void ClearBits(Program& p, uint16_t bits) { p.ActionFlags = p.ActionFlags & ~bits; }
void ServeActions(Program& p, uint16_t mask) { p.ActionFlags = p.ActionFlags & mask; }
void HandleKeys(Program&) {}
void HandleStepKeys(Program&) {}
void RequestScroll(Program&, int32_t, int32_t) {}
void RequestToggle(Program&, int32_t, int32_t) {}
void RequestLocate(Program&, int32_t, int32_t) {}
void ReportOutOfMemory(Program&) {}
void RunModalAction(Program&) {}
void ConsumeKey(Program& p) {
  p.PendingKey = 0;
  ClearBits(p, KeyPending);
}
