// How much memory the program may take for its data before the system would
// refuse it or end the process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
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

// Room for a large buffer that is filled at once (a copy of millions of
// cells): in huge pages where the system offers them on request, which
// spares most of the page faults of the first fill. Null: no memory.
void* TakeLarge(size_t bytes);
void GiveLarge(void* p);
constexpr size_t kLargeBytes = size_t(4) << 20;

// The standard allocator, with TakeLarge for buffers of kLargeBytes and more.
template <typename T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    const size_t bytes = n * sizeof(T);
    if (bytes < kLargeBytes) return static_cast<T*>(::operator new(bytes));
    void* p = TakeLarge(bytes);
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) {
    if (n * sizeof(T) < kLargeBytes)
      ::operator delete(p);
    else
      GiveLarge(p);
  }
  template <typename U>
  bool operator==(const LargeAllocator<U>&) const {
    return true;
  }
};

}  // namespace platform
