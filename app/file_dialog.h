// The file dialog behind Load, Save and Remove file: a name field over the
// list of the pattern files.
#pragma once

struct Program;

void FileDialog(Program& p);
void FileDialogKeys(Program& p);
void TakeFileName(Program& p);
