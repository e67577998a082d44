#include "formats/readers.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "formats/gzip_source.h"
#include "platform/files.h"

namespace formats {

namespace {

constexpr int kEnd = -1;
constexpr char kCtrlZ = 0x1A;
// Only this much of a Life 1.05 line is looked at; the rest is skipped.
constexpr size_t kLife105Line = 255;
// Lines of the other text kinds are short by nature; longer ones are not theirs.
constexpr size_t kShortLine = 1024;
// Past this distance from the origin a run can never come back into the plane.
constexpr int64_t kFarAway = int64_t{1} << 40;

// Text holds no control bytes but tab, CR, LF and Ctrl-Z; bytes from 0x80 on
// are letters of some code page (UTF-8, or an older 8-bit one).
bool IsTextByte(unsigned char c) {
  return (c >= 0x20 || c == '\t' || c == '\r' || c == '\n' || c == kCtrlZ) && c != 0x7F;
}

// A buffered byte stream over a source, with look-ahead for the header test.
// While asked to, it also notes whether every byte it hands out is text.
class Input {
 public:
  Input(ByteSource& source, CellSink& sink) : source_(source), sink_(sink), buffer_(1 << 16) {}

  // Makes at least n bytes available unless the source ends first.
  size_t Available(size_t n) {
    while (len_ - pos_ < n && !eof_) {
      if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, len_ - pos_);
        len_ -= pos_;
        pos_ = 0;
      }
      // A long read gives the program its chance to serve input (or to end).
      if (!sink_.KeepReading()) {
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
  // Hands out the rest of the bytes in pieces, noting whether they are text.
  void SkipToEnd() {
    for (size_t n; (n = Available(1)) > 0;) {
      if (checkText_ && text_)
        for (size_t i = 0; i < n && text_; ++i) text_ = IsTextByte(static_cast<unsigned char>(Peek()[i]));
      Skip(n);
    }
  }

 private:

  ByteSource& source_;
  CellSink& sink_;
  std::vector<char> buffer_;
  size_t pos_ = 0, len_ = 0;
  uint64_t consumed_ = 0;
  bool eof_ = false, failed_ = false, stopped_ = false;
  bool checkText_ = false, text_ = true;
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

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(int c) { return c == ' ' || c == '\t'; }

// An optional sign and one or more decimal digits, nothing else, fitting 32 bits.
bool ParseInt32(const std::string& s, size_t from, size_t to, int32_t& out) {
  size_t i = from;
  bool negative = false;
  if (i < to && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == to) return false;
  int64_t v = 0;
  for (; i < to; ++i) {
    if (!IsDigit(s[i])) return false;
    v = v * 10 + (s[i] - '0');
    if (v > int64_t{1} << 31) return false;
  }
  if (negative) v = -v;
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(v);
  return true;
}

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
bool InPlane(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}
int64_t Saturate(int64_t v) { return std::clamp(v, -kFarAway, kFarAway); }

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// The Life 1.05 block line "#P x y": x up to the first space, then y after
// optional spaces; "#P" with nothing after it is the origin (0, 0).
bool ParseBlockLine(const std::string& line, int32_t& x, int32_t& y) {
  if (line.size() <= 3) {
    x = y = 0;
    return true;
  }
  size_t space = line.find(' ', 3);
  if (space == std::string::npos) return false;
  if (!ParseInt32(line, 3, space, x)) return false;
  size_t i = space + 1;
  while (i < line.size() && line[i] == ' ') ++i;
  return ParseInt32(line, i, line.size(), y);
}

ReadStatus ReadLife105(LineReader& lines, CellSink& sink) {
  std::string line;
  int32_t originX = 0, row = 0;
  while (lines.Next(line, kLife105Line)) {
    if (!line.empty() && line[0] == '#') {
      if (line.size() < 2) return ReadStatus::Invalid;
      switch (line[1]) {
        case 'D':
        case 'N':
          break;
        case 'R':
          // The third character is not looked at.
          if (line.size() <= 3 || line.compare(3, std::string::npos, "23/3") != 0) return ReadStatus::Invalid;
          break;
        case 'P':
          if (!ParseBlockLine(line, originX, row)) return ReadStatus::Invalid;
          break;
        default:
          return ReadStatus::Invalid;
      }
      continue;
    }
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '*') {
        if (!sink.Add(Wrap(int64_t{originX} + static_cast<int64_t>(i)), row)) return ReadStatus::Ok;
      } else if (line[i] != '.') {
        return ReadStatus::Invalid;
      }
    }
    row = Wrap(int64_t{row} + 1);
  }
  return ReadStatus::Ok;
}

// "x y" a line.
ReadStatus ReadLife106(LineReader& lines, CellSink& sink) {
  std::string line;
  bool longer = false;
  while (lines.Next(line, kShortLine, longer)) {
    if (longer) return ReadStatus::Invalid;
    std::string t = Trim(line);
    if (t.empty()) continue;
    if (t[0] == '#') {
      if (t.size() >= 2 && (t[1] == 'R' || t[1] == 'r') && !IsLifeRule(Trim(t.substr(2))))
        return ReadStatus::Invalid;
      continue;
    }
    size_t gap = 0;
    while (gap < t.size() && !IsBlank(t[gap])) ++gap;
    size_t second = gap;
    while (second < t.size() && IsBlank(t[second])) ++second;
    int32_t x, y;
    if (gap == t.size() || !ParseInt32(t, 0, gap, x) || !ParseInt32(t, second, t.size(), y))
      return ReadStatus::Invalid;
    if (!sink.Add(x, y)) return ReadStatus::Ok;
  }
  return ReadStatus::Ok;
}

// The position line "#CXRLE Pos=x,y" of run-length files; other parts of it are ignored.
bool ParseRlePosition(const std::string& line, bool& given, int32_t& x, int32_t& y) {
  size_t at = line.find("Pos=");
  if (at == std::string::npos) return true;
  size_t start = at + 4;
  size_t comma = line.find(',', start);
  if (comma == std::string::npos) return false;
  size_t end = comma + 1;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  given = true;
  return ParseInt32(line, start, comma, x) && ParseInt32(line, comma + 1, end, y);
}

enum class RleHeader { None, OtherRule, Life };

// "x = m, y = n[, rule = r]". A line of that form makes the file run-length
// text, whatever its rule; only rule 23/3 can then be read.
RleHeader ParseRleHeader(const std::string& line) {
  bool haveX = false, haveY = false, haveRule = false, life = true;
  size_t start = 0;
  while (start <= line.size()) {
    size_t comma = line.find(',', start);
    if (comma == std::string::npos) comma = line.size();
    std::string part = Trim(line.substr(start, comma - start));
    size_t eq = part.find('=');
    if (eq == std::string::npos) return RleHeader::None;
    std::string key = Trim(part.substr(0, eq)), value = Trim(part.substr(eq + 1));
    // A rule may hold commas of its own ("B3/S23:T72,48"): it runs to the end.
    if (key == "rule") {
      value = Trim(line.substr(start + line.substr(start).find('=') + 1));
      comma = line.size();
    }
    if (key == "x" || key == "y") {
      bool& seen = key == "x" ? haveX : haveY;
      int32_t v;
      if (seen || value.empty() || value[0] == '+' || value[0] == '-' || !ParseInt32(value, 0, value.size(), v))
        return RleHeader::None;
      seen = true;
    } else if (key == "rule") {
      if (haveRule) return RleHeader::None;
      life = IsLifeRule(value);
      haveRule = true;
    } else {
      return RleHeader::None;
    }
    start = comma + 1;
  }
  if (!haveX || !haveY) return RleHeader::None;
  return life ? RleHeader::Life : RleHeader::OtherRule;
}

// Where the cells of a run-length or plaintext file go. A first reading
// measures (the bounding box, whether the file gives a position); the second
// hands the cells, moved by the offset, to the sink.
struct Placement {
  bool measuring = true;
  // What the first reading found.
  bool positioned = false;  // "#CXRLE Pos=": the file's own coordinates
  bool any = false;
  int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  // For the second reading.
  int64_t dx = 0, dy = 0;
  CellSink* sink = nullptr;

