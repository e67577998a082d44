// A fixed pool of threads for the engines' large generations, started once,
// at its first use. The work is cut into pieces taken in turn by whoever is
// free; a piece's result may depend on nothing but the piece, so what comes
// out is the same for any number of threads. Threads that wait sleep.
#pragma once
#include <cstddef>
#include <cstdint>

namespace life {

// The most threads the pool runs, the caller's own included.
constexpr unsigned kMostWorkThreads = 64;

// Threads that take part in a piece of work, the caller's own included:
// LIFEPLANE_THREADS when it is a number from 1 up, else the machine's cores
// (at most kMostWorkThreads).
unsigned WorkThreads();
// Tests and benchmarks: at most n of them from now on (0: all again).
void LimitWorkThreads(unsigned n);

// Held by a thread outside the pool while it keeps a core busy (the order's
// worker behind a running plane): the pool's rounds then leave that core to
// it. What comes out is the same, only the rounds' threads differ.
class CoreTaken {
 public:
  CoreTaken();
  ~CoreTaken();
  CoreTaken(const CoreTaken&) = delete;
  CoreTaken& operator=(const CoreTaken&) = delete;
};

namespace detail {
void RunPieces(size_t pieces, void (*run)(void*, size_t, unsigned), void* context);
}  // namespace detail

// f(piece, thread) for every piece in 0 .. pieces - 1, spread over the
// threads (thread is 0 .. WorkThreads() - 1, the caller's 0); returns when
// all are done. One piece, or one thread, runs on the caller alone.
template <typename F>
void ForEachPiece(size_t pieces, F&& f) {
  if (pieces <= 1 || WorkThreads() == 1) {
    for (size_t i = 0; i < pieces; ++i) f(i, 0u);
    return;
  }
  detail::RunPieces(
      pieces, [](void* c, size_t i, unsigned t) { (*static_cast<F*>(c))(i, t); }, &f);
}

}  // namespace life
