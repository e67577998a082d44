#include "app/edit_from_here.h"

#include <string>
#include <utility>

#include "app/dialogs.h"
#include "app/dispatch.h"
#include "app/edit_history.h"
#include "app/far_steps.h"
#include "app/file_commands.h"
#include "app/menu.h"
#include "app/program.h"
#include "platform/files.h"

namespace {

constexpr int kOutOfMemoryCaption = 24, kAccessErrorCaption = 25, kDiskFullCaption = 27;
constexpr uint64_t kBytesPerCell = 8;  // a snapshot record

}  // namespace

bool EditFromHereOffered(const Program& p) { return p.commandSet == EvolvedCommands && !p.Running; }

void EditFromHere(Program& p) {
  // Editing goes on from the cells as a load of them would put them, on the
  // engine in use when they fit it.
  {
    HoldRunKeys held(p);
    SettleCells(p);
  }
  if (p.OutOfMemory) return;
  const EditState before = CurrentEditState(p);
  // The snapshot of the former birth, for an undo to put back; one larger
  // than the history may keep stays replaced.
  std::string former;
  bool existed = false;
  const bool kept = ReadSnapshotBytes(p, former, existed, p.history.CellBudget() * kBytesPerCell);
  const int written = WriteSnapshotFile(p);
  p.history.RecordRebirth(before, std::move(former), existed, kept && written == platform::kFileOk);
  SetGenerationAndName(p, {0, "WORK"});
  if (written != platform::kFileOk) {
    // The new birth holds, but Ins would not bring it back: say why.
    const CommandSet shown = p.commandSet;
    ShowMessage(p,
                written == platform::kDiskFull ? kDiskFullCaption
                : written == kSnapshotTooLarge ? kOutOfMemoryCaption
                                               : kAccessErrorCaption,
                MessageCommands);
    ConsumeKey(p);
    SetCommandSet(p, shown);
  }
}
