#include "app/file_browser.h"

#include <algorithm>
#include <new>
#include <vector>

#include "app/dialogs.h"
#include "app/dispatch.h"
#include "app/edit_commands.h"
#include "app/file_commands.h"
#include "app/load_pattern.h"
#include "app/menu.h"
#include "app/program.h"
#include "app/run.h"
#include "app/screen.h"
#include "app/wait.h"
#include "formats/macrocell.h"
#include "formats/pattern_names.h"
#include "formats/pattern_text.h"
#include "panels/captions.h"
#include "platform/colours.h"
#include "platform/files.h"
#include "platform/scan_codes.h"
#include "ui/mouse.h"

namespace {

namespace scan = platform::scan;

constexpr int kReplaceCaption = 18;
constexpr int kOutOfMemoryCaption = 24;
constexpr int kAccessErrorCaption = 25;
constexpr int kDiskFullCaption = 27;
constexpr Rect kFolderLine = {464, 116, 628, 129};

unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

bool LessNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (Lower(a[i]) != Lower(b[i])) return Lower(a[i]) < Lower(b[i]);
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

bool MainMenuShown(const Program& p) { return (p.commandSet.bits & MainMenuCommands.bits) != 0; }

// The folder's rows: ".." (but at the root), the folders, then the files the
// filter lets through, each group by name; hidden entries are left out.
int ReadFolder(const std::string& folder, bool allFiles, std::vector<BrowserEntry>& rows) {
  std::vector<platform::DirectoryEntry> found;
  const int code = platform::ReadDirectory(folder, found);
  rows.clear();
  if (folder != "/") rows.push_back({"..", true});
  if (code != platform::kFileOk) return code;
  std::vector<BrowserEntry> folders, files;
  for (platform::DirectoryEntry& e : found) {
    if (e.name.empty() || e.name[0] == '.') continue;
    if (e.folder)
      folders.push_back({std::move(e.name), true});
    else if (allFiles || formats::IsPatternFileName(e.name))
      files.push_back({std::move(e.name), false});
  }
  const auto byName = [](const BrowserEntry& a, const BrowserEntry& b) { return LessNoCase(a.name, b.name); };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  rows.insert(rows.end(), folders.begin(), folders.end());
  rows.insert(rows.end(), files.begin(), files.end());
  return platform::kFileOk;
}

void SetBrowserCommands(Program& p) {
  const FileBrowser& b = p.browser;
  // Execute while Enter has something to act on.
  const bool act = !b.name.text.empty() || (b.onList && b.list.At(b.list.Selected));
  SetCommandSet(p, act ? FileDialogNamedCommands : FileDialogCommands);
}

void DrawName(Program& p) {
  HidePointerNear(p.mouse, p.browser.name.Bounds);
  DrawEditField(p.gfx, p.browser.name);
  ShowPointer(p.mouse);
}

void DrawFilter(Program& p) {
  const CaptionText& c = GetCaption(p.browser.allFiles ? kAllFilesCaption : kPatternFilesCaption);
  HidePointerNear(p.mouse, c.rect);
  FillRect(p.gfx, c.rect, platform::kLightGrey);
  p.gfx.SetColour(platform::kBrown);
  DrawCaption(p.gfx, c, p.Language);
  ShowPointer(p.mouse);
}

void DrawList(Program& p) {
  BrowserList& l = p.browser.list;
  HidePointerNear(p.mouse, l.Bounds);
  l.Draw(p.screen);
  l.DrawScrollBar(p.gfx);
  ShowPointer(p.mouse);
}

void DrawFolder(Program& p) {
  HidePointerNear(p.mouse, kFolderLine);
  DrawFolderLine(p.gfx, kFolderLine, p.browser.folder);
  ShowPointer(p.mouse);
}

void DrawHeader(Program& p) {
  const CaptionText& c = GetCaption(p.DialogRequest == kSaveAsDialog ? kSaveAsCaption : kOpenCaption);
  HidePointerNear(p.mouse, c.rect);
  FillRect(p.gfx, c.rect, platform::kLightGrey);
  p.gfx.SetColour(platform::kRed);
  DrawCaption(p.gfx, c, p.Language);
  ShowPointer(p.mouse);
}

// The rows of the folder shown, the selection on the row named `select` (the
// first row when there is none). False when the folder cannot be read: the
// list then holds only "..".
bool ShowFolder(Program& p, const std::string& select) {
  FileBrowser& b = p.browser;
  const int code = ReadFolder(b.folder, b.allFiles, b.list.entries);
  int32_t row = 1;
  for (size_t i = 0; i < b.list.entries.size(); ++i)
    if (b.list.entries[i].name == select) row = int32_t(i + 1);
  BrowserList& l = b.list;
  l.Selected = row;
  l.Top = std::max<int32_t>(1, row - l.Rows / 2);
  l.Bottom = l.Top + l.Rows - 1;
  DrawFolder(p);
  DrawList(p);
  return code == platform::kFileOk;
}

// A message over the header; then the dialog as it was.
void Tell(Program& p, int caption) {
  ShowMessage(p, caption, MessageCommands);
  ConsumeKey(p);
  p.browser.pendingLength = 0;  // typed while the message was up
  DrawHeader(p);
  SetBrowserCommands(p);
}

bool Confirm(Program& p, int caption) {
  ShowMessage(p, caption, ConfirmCommands);
  const bool yes = p.PendingKey == scan::kY;
  ConsumeKey(p);
  p.browser.pendingLength = 0;
  DrawHeader(p);
  SetBrowserCommands(p);
  return yes;
}

// Into a folder; one that cannot be read is said and not entered.
void EnterFolder(Program& p, const std::string& folder, const std::string& select) {
  FileBrowser& b = p.browser;
  std::vector<BrowserEntry> probe;
  if (ReadFolder(folder, b.allFiles, probe) != platform::kFileOk) {
    Tell(p, kAccessErrorCaption);
    return;
  }
  b.folder = folder;
  b.onList = true;
  ShowFolder(p, select);
}

void EnterRow(Program& p, const BrowserEntry& e) {
  const std::string& folder = p.browser.folder;
  if (e.name == "..")
    EnterFolder(p, platform::ParentFolder(folder), platform::LastPart(folder));
  else
    EnterFolder(p, platform::ResolvePath(folder, e.name), "");
}

// Loads or saves the file; the dialog ends when that was done.
void ActOnFile(Program& p, const std::string& path) {
  FileBrowser& b = p.browser;
  bool done;
  if (p.DialogRequest == kSaveAsDialog) {
    done = SavePatternAs(p, path);
  } else {
    p.history.Begin(p);
    done = LoadPattern(p, path);
    p.history.Commit(p);
    if (!done) {
      DrawHeader(p);
      p.browser.pendingLength = 0;
    }
  }
  if (done) {
    // The folder of the file is where the browser opens next time.
    b.folder = platform::ParentFolder(path);
    b.done = true;
  } else {
    ShowFolder(p, b.list.At(b.list.Selected) ? b.list.At(b.list.Selected)->name : "");
    SetBrowserCommands(p);
  }
}

// Enter or Execute: the selected row when the list was used last, else the
// name typed (a folder is entered, a file opened or saved).
void Act(Program& p) {
  FileBrowser& b = p.browser;
  const BrowserEntry* row = b.list.At(b.list.Selected);
  if (b.onList && row) {
    if (row->folder)
      EnterRow(p, *row);
    else
      ActOnFile(p, platform::ResolvePath(b.folder, row->name));
    return;
  }
  if (b.name.text.empty()) return;
  const std::string path = platform::ResolvePath(b.folder, b.name.text);
  if (platform::IsDirectory(path)) {
    const std::string before = b.folder;
    EnterFolder(p, path, "");
    if (b.folder != before) {
      SetEditText(b.name, "");
      DrawName(p);
    }
    return;
  }
  ActOnFile(p, path);
}

// The name of a file row the selection has just come to goes into the field.
void TakeSelectedName(Program& p, int32_t before) {
  FileBrowser& b = p.browser;
  const BrowserEntry* row = b.list.At(b.list.Selected);
  if (b.list.Selected == before || !row || row->folder) return;
  SetEditText(b.name, row->name);
  DrawName(p);
}

void ToggleFilter(Program& p) {
  FileBrowser& b = p.browser;
  const BrowserEntry* row = b.list.At(b.list.Selected);
  const std::string keep = row ? row->name : "";
  b.allFiles = !b.allFiles;
  DrawFilter(p);
  ShowFolder(p, keep);
}

void TakePendingText(Program& p) {
  FileBrowser& b = p.browser;
  if (b.pendingLength == 0) return;
  std::string text;
  {
    platform::InterruptsOff held;
    text.assign(b.pendingText, b.pendingLength);
    b.pendingLength = 0;
  }
  InsertEditText(b.name, text);
  b.onList = false;
  DrawName(p);
  SetBrowserCommands(p);
}

// The keys of the dialog. Characters come as text (TakeBrowserText), so the
// keys that type them do nothing here; the list and the caret take only the
// grey keys, as the keypad's may type digits.
void BrowserKeys(Program& p) {
  if (!(p.ActionFlags & KeyPending)) return;
  FileBrowser& b = p.browser;
  BrowserList& l = b.list;
  const uint8_t key = p.PendingKey;
  const bool grey = p.ExtendedKey == 1;
  const int32_t before = l.Selected;
  p.PendingKey = 0;
  p.ExtendedKey = 0;
  ClearBits(p, KeyPending);
  if (p.CtrlDown) return;
  bool nameChanged = false;
  switch (key) {
    case scan::kEsc: b.done = true; return;
    case scan::kEnter: Act(p); break;
    case scan::kTab: ToggleFilter(p); break;
    case scan::kBackspace:
      EditBackspace(b.name);
      nameChanged = true;
      break;
    case scan::kDel:
    case scan::kLeft:
    case scan::kRight:
      if (!grey) break;
      if (key == scan::kDel)
        EditDelete(b.name);
      else if (key == scan::kLeft)
        EditCaretLeft(b.name);
      else
        EditCaretRight(b.name);
      nameChanged = true;
      break;
    case scan::kHome:
    case scan::kEnd:
      if (!grey) break;
      if (b.onList) {
        uint8_t k = key;
        l.HandleKey(p.screen, k);
        TakeSelectedName(p, before);
      } else {
        if (key == scan::kHome)
          EditCaretHome(b.name);
        else
          EditCaretEnd(b.name);
        nameChanged = true;
      }
      break;
    case scan::kUp:
    case scan::kDown:
    case scan::kPageUp:
    case scan::kPageDown:
      if (grey) {
        uint8_t k = key;
        l.HandleKey(p.screen, k);
        b.onList = true;
        TakeSelectedName(p, before);
      }
      break;
    case scan::kIns:  // Select: into a folder, or a file's name into the field
      if (grey) {
        if (const BrowserEntry* row = l.At(l.Selected)) {
          if (row->folder) {
            EnterRow(p, *row);
          } else {
            SetEditText(b.name, row->name);
            DrawName(p);
            b.onList = false;
          }
        }
      }
      break;
    default: break;
  }
  if (nameChanged) {
    b.onList = false;
    DrawName(p);
  }
  if (!b.done) SetBrowserCommands(p);
}

}  // namespace

