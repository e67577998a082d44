#include "formats/readers.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "formats/cell_list.h"
#include "formats/gzip_source.h"
#include "formats/input.h"
#include "formats/life105.h"
#include "formats/life106.h"
#include "formats/macrocell.h"
#include "formats/placement.h"
#include "formats/plaintext.h"
#include "formats/rle.h"
#include "life/node_cap.h"
#include "platform/files.h"

namespace formats {

namespace {

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(const std::string& bytes) : bytes_(bytes) {}
  bool Read(char* buffer, size_t n, size_t& got) override {
    got = std::min(n, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, got);
    pos_ += got;
    return true;
  }
  bool Rewind() override {
    pos_ = 0;
    return true;
  }
  uint64_t Size() const override { return bytes_.size(); }
  uint64_t Position() const override { return pos_; }

 private:
  const std::string& bytes_;
  size_t pos_ = 0;
};

class FileSource : public ByteSource {
 public:
  explicit FileSource(platform::File& file) : file_(file) {
    const int64_t size = file.Size();
    size_ = size > 0 ? uint64_t(size) : 0;
  }
  bool Read(char* buffer, size_t n, size_t& got) override {
    const bool ok = file_.Read(buffer, n, got) == platform::kFileOk;
    if (ok) read_ += got;
    return ok;
  }
  bool Rewind() override {
    read_ = 0;
    return file_.Rewind() == platform::kFileOk;
  }
  uint64_t Size() const override { return size_; }
  uint64_t Position() const override { return read_; }

 private:
  platform::File& file_;
  uint64_t size_ = 0, read_ = 0;
};

// 5 or 6 when the first line is exactly "#Life 1.05" or "#Life 1.06"; 0 otherwise.
int LifeHeader(Input& in) {
  const size_t n = in.Available(11);
  if (n < 10 || std::memcmp(in.Peek(), "#Life 1.0", 9) != 0) return 0;
  const char v = in.Peek()[9];
  if (v != '5' && v != '6') return 0;
  if (n > 10 && in.Peek()[10] != '\r' && in.Peek()[10] != '\n' && in.Peek()[10] != kCtrlZ) return 0;
  return v - '0';
}

ReadStatus Finish(Input& in, ReadStatus s) {
  if (in.Stopped()) return ReadStatus::Stopped;
  return in.Failed() ? ReadStatus::Invalid : s;
}

ReadStatus ReadAsCellList(Input& in, CellSink& sink) {
  if (in.Stopped()) return ReadStatus::Stopped;
  // A clipboard holds text only: what is none of its kinds is no pattern.
  if (in.textOnly) {
    sink.Begin();
    return ReadStatus::Invalid;
  }
  if (!in.Restart()) return Finish(in, ReadStatus::Invalid);
  in.PlanPasses(1);
  sink.Begin();
  return Finish(in, ReadCellList(in, sink));
}

// A file that begins like a text kind but cannot be read as one: damaged text
// is invalid (or of another rule, as `why` says), but records whose first
// bytes only spell a header (there is a byte further on that no text holds)
// are a cell list.
ReadStatus Refuse(Input& in, CellSink& sink, bool begun = false, ReadStatus why = ReadStatus::Invalid) {
  if (in.Stopped()) return ReadStatus::Stopped;
  if (in.Restart()) {
    in.CheckText();
    while (in.AllText() && in.Get() != kEnd) {
    }
    if (!in.AllText() && !in.Failed()) return ReadAsCellList(in, sink);
  }
  if (in.Stopped()) return ReadStatus::Stopped;
  if (!begun) sink.Begin();
  return in.Failed() ? ReadStatus::Invalid : why;
}

// A file that begins with a Life header line but holds a byte no text holds
// (in a comment line, past the 255 characters of a line, after a Ctrl-Z) and
// is whole 8-byte records: records whose first bytes only spell the header.
// Other files with such bytes are read as text, as they always were.
bool RecordsBehindHeader(Input& in) {
  if (!in.Restart()) return false;
  in.CheckText();
  in.SkipToEnd();
  return !in.AllText() && !in.Failed() && !in.Stopped() && in.Consumed() % 8 == 0;
}

// A run-length or plaintext file read a second time, its cells placed.
ReadStatus Place(Input& in, CellSink& sink, Placement& place, bool rle) {
  // Text from a clipboard keeps its own coordinates: the caller places it.
  if (!place.Settle(!in.textOnly)) return Refuse(in, sink);
  if (!in.Restart()) return Finish(in, ReadStatus::Invalid);
  in.SkipByteOrderMark();
  sink.Begin();
  place.sink = &sink;
  if (!rle) return Finish(in, ReadPlaintext(in, place));
  int32_t posX = 0, posY = 0;
  ReadRleHeader(in, place, posX, posY);
  return Finish(in, ReadRleRuns(in, place, place.positioned ? posX : 0, place.positioned ? posY : 0));
}

// The kind of a file. Text only when it says so: the header line of Life 1.05
// or 1.06, the "x = m, y = n" line of run-length text (after its comment
// lines) or a plaintext "!Name:" line, each in a file of text; or when the
// whole file is plaintext. Anything else of whole 8-byte records is a cell
// list, even when its bytes happen to be printable, so whatever the writer
// wrote loads back.
ReadStatus ReadKind(ByteSource& source, CellSink& sink, bool textOnly, Progress* progress) {
  Input in(source, sink, progress);
  in.textOnly = textOnly;
  if (in.Available(8) < 8) {
    if (in.Stopped()) return ReadStatus::Stopped;
    return in.Failed() ? ReadStatus::AccessError : ReadStatus::TooShort;
  }

  in.SkipByteOrderMark();
  if (LooksMacrocell(in.Peek(), in.Available(4))) {
    if (!in.Restart()) return Finish(in, ReadStatus::Invalid);
    const ReadStatus s = ReadMacrocell(source, sink, life::DefaultNodeCap(), progress);
    return s == ReadStatus::Invalid || s == ReadStatus::OtherRule ? Refuse(in, sink, true, s) : s;
  }
  if (const int version = LifeHeader(in)) {
    // One reading to tell text from records, one to read the text.
    in.PlanPasses(2);
    if (RecordsBehindHeader(in)) return ReadAsCellList(in, sink);
    if (in.Stopped()) return ReadStatus::Stopped;
    // A fault further on shows again, where the text reaches it.
    in.ForgiveFailure();
    if (!in.Restart()) {
      sink.Begin();
      return Finish(in, ReadStatus::Invalid);
    }
    in.SkipByteOrderMark();
    LineReader lines(in);
    std::string first;
    lines.Next(first, kLife105Line);
    sink.Begin();
    const ReadStatus s = Finish(in, version == 5 ? ReadLife105(lines, sink) : ReadLife106(lines, sink));
    return s == ReadStatus::Invalid || s == ReadStatus::OtherRule ? Refuse(in, sink, true, s) : s;
  }

  if (in.Restart()) {
    // Run-length text and plaintext are read once to measure, once to place.
    in.PlanPasses(2);
    in.SkipByteOrderMark();
    in.CheckText();
    Placement place;
    int32_t posX = 0, posY = 0;
    std::string rule;
    const RleHeader header = ReadRleHeader(in, place, posX, posY, &rule);
    if (header == RleHeader::Invalid) return Refuse(in, sink);
    if (header == RleHeader::OtherRule) {
      sink.otherRule = RuleName(rule);
      return Refuse(in, sink, false, ReadStatus::OtherRule);
    }
    if (header == RleHeader::Life) {
      if (ReadRleRuns(in, place, place.positioned ? posX : 0, place.positioned ? posY : 0) != ReadStatus::Ok ||
          !in.AllText() || in.Failed())
        return Refuse(in, sink);
      return Place(in, sink, place, true);
    }
  }

  if (in.Restart()) {
    in.PlanPasses(2);
    in.SkipByteOrderMark();
    bool named = false;
    if (in.Available(6) >= 6) named = std::memcmp(in.Peek(), "!Name:", 6) == 0;
    in.CheckText();
    Placement place;
    if (ReadPlaintext(in, place) == ReadStatus::Ok && in.AllText() && !in.Failed())
      return Place(in, sink, place, false);
    if (named) return Refuse(in, sink);
  }

  return ReadAsCellList(in, sink);
}

// A reading ends where its kind ends (a run-length text at "!"), maybe
// before the last piece: its end is told all the same.
ReadStatus ReadFrom(ByteSource& source, CellSink& sink, bool textOnly, Progress* progress) {
  const ReadStatus s = ReadKind(source, sink, textOnly, progress);
  if (progress && s != ReadStatus::Stopped) progress->Advance(1, 1);
  return s;
}

}  // namespace

