// The file browser behind Open (Ctrl+O) and Save as (Ctrl+S): any folder, the
// pattern files of every format read (Tab: all files), names of any length
// and in any characters, typed paths relative to the folder shown or absolute.
#pragma once
#include <cstdint>
#include <string>

#include "panels/browser_list.h"
#include "ui/edit_field.h"

struct Program;

struct FileBrowser {
  // Where the browser is: the current directory when it first opens, then
  // where it was left; the process's own directory never changes.
  std::string folder;
  bool allFiles = false;  // Tab: every file, not only patterns
  bool onList = false;    // the list was used last: Enter acts on its row
  bool done = false;      // the dialog has done its action, or was cancelled
  BrowserList list;
  EditField name{470, 131};
  // Typed text waiting for the dialog loop, collected at poll points.
  char pendingText[256] = {};
  uint16_t pendingLength = 0;
};

// Ctrl+O (offered while Load is) and Ctrl+S (whenever the main menu is shown
// and no run goes on) in the main state: true when the key was one of them;
// it is used up, offered or not.
bool HandleBrowserKeys(Program& p);
// The dialog, for DialogRequest kOpenDialog or kSaveAsDialog, inside the frame.
void BrowserDialog(Program& p);
// Text typed while the dialog wants it (from the keyboard's sink).
void TakeBrowserText(Program& p, const std::string& utf8);
// The mouse in the dialog's panel, as ServeActions serves the file list's bits.
void BrowserClick(Program& p);
void BrowserDoubleClick(Program& p);
void BrowserHeld(Program& p);
bool BrowserOpen(const Program& p);
// Writes the live cells where they are, in the format the name's extension
// asks for (".rle" added when it has none); asks before replacing; says a
// failure. True when the file was written.
bool SavePatternAs(Program& p, const std::string& path);