bool BrowserOpen(const Program& p) { return p.DialogRequest == kOpenDialog || p.DialogRequest == kSaveAsDialog; }

bool HandleBrowserKeys(Program& p) {
  if (!(p.ActionFlags & KeyPending) || p.CtrlDown == 0) return false;
  const uint8_t key = p.PendingKey;
  if (key != scan::kO && key != scan::kS) return false;
  p.ExtendedKey = 0;
  ConsumeKey(p);
  if (key == scan::kO && p.commandSet.Has(kLoadButton)) p.DialogRequest = kOpenDialog;
  // Save as: at any generation, but not while a run goes on.
  if (key == scan::kS && MainMenuShown(p) && !(p.commandSet == RunningCommands)) p.DialogRequest = kSaveAsDialog;
  return true;
}

void TakeBrowserText(Program& p, const std::string& utf8) {
  FileBrowser& b = p.browser;
  if (!BrowserOpen(p)) return;
  // What does not fit waits for nobody: a name is never that long at one time.
  const size_t room = sizeof b.pendingText - b.pendingLength;
  const size_t n = std::min(room, utf8.size());
  std::copy(utf8.begin(), utf8.begin() + long(n), b.pendingText + b.pendingLength);
  b.pendingLength = uint16_t(b.pendingLength + n);
}

