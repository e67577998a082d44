#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/list_box.h"

// The pattern files of the current directory. It keeps no copy of the directory
// between redraws: one reading serves one redraw (or one selection move), so a
// file saved or removed since shows at the next one.
class FileList : public ListBox {
 public:
  FileList() : ListBox(470, 143, 15, 1, 1) {}
  void Draw(Screen& s) override;
  std::string ItemText(int32_t n) override;
  void MoveSelection(Screen& s, int32_t n) override;
  void Scroll(Screen& s, int32_t n) override;

  // The item text of row n, noting the row's file as `taken` (one reading).
  std::string TakeRow(int32_t n);
  // The file whose row last gave the name field its text, as the directory
  // spells it: a name taken from a row names that very file, also beside
  // another whose name differs only in case.
  std::string taken;

  // How many times the directory was read; for measurements.
  uint64_t Readings() const { return readings_; }

 private:
  // Opens a span in which the directory is read at most once.
  struct ReadingScope {
    explicit ReadingScope(FileList& l) : list(l) {
      if (list.depth_++ == 0) list.fresh_ = false;
    }
    ~ReadingScope() { --list.depth_; }
    FileList& list;
  };
  const std::vector<std::string>& Names();

  std::vector<std::string> names_;
  int depth_ = 0;
  bool fresh_ = false;
  uint64_t readings_ = 0;
};

// The item text of a directory entry: the name without its ".lif" extension; empty
// for a name the dialog cannot name again (no stem, or a stem over 8 characters).
std::string PatternStem(const std::string& fileName);
