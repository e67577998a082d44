#include "app/snapshot_writer.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <system_error>

#include "formats/cell_list.h"
#include "platform/files.h"

namespace {

// The end signals belong to the main thread, whose handler asks the program
// to end; on the writer's they would only break a system call off.
class EndSignalsBlocked {
 public:
  EndSignalsBlocked() {
    sigset_t end;
    sigemptyset(&end);
    sigaddset(&end, SIGINT);
    sigaddset(&end, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &end, &old_);
  }
  ~EndSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

}  // namespace

SnapshotWriter::SnapshotWriter() = default;

SnapshotWriter::~SnapshotWriter() {
  Hold(false);
  Finish();
}

bool SnapshotWriter::Start(std::unique_ptr<platform::SafeWriter>& out, Cells cells) {
  total_ = cells->size();
  written_ = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = false;
  }
  out_ = std::move(out);
  cells_ = std::move(cells);
  try {
    // The thread starts with the mask of the thread that makes it.
    EndSignalsBlocked blocked;
    thread_ = std::thread(&SnapshotWriter::Work, this);
  } catch (const std::system_error&) {
    out = std::move(out_);
    cells_.reset();
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    return false;
  }
  return true;
}

void SnapshotWriter::Work() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !held_; });
  }
  struct Count final : formats::Progress {
    explicit Count(std::atomic<uint64_t>& w) : written(w) {}
    bool Advance(uint64_t done, uint64_t) override {
      written = done;
      return true;
    }
    std::atomic<uint64_t>& written;
  } count(written_);
  formats::WriteCellRecords(*out_, cells_->data(), cells_->size(), &count);
  written_ = total_;
  // Neither outlives the writing: the copy goes with the last of its owners
  // (the undo history may have let it go meanwhile).
  out_.reset();
  cells_.reset();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  changed_.notify_all();
}

bool SnapshotWriter::WaitDone(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; });
}

void SnapshotWriter::Finish() {
  if (thread_.joinable()) thread_.join();
}

void SnapshotWriter::Hold(bool on) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = on;
  }
  changed_.notify_all();
}
