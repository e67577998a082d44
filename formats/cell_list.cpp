#include "formats/cell_list.h"

#include <algorithm>

#include "formats/input.h"
#include "platform/files.h"

namespace formats {

namespace {

void Put32(unsigned char* b, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  b[0] = static_cast<unsigned char>(u);
  b[1] = static_cast<unsigned char>(u >> 8);
  b[2] = static_cast<unsigned char>(u >> 16);
  b[3] = static_cast<unsigned char>(u >> 24);
}

// Records go to the writer a block at a time, millions of small writes would
// cost more than the cells; the progress is told after each full block.
class RecordBlock {
 public:
  RecordBlock(platform::SafeWriter& out, Progress* progress, uint64_t total)
      : out_(out), progress_(total != 0 ? progress : nullptr), total_(total) {}
  // False once a write has failed (Code says why).
  bool Put(int32_t x, int32_t y) {
    Put32(block_ + 8 * n_, x);
    Put32(block_ + 8 * n_ + 4, y);
    return ++n_ < kCells || Flush();
  }
  bool Flush() {
    const bool full = n_ == kCells;
    code_ = out_.Write(block_, 8 * n_);
    written_ += n_;
    n_ = 0;
    if (code_ != platform::kFileOk) return false;
    // A writing goes on whatever the answer: no file is left half-written.
    if (full && progress_) progress_->Advance(std::min(written_, total_), total_);
    return true;
  }
  int Code() const { return code_; }

 private:
  static constexpr size_t kCells = 4096;
  platform::SafeWriter& out_;
  Progress* progress_;
  uint64_t total_, written_ = 0;
  size_t n_ = 0;
  int code_ = platform::kFileOk;
  unsigned char block_[kCells * 8] = {};  // zeroed: the compiler cannot tell that an empty flush reads none of it
};

}  // namespace

int WriteCellRecords(const std::string& path, const CellSource& next, Progress* progress, uint64_t total) {
  platform::SafeWriter out;
  int code = out.Begin(path);
  if (code != platform::kFileOk) return code;
  RecordBlock records(out, progress, total);
  int32_t x, y;
  while (next(x, y))
    if (!records.Put(x, y)) return records.Code();  // the writer removes its temporary file
  if (!records.Flush()) return records.Code();
  return out.Commit();
}

int WriteCellListRecords(const std::string& path, const life::World& u, life::Point shift, Progress* progress) {
  platform::SafeWriter out;
  int code = out.Begin(path);
  if (code != platform::kFileOk) return code;
  // Every live cell in list order, however many (a far pattern may hold more
  // than 2^32); after a failed write the rest is passed over.
  struct Records final : life::LiveVisitor {
    Records(platform::SafeWriter& out, life::Point s, Progress* p, uint64_t total) : block(out, p, total), shift(s) {}
    void Cells(const life::Point* cells, size_t count) override {
      for (size_t i = 0; i < count && ok; ++i)
        ok = block.Put(int32_t(uint32_t(cells[i].x) - uint32_t(shift.x)),
                       int32_t(uint32_t(cells[i].y) - uint32_t(shift.y)));
    }
    RecordBlock block;
    life::Point shift;
    bool ok = true;
  } records(out, shift, progress, u.Population64());
  u.VisitLive(records);
  if (!records.ok || !records.block.Flush()) return records.block.Code();  // the writer removes its temporary file
  return out.Commit();
}

int WriteCellRecords(platform::SafeWriter& out, const life::Point* cells, size_t count, Progress* progress) {
  RecordBlock records(out, progress, count);
  for (size_t i = 0; i < count; ++i)
    if (!records.Put(cells[i].x, cells[i].y)) return records.Code();  // the writer removes its temporary file
  if (!records.Flush()) return records.Code();
  return out.Commit();
}

ReadStatus ReadCellList(Input& in, CellSink& sink) {
  for (;;) {
    size_t n = in.Available(8);
    if (n == 0) return in.Failed() ? ReadStatus::Invalid : ReadStatus::Ok;
    if (n < 8) return ReadStatus::Invalid;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(in.Peek());
    uint32_t ux = b[0] | b[1] << 8 | b[2] << 16 | uint32_t{b[3]} << 24;
    uint32_t uy = b[4] | b[5] << 8 | b[6] << 16 | uint32_t{b[7]} << 24;
    in.Skip(8);
    if (!sink.Add(static_cast<int32_t>(ux), static_cast<int32_t>(uy))) return ReadStatus::Ok;
  }
}

bool WriteCellListFile(const std::string& path, const life::World& u) {
  return WriteCellListRecords(path, u) == platform::kFileOk;
}

}  // namespace formats
