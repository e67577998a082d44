#include "life/node_cap.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/memory.h"

namespace life {

namespace {

// LIFEPLANE_MAX_NODES when set; otherwise as many nodes as the machine's memory
// holds, so that a pattern too large ends in "out of memory" with the program
// still running, not in a process the system ends for want of memory.
uint64_t CapFromEnvironment() {
  const uint64_t machine = MachineNodeCap();
  const char* text = std::getenv("LIFEPLANE_MAX_NODES");
  if (text == nullptr || *text == '\0') return machine;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || text[0] == '-') return machine;
  return v;
}
}  // namespace

uint64_t DefaultNodeCap() { return CapFromEnvironment(); }
uint64_t BytesPerListNode() { return kNodeBudgetBytes; }
uint64_t MachineNodeCap() { return std::max<uint64_t>(platform::UsableMemoryBytes() / kNodeBudgetBytes, kMinNodeCap); }

}  // namespace life
