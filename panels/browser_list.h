// The file browser's list and its folder line: folders first ("..", then the
// folders), then files, each row a name as the file system spells it, shown
// in code page 866.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/list_box.h"

struct BrowserEntry {
  std::string name;  // ".." for the folder above
  bool folder = false;
};

// Unlike the file list it holds the entries: the browser reads a folder when
// it enters it (or shows other files), not at every redraw.
class BrowserList : public ListBox {
 public:
  BrowserList() : ListBox(470, 155, 13, 1, 1) {}
  std::string ItemText(int32_t n) override;
  // Entry n (from 1), or null.
  const BrowserEntry* At(int32_t n) const;

  std::vector<BrowserEntry> entries;
};

// A row's text: a folder's name ends in "/"; a name too long for the row
// keeps its start and its end (the extension) around "..".
std::string BrowserRowText(const BrowserEntry& e, size_t columns);

// The folder as its line shows it in `columns` characters: whole, or its end
// after "...", cut at a "/" where that leaves the last folder's name whole.
std::string ShownFolder(const std::string& path, size_t columns);
// The folder line, left-aligned in the rectangle, black on the dialog's grey.
void DrawFolderLine(platform::Surface& g, const Rect& r, const std::string& path);
// A line of the dialog in its place, as a caption is drawn but left-aligned.
void DrawLeftText(platform::Surface& g, const Rect& r, const std::string& cp866);
