// The bytes an engine holds, counted where they are allocated (its tiles,
// keys, scratch and every container), against the budget the node cap stands
// for. The count is atomic: a worker thread's engine shares it.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace life {

class ByteBudget {
 public:
  ByteBudget() = default;
  // A part of another budget: what it counts, the whole counts too, and the
  // whole's limit is the one that refuses.
  explicit ByteBudget(ByteBudget* whole) : whole_(whole) {}

  // Room for n more bytes within the limit, taken (false: none taken).
  bool Take(uint64_t n) {
    if (whole_) {
      if (!whole_->Take(n)) return false;
      used_.fetch_add(n, std::memory_order_relaxed);
      return true;
    }
    uint64_t u = used_.load(std::memory_order_relaxed);
    const uint64_t limit = limit_.load(std::memory_order_relaxed);
    do {
      if (n > limit || u > limit - n) return false;
    } while (!used_.compare_exchange_weak(u, u + n, std::memory_order_relaxed));
    return true;
  }
  // Counted, never refused: what cannot fail without throwing (containers),
  // or must not fail halfway (work that no host can hear fail).
  void Charge(uint64_t n) {
    used_.fetch_add(n, std::memory_order_relaxed);
    if (whole_) whole_->Charge(n);
  }
  void Give(uint64_t n) {
    used_.fetch_sub(n, std::memory_order_relaxed);
    if (whole_) whole_->Give(n);
  }

  uint64_t Used() const { return used_.load(std::memory_order_relaxed); }
  uint64_t Limit() const { return limit_.load(std::memory_order_relaxed); }
  void SetLimit(uint64_t bytes) { limit_.store(bytes, std::memory_order_relaxed); }

 private:
  ByteBudget* whole_ = nullptr;
  std::atomic<uint64_t> used_{0};
  std::atomic<uint64_t> limit_{UINT64_MAX};
};

// Raw memory of n bytes on the budget, refused past its limit when asked to
// be (null: refused or not had). Without a budget, memory as usual.
inline void* BudgetNew(ByteBudget* b, size_t n, size_t align, bool mayRefuse) {
  if (b) {
    if (!mayRefuse) {
      b->Charge(n);
    } else if (!b->Take(n)) {
      return nullptr;
    }
  }
  void* p = align > alignof(std::max_align_t) ? ::operator new(n, std::align_val_t(align), std::nothrow)
                                              : ::operator new(n, std::nothrow);
  if (!p && b) b->Give(n);
  return p;
}
inline void BudgetDelete(ByteBudget* b, void* p, size_t n, size_t align) {
  if (!p) return;
  if (align > alignof(std::max_align_t)) {
    ::operator delete(p, std::align_val_t(align));
  } else {
    ::operator delete(p);
  }
  if (b) b->Give(n);
}

// An allocator that charges what a container holds to a budget (none when
// default-built). It travels with the container on moves and swaps.
template <typename T>
class Counted {
 public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  Counted() = default;
  explicit Counted(ByteBudget* b) : b_(b) {}
  template <typename U>
  Counted(const Counted<U>& o) : b_(o.budget()) {}

  T* allocate(size_t n) {
    T* p = std::allocator<T>().allocate(n);
    if (b_) b_->Charge(n * sizeof(T));
    return p;
  }
  void deallocate(T* p, size_t n) {
    std::allocator<T>().deallocate(p, n);
    if (b_) b_->Give(n * sizeof(T));
  }
  ByteBudget* budget() const { return b_; }
  template <typename U>
  bool operator==(const Counted<U>& o) const {
    return b_ == o.budget();
  }

 private:
  ByteBudget* b_ = nullptr;
};

template <typename T>
using CountedVector = std::vector<T, Counted<T>>;
template <typename K, typename V>
using CountedMap = std::unordered_map<K, V, std::hash<K>, std::equal_to<K>, Counted<std::pair<const K, V>>>;

// Empties a container and gives its memory back.
template <typename C>
void Release(C& c) {
  C(c.get_allocator()).swap(c);
}

}  // namespace life