void BrowserClick(Program& p) {
  FileBrowser& b = p.browser;
  if (PointInRect(p.mouse, b.name.Bounds)) {
    EditCaretToPoint(p.gfx, b.name, p.mouse.MouseX);
    b.onList = false;
    DrawName(p);
  } else if (PointInRect(p.mouse, GetCaption(kPatternFilesCaption).rect)) {
    ToggleFilter(p);
  } else {
    const int32_t before = b.list.Selected;
    const bool onRows = PointInRect(p.mouse, b.list.ItemArea);
    b.list.MousePress(p.screen, p.PendingKey);
    if (onRows) {
      b.onList = true;
      TakeSelectedName(p, before);
    }
  }
  SetBrowserCommands(p);
}

void BrowserDoubleClick(Program& p) {
  FileBrowser& b = p.browser;
  if (!PointInRect(p.mouse, b.list.ItemArea)) return;
  b.onList = true;
  Act(p);
  if (!b.done) SetBrowserCommands(p);
}

void BrowserHeld(Program& p) { p.browser.list.MouseTrack(p.screen, p.PendingKey); }

void BrowserDialog(Program& p) {
  // The list may show the folder the snapshot is written to.
  FinishSnapshot(p);
  FileBrowser& b = p.browser;
  b.done = false;
  b.onList = false;
  b.pendingLength = 0;
  if (b.folder.empty()) b.folder = platform::CurrentDirectory();
  // A folder gone since the last time: the nearest one above it that is there.
  while (b.folder != "/" && !platform::IsDirectory(b.folder)) b.folder = platform::ParentFolder(b.folder);
  const life::World& u = p.world;
  SetEditText(b.name, p.DialogRequest == kSaveAsDialog && !u.name.empty() ? u.name + ".rle" : "");
  p.machine.SetTextInput(true);

  DrawName(p);
  DrawFilter(p);
  const bool readable = ShowFolder(p, "");
  SetBrowserCommands(p);
  if (!readable) Tell(p, kAccessErrorCaption);

  while (!b.done) {
    PollInput(p);
    if (p.machine.CloseRequested()) break;
    TakePendingText(p);
    if (p.ActionFlags == 0) {
      PollOrIdle(p);
      continue;
    }
    BrowserKeys(p);
    if (b.done) break;
    ServeActions(p, kFileDialogMask);
  }
  p.machine.SetTextInput(false);
  b.pendingLength = 0;
  p.PendingKey = 0;
}

