#include "panels/file_list.h"

#include "platform/files.h"

namespace {

constexpr size_t kMaxStem = 8;

}  // namespace

std::string PatternStem(const std::string& fileName) {
  if (fileName.size() <= 4 || fileName.size() - 4 > kMaxStem) return {};
  return fileName.substr(0, fileName.size() - 4);
}

const std::vector<std::string>& FileList::Names() {
  if (depth_ == 0 || !fresh_) {
    names_.clear();
    // Only names the dialog can type and pass on again: a stem of 1 to 8
    // characters. A longer one would be cut when saved and miss its file.
    for (std::string& f : platform::ListPatternFiles())
      if (!PatternStem(f).empty()) names_.push_back(std::move(f));
    fresh_ = true;
    ++readings_;
  }
  return names_;
}

std::string FileList::ItemText(int32_t n) {
  const std::vector<std::string>& names = Names();
  if (n < 1 || size_t(n) > names.size()) {
    Count = int32_t(names.size());
    return {};
  }
  return PatternStem(names[size_t(n) - 1]);
}

std::string FileList::TakeRow(int32_t n) {
  ReadingScope scope(*this);
  std::string text = ItemText(n);
  const std::vector<std::string>& names = Names();
  taken = n >= 1 && size_t(n) <= names.size() ? names[size_t(n) - 1] : std::string();
  return text;
}

void FileList::Draw(Screen& s) {
  ReadingScope scope(*this);
  ListBox::Draw(s);
}

void FileList::MoveSelection(Screen& s, int32_t n) {
  ReadingScope scope(*this);
  ListBox::MoveSelection(s, n);
}

void FileList::Scroll(Screen& s, int32_t n) {
  ReadingScope scope(*this);
  ListBox::Scroll(s, n);
}
