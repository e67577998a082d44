#include "life/work_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace life {

namespace {

unsigned ThreadsWanted() {
  const char* text = std::getenv("LIFEPLANE_THREADS");
  if (text && *text) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (*end == '\0' && v >= 1) return unsigned(std::min<unsigned long>(v, kMostWorkThreads));
  }
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkThreads);
}

// A round of work is published through round_; a thread that finished one
// looks for the next for a moment (generations follow each other closely,
// and waking a sleeping thread costs more than a small generation), then
// sleeps until woken.
class Pool {
 public:
  static Pool& Get() {
    static Pool pool;
    return pool;
  }

  unsigned Threads() const {
    const unsigned limit = limit_.load(std::memory_order_relaxed);
    const unsigned all = unsigned(workers_.size()) + 1;
    return limit == 0 ? all : std::min(limit, all);
  }
  void Limit(unsigned n) { limit_.store(n, std::memory_order_relaxed); }
  void TakeCores(int cores) { taken_.fetch_add(cores, std::memory_order_relaxed); }

  // A round waits for its slowest thread: where a core is taken by a thread
  // outside the pool, a round of as many threads as cores would wait for
  // the one the machine runs last.
  unsigned RoundThreads() const {
    const unsigned threads = Threads();
    const int taken = taken_.load(std::memory_order_relaxed);
    if (taken <= 0 || threads + unsigned(taken) <= cores_) return threads;
    return cores_ > unsigned(taken) ? cores_ - unsigned(taken) : 1;
  }

