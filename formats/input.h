// The byte stream the text readers and the cell-list reader share: buffered
// reading with look-ahead, a note of whether the bytes are text, and lines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats/readers.h"

namespace formats {

constexpr int kEnd = -1;
constexpr char kCtrlZ = 0x1A;
// Lines of the text kinds other than Life 1.05 are short by nature; longer ones are not theirs.
constexpr size_t kShortLine = 1024;

// Text holds no control bytes but tab, CR, LF and Ctrl-Z; bytes from 0x80 on
// are letters of some code page (UTF-8, or an older 8-bit one).
inline bool IsTextByte(unsigned char c) {
  return (c >= 0x20 || c == '\t' || c == '\r' || c == '\n' || c == kCtrlZ) && c != 0x7F;
}

// A buffered byte stream over a source, with look-ahead for the header test.
// While asked to, it also notes whether every byte it hands out is text.
class Input {
 public:
  Input(ByteSource& source, CellSink& sink, Progress* progress = nullptr)
      : source_(source), sink_(sink), progress_(progress), buffer_(1 << 16) {}

  // Makes at least n bytes available unless the source ends first.
  size_t Available(size_t n) {
    while (len_ - pos_ < n && !eof_) {
      if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, len_ - pos_);
        len_ -= pos_;
        pos_ = 0;
      }
      // A long read gives the program its chance to serve input (or to end).
      if (!sink_.KeepReading() || !TellProgress()) {
        stopped_ = true;
        eof_ = true;
        break;
      }
      size_t got = 0;
      if (!source_.Read(buffer_.data() + len_, buffer_.size() - len_, got)) {
        failed_ = true;
        eof_ = true;
      } else if (got == 0) {
        eof_ = true;
        reachedEnd_ = true;
      }
      len_ += got;
    }
    return len_ - pos_;
  }
  const char* Peek() const { return buffer_.data() + pos_; }
  void Skip(size_t n) {
    pos_ += n;
    consumed_ += n;
  }

  int Get() {
    if (pos_ == len_ && Available(1) == 0) return kEnd;
    const unsigned char c = static_cast<unsigned char>(buffer_[pos_++]);
    ++consumed_;
    if (checkText_ && !IsTextByte(c)) text_ = false;
    return c;
  }
  int PeekByte() {
    if (pos_ == len_ && Available(1) == 0) return kEnd;
    return static_cast<unsigned char>(buffer_[pos_]);
  }
  bool Failed() const { return failed_; }
  bool Stopped() const { return stopped_; }
  void ForgiveFailure() { failed_ = false; }
  // Text kinds only: never read as cell-list records.
  bool textOnly = false;

  // Back to the first byte, for another reading of the same file.
  bool Restart() {
    if (reachedEnd_) ++passesDone_;
    reachedEnd_ = false;
    pos_ = len_ = 0;
    consumed_ = 0;
    eof_ = false;
    checkText_ = false;
    text_ = true;
    if (failed_ || stopped_) return false;
    if (!source_.Rewind()) {
      failed_ = true;
      return false;
    }
    return true;
  }
  void SkipByteOrderMark() {
    if (Available(3) >= 3 && std::memcmp(Peek(), "\xEF\xBB\xBF", 3) == 0) Skip(3);
  }
  void CheckText() { checkText_ = true; }
  // Every byte handed out since CheckText was text.
  bool AllText() const { return text_; }
  // Bytes handed out since the first one.
  uint64_t Consumed() const { return consumed_; }
  // Readings of the whole source still expected, this one included: the
  // progress told is the bytes read of all of them.
  void PlanPasses(uint32_t n) { planned_ = passesDone_ + n; }
  // Hands out the rest of the bytes in pieces, noting whether they are text.
  void SkipToEnd() {
    for (size_t n; (n = Available(1)) > 0;) {
      if (checkText_ && text_)
        for (size_t i = 0; i < n && text_; ++i) text_ = IsTextByte(static_cast<unsigned char>(Peek()[i]));
      Skip(n);
    }
  }

 private:
  bool TellProgress() {
    const uint64_t size = source_.Size();
    if (!progress_ || size == 0) return true;
    const uint64_t passes = planned_ > passesDone_ ? planned_ : passesDone_ + 1;
    const uint64_t at = source_.Position();
    return progress_->Advance(passesDone_ * size + (at < size ? at : size), passes * size);
  }

  ByteSource& source_;
  CellSink& sink_;
  Progress* progress_;
  std::vector<char> buffer_;
  size_t pos_ = 0, len_ = 0;
  uint64_t consumed_ = 0;
  bool eof_ = false, failed_ = false, stopped_ = false;
  bool checkText_ = false, text_ = true;
  // Whole readings of the source so far, and those expected in all.
  uint32_t passesDone_ = 0, planned_ = 1;
  bool reachedEnd_ = false;
};

// Lines of text: CR LF, a bare LF and a bare CR all end a line; Ctrl-Z ends the text.
class LineReader {
 public:
  explicit LineReader(Input& in) : in_(in) {}

  // The next line, its first `keep` characters in `line`; false when the text
  // has ended. `longer` tells whether characters were dropped.
  bool Next(std::string& line, size_t keep, bool& longer) {
    line.clear();
    longer = false;
    if (ended_) return false;
    bool any = false;
    for (;;) {
      int c = in_.Get();
      if (c == kEnd || c == kCtrlZ) {
        ended_ = true;
        return any;
      }
      // A byte that is no text ends a reading that asks for text only.
      if (!in_.AllText()) {
        ended_ = true;
        return false;
      }
      any = true;
      if (c == '\n') return true;
      if (c == '\r') {
        if (in_.PeekByte() == '\n') in_.Get();
        return true;
      }
      if (line.size() < keep)
        line.push_back(static_cast<char>(c));
      else
        longer = true;
    }
  }
  bool Next(std::string& line, size_t keep) {
    bool longer;
    return Next(line, keep, longer);
  }

 private:
  Input& in_;
  bool ended_ = false;
};

}  // namespace formats
