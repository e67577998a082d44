#include "platform/address_space.h"

#include <sys/mman.h>

namespace platform {

AddressSpace::~AddressSpace() {
  if (base_ != nullptr) munmap(base_, size_);
}

size_t AddressSpace::Reserve(size_t bytes, size_t minimum) {
  if (base_ != nullptr) return size_;
  // Inaccessible, unbacked pages cost no memory and count against no commit
  // limit. A limit on address space does count them, though: when the whole
  // wish is refused, take only a quarter of what the system would grant, so
  // the rest of the program keeps room to allocate.
  auto map = [](size_t n) -> char* {
    void* p = mmap(nullptr, n, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
  };
  bool refused = false;
  for (; bytes >= minimum && bytes > 0; bytes /= 2, refused = true) {
    char* p = map(bytes);
    if (p == nullptr) continue;
    if (refused && bytes / 4 >= minimum) {
      munmap(p, bytes);
      bytes /= 4;
      p = map(bytes);
      if (p == nullptr) return 0;
    }
    base_ = p;
    size_ = bytes;
    return bytes;
  }
  return 0;
}

bool AddressSpace::Commit(size_t offset, size_t bytes) {
  if (base_ == nullptr || offset > size_ || bytes > size_ - offset) return false;
  if (mprotect(base_ + offset, bytes, PROT_READ | PROT_WRITE) != 0) return false;
#ifdef MADV_HUGEPAGE
  // Pools in here are walked in an order unrelated to their addresses; large
  // pages spare most of the page-table walks. Only a hint: refusal is fine.
  madvise(base_ + offset, bytes, MADV_HUGEPAGE);
#endif
  return true;
}

void AddressSpace::Decommit(size_t offset, size_t bytes) {
  if (base_ == nullptr || offset > size_ || bytes > size_ - offset || bytes == 0) return;
  // A fresh inaccessible mapping in place drops the pages and their commit charge.
  mmap(base_ + offset, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
}

}  // namespace platform
