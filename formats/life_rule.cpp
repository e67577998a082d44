#include "formats/life_rule.h"

#include "formats/text_parse.h"

namespace formats {

namespace {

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

}  // namespace formats
