// A range of address space reserved once and backed with memory piece by
// piece, so that a pool inside it grows without ever moving and can name its
// elements by index from one base address.
#pragma once
#include <cstddef>

namespace platform {

class AddressSpace {
 public:
  AddressSpace() = default;
  ~AddressSpace();
  AddressSpace(const AddressSpace&) = delete;
  AddressSpace& operator=(const AddressSpace&) = delete;

  // Reserves up to `bytes`, halving when the system refuses, never below
  // `minimum`. Returns the bytes reserved, 0 when nothing could be had.
  size_t Reserve(size_t bytes, size_t minimum);
  char* Base() const { return base_; }
  size_t Size() const { return size_; }
  // Backs [offset, offset + bytes) with memory; false when memory is refused.
  bool Commit(size_t offset, size_t bytes);
  // Gives the memory of [offset, offset + bytes) back; the range stays reserved.
  void Decommit(size_t offset, size_t bytes);

 private:
  char* base_ = nullptr;
  size_t size_ = 0;
};

}  // namespace platform
