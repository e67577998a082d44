#include "files/file_dialog.h"

#include "app/program.h"

// Stub: the file dialog is built by the dialogs work.
std::string FileList::ItemText(Program&, int32_t) { return {}; }
void FileDialog(Program&) {}
void FileDialogKeys(Program&) {}
void TakeFileName(Program&) {}
