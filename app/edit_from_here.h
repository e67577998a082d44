// Edit from here (Ctrl+E): the generation shown becomes generation 0, a new
// birth with every command of generation 0.
#pragma once

struct Program;

// After a generation, not during a run: while the menu of an evolved pattern is shown.
bool EditFromHereOffered(const Program& p);
// The cells and their order stay; the generation count becomes 0, the name
// "WORK", the menu that of a birth, and the snapshot holds this birth (so Ins
// and /r bring it back). One undo step brings the count, the name and the
// snapshot back as they were.
void EditFromHere(Program& p);
