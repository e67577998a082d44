/*
 * Walks the lines once and hands each coordinate pair to the sink as soon as it parses, so the
 * cells before a bad line have already been delivered.
 */
#include "formats/life106.h"

#include <string>

#include "formats/life_rule.h"
#include "formats/text_parse.h"

namespace formats {

ReadStatus ReadLife106(LineReader& lines, CellSink& sink) {
  std::string line;
  bool longer = false;
  while (lines.Next(line, kShortLine, longer)) {
    if (longer) return ReadStatus::Invalid;
    std::string t = Trim(line);
    if (t.empty()) continue;
    if (t[0] == '#') {
      if (t.size() >= 2 && (t[1] == 'R' || t[1] == 'r')) {
        const std::string rule = Trim(t.substr(2));
        if (rule.empty()) return ReadStatus::Invalid;
        if (!IsLifeRule(rule)) {
          sink.otherRule = RuleName(rule);
          return ReadStatus::OtherRule;
        }
      }
      continue;
    }
    // For "-3 12", gap stops at 2 and second at 3.
    size_t gap = 0;
    while (gap < t.size() && !IsBlank(t[gap])) ++gap;
    size_t second = gap;
    while (second < t.size() && IsBlank(t[second])) ++second;
    int32_t x, y;
    if (gap == t.size() || !ParseInt32(t, 0, gap, x) || !ParseInt32(t, second, t.size(), y)) return ReadStatus::Invalid;
    // A sink that takes no more cells ends the read early, without an error.
    if (!sink.Add(x, y)) return ReadStatus::Ok;
  }
  return ReadStatus::Ok;
}

}  // namespace formats