bool SavePatternAs(Program& p, const std::string& given) {
  FinishSnapshot(p);
  const formats::SaveTarget t = formats::SaveTargetFor(given);
  life::World& u = p.world;
  // An empty cell list would be no file any reader takes: as Save, nothing is written.
  if (u.Population64() == 0 && !t.macrocell && t.format == formats::OutputFormat::CellList) return true;
  // A file that cannot be opened for writing counts as absent; writing over it then says so.
  if (platform::TestExisting(t.path) == platform::kFileOk && !Confirm(p, kReplaceCaption)) return false;
  int code;
  if (t.macrocell) {
    // The tree, however many cells it holds, with the generation.
    code = formats::WriteMacrocellFile(t.path, u, t.gzip);
  } else if (!CellCopyFits(u, kCopyBytesPerCell)) {
    // Every cell goes through memory on its way to the file: billions of them would not fit.
    code = formats::kNoMemory;
  } else {
    try {
      // Taking the cells fills a quarter of the bar, writing them the rest. A
      // closed window ends the program once the file is written.
      Wait wait(p);
      std::vector<formats::PatternCell> cells;
      wait.Part(0, 32);
      // The cell list keeps the live cells' order, the text formats their places.
      CollectCells(p, wait, t.format == formats::OutputFormat::CellList, cells);
      wait.Part(32, 128);
      code = formats::WritePatternFile(t.path, t.format, cells, t.gzip, &wait);
    } catch (const std::bad_alloc&) {
      code = formats::kNoMemory;
    }
  }
  if (code != platform::kFileOk) {
    Tell(p, code == formats::kNoMemory    ? kOutOfMemoryCaption
            : code == platform::kDiskFull ? kDiskFullCaption
                                          : kAccessErrorCaption);
    return false;
  }
  // The pattern keeps its place; it takes the file's name, as a save gives it.
  u.name = PatternNameFromPath(t.path);
  HidePointer(p.mouse);
  DrawStatus(p);
  ShowPointer(p.mouse);
  return true;
}
