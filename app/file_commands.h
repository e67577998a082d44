// The commands of the pattern files besides loading: save, remove, the generation-0 snapshot and the return to it.
#pragma once
#include <cstdint>
#include <string>

#include "app/edit_history.h"

struct Program;

void SavePattern(Program& p, const std::string& fileName);
void RemovePatternFile(Program& p, const std::string& fileName);
// The snapshot of the live cells at a run's start. Given the copy of them the
// undo step keeps, the file is written from it behind the run; without one, here.
void WriteSnapshot(Program& p, CellCopy cells = nullptr);
// Waits for a snapshot still being written behind a run, as a wait when it
// takes a while. Whatever reads, writes or lists the files calls it first.
void FinishSnapshot(Program& p);
// The same at once, with the platform's result code (0 written), or
// kSnapshotTooLarge for more live cells than the node cap (no file is written then).
constexpr int kSnapshotTooLarge = -3;
int WriteSnapshotFile(Program& p);
// The snapshot file's bytes as they are, to be put back later: false when it
// is larger than maxBytes or cannot be read (nothing kept then); `existed` says
// whether there was one.
bool ReadSnapshotBytes(Program& p, std::string& bytes, bool& existed, uint64_t maxBytes);
// Puts back what ReadSnapshotBytes kept: those bytes, or no file.
void PutSnapshotBytes(Program& p, const std::string& bytes, bool existed);
void ReturnToBirth(Program& p);
