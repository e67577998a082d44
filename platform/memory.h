// How much memory the program may take for its data before the system would
// refuse it or end the process.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// Three quarters of the physical memory (or of a memory limit set on the
// process's control group), and at most half of an address-space or data-size
// limit (RLIMIT_AS, RLIMIT_DATA) when one is set: what the program can fill
// with cell nodes while the rest of it and the system keep room.
uint64_t UsableMemoryBytes();
// The same rule on given figures; 0 for a limit that is not set.
uint64_t UsableMemoryBytes(uint64_t physical, uint64_t groupLimit, uint64_t addressLimit, uint64_t dataLimit);

// The tightest memory limit on the process's control group and the groups
// above it, in either interface (v2 memory.max, v1 memory.limit_in_bytes and
// its hierarchical limit), as /proc/self/cgroup and /proc/self/mountinfo
// place them; 0 when none is set. The files are read under root ("" for the
// running system's own).
uint64_t GroupLimitBytes(const std::string& root = "");

// Gives memory freed in the heap back to the system where the C library can
// (after a large store has been handed over or cleared).
void ReturnFreedMemory();

}  // namespace platform
