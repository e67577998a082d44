#include "files/writer.h"

#include "app/program.h"

// Stub: saving is built by the files work.
void SavePattern(Program&, const std::string&) {}
void RemovePatternFile(Program&, const std::string&) {}
void WriteSnapshot(Program&) {}
void ReturnToBirth(Program&) {}
