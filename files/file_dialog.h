/*
 * State reaches the dialog functions and the list's row text through the Program argument.
 */
#pragma once
#include "ui/list_box.h"

class FileList : public ListBox {
 public:
  FileList() : ListBox(470, 143, 15, 1, 1) {}
  std::string ItemText(Program& p, int32_t n) override;
};

void FileDialog(Program& p);
void FileDialogKeys(Program& p);
void TakeFileName(Program& p);