  // A horizontal run of n >= 1 live cells from (x, y); false stops the reading
  // (no memory left).
  bool Run(int64_t x, int64_t y, int64_t n) {
    if (measuring) {
      if (!any) {
        minX = maxX = x;
        minY = maxY = y;
        any = true;
      }
      minX = std::min(minX, x);
      maxX = std::max(maxX, x + n - 1);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
      return true;
    }
    return sink->AddRun(static_cast<int32_t>(x + dx), static_cast<int32_t>(y + dy), static_cast<uint32_t>(n));
  }

  // After the first reading: the offset that puts the middle of the bounding
  // box at (0, 0), or none when the file gives its position. False when the
  // cells cannot all lie in the plane.
  bool Settle(bool centre) {
    measuring = false;
    if (!any) return true;
    if (!positioned && centre) {
      dx = -(minX + (maxX - minX) / 2);
      dy = -(minY + (maxY - minY) / 2);
    }
    return InPlane(minX + dx) && InPlane(maxX + dx) && InPlane(minY + dy) && InPlane(maxY + dy);
  }
};

// The header lines of a run-length file up to "x = ...". None: no run-length
// header before the first line that is neither blank nor a comment.
RleHeader ReadRleHeader(Input& in, Placement& place, int32_t& posX, int32_t& posY) {
  LineReader lines(in);
  std::string line;
  bool longer = false;
  bool positionValid = true;
  for (;;) {
    if (!lines.Next(line, kShortLine, longer)) return RleHeader::None;
    std::string t = Trim(line);
    if (t.empty()) continue;
    if (t[0] == '#') {
      if (t.compare(0, 6, "#CXRLE") == 0 && (longer || !ParseRlePosition(t, place.positioned, posX, posY)))
        positionValid = false;
      continue;
    }
    if (longer || t[0] != 'x') return RleHeader::None;
    RleHeader h = ParseRleHeader(t);
    // A malformed position line in a run-length file makes the file invalid.
    if (h == RleHeader::Life && !positionValid) return RleHeader::OtherRule;
    return h;
  }
}

// What follows "!" is free text, but text: a file with control bytes there is
// records whose first bytes only look like run-length text.
ReadStatus EndOfRle(Input& in) {
  while (in.AllText() && in.Get() != kEnd) {
  }
  // Bytes that cannot be read there (what follows compressed data) are no
  // part of the pattern either.
  in.ForgiveFailure();
  return in.AllText() ? ReadStatus::Ok : ReadStatus::Invalid;
}

ReadStatus ReadRleRuns(Input& in, Placement& place, int64_t posX, int64_t posY) {
  // The runs, streamed a character at a time: a count, then b (dead), o (live),
  // $ (end of row); "!" ends the pattern.
  int64_t x = posX, y = posY;
  int64_t count = -1;
  for (;;) {
    int c = in.Get();
    if (c == kEnd || c == kCtrlZ) return ReadStatus::Invalid;
    if (c >= '0' && c <= '9') {
      count = (count < 0 ? 0 : count) * 10 + (c - '0');
      if (count > std::numeric_limits<int32_t>::max()) return ReadStatus::Invalid;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (count == 0) return ReadStatus::Invalid;
    int64_t n = count < 0 ? 1 : count;
    count = -1;
    switch (c) {
      case 'b':
        x = Saturate(x + n);
        break;
      case 'o':
        if (!place.Run(x, y, n)) return ReadStatus::Ok;
        x = Saturate(x + n);
        break;
      case '$':
        y = Saturate(y + n);
        x = posX;
        break;
      case '!':
        return place.measuring ? EndOfRle(in) : ReadStatus::Ok;
      default:
        return ReadStatus::Invalid;
    }
  }
}

// "!Position=x,y" before the first row: where the top-left of the rows lies.
bool ParsePlaintextPosition(const std::string& comment, int64_t& x, int64_t& y) {
  const char kTag[] = "Position=";
  if (comment.compare(0, sizeof kTag - 1, kTag) != 0) return true;
  const size_t comma = comment.find(',');
  int32_t px, py;
  if (comma == std::string::npos || !ParseInt32(comment, sizeof kTag - 1, comma, px) ||
      !ParseInt32(comment, comma + 1, comment.size(), py))
    return false;
  x = px;
  y = py;
  return true;
}

// The end of plaintext at a Ctrl-Z. Only more Ctrl-Z may follow it in a file
// taken for plaintext without its "!Name:" line: other bytes there belong to
// records, not to text.
ReadStatus EndOfPlaintext(Input& in, const Placement& place) {
  if (!place.measuring) return ReadStatus::Ok;
  for (int c; (c = in.Get()) != kEnd;)
    if (c != kCtrlZ) return ReadStatus::Invalid;
  return ReadStatus::Ok;
}

// Lines of "." (dead) and "O" or "*" (live); lines beginning with "!" are comments.
ReadStatus ReadPlaintext(Input& in, Placement& place) {
  int64_t originX = 0, x = 0, y = 0;
  bool lineStart = true, anyRow = false;
  for (;;) {
    int c = in.Get();
    if (c == kEnd) return ReadStatus::Ok;
    if (c == kCtrlZ) return EndOfPlaintext(in, place);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && in.PeekByte() == '\n') in.Get();
      ++y;
      x = originX;
      lineStart = true;
      anyRow = true;
      continue;
    }
    if (lineStart && c == '!') {
      std::string comment;
      bool ended = false;
      for (;;) {
        c = in.PeekByte();
        if (c == kEnd || c == kCtrlZ) {
          ended = true;
          break;
        }
        in.Get();
        if (!in.AllText()) return ReadStatus::Invalid;
        if (c == '\n') break;
        if (c == '\r') {
          if (in.PeekByte() == '\n') in.Get();
          break;
        }
        if (comment.size() < 64) comment.push_back(static_cast<char>(c));
      }
      if (!anyRow) {
        while (!comment.empty() && (comment.back() == ' ' || comment.back() == '\t')) comment.pop_back();
        if (!ParsePlaintextPosition(comment, originX, y)) return ReadStatus::Invalid;
        if (comment.compare(0, 9, "Position=") == 0) place.positioned = true;
        x = originX;
      }
      if (ended) return EndOfPlaintext(in, place);
      continue;
    }
    lineStart = false;
    if (c == 'O' || c == '*') {
      if (!place.Run(x, y, 1)) return ReadStatus::Ok;
    } else if (c != '.') {
      return ReadStatus::Invalid;
    }
    ++x;
  }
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

