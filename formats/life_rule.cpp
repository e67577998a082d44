#include "formats/life_rule.h"

#include "formats/text_parse.h"

namespace formats {

namespace {

constexpr unsigned kLifeBirth = 1u << 3, kLifeSurvival = (1u << 2) | (1u << 3);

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

std::string Digits(unsigned set) {
  std::string s;
  for (int n = 0; n <= 8; ++n)
    if (set & (1u << n)) s.push_back(char('0' + n));
  return s;
}

}  // namespace

bool ParseRule(const std::string& given, unsigned& birth, unsigned& survival) {
  std::string r;
  for (char c : given) r.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  birth = survival = 0;
  if (r.find_first_of("bs") == std::string::npos) {
    // Survival before birth: "23/3".
    size_t slash = r.find('/');
    return slash != std::string::npos && DigitSet(r.substr(0, slash), survival) && DigitSet(r.substr(slash + 1), birth);
  }
  // "B3/S23", "S23/B3", with or without the slash; a side left out has no
  // counts ("B234" is "B234/S").
  bool haveB = false, haveS = false;
  size_t i = 0;
  for (int part = 0; part < 2; ++part) {
    if (i >= r.size()) return part == 1;
    char letter = r[i++];
    size_t end = i;
    while (end < r.size() && IsDigit(r[end])) ++end;
    unsigned set;
    if (!DigitSet(r.substr(i, end - i), set)) return false;
    if (letter == 'b' && !haveB) {
      birth = set;
      haveB = true;
    } else if (letter == 's' && !haveS) {
      survival = set;
      haveS = true;
    } else {
      return false;
    }
    i = end;
    if (part == 0 && i < r.size() && r[i] == '/') ++i;
  }
  return i == r.size();
}

bool IsLifeRule(const std::string& rule) {
  unsigned birth, survival;
  return ParseRule(rule, birth, survival) && birth == kLifeBirth && survival == kLifeSurvival;
}

std::string RuleName(const std::string& rule) {
  unsigned birth, survival;
  if (ParseRule(rule, birth, survival)) return "B" + Digits(birth) + "/S" + Digits(survival);
  return Trim(rule);
}

}  // namespace formats
