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

}  // namespace

int WriteCellRecords(const std::string& path, const CellSource& next, Progress* progress, uint64_t total) {
  constexpr uint64_t kTellEvery = 4096;
  platform::SafeWriter out;
  int code = out.Begin(path);
  if (code != platform::kFileOk) return code;
  int32_t x, y;
  uint64_t written = 0;
  while (next(x, y)) {
    unsigned char record[8];
    Put32(record, x);
    Put32(record + 4, y);
    code = out.Write(record, sizeof record);
    if (code != platform::kFileOk) return code;  // the writer removes its temporary file
    // A writing goes on whatever the answer: no file is left half-written.
    if (++written % kTellEvery == 0 && progress && total != 0) progress->Advance(std::min(written, total), total);
  }
  return out.Commit();
}

int WriteCellListRecords(const std::string& path, const life::World& u, life::Point shift, Progress* progress) {
  constexpr uint64_t kTellEvery = 4096;
  platform::SafeWriter out;
  int code = out.Begin(path);
  if (code != platform::kFileOk) return code;
  // Every live cell in list order, however many (a far pattern may hold more
  // than 2^32); after a failed write the rest is passed over.
  struct Records final : life::LiveVisitor {
    void Cells(const life::Point* cells, size_t count) override {
      // Records go to the writer a block at a time: millions of small writes
      // would cost more than the cells.
      constexpr size_t kBlock = kTellEvery;
      unsigned char block[kBlock * 8];
      for (size_t i = 0; i < count && code == platform::kFileOk;) {
        const size_t n = std::min<size_t>({count - i, kBlock, size_t(kTellEvery - written % kTellEvery)});
        for (size_t k = 0; k < n; ++k) {
          Put32(block + 8 * k, int32_t(uint32_t(cells[i + k].x) - uint32_t(shift.x)));
          Put32(block + 8 * k + 4, int32_t(uint32_t(cells[i + k].y) - uint32_t(shift.y)));
        }
        code = out->Write(block, 8 * n);
        i += n;
        written += n;
        // A writing goes on whatever the answer: no file is left half-written.
        if (written % kTellEvery == 0 && progress && total != 0) progress->Advance(std::min(written, total), total);
      }
    }
    platform::SafeWriter* out = nullptr;
    life::Point shift{0, 0};
    Progress* progress = nullptr;
    uint64_t total = 0, written = 0;
    int code = platform::kFileOk;
  } records;
  records.out = &out;
  records.shift = shift;
  records.progress = progress;
  records.total = u.Population64();
  u.VisitLive(records);
  if (records.code != platform::kFileOk) return records.code;  // the writer removes its temporary file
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