 private:
  const std::string& bytes_;
  size_t pos_ = 0;
};

class FileSource : public ByteSource {
 public:
  explicit FileSource(platform::File& file) : file_(file) {}
  bool Read(char* buffer, size_t n, size_t& got) override {
    return file_.Read(buffer, n, got) == platform::kFileOk;
  }
  bool Rewind() override { return file_.Rewind() == platform::kFileOk; }

 private:
  platform::File& file_;
};

// Digits of one side of a rule as a set; false on anything else or a repeat.
bool DigitSet(const std::string& s, unsigned& set) {
  set = 0;
  for (char c : s) {
    if (c < '0' || c > '8') return false;
    unsigned bit = 1u << (c - '0');
    if (set & bit) return false;
    set |= bit;
  }
  return true;
}

}  // namespace

bool IsLifeRule(const std::string& given) {
  std::string r;
  for (char c : given) r.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  constexpr unsigned kBirth = 1u << 3, kSurvive = (1u << 2) | (1u << 3);
  unsigned birth = 0, survive = 0;
  if (r.find_first_of("bs") == std::string::npos) {
    // Survival before birth: "23/3".
    size_t slash = r.find('/');
    if (slash == std::string::npos || !DigitSet(r.substr(0, slash), survive) ||
        !DigitSet(r.substr(slash + 1), birth))
      return false;
    return birth == kBirth && survive == kSurvive;
  }
  // "B3/S23", "S23/B3", with or without the slash.
  bool haveB = false, haveS = false;
  size_t i = 0;
  for (int part = 0; part < 2; ++part) {
    if (i >= r.size()) return false;
    char letter = r[i++];
    size_t end = i;
    while (end < r.size() && IsDigit(r[end])) ++end;
    unsigned set;
    if (!DigitSet(r.substr(i, end - i), set)) return false;
    if (letter == 'b' && !haveB) {
      birth = set;
      haveB = true;
    } else if (letter == 's' && !haveS) {
      survive = set;
      haveS = true;
    } else {
      return false;
    }
    i = end;
    if (part == 0 && i < r.size() && r[i] == '/') ++i;
  }
  return i == r.size() && birth == kBirth && survive == kSurvive;
}

