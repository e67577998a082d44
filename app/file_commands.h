#pragma once
#include <string>

struct Program;

void SavePattern(Program& p, const std::string& fileName);
void RemovePatternFile(Program& p, const std::string& fileName);
void WriteSnapshot(Program& p);
void ReturnToBirth(Program& p);
