#include "app/file_commands.h"

#include <memory>

#include "app/dialogs.h"
#include "app/dispatch.h"
#include "app/load_pattern.h"
#include "app/menu.h"
#include "app/program.h"
#include "app/run.h"
#include "app/screen.h"
#include "app/snapshot_writer.h"
#include "app/wait.h"
#include "formats/cell_list.h"
#include "life/engine.h"
#include "platform/files.h"
#include "platform/scan_codes.h"
#include "ui/mouse.h"
#include "view/field.h"

namespace {

constexpr int kReplaceCaption = 18;
constexpr int kDeleteCaption = 19;
constexpr int kFileNotFoundCaption = 20;
constexpr int kAccessErrorCaption = 25;
constexpr int kDiskFullCaption = 27;
constexpr uint8_t kYes = platform::scan::kY;  // Y, and the Yes button
constexpr size_t kNameLength = 12;
const char kSnapshot[] = "WORK.TIM";
// How long a wait for the snapshot's writer waits between two poll points.
constexpr int kWriterPollMs = 5;

void Tell(Program& p, int caption) {
  ShowMessage(p, caption, MessageCommands);
  ConsumeKey(p);
}

bool Confirm(Program& p, int caption) {
  ShowMessage(p, caption, ConfirmCommands);
  bool yes = p.PendingKey == kYes;
  ConsumeKey(p);
  return yes;
}

// The live cells as a cell list, in their order, moved by minus `shift`: a
// wait, with the order brought up first when it lags.
int WriteCellsWaiting(Program& p, const std::string& path, life::Point shift = {0, 0}) {
  Wait wait(p);
  if (!p.world.OrderReady()) {
    wait.Part(0, 64);
    BringOrderUp(p);
    wait.Part(64, 128);
  }
  return formats::WriteCellListRecords(path, p.world, shift, &wait);
}

std::string DialogName(const std::string& fileName) {
  return fileName.size() > kNameLength ? fileName.substr(0, kNameLength) : fileName;
}

}  // namespace

void SavePattern(Program& p, const std::string& fileName) {
  FinishSnapshot(p);
  std::string name = DialogName(fileName);
  life::World& u = p.world;
  if (u.Population64() == 0) return;
  // The dialog names files of the current directory only.
  if (!platform::IsPlainName(name)) {
    Tell(p, kAccessErrorCaption);
    return;
  }
  // A file that cannot be opened for writing counts as absent here; creating
  // over it then fails and says so.
  if (platform::TestExisting(name) == platform::kFileOk && !Confirm(p, kReplaceCaption)) return;
  // The file gets the cells as recentring will place them; the pattern moves
  // and takes the name only once the file is written, so a failed save leaves
  // both as they were.
  const life::Centre c = u.FindCentre();
  const int written = WriteCellsWaiting(p, name, {c.x, c.y});
  if (written != platform::kFileOk) {
    Tell(p, written == platform::kDiskFull ? kDiskFullCaption : kAccessErrorCaption);
    return;
  }
  u.Recentre();
  u.name = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
  if (u.name.size() > 8) u.name.resize(8);
  ResetCursor(p.field);
  HidePointer(p.mouse);
  DrawField(p.field);
  RedrawAllCells(p.field);
  ShowPointer(p.mouse);
  // The status panel shows the name and the cursor point the save has set.
  HidePointer(p.mouse);
  DrawStatus(p);
  ShowPointer(p.mouse);
}

void RemovePatternFile(Program& p, const std::string& fileName) {
  FinishSnapshot(p);
  std::string name = DialogName(fileName);
  if (!platform::IsPlainName(name)) {
    Tell(p, kAccessErrorCaption);
    return;
  }
  int code = platform::TestExisting(name);
  if (code == platform::kFileOk) {
    if (Confirm(p, kDeleteCaption) && platform::EraseFile(name) != platform::kFileOk) Tell(p, kAccessErrorCaption);
    return;
  }
  Tell(p, code == platform::kFileNotFound ? kFileNotFoundCaption : kAccessErrorCaption);
}

void WriteSnapshot(Program& p, CellCopy cells) {
  // A snapshot that cannot be written leaves the older one (or none) and the
  // run goes on; nobody is told, also when it was written behind the run.
  FinishSnapshot(p);
  const life::World& u = p.world;
  if (cells && cells->size() == u.Population64() && cells->size() <= u.NodeCap()) {
    auto out = std::make_unique<platform::SafeWriter>();
    if (out->Begin(kSnapshot) != platform::kFileOk) return;
    if (p.snapshotWriter.Start(out, std::move(cells))) return;
  }
  WriteSnapshotFile(p);
}

void FinishSnapshot(Program& p) {
  SnapshotWriter& writer = p.snapshotWriter;
  if (!writer.Busy()) return;
  if (!writer.WaitDone(0)) {
    // The bar shows the cells written; a closed window ends the program only
    // after them, so the file is never left half-written.
    Wait wait(p);
    while (!writer.WaitDone(kWriterPollMs)) wait.Advance(writer.Written(), writer.Total());
  }
  writer.Finish();
}

int WriteSnapshotFile(Program& p) {
  FinishSnapshot(p);
  // More cells than the store could ever hold nodes for would make a file
  // that no return to birth reads back (a far pattern of billions): none is written.
  const life::World& u = p.world;
  if (u.Population64() > u.NodeCap()) return kSnapshotTooLarge;
  return WriteCellsWaiting(p, kSnapshot);
}

bool ReadSnapshotBytes(Program& p, std::string& bytes, bool& existed, uint64_t maxBytes) {
  FinishSnapshot(p);
  bytes.clear();
  existed = false;
  platform::File file;
  const int opened = platform::OpenForReading(kSnapshot, file);
  if (opened == platform::kFileNotFound) return true;
  if (opened != platform::kFileOk) return false;
  const int64_t size = file.Size();
  if (size < 0 || uint64_t(size) > maxBytes) return false;
  existed = true;
  bytes.resize(size_t(size));
  size_t at = 0;
  while (at < bytes.size()) {
    size_t got = 0;
    if (file.Read(bytes.data() + at, bytes.size() - at, got) != platform::kFileOk || got == 0) return false;
    at += got;
  }
  return true;
}

void PutSnapshotBytes(Program& p, const std::string& bytes, bool existed) {
  FinishSnapshot(p);
  // As the snapshot's own writes, a failure leaves the file as it is.
  if (!existed) {
    platform::EraseFile(kSnapshot);
    return;
  }
  platform::SafeWriter out;
  if (out.Begin(kSnapshot) == platform::kFileOk && out.Write(bytes.data(), bytes.size()) == platform::kFileOk)
    out.Commit();
}

void ReturnToBirth(Program& p) {
  FinishSnapshot(p);
  platform::File file;
  int64_t size = -1;
  if (platform::OpenForReading(kSnapshot, file) == platform::kFileOk) size = file.Size();
  // A damaged snapshot (not whole records) is found out before anything is
  // cleared; the writers never write an empty one, so that is damaged too.
  if (size > 0 && size % 8 == 0) {
    Wait wait(p);
    wait.Part(0, 96);
    Clear(p);
    UniverseSink sink(p, wait);
    const formats::ReadStatus status = formats::ReadCellRecords(file, sink, &wait);
    file.Close();
    // When memory ran out part-way the cells read so far stay, live and undrawn;
    // when the program is ending they go.
    if (sink.stopped || status == formats::ReadStatus::Stopped) {
      Clear(p);
    } else if (!sink.outOfMemory) {
      wait.Part(96, 128);
      ShowLoadedPattern(p, "WORK", true);
    }
  }
  p.DialogRequest = 0;
}
