// Deferred actions, the key handlers of the main state and the modal runner.
#pragma once
#include <cstdint>

#include "platform/machine.h"

struct Program;
struct ZoomRequest;
struct ScrollRequest;

enum ActionBit : uint16_t {
  KeyPending = 0x0001,
  ProgressDue = 0x0002,
  ShapeDue = 0x0004,
  HighlightDue = 0x0008,
  FileListClick = 0x0010,
  FileListDoubleClick = 0x0020,
  FileListHeld = 0x0040,
  OrganismListClick = 0x0080,
  OrganismListDoubleClick = 0x0100,
  OrganismListHeld = 0x0200,
  LocateDue = 0x0400,
  ScrollDue = 0x0800,
  PointerJumpDue = 0x1000,
  ToggleDue = 0x2000,
  ZoomDue = 0x4000,
  SpeedDue = 0x8000,
};

// What each loop's ServeActions keeps.
constexpr uint16_t kMessageMask = ShapeDue | HighlightDue;
constexpr uint16_t kMainLoopMask = kMessageMask | ScrollDue | PointerJumpDue | ToggleDue | ZoomDue;
constexpr uint16_t kStepMask = kMessageMask | ProgressDue | ScrollDue | PointerJumpDue | ZoomDue | SpeedDue;
constexpr uint16_t kOrganismDialogMask = kMessageMask | FileListClick | FileListDoubleClick | FileListHeld |
                                         OrganismListClick | OrganismListDoubleClick | OrganismListHeld | LocateDue |
                                         ScrollDue | PointerJumpDue | ZoomDue;
constexpr uint16_t kFileDialogMask = kMessageMask | FileListClick | FileListDoubleClick | FileListHeld;
static_assert(kMainLoopMask == 0x780C && kStepMask == 0xD80E && kOrganismDialogMask == 0x5FFC &&
              kFileDialogMask == 0x007C && kMessageMask == 0x000C);

// The values of DialogRequest: the modal action to run next.
enum : uint8_t {
  kNoDialog = 0,
  kLoadDialog = 1,
  kSaveDialog = 2,
  kRemoveDialog = 3,
  kOrganismDialog = 4,
  kHotKeysDialog = 5,
  kReturnToBirth = 6,
  // The additions' file browser.
  kOpenDialog = 7,
  kSaveAsDialog = 8,
};
// PendingKey's close code of the dialog loops: Esc, the Cancel button, the name field's Enter.
constexpr uint8_t kCloseCode = 1;

// Indivisible raise and clear of ActionFlags bits.
void Raise(Program& p, uint16_t bits);
void ClearBits(Program& p, uint16_t bits);

// Holds the run keys off for a load's or a toggle's neighbour update, which
// serves the step keys but is no generation: a run started there would leave
// the command set of the load or toggle behind it.
class HoldRunKeys {
 public:
  explicit HoldRunKeys(Program& p);
  ~HoldRunKeys();
  HoldRunKeys(const HoldRunKeys&) = delete;
  HoldRunKeys& operator=(const HoldRunKeys&) = delete;

 private:
  Program& p_;
  bool was_;
};

void ServeActions(Program& p, uint16_t mask);
void HandleKeys(Program& p);
void HandleStepKeys(Program& p);
void RequestScroll(Program& p, int32_t dx, int32_t dy);
void RequestToggle(Program& p, int32_t x, int32_t y);
void RequestLocate(Program& p, int32_t x, int32_t y);
void ReportOutOfMemory(Program& p);
// A zoom by whole levels, centred on the cursor; adds to one not yet served.
void RequestZoomLevels(Program& p, int levels);
void RunModalAction(Program& p);
// The menu the field's state calls for once a dialog or a load is over.
void SetCommandsForField(Program& p);
// PendingKey := 0, KeyPending cleared: the key has been used.
void ConsumeKey(Program& p);
// The requests to the field view, each read whole (and the zoom's cleared) once.
ScrollRequest TakeScrollRequest(Program& p);
ZoomRequest TakeZoomRequest(Program& p);
