#include "formats/life105.h"

#include <string>

#include "formats/life_rule.h"
#include "formats/text_parse.h"

namespace formats {

namespace {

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

// A rule line other than "23/3": a rule of births and survivals that is not
// Life's is another rule ("#R 23/36"); anything else, Life's own rule in
// another notation among it, leaves the file invalid.
ReadStatus OtherRuleOr(const std::string& line, CellSink& sink) {
  const std::string rule = line.size() > 3 ? line.substr(3) : std::string();
  unsigned birth, survival;
  if (!ParseRule(rule, birth, survival) || IsLifeRule(rule)) return ReadStatus::Invalid;
  sink.otherRule = RuleName(rule);
  return ReadStatus::OtherRule;
}

}  // namespace

ReadStatus ReadLife105(LineReader& lines, CellSink& sink) {
  std::string line;
  int32_t originX = 0, row = 0;
  while (lines.Next(line, kLife105Line)) {
    if (!line.empty() && line[0] == '#') {
      if (line.size() < 2) return ReadStatus::Invalid;
      switch (line[1]) {
        case 'D':
        case 'N': break;
        case 'R':
          // The third character is not looked at.
          if (line.size() <= 3 || line.compare(3, std::string::npos, "23/3") != 0) return OtherRuleOr(line, sink);
          break;
        case 'P':
          if (!ParseBlockLine(line, originX, row)) return ReadStatus::Invalid;
          break;
        default: return ReadStatus::Invalid;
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

}  // namespace formats
