// The generation-0 snapshot written behind the run: a thread of its own writes
// the cells from a copy that nothing changes any more (the one the undo step of
// the run's start keeps), while the generations go on. The thread touches
// nothing but that copy and its file; whoever reads, writes or lists the file
// waits for it first (FinishSnapshot, app/file_commands.h).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "life/engine.h"

namespace platform {
class SafeWriter;
}

class SnapshotWriter {
 public:
  using Cells = std::shared_ptr<const std::vector<life::Point>>;

  SnapshotWriter();
  // Lets a held writer go and waits for its file.
  ~SnapshotWriter();
  SnapshotWriter(const SnapshotWriter&) = delete;
  SnapshotWriter& operator=(const SnapshotWriter&) = delete;

  // Writes the cells as cell-list records into the file `out` has begun and
  // commits it, on the writer's thread; a failure leaves what SafeWriter
  // leaves, and nobody is told. False when no thread could be had: nothing
  // was taken then. The writer must be free (Busy false).
  bool Start(std::unique_ptr<platform::SafeWriter>& out, Cells cells);
  // Started and not yet finished with by Finish.
  bool Busy() const { return thread_.joinable(); }
  // Whether the thread's work is over, waiting for that at most `ms`.
  bool WaitDone(int ms);
  // Waits for the thread to end, without serving anything (FinishSnapshot
  // serves input meanwhile); the writer is free again. Tests call it before
  // they read the file themselves.
  void Finish();
  // Of the cells, those written so far and all of them.
  uint64_t Written() const { return written_; }
  uint64_t Total() const { return total_; }

  // Test knob: while held, a writer writes nothing (its file is not there
  // yet), so that what waits for it really waits.
  void Hold(bool on);

 private:
  void Work();

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = true, held_ = false;  // under mutex_
  // The thread's own until done_; released there as soon as the file is written.
  std::unique_ptr<platform::SafeWriter> out_;
  Cells cells_;
  std::atomic<uint64_t> written_{0};
  uint64_t total_ = 0;
};
