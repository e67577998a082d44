#include "platform/memory.h"

#include <sys/resource.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform {

namespace {

uint64_t PhysicalBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : 0;
}

uint64_t SoftLimit(int resource) {
  struct rlimit r {};
  if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return 0;
  return r.rlim_cur;
}

// Plain stdio: the streams library would cost every process its locale.
std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return lines;
  std::string line;
  char buf[512];
  while (std::fgets(buf, sizeof buf, f) != nullptr) {
    line += buf;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  std::fclose(f);
  return lines;
}

std::vector<std::string> Split(const std::string& s, char by) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = s.find(by, from)) != std::string::npos; from = at + 1)
    parts.push_back(s.substr(from, at - from));
  if (from < s.size()) parts.push_back(s.substr(from));
  return parts;
}

bool Has(const std::string& list, const std::string& item) {
  for (const std::string& s : Split(list, ','))
    if (s == item) return true;
  return false;
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// mountinfo writes a space, tab, newline or backslash in a path as \ooo.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && IsOctal(s[i + 1]) && IsOctal(s[i + 2]) && IsOctal(s[i + 3])) {
      out.push_back(char(std::strtol(s.substr(i + 1, 3).c_str(), nullptr, 8)));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// A limit in bytes from a control file: "max" (v2) or a number; v1 writes
// "no limit" as a number near 2^63.
uint64_t LimitIn(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const unsigned long long v = std::strtoull(begin, &end, 10);
  if (end == begin || v >= (uint64_t(1) << 60)) return 0;
  return v;
}

uint64_t FirstLineLimit(const std::string& path) {
  const std::vector<std::string> lines = Lines(path);
  return lines.empty() ? 0 : LimitIn(lines[0]);
}

// v1 sums up the groups above in memory.stat, also those the mount does not show.
uint64_t HierarchicalLimit(const std::string& dir) {
  for (const std::string& line : Lines(dir + "/memory.stat"))
    if (line.rfind("hierarchical_memory_limit ", 0) == 0) return LimitIn(line.substr(26));
  return 0;
}

uint64_t Tighter(uint64_t a, uint64_t b) { return a == 0 ? b : b == 0 ? a : std::min(a, b); }

struct Mount {
  std::string root, point;  // the group shown at the mount point, and where it is
};

// The process's group in one hierarchy, as a directory under the mount point,
// and the limits of it and of every group above it there.
uint64_t LimitAlong(const std::string& root, const Mount& m, const std::string& group, const char* file, bool v1) {
  std::string rel;
  if (m.root == "/") {
    rel = group;
  } else if (group == m.root || group.rfind(m.root + "/", 0) == 0) {
    rel = group.substr(m.root.size());
  }
  // Otherwise the group lies outside what is mounted here (another
  // namespace): the mount point is the nearest group to be seen.
  while (!rel.empty() && rel.back() == '/') rel.pop_back();
  const std::string top = root + m.point;
  uint64_t limit = v1 ? HierarchicalLimit(top + rel) : 0;
  for (;;) {
    limit = Tighter(limit, FirstLineLimit(top + rel + "/" + file));
    if (rel.empty()) break;
    const size_t up = rel.rfind('/');
    rel.resize(up == std::string::npos ? 0 : up);
  }
  return limit;
}

}  // namespace

uint64_t GroupLimitBytes(const std::string& root) {
  // The process's group in v2 ("0::/path") and in v1's memory hierarchy ("N:...memory...:/path").
  std::string v2Group, v1Group;
  bool haveV2 = false, haveV1 = false;
  for (const std::string& line : Lines(root + "/proc/self/cgroup")) {
    const size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string id = line.substr(0, a), controllers = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
    if (id == "0" && controllers.empty()) {
      v2Group = path;
      haveV2 = true;
    } else if (Has(controllers, "memory")) {
      v1Group = path;
      haveV1 = true;
    }
  }
  // Where each hierarchy is mounted: fields 4 and 5 before " - ", the type after it.
  Mount v2Mount, v1Mount;
  bool v2Mounted = false, v1Mounted = false;
  for (const std::string& line : Lines(root + "/proc/self/mountinfo")) {
    const size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    const std::vector<std::string> f = Split(line.substr(0, dash), ' ');
    const std::vector<std::string> t = Split(line.substr(dash + 3), ' ');
    if (f.size() < 5 || t.empty()) continue;
    const Mount m{Unescape(f[3]), Unescape(f[4])};
    if (t[0] == "cgroup2" && !v2Mounted) {
      v2Mount = m;
      v2Mounted = true;
    } else if (t[0] == "cgroup" && t.size() >= 3 && Has(t[2], "memory") && !v1Mounted) {
      v1Mount = m;
      v1Mounted = true;
    }
  }
  uint64_t limit = 0;
  if (haveV2 && v2Mounted) limit = Tighter(limit, LimitAlong(root, v2Mount, v2Group, "memory.max", false));
  if (haveV1 && v1Mounted) limit = Tighter(limit, LimitAlong(root, v1Mount, v1Group, "memory.limit_in_bytes", true));
  if (!(haveV2 && v2Mounted) && !(haveV1 && v1Mounted)) {
    // No process information: the usual places of the group the process sees as its root.
    limit = Tighter(FirstLineLimit(root + "/sys/fs/cgroup/memory.max"),
                    FirstLineLimit(root + "/sys/fs/cgroup/memory/memory.limit_in_bytes"));
  }
  return limit;
}

uint64_t UsableMemoryBytes(uint64_t physical, uint64_t groupLimit, uint64_t addressLimit, uint64_t dataLimit) {
  uint64_t machine = physical;
  if (groupLimit != 0 && (machine == 0 || groupLimit < machine)) machine = groupLimit;
  uint64_t usable = machine / 4 * 3;
  for (uint64_t limit : {addressLimit, dataLimit})
    if (limit != 0 && (usable == 0 || limit / 2 < usable)) usable = limit / 2;
  return usable;
}

void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

uint64_t UsableMemoryBytes() {
  return UsableMemoryBytes(PhysicalBytes(), GroupLimitBytes(), SoftLimit(RLIMIT_AS), SoftLimit(RLIMIT_DATA));
}

}  // namespace platform
