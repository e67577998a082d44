#pragma once
#include <string>

#include "formats/store_sink.h"

struct Program;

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
  explicit UniverseSink(Program& p);
  void Begin() override;

 protected:
  void OutOfMemory() override;
  // Polls, so that input arrives and a closed window ends a long load at once.
  bool KeepLoading() override;

 private:
  Program& p_;
};
