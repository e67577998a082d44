/*
 * Turns a slice of text into a range-checked 32-bit number, leaving the output untouched on
 * failure, and strips outer spaces and tabs.
 */
#include "formats/text_parse.h"

namespace formats {

bool ParseInt32(const std::string& s, size_t from, size_t to, int32_t& out) {
  size_t i = from;
  bool negative = false;
  if (i < to && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == to) return false;
  int64_t v = 0;
  for (; i < to; ++i) {
    if (!IsDigit(s[i])) return false;
    v = v * 10 + (s[i] - '0');
    // Stops long digit strings before v can overflow; 2147483648 still passes here because only
    // its negative fits, which the range check below decides.
    if (v > int64_t{1} << 31) return false;
  }
  if (negative) v = -v;
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(v);
  return true;
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

}  // namespace formats
