// The commands of the pattern files besides loading: save, remove, the generation-0 snapshot and the return to it.
#pragma once
#include <string>

struct Program;

void SavePattern(Program& p, const std::string& fileName);
void RemovePatternFile(Program& p, const std::string& fileName);
void WriteSnapshot(Program& p);
void ReturnToBirth(Program& p);
