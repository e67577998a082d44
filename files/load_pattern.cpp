#include "files/load_pattern.h"

#include "app/program.h"

// Stub: loading is built by the files work.
void LoadPattern(Program&, const std::string&) {}
std::string PatternNameFromPath(const std::string&) { return {}; }