  void Run(size_t pieces, void (*run)(void*, size_t, unsigned), void* context) {
    // One piece of work at a time: a second caller waits for the first.
    std::lock_guard<std::mutex> one(runMu_);
    const int64_t pause = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - lastEnd_).count();
    if (pause < kLookMicros) {
      closePause_ += (pause - closePause_) / 8;
      lookMicros_.store(std::clamp<int64_t>(2 * closePause_, kLeastLookMicros, kLookMicros), std::memory_order_relaxed);
    }
    const unsigned threads = unsigned(std::min<size_t>(RoundThreads(), pieces));
    run_ = run;
    context_ = context;
    // Each thread starts on a stretch of its own, the same stretch from one
    // round to the next (so the same tiles stay in its caches), and then
    // helps with the others'.
    for (unsigned t = 0; t < threads; ++t) {
      stretch_[t].next.store(pieces * t / threads, std::memory_order_relaxed);
      stretch_[t].end = pieces * (t + 1) / threads;
    }
    threadsNow_ = threads;
    // The round's number and its threads in one word: a thread that sits a
    // round out never reads what the next round has written.
    const uint64_t number = (round_.load(std::memory_order_relaxed) >> 8) + 1;
    round_.store(number << 8 | threads, std::memory_order_release);
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (sleepers_ > 0) wake_.notify_all();
    }
    Take(0);
    // Every piece is taken: no thread joins from now on (one the machine has
    // not yet run would hold the round up for nothing), and those that did
    // finish theirs. A thread takes its seat, then looks whether the round
    // is closed; here the round is closed, then the seats are looked at:
    // one of the two sees the other.
    closed_.store(number, std::memory_order_seq_cst);
    for (unsigned t = 1; t < threads; ++t)
      for (unsigned spins = 0; seat_[t].round.load(std::memory_order_seq_cst) == number; ++spins)
        if (spins > 4096) std::this_thread::yield();
    lastEnd_ = Clock::now();
  }

 private:
  Pool() {
    const unsigned n = ThreadsWanted();
    for (unsigned i = 1; i < n; ++i) {
      try {
        workers_.emplace_back(&Pool::Work, this, i);
      } catch (const std::system_error&) {
        break;  // fewer threads: the work still gets done
      }
    }
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      quit_.store(true, std::memory_order_release);
      round_.store(((round_.load(std::memory_order_relaxed) >> 8) + 1) << 8, std::memory_order_release);
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  void Take(unsigned thread) {
    const unsigned threads = threadsNow_;
    for (unsigned k = 0; k < threads; ++k) {
      Stretch& s = stretch_[(thread + k) % threads];
      // A look before the claim: most stretches are done when others come to them.
      while (s.next.load(std::memory_order_relaxed) < s.end) {
        const size_t i = s.next.fetch_add(1, std::memory_order_relaxed);
        if (i >= s.end) break;
        run_(context_, i, thread);
      }
    }
  }

  // Waits for a round after seen, looking for a moment before it sleeps.
  uint64_t NextRound(uint64_t seen) {
    const Clock::time_point until =
        Clock::now() + std::chrono::microseconds(lookMicros_.load(std::memory_order_relaxed));
    for (unsigned spins = 1;; ++spins) {
      const uint64_t r = round_.load(std::memory_order_acquire);
      if (r != seen) return r;
      if (spins % 64 == 0 && Clock::now() > until) break;
      // On a busy machine the thread that holds a piece may need this core.
      if (spins > 256) std::this_thread::yield();
#if defined(__x86_64__) || defined(__i386__)
      else
        __builtin_ia32_pause();
#endif
    }
    std::unique_lock<std::mutex> lock(mu_);
    ++sleepers_;
    wake_.wait(lock, [&] { return round_.load(std::memory_order_acquire) != seen; });
    --sleepers_;
    return round_.load(std::memory_order_acquire);
  }

  void Work(unsigned thread) {
    // Made before any round: every round is seen.
    uint64_t seen = 0;
    for (;;) {
      seen = NextRound(seen);
      if (quit_.load(std::memory_order_acquire)) return;
      // Threads beyond the round's count sit it out, and so does one that
      // comes when the round is closed.
      if (thread >= (seen & 0xFF)) continue;
      const uint64_t number = seen >> 8;
      // Rounds close in turn: one closed at or after this one has passed it by.
      seat_[thread].round.store(number, std::memory_order_seq_cst);
      if (closed_.load(std::memory_order_seq_cst) < number) Take(thread);
      seat_[thread].round.store(0, std::memory_order_release);
    }
  }

  // How long a thread looks for the next round before it sleeps: twice the
  // usual pause between rounds that follow closely, within kLookMicros. The
  // rounds of one generation come close together; a front end that does
  // its own work between generations (the editor's picture and polls) would
  // otherwise keep every thread spinning through it.
  static constexpr int64_t kLookMicros = 500, kLeastLookMicros = 20;
  using Clock = std::chrono::steady_clock;
  Clock::time_point lastEnd_{};           // under runMu_
  int64_t closePause_ = kLookMicros / 2;  // under runMu_: the usual close pause, microseconds
  std::atomic<int64_t> lookMicros_{kLookMicros};
  std::vector<std::thread> workers_;
  std::atomic<unsigned> limit_{0};
  std::atomic<int> taken_{0};  // cores kept busy by threads outside the pool
  const unsigned cores_ = std::max(std::thread::hardware_concurrency(), 1u);
  std::mutex runMu_;
  // The work of the round: written before round_ is raised, read after.
  void (*run_)(void*, size_t, unsigned) = nullptr;
  void* context_ = nullptr;
  struct alignas(64) Stretch {
    std::atomic<size_t> next{0};
    size_t end = 0;
  };
  Stretch stretch_[kMostWorkThreads];
  unsigned threadsNow_ = 1;
  // Each thread's seat: the round it works on (0: none).
  struct alignas(64) Seat {
    std::atomic<uint64_t> round{0};
  };
  Seat seat_[kMostWorkThreads];
  alignas(64) std::atomic<uint64_t> closed_{0};  // the last round whose pieces are all taken
  alignas(64) std::atomic<uint64_t> round_{0};   // the round's number << 8 | its threads
  std::mutex mu_;
  std::condition_variable wake_;
  unsigned sleepers_ = 0;  // under mu_
  std::atomic<bool> quit_{false};
};

}  // namespace

unsigned WorkThreads() { return Pool::Get().Threads(); }
void LimitWorkThreads(unsigned n) { Pool::Get().Limit(n); }
CoreTaken::CoreTaken() { Pool::Get().TakeCores(1); }
CoreTaken::~CoreTaken() { Pool::Get().TakeCores(-1); }

namespace detail {
void RunPieces(size_t pieces, void (*run)(void*, size_t, unsigned), void* context) {
  Pool::Get().Run(pieces, run, context);
}
}  // namespace detail

}  // namespace life
