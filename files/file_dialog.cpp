#include "files/file_dialog.h"

#include "app/dispatch.h"
#include "app/program.h"
#include "app/run.h"
#include "files/load_pattern.h"
#include "files/writer.h"
#include "platform/files.h"
#include "platform/scan_codes.h"
#include "ui/mouse.h"

namespace {

constexpr size_t kMaxStem = 8;

void SetNameCommands(Program& p) {
  SetCommandSet(p, p.nameField.text.empty() ? FileDialogCommands : FileDialogNamedCommands);
}

void CopySelectedName(Program& p) {
  std::string name = p.fileList.TakeRow(p.fileList.Selected);
  if (name.size() > 25) name.resize(25);
  p.nameField.text = name;
  DrawTextField(p.gfx, p.nameField);
}

// The file the dialog acts on: the row's own file while the field still holds
// that row's name, otherwise the typed name with ".LIF".
std::string DialogPath(Program& p) {
  const std::string& taken = p.fileList.taken;
  if (!taken.empty() && PatternStem(taken) == p.nameField.text) return taken;
  return p.nameField.text + ".LIF";
}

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

void FileDialogKeys(Program& p) {
  if (!(p.ActionFlags & KeyPending)) return;
  HandleTextFieldKey(p.gfx, p.nameField, p.PendingKey);
  if (p.PendingKey == platform::scan::kIns) CopySelectedName(p);
  SetNameCommands(p);
  p.fileList.HandleKey(p.screen, p.PendingKey);
  ClearBits(p, KeyPending);
}

void TakeFileName(Program& p) {
  if (!PointInRect(p.mouse, p.fileList.ItemArea)) return;
  CopySelectedName(p);
  SetNameCommands(p);
}

void FileDialog(Program& p) {
  SetCommandSet(p, FileDialogCommands);
  p.nameField.text.clear();
  p.fileList.taken.clear();
  HidePointerNear(p.mouse, p.nameField.Bounds);
  DrawTextField(p.gfx, p.nameField);
  ShowPointer(p.mouse);
  HidePointerNear(p.mouse, p.fileList.Bounds);
  p.fileList.Draw(p.screen);
  p.fileList.DrawScrollBar(p.gfx);
  ShowPointer(p.mouse);

  for (;;) {
    PollInput(p);
    if (p.machine.CloseRequested()) {
      // The program is ending: close as Esc does, performing nothing.
      p.nameField.text.clear();
      break;
    }
    if (p.ActionFlags == 0) {
      PollOrIdle(p);
      continue;
    }
    // The close code ends the loop only once the key handler has seen it.
    const bool keyHandled = p.ActionFlags & KeyPending;
    FileDialogKeys(p);
    const bool closing = keyHandled && p.PendingKey == kCloseCode;
    ServeActions(p, kFileDialogMask);
    if (closing) break;
  }
  p.PendingKey = 0;
  if (p.nameField.text.empty()) return;

  const std::string path = DialogPath(p);
  switch (p.DialogRequest) {
    case kLoadDialog:
      p.history.Begin(p);
      LoadPattern(p, path);
      p.history.Commit(p);
      break;
    case kSaveDialog: SavePattern(p, path); break;
    case kRemoveDialog: RemovePatternFile(p, path); break;
    default: break;
  }
}
