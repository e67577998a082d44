#include "life/work_pool.h"

#include <algorithm>
#include <atomic>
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

  void Run(size_t pieces, void (*run)(void*, size_t, unsigned), void* context) {
    // One piece of work at a time: a second caller waits for the first.
    std::lock_guard<std::mutex> one(runMu_);
    const unsigned helpers = std::min<size_t>(Threads() - 1, pieces - 1);
    {
      std::lock_guard<std::mutex> lock(mu_);
      run_ = run;
      context_ = context;
      pieces_ = pieces;
      next_.store(0, std::memory_order_relaxed);
      helpers_ = helpers;
      joined_ = 0;
      left_ = helpers;
      ++round_;
    }
    if (helpers > 0) wake_.notify_all();
    Take(0);
    std::unique_lock<std::mutex> lock(mu_);
    done_.wait(lock, [this] { return left_ == 0; });
  }

 private:
  Pool() {
    const unsigned n = ThreadsWanted();
    for (unsigned i = 1; i < n; ++i) {
      try {
        workers_.emplace_back(&Pool::Work, this);
      } catch (const std::system_error&) {
        break;  // fewer threads: the work still gets done
      }
    }
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  void Take(unsigned thread) {
    for (;;) {
      const size_t i = next_.fetch_add(1, std::memory_order_relaxed);
      if (i >= pieces_) return;
      run_(context_, i, thread);
    }
  }

  void Work() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      wake_.wait(lock, [&] { return quit_ || (round_ != seen && joined_ < helpers_); });
      if (quit_) return;
      seen = round_;
      const unsigned thread = ++joined_;
      lock.unlock();
      Take(thread);
      lock.lock();
      if (--left_ == 0) done_.notify_one();
    }
  }

  std::vector<std::thread> workers_;
  std::atomic<unsigned> limit_{0};
  std::mutex runMu_;
  std::mutex mu_;
  std::condition_variable wake_, done_;
  // Under mu_: the work of the round.
  void (*run_)(void*, size_t, unsigned) = nullptr;
  void* context_ = nullptr;
  size_t pieces_ = 0;
  unsigned helpers_ = 0, joined_ = 0, left_ = 0;
  uint64_t round_ = 0;
  bool quit_ = false;
  std::atomic<size_t> next_{0};
};

}  // namespace

unsigned WorkThreads() { return Pool::Get().Threads(); }
void LimitWorkThreads(unsigned n) { Pool::Get().Limit(n); }

namespace detail {
void RunPieces(size_t pieces, void (*run)(void*, size_t, unsigned), void* context) {
  Pool::Get().Run(pieces, run, context);
}
}  // namespace detail

}  // namespace life
