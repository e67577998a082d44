// Pieces of text the readers parse: blanks, digits, 32-bit numbers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace formats {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsBlank(int c) { return c == ' ' || c == '\t'; }

// An optional sign and one or more decimal digits, nothing else, fitting 32 bits.
bool ParseInt32(const std::string& s, size_t from, size_t to, int32_t& out);

// A coordinate taken round the plane's edges.
inline int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
inline bool InPlane(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Without blanks at either end.
std::string Trim(const std::string& s);

}  // namespace formats
