#include "app/file_dialog.h"

#include "app/dispatch.h"
#include "app/file_commands.h"
#include "app/load_pattern.h"
#include "app/program.h"
#include "app/run.h"
#include "panels/file_list.h"
#include "platform/scan_codes.h"
#include "ui/mouse.h"

namespace {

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
  // The list reads the folder the snapshot is written to.
  FinishSnapshot(p);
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
