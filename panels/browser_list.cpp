#include "panels/browser_list.h"

#include "platform/colours.h"
#include "platform/font.h"
#include "platform/surface.h"

namespace {

// A row is 140 pixels wide and its text centred 5 pixels right of its middle:
// 21 characters of the 6-pixel font fit it.
constexpr size_t kRowColumns = 21;

int CharWidth(const platform::Surface& g) { return g.GetFont() ? g.GetFont()->Width() : 6; }

}  // namespace

const BrowserEntry* BrowserList::At(int32_t n) const {
  if (n < 1 || size_t(n) > entries.size()) return nullptr;
  return &entries[size_t(n) - 1];
}

std::string BrowserList::ItemText(int32_t n) {
  const BrowserEntry* e = At(n);
  if (!e) {
    Count = int32_t(entries.size());
    return {};
  }
  return BrowserRowText(*e, kRowColumns);
}

std::string BrowserRowText(const BrowserEntry& e, size_t columns) {
  std::string shown = platform::ShownCp866(e.name);
  if (e.folder && e.name != "..") shown += '/';
  if (shown.size() <= columns || columns < 8) return shown;
  // The end holds the extension (".rle.gz") or the folder's "/".
  const size_t tail = std::min<size_t>(7, (columns - 2) / 2);
  return shown.substr(0, columns - 2 - tail) + ".." + shown.substr(shown.size() - tail);
}

std::string ShownFolder(const std::string& path, size_t columns) {
  const std::string shown = platform::ShownCp866(path);
  if (shown.size() <= columns) return shown;
  if (columns <= 3) return shown.substr(shown.size() - columns);
  const size_t room = columns - 3;
  std::string tail = shown.substr(shown.size() - room);
  // From a separator on, so the folders shown are whole.
  const size_t slash = tail.find('/');
  if (slash != std::string::npos && slash + 1 < tail.size()) tail = tail.substr(slash);
  return "..." + tail;
}

void DrawLeftText(platform::Surface& g, const Rect& r, const std::string& cp866) {
  const int w = CharWidth(g);
  g.OutText(r.x1 + int(cp866.size()) * w / 2, (r.y1 + r.y2) / 2, cp866);
}

void DrawFolderLine(platform::Surface& g, const Rect& r, const std::string& path) {
  FillRect(g, r, platform::kLightGrey);
  g.SetColour(platform::kBlack);
  DrawLeftText(g, r, ShownFolder(path, size_t((r.x2 - r.x1 + 1) / CharWidth(g))));
}