namespace {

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
  // A clipboard holds text only: what is none of its kinds is no pattern.
  if (in.textOnly) {
    sink.Begin();
    return ReadStatus::Invalid;
  }
  if (!in.Restart()) return Finish(in, ReadStatus::Invalid);
  sink.Begin();
  return Finish(in, ReadCellList(in, sink));
}

// A file that begins like a text kind but cannot be read as one: damaged text
// is invalid, but records whose first bytes only spell a header (there is a
// byte further on that no text holds) are a cell list.
ReadStatus Refuse(Input& in, CellSink& sink, bool begun = false) {
  if (in.Stopped()) return ReadStatus::Stopped;
  if (in.Restart()) {
    in.CheckText();
    while (in.AllText() && in.Get() != kEnd) {
    }
    if (!in.AllText() && !in.Failed()) return ReadAsCellList(in, sink);
  }
  if (in.Stopped()) return ReadStatus::Stopped;
  if (!begun) sink.Begin();
  return ReadStatus::Invalid;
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
ReadStatus ReadFrom(ByteSource& source, CellSink& sink, bool textOnly) {
  Input in(source, sink);
  in.textOnly = textOnly;
  if (in.Available(8) < 8) {
    if (in.Stopped()) return ReadStatus::Stopped;
    return in.Failed() ? ReadStatus::AccessError : ReadStatus::TooShort;
  }

  in.SkipByteOrderMark();
  if (const int version = LifeHeader(in)) {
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
    return s == ReadStatus::Invalid ? Refuse(in, sink, true) : s;
  }

  if (in.Restart()) {
    in.SkipByteOrderMark();
    in.CheckText();
    Placement place;
    int32_t posX = 0, posY = 0;
    const RleHeader header = ReadRleHeader(in, place, posX, posY);
    if (header == RleHeader::OtherRule) return Refuse(in, sink);
    if (header == RleHeader::Life) {
      if (ReadRleRuns(in, place, place.positioned ? posX : 0, place.positioned ? posY : 0) != ReadStatus::Ok ||
          !in.AllText() || in.Failed())
        return Refuse(in, sink);
      return Place(in, sink, place, true);
    }
  }

  if (in.Restart()) {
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

}  // namespace

ReadStatus ReadPatternFrom(ByteSource& source, CellSink& sink) { return ReadFrom(source, sink, false); }

ReadStatus ReadPatternFile(const std::string& path, CellSink& sink) {
  platform::File file;
  int code = platform::OpenForReading(path, file);
  // A directory that does not exist holds no such file either.
  if (code == platform::kFileNotFound || code == platform::kPathNotFound) return ReadStatus::NotFound;
  if (code != platform::kFileOk) return ReadStatus::AccessError;
  FileSource raw(file);
  // A compressed file is read as the file it holds.
  GzipSource source(raw);
  const ReadStatus s = ReadPatternFrom(source, sink);
  if (s != ReadStatus::Ok && source.Compressed() && source.DataFailed()) {
    // A cell list may begin with the bytes of a gzip header (a first x of
    // 559903, say): whole records that do not unpack are read as they stand,
    // so every file the program writes loads back.
    platform::File again;
    if (platform::OpenForReading(path, again) == platform::kFileOk && again.Size() % 8 == 0) {
      FileSource plain(again);
      return ReadPatternFrom(plain, sink);
    }
  }
  // Compressed data that cannot be unpacked is a fault of the file, not of access to it.
  return s == ReadStatus::AccessError && !source.RawFailed() ? ReadStatus::Invalid : s;
}

ReadStatus ReadPatternBytes(const std::string& bytes, CellSink& sink) {
  MemorySource source(bytes);
  return ReadPatternFrom(source, sink);
}

ReadStatus ReadPatternText(const std::string& text, CellSink& sink) {
  if (text.empty()) return ReadStatus::Invalid;
  for (unsigned char c : text)
    if (!IsTextByte(c)) return ReadStatus::Invalid;
  // Line ends add no cell in any text kind, and make a short text long enough
  // for the test of the head.
  const std::string padded = text.size() >= 8 ? text : text + std::string(8 - text.size(), '\n');
  MemorySource source(padded);
  return ReadFrom(source, sink, true);
}

ReadStatus ReadCellRecords(platform::File& file, CellSink& sink) {
  FileSource source(file);
  Input in(source, sink);
  ReadStatus s = ReadCellList(in, sink);
  return in.Failed() ? ReadStatus::Invalid : s;
}

}  // namespace formats
