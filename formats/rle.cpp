#include "formats/rle.h"

#include <algorithm>
#include <limits>
#include <string>

#include "formats/life_rule.h"
#include "formats/text_parse.h"

namespace formats {

namespace {

// Past this distance from the origin a run can never come back into the plane.
constexpr int64_t kFarAway = int64_t{1} << 40;

int64_t Saturate(int64_t v) { return std::clamp(v, -kFarAway, kFarAway); }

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

// "x = m, y = n[, rule = r]". A line of that form makes the file run-length
// text, whatever its rule; only rule 23/3 can then be read.
RleHeader ParseRleHeader(const std::string& line, std::string& rule) {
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
      rule = value;
      haveRule = true;
    } else {
      return RleHeader::None;
    }
    start = comma + 1;
  }
  if (!haveX || !haveY) return RleHeader::None;
  return life ? RleHeader::Life : RleHeader::OtherRule;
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

}  // namespace

RleHeader ReadRleHeader(Input& in, Placement& place, int32_t& posX, int32_t& posY, std::string* rule) {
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
    std::string named;
    RleHeader h = ParseRleHeader(t, named);
    // A malformed position line in a run-length file makes the file invalid.
    if (h != RleHeader::None && !positionValid) return RleHeader::Invalid;
    if (h == RleHeader::OtherRule && rule) *rule = named;
    return h;
  }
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
      case 'b': x = Saturate(x + n); break;
      case 'o':
        if (!place.Run(x, y, n)) return ReadStatus::Ok;
        x = Saturate(x + n);
        break;
      case '$':
        y = Saturate(y + n);
        x = posX;
        break;
      case '!': return place.measuring ? EndOfRle(in) : ReadStatus::Ok;
      default: return ReadStatus::Invalid;
    }
  }
}

}  // namespace formats
