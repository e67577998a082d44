#include "files/readers.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "files/gzip_source.h"
#include "platform/files.h"

namespace files {

namespace {

constexpr int kEnd = -1;
constexpr char kCtrlZ = 0x1A;
// Only this much of a Life 1.05 line is looked at; the rest is skipped.
constexpr size_t kLife105Line = 255;
// Lines of the other text kinds are short by nature; longer ones are not theirs.
constexpr size_t kShortLine = 1024;
// Past this distance from the origin a run can never come back into the plane.
constexpr int64_t kFarAway = int64_t{1} << 40;

// A buffered byte stream over a source, with look-ahead for the header test.
class Input {
 public:
  explicit Input(ByteSource& source) : source_(source), buffer_(1 << 16) {}

  // Makes at least n bytes available unless the source ends first.
  size_t Available(size_t n) {
    while (len_ - pos_ < n && !eof_) {
      if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, len_ - pos_);
        len_ -= pos_;
        pos_ = 0;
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
  void Skip(size_t n) { pos_ += n; }

  int Get() {
    if (pos_ == len_ && Available(1) == 0) return kEnd;
    return static_cast<unsigned char>(buffer_[pos_++]);
  }
  int PeekByte() {
    if (pos_ == len_ && Available(1) == 0) return kEnd;
    return static_cast<unsigned char>(buffer_[pos_]);
  }
  bool Failed() const { return failed_; }

 private:
  ByteSource& source_;
  std::vector<char> buffer_;
  size_t pos_ = 0, len_ = 0;
  bool eof_ = false, failed_ = false;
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
bool ParseRlePosition(const std::string& line, int32_t& x, int32_t& y) {
  size_t at = line.find("Pos=");
  if (at == std::string::npos) return true;
  size_t start = at + 4;
  size_t comma = line.find(',', start);
  if (comma == std::string::npos) return false;
  size_t end = comma + 1;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  return ParseInt32(line, start, comma, x) && ParseInt32(line, comma + 1, end, y);
}

// "x = m, y = n[, rule = r]".
bool ParseRleHeader(const std::string& line) {
  bool haveX = false, haveY = false, haveRule = false;
  size_t start = 0;
  while (start <= line.size()) {
    size_t comma = line.find(',', start);
    if (comma == std::string::npos) comma = line.size();
    std::string part = Trim(line.substr(start, comma - start));
    size_t eq = part.find('=');
    if (eq == std::string::npos) return false;
    std::string key = Trim(part.substr(0, eq)), value = Trim(part.substr(eq + 1));
    if (key == "x" || key == "y") {
      bool& seen = key == "x" ? haveX : haveY;
      int32_t v;
      if (seen || value.empty() || value[0] == '+' || value[0] == '-' || !ParseInt32(value, 0, value.size(), v))
        return false;
      seen = true;
    } else if (key == "rule") {
      if (haveRule || !IsLifeRule(value)) return false;
      haveRule = true;
    } else {
      return false;
    }
    start = comma + 1;
  }
  return haveX && haveY;
}

ReadStatus ReadRle(Input& in, CellSink& sink) {
  LineReader lines(in);
  std::string line;
  bool longer = false;
  int32_t posX = 0, posY = 0;
  for (;;) {
    if (!lines.Next(line, kShortLine, longer)) return ReadStatus::Invalid;
    std::string t = Trim(line);
    if (t.empty()) continue;
    if (t[0] == '#') {
      if (t.compare(0, 6, "#CXRLE") == 0 && (longer || !ParseRlePosition(t, posX, posY)))
        return ReadStatus::Invalid;
      continue;
    }
    if (longer || t[0] != 'x' || !ParseRleHeader(t)) return ReadStatus::Invalid;
    break;
  }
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
        if (!InPlane(y) || !InPlane(x) || !InPlane(x + n - 1)) return ReadStatus::Invalid;
        for (int64_t i = 0; i < n; ++i)
          if (!sink.Add(static_cast<int32_t>(x + i), static_cast<int32_t>(y))) return ReadStatus::Ok;
        x += n;
        break;
      case '$':
        y = Saturate(y + n);
        x = posX;
        break;
      case '!':
        return ReadStatus::Ok;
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

// Lines of "." (dead) and "O" or "*" (live); lines beginning with "!" are comments.
ReadStatus ReadPlaintext(Input& in, CellSink& sink) {
  int64_t originX = 0, x = 0, y = 0;
  bool lineStart = true, anyRow = false;
  for (;;) {
    int c = in.Get();
    if (c == kEnd || c == kCtrlZ) return ReadStatus::Ok;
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
        x = originX;
      }
      if (ended) return ReadStatus::Ok;
      continue;
    }
    lineStart = false;
    if (c == 'O' || c == '*') {
      if (!InPlane(x) || !InPlane(y)) return ReadStatus::Invalid;
      if (!sink.Add(static_cast<int32_t>(x), static_cast<int32_t>(y))) return ReadStatus::Ok;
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

bool IsTextByte(unsigned char c) { return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\r' || c == '\n'; }

// Printable text, in UTF-8 (a comment may hold any letter); a sequence cut off
// by the end of the head still counts. A first record whose x or y lies within
// 2^24 of 0 holds a 0x00 or 0xFF byte and never passes, so real cell lists
// (saved centred on (0, 0)) are read as lists.
bool IsTextHead(const unsigned char* b, size_t n) {
  for (size_t i = 0; i < n;) {
    unsigned char c = b[i];
    if (c < 0x80) {
      if (!IsTextByte(c)) return false;
      ++i;
      continue;
    }
    size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (len == 0) return false;
    for (size_t k = 1; k < len && i + k < n; ++k)
      if ((b[i + k] & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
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

ReadStatus ReadPatternFrom(ByteSource& source, CellSink& sink) {
  Input in(source);
  if (in.Available(8) < 8) return in.Failed() ? ReadStatus::AccessError : ReadStatus::TooShort;
  const unsigned char* head = reinterpret_cast<const unsigned char*>(in.Peek());
  bool text = IsTextHead(head, 8);
  sink.Begin();
  if (!text) {
    ReadStatus s = ReadCellList(in, sink);
    return in.Failed() ? ReadStatus::Invalid : s;
  }
  // A byte-order mark is no part of the text.
  if (std::memcmp(head, "\xEF\xBB\xBF", 3) == 0) in.Skip(3);
  bool lifeText = in.Available(8) >= 8 && std::memcmp(in.Peek(), "#Life 1.", 8) == 0;
  ReadStatus s;
  if (lifeText) {
    LineReader lines(in);
    std::string first;
    lines.Next(first, kLife105Line);
    if (first == "#Life 1.05")
      s = ReadLife105(lines, sink);
    else if (first == "#Life 1.06")
      s = ReadLife106(lines, sink);
    else
      s = ReadStatus::Invalid;
  } else {
    int c = in.PeekByte();
    if (c == '!' || c == '.' || c == 'O' || c == '*')
      s = ReadPlaintext(in, sink);
    else
      s = ReadRle(in, sink);
  }
  return in.Failed() ? ReadStatus::Invalid : s;
}

ReadStatus ReadPatternFile(const std::string& path, CellSink& sink) {
  platform::File file;
  int code = platform::OpenExisting(path, file);
  if (code == platform::kFileNotFound) return ReadStatus::NotFound;
  if (code != platform::kFileOk) return ReadStatus::AccessError;
  FileSource raw(file);
  // A compressed file is read as the file it holds.
  GzipSource source(raw);
  const ReadStatus s = ReadPatternFrom(source, sink);
  // Compressed data that cannot be unpacked is a fault of the file, not of access to it.
  return s == ReadStatus::AccessError && !source.RawFailed() ? ReadStatus::Invalid : s;
}

ReadStatus ReadPatternBytes(const std::string& bytes, CellSink& sink) {
  MemorySource source(bytes);
  return ReadPatternFrom(source, sink);
}

ReadStatus ReadPatternText(const std::string& text, CellSink& sink) {
  if (text.empty() ||
      !IsTextHead(reinterpret_cast<const unsigned char*>(text.data()), std::min<size_t>(text.size(), 8)))
    return ReadStatus::Invalid;
  // Line ends add no cell in any text kind, and make a short text long enough
  // for the test of the head.
  return ReadPatternBytes(text.size() >= 8 ? text : text + std::string(8 - text.size(), '\n'), sink);
}

ReadStatus ReadCellRecords(platform::File& file, CellSink& sink) {
  FileSource source(file);
  Input in(source);
  ReadStatus s = ReadCellList(in, sink);
  return in.Failed() ? ReadStatus::Invalid : s;
}

}  // namespace files
