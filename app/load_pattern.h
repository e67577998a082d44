#pragma once
#include <string>

#include "formats/store_sink.h"

struct Program;
class Wait;

// Replaces the universe with the cells of a pattern file; shows a message on
// failure. True when the pattern was loaded.
bool LoadPattern(Program& p, const std::string& path);
// The cells just read become the pattern: live cells only, BirthCommands, the
// name, the field and status redrawn (and the menu when asked), the counts built.
void ShowLoadedPattern(Program& p, const std::string& name, bool redrawMenu);
// The pattern name from a path: after the last separator, up to the first '.', at most 8.
std::string PatternNameFromPath(const std::string& path);

// Cells into the program's universe, appended to the live part with count 0:
// Begin clears the field (with its redraw); Add skips a cell that already has
// a node and, when no memory is left, reports it and answers false.
class UniverseSink : public formats::StoreSink {
 public:
  // The load is part of the wait, which serves input while it goes on.
  UniverseSink(Program& p, Wait& wait);
  void Begin() override;

 protected:
  void OutOfMemory() override;
  // A poll point of the wait: input is served, and a closed window ends a long load at once.
  bool KeepLoading() override;

 private:
  Program& p_;
  Wait& wait_;
};
