#include "formats/pattern_names.h"

namespace formats {

namespace {

struct Extension {
  const char* ending;  // lower case
  OutputFormat format;
  bool writable;
  bool macrocell = false;
};
// Add a format here and the browser lists its files (and Save as writes it
// when it is writable).
constexpr Extension kExtensions[] = {
    {".rle", OutputFormat::Rle, true},
    {".cells", OutputFormat::Plaintext, true},
    {".lif", OutputFormat::CellList, true},
    // The tree itself (formats/macrocell.h), with the generation.
    {".mc", OutputFormat::Rle, true, true},
};
constexpr char kGzip[] = ".gz";

bool EndsWithNoCase(const std::string& s, const std::string& end) {
  if (s.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    char c = s[s.size() - end.size() + i];
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
    if (c != end[i]) return false;
  }
  return true;
}

// The table's row for the name's ending (".gz" taken off first), or null.
const Extension* ExtensionOf(const std::string& name, bool& gzip) {
  gzip = EndsWithNoCase(name, kGzip);
  const std::string inner = gzip ? name.substr(0, name.size() - (sizeof kGzip - 1)) : name;
  for (const Extension& e : kExtensions) {
    const std::string ending = e.ending;
    // Something before the extension: ".rle" alone is a hidden file's name.
    if (inner.size() > ending.size() && EndsWithNoCase(inner, ending) && inner[inner.size() - ending.size() - 1] != '/')
      return &e;
  }
  return nullptr;
}

}  // namespace

bool IsPatternFileName(const std::string& name) {
  bool gzip;
  return ExtensionOf(name, gzip) != nullptr;
}

SaveTarget SaveTargetFor(const std::string& path) {
  SaveTarget t;
  const Extension* e = ExtensionOf(path, t.gzip);
  if (e && e->writable) {
    t.path = path;
    t.format = e->format;
    t.macrocell = e->macrocell;
    return t;
  }
  const std::string inner = t.gzip ? path.substr(0, path.size() - (sizeof kGzip - 1)) : path;
  t.path = inner + ".rle" + (t.gzip ? kGzip : "");
  t.format = OutputFormat::Rle;
  return t;
}

}  // namespace formats
