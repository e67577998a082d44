#pragma once
#include <string>

struct Program;

// Replaces the universe with the cells of a pattern file; shows a message on failure.
void LoadPattern(Program& p, const std::string& path);
// The pattern name from a path: after the last separator, up to the first '.', at most 8.
std::string PatternNameFromPath(const std::string& path);
