// How much memory the program may take for its data before the system would
// refuse it or end the process.
#pragma once
#include <cstdint>

namespace platform {

// Three quarters of the physical memory (or of a memory limit set on the
// process's control group), and at most half of an address-space or data-size
// limit (RLIMIT_AS, RLIMIT_DATA) when one is set: what the program can fill
// with cell nodes while the rest of it and the system keep room.
uint64_t UsableMemoryBytes();
// The same rule on given figures; 0 for a limit that is not set.
uint64_t UsableMemoryBytes(uint64_t physical, uint64_t groupLimit, uint64_t addressLimit, uint64_t dataLimit);

}  // namespace platform
