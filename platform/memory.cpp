#include "platform/memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

uint64_t PhysicalBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : 0;
}

// cgroup v2: "max" or a number of bytes.
uint64_t GroupLimitBytes() {
  FILE* f = std::fopen("/sys/fs/cgroup/memory.max", "r");
  if (f == nullptr) return 0;
  char text[32] = {};
  const bool read = std::fgets(text, sizeof text, f) != nullptr;
  std::fclose(f);
  if (!read) return 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  return end != text ? v : 0;
}

uint64_t SoftLimit(int resource) {
  struct rlimit r {};
  if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return 0;
  return r.rlim_cur;
}

}  // namespace

uint64_t UsableMemoryBytes(uint64_t physical, uint64_t groupLimit, uint64_t addressLimit, uint64_t dataLimit) {
  uint64_t machine = physical;
  if (groupLimit != 0 && (machine == 0 || groupLimit < machine)) machine = groupLimit;
  uint64_t usable = machine / 4 * 3;
  for (uint64_t limit : {addressLimit, dataLimit})
    if (limit != 0 && (usable == 0 || limit / 2 < usable)) usable = limit / 2;
  return usable;
}

uint64_t UsableMemoryBytes() {
  return UsableMemoryBytes(PhysicalBytes(), GroupLimitBytes(), SoftLimit(RLIMIT_AS), SoftLimit(RLIMIT_DATA));
}

}  // namespace platform
