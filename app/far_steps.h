// Runs in steps of 2^k generations: the step size, its keys and its place in
// the menu column, and a step of more than one generation, computed at once.
#pragma once
#include <cstdint>

struct Program;

constexpr uint8_t kMaxStepExponent = 40;

// `]` doubles the step and `[` halves it (k from 0 to 40) while a run can be
// started or goes on: while Enter or keypad Enter is offered.
void ChangeStepSize(Program& p, int by);
// "Step 2^k" under the run buttons when the step is not 1; at step 1 nothing is
// drawn there. The menu draws it with the main menu; the caller hides the pointer.
void DrawStepSize(Program& p, bool clearFirst);
// 2^k generations at once (k >= 1): the result drawn whole, the counters and the
// run's pause between steps as after a generation. The cells may stay with the
// far-in-time engine for the next step; SettleCells brings them back.
void FarStep(Program& p);
// Cells kept far between far steps go back to the engine in use when they fit
// it (in the canonical order, as a load of them), before anything that would
// tell the engines apart: a step of one generation, a new birth.
void SettleCells(Program& p);