ReadStatus ReadPatternFrom(ByteSource& source, CellSink& sink, Progress* progress) {
  return ReadFrom(source, sink, false, progress);
}

ReadStatus ReadPatternFile(const std::string& path, CellSink& sink, Progress* progress) {
  platform::File file;
  int code = platform::OpenForReading(path, file);
  // A directory that does not exist holds no such file either.
  if (code == platform::kFileNotFound || code == platform::kPathNotFound) return ReadStatus::NotFound;
  if (code != platform::kFileOk) return ReadStatus::AccessError;
  FileSource raw(file);
  // A compressed file is read as the file it holds.
  GzipSource source(raw);
  const ReadStatus s = ReadPatternFrom(source, sink, progress);
  if (s != ReadStatus::Ok && source.Compressed() && source.DataFailed()) {
    // A cell list may begin with the bytes of a gzip header (a first x of
    // 559903, say): whole records that do not unpack are read as they stand,
    // so every file the program writes loads back.
    platform::File again;
    if (platform::OpenForReading(path, again) == platform::kFileOk && again.Size() % 8 == 0) {
      FileSource plain(again);
      return ReadPatternFrom(plain, sink, progress);
    }
  }
  // Compressed data that cannot be unpacked is a fault of the file, not of access to it.
  return s == ReadStatus::AccessError && !source.RawFailed() ? ReadStatus::Invalid : s;
}

ReadStatus ReadPatternBytes(const std::string& bytes, CellSink& sink, Progress* progress) {
  MemorySource source(bytes);
  return ReadPatternFrom(source, sink, progress);
}

ReadStatus ReadPatternText(const std::string& text, CellSink& sink, Progress* progress) {
  if (text.empty()) return ReadStatus::Invalid;
  for (unsigned char c : text)
    if (!IsTextByte(c)) return ReadStatus::Invalid;
  // Line ends add no cell in any text kind, and make a short text long enough
  // for the test of the head.
  // A long text is read where it lies: a copy would double what a paste holds.
  const std::string padded = text.size() >= 8 ? std::string() : text + std::string(8 - text.size(), '\n');
  MemorySource source(text.size() >= 8 ? text : padded);
  return ReadFrom(source, sink, true, progress);
}

ReadStatus ReadCellRecords(platform::File& file, CellSink& sink, Progress* progress) {
  FileSource source(file);
  Input in(source, sink, progress);
  ReadStatus s = ReadCellList(in, sink);
  if (in.Stopped()) return ReadStatus::Stopped;
  if (progress) progress->Advance(1, 1);
  return in.Failed() ? ReadStatus::Invalid : s;
}

}  // namespace formats
