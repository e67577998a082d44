#include "app/run.h"

#include "app/program.h"
#include "life/step.h"

// Stub: start-up and the main loop are built by the app work.
int RunProgram(platform::Machine& machine, const std::vector<std::string>& args) {
  Program p(machine);
  return RunProgram(p, args);
}
int RunProgram(Program&, const std::vector<std::string>&) { return 0; }
void PollInput(Program& p) { p.machine.Poll(); }
void PollOrIdle(Program& p) { p.machine.Idle(); }
void Clear(Program&) {}
void StepUniverse(Program&) {}
void ToggleTarget(Program&) {}
life::StepHost& ScreenHost(Program& p) {
  static life::StepHost none;
  (void)p;
  return none;
}
