// The commands of the pattern files besides loading: save, remove, the generation-0 snapshot and the return to it.
#pragma once
#include <cstdint>
#include <string>

struct Program;

void SavePattern(Program& p, const std::string& fileName);
void RemovePatternFile(Program& p, const std::string& fileName);
void WriteSnapshot(Program& p);
// The same with the platform's result code (0 written), or kSnapshotTooLarge
// for more live cells than the node cap (no file is written then).
constexpr int kSnapshotTooLarge = -3;
int WriteSnapshotFile(Program& p);
// The snapshot file's bytes as they are, to be put back later: false when it
// is larger than maxBytes or cannot be read (nothing kept then); `existed` says
// whether there was one.
bool ReadSnapshotBytes(std::string& bytes, bool& existed, uint64_t maxBytes);
// Puts back what ReadSnapshotBytes kept: those bytes, or no file.
void PutSnapshotBytes(const std::string& bytes, bool existed);
void ReturnToBirth(Program& p);
