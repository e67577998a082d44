// Files and directory search as the program sees them. Result codes: 0 success,
// 2 file not found, anything else another failure.
#pragma once
#include <string>
#include <vector>

namespace platform {

constexpr int kFileOk = 0;
constexpr int kFileNotFound = 2;
constexpr int kFileAccessDenied = 5;

// Regular, non-hidden files of the directory whose names end in ".lif" in any
// case, sorted by name without regard to case.
std::vector<std::string> ListPatternFiles(const std::string& directory = ".");

}  // namespace platform
