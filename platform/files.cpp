#include "platform/files.h"

// Stub: file services are built by the files work.
namespace platform {
std::vector<std::string> ListPatternFiles(const std::string&) { return {}; }
}  // namespace platform
