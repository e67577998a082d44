// How far a long reading or writing of a pattern has come, told between its
// pieces, so that whoever waits for it can be shown it (and can serve its
// input there). The formats know nothing of who that is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace formats {

class Progress {
 public:
  virtual ~Progress() = default;
  // `done` of `total` units (bytes of a file read, cells or bytes written),
  // 0 < total, done <= total. Told every few thousand units. False asks a
  // reading to stop there (ReadStatus::Stopped); a writing goes on to its end
  // all the same, so that no file is left half-written.
  virtual bool Advance(uint64_t done, uint64_t total) = 0;
};

// One piece of work in parts of the given weights, told on as one progress.
class ProgressParts {
 public:
  ProgressParts(Progress* to, std::initializer_list<uint32_t> weights) : to_(to), ends_(weights.size()) {
    uint64_t sum = 0;
    size_t k = 0;
    for (uint32_t w : weights) ends_[k++] = sum += w;
    whole_ = sum == 0 ? 1 : sum;
  }
  // Part k begins, of `total` units (0: none to tell).
  void Begin(size_t part, uint64_t total) {
    part_ = part;
    total_ = total;
  }
  // `done` units of the part so far.
  bool Advance(uint64_t done) {
    if (!to_ || total_ == 0 || part_ >= ends_.size()) return true;
    const uint64_t from = part_ == 0 ? 0 : ends_[part_ - 1], span = ends_[part_] - from;
    if (done > total_) done = total_;
    // In 1/2^20 of the whole; the product is taken in 128 bits.
    const uint64_t unit = uint64_t{1} << 20, spanUnits = span * unit / whole_;
    const uint64_t at = from * unit / whole_ + uint64_t(static_cast<unsigned __int128>(spanUnits) * done / total_);
    return to_->Advance(at, unit);
  }

 private:
  Progress* to_;
  std::vector<uint64_t> ends_;
  uint64_t whole_ = 1;
  size_t part_ = 0;
  uint64_t total_ = 0;
};

}  // namespace formats
