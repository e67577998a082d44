#include "app/dispatch.h"

#include "app/dialogs.h"
#include "app/edit_commands.h"
#include "app/far_steps.h"
#include "app/file_browser.h"
#include "app/file_commands.h"
#include "app/file_dialog.h"
#include "app/menu.h"
#include "app/program.h"
#include "app/run.h"
#include "app/screen.h"
#include "app/wait.h"
#include "panels/captions.h"
#include "panels/organism_list.h"
#include "platform/colours.h"
#include "platform/scan_codes.h"
#include "ui/mouse.h"
#include "ui/slider.h"
#include "view/cursor.h"
#include "view/field.h"

namespace scan = platform::scan;
using platform::InterruptsOff;

// Event delivery is synchronous (the platform's poll runs the handlers), so a
// read-modify-write here cannot be split by a handler. InterruptsOff marks the
// places where the design needs that indivisibility all the same.

void Raise(Program& p, uint16_t bits) {
  InterruptsOff held;
  p.ActionFlags = uint16_t(p.ActionFlags | bits);
}

void ClearBits(Program& p, uint16_t bits) {
  InterruptsOff held;
  p.ActionFlags = uint16_t(p.ActionFlags & ~bits);
}

HoldRunKeys::HoldRunKeys(Program& p) : p_(p), was_(p.RunKeysHeld) { p.RunKeysHeld = true; }
HoldRunKeys::~HoldRunKeys() { p_.RunKeysHeld = was_; }

void ConsumeKey(Program& p) {
  p.PendingKey = 0;
  ClearBits(p, KeyPending);
}

void RequestScroll(Program& p, int32_t dx, int32_t dy) {
  InterruptsOff held;
  p.scrollRequest.dx = dx;
  p.scrollRequest.dy = dy;
  Raise(p, ScrollDue);
}

void RequestToggle(Program& p, int32_t x, int32_t y) {
  InterruptsOff held;
  p.TargetX = x;
  p.TargetY = y;
  Raise(p, ToggleDue);
}

void RequestLocate(Program& p, int32_t x, int32_t y) {
  InterruptsOff held;
  p.TargetX = x;
  p.TargetY = y;
  Raise(p, LocateDue);
}

void ReportOutOfMemory(Program& p) {
  p.OutOfMemory = true;
  p.StopAfterStep = true;
  SetCommandSet(p, OutOfMemoryCommands);
}

namespace {

void ServeProgress(Program& p) {
  if (p.wait.depth > 0) {
    ServeWaitProgress(p);
    return;
  }
  const int32_t changes = p.world.changeCount;
  if (changes == 0) return;
  // Signed 32-bit product with wrap-around; the quotient's low 16 bits.
  const int32_t scaled = int32_t(uint32_t(p.world.progressCount) * 128u);
  int32_t n;
  if (changes == -1)
    n = int32_t(0u - uint32_t(scaled));  // the one quotient that would overflow
  else
    n = scaled / changes;
  AdvanceProgress(p.screen, p.progress, int16_t(uint16_t(uint32_t(n))));
}

void ServeSpeed(Program& p) {
  ApplyDelta(p.screen, p.speed);
  InterruptsOff held;
  const int32_t limit = int32_t(uint32_t(p.speed.maximum) - uint32_t(p.speed.value));
  if (int32_t(p.StepCountdown) > limit) p.StepCountdown = uint8_t(limit);
}

void ServeJump(Program& p) {
  // Where the pointer was at the press: it may have moved on since.
  int16_t x, y;
  {
    InterruptsOff held;
    x = p.JumpX;
    y = p.JumpY;
  }
  JumpToPointer(p.field, x, y);
}

void ServeBit(Program& p, ActionBit bit) {
  switch (bit) {
    case ProgressDue: ServeProgress(p); break;
    case ShapeDue: SetPointerShape(p.mouse, kPointerShapes[p.mouse.PointerZone <= 9 ? p.mouse.PointerZone : 0]); break;
    case HighlightDue: UpdateHighlight(p); break;
    case FileListClick:
      if (BrowserOpen(p))
        BrowserClick(p);
      else
        p.fileList.MousePress(p.screen, p.PendingKey);
      break;
    case FileListDoubleClick:
      if (BrowserOpen(p))
        BrowserDoubleClick(p);
      else if (PointInRect(p.mouse, p.fileList.ItemArea))
        TakeFileName(p);
      break;
    case FileListHeld:
      if (BrowserOpen(p))
        BrowserHeld(p);
      else
        p.fileList.MouseTrack(p.screen, p.PendingKey);
      break;
    case OrganismListClick: p.organismList.MousePress(p.screen, p.PendingKey); break;
    case OrganismListDoubleClick:
      if (PointInRect(p.mouse, p.organismList.ItemArea)) JumpToOrganism(p);
      break;
    case OrganismListHeld: p.organismList.MouseTrack(p.screen, p.PendingKey); break;
    case LocateDue: LocateInList(p.organismList, p.TargetX, p.TargetY); break;
    case ScrollDue: ScrollView(p.field, TakeScrollRequest(p)); break;
    case PointerJumpDue: ServeJump(p); break;
    case ToggleDue: ToggleTarget(p); break;
    case ZoomDue: ChangeZoom(p.field, TakeZoomRequest(p)); break;
    case SpeedDue: ServeSpeed(p); break;
    case KeyPending: break;
  }
}

}  // namespace

ScrollRequest TakeScrollRequest(Program& p) {
  // The tick may replace the request, so it is read once and the origin and
  // the cursor move by the same amounts.
  InterruptsOff held;
  return p.scrollRequest;
}

ZoomRequest TakeZoomRequest(Program& p) {
  InterruptsOff held;
  const ZoomRequest r = p.zoomRequest;
  p.zoomRequest = {};
  return r;
}

void ServeActions(Program& p, uint16_t mask) {
  {
    InterruptsOff held;
    // What the mask does not keep belongs to another loop and is dropped.
    p.ActionFlags = uint16_t(p.ActionFlags & mask);
    if (!(p.ActionFlags & ZoomDue)) p.zoomRequest = {};  // dropped with its bit
  }
  for (int n = 1; n <= 15; ++n) {
    const ActionBit bit = ActionBit(1u << n);
    // Tested when its turn comes, so a bit raised during an earlier action is still served.
    if (!(p.ActionFlags & bit)) continue;
    ClearBits(p, bit);
    ServeBit(p, bit);
  }
}

namespace {

// The keys of the main state that open a dialog, each while its button is offered.
struct DialogKey {
  uint8_t code;
  bool grey;  // only with the 0xE0 prefix
  uint8_t button;
  uint8_t request;
};
constexpr DialogKey kDialogKeys[] = {
    {scan::kIns, true, kBirthButton, kReturnToBirth}, {scan::kF1, false, kHelpButton, kHotKeysDialog},
    {scan::kF2, false, kSaveButton, kSaveDialog},     {scan::kF3, false, kLoadButton, kLoadDialog},
    {scan::kF7, false, kFindButton, kOrganismDialog}, {scan::kF8, false, kRemoveButton, kRemoveDialog},
};

void SwitchLanguage(Program& p) {
  p.Language = uint8_t(1 - p.Language);
  DrawRightPanel(p);
  HidePointer(p.mouse);
  DrawStatus(p);
  ShowPointer(p.mouse);
}

}  // namespace

void HandleKeys(Program& p) {
  if (!(p.ActionFlags & KeyPending)) return;
  if (HandleCtrlKeys(p) || HandleBrowserKeys(p)) return;
  const CommandSet set = p.commandSet;
  const uint8_t key = p.PendingKey;
  if (key == scan::kSpace) {
    // A pixel below level 1 stands for many cells: no editing there.
    if (set.Has(kLoadButton) && p.field.ZoomShift == 0) RequestToggle(p, p.field.cursor.planeX, p.field.cursor.planeY);
  } else if (key == scan::kRightShift) {
    if (set.Has(kLanguageButton)) SwitchLanguage(p);
  } else {
    for (const DialogKey& d : kDialogKeys)
      if (d.code == key && (!d.grey || p.ExtendedKey == 1) && set.Has(d.button)) p.DialogRequest = d.request;
  }
  HandleStepKeys(p);
}

namespace {

void SetSliderDelta(Program& p, Slider& s, int32_t delta, uint16_t bit) {
  {
    InterruptsOff held;
    s.delta = delta;
  }
  Raise(p, bit);
}

// The four arrows: the grey ones move the cursor box while it stays in the
// window, otherwise (and the keypad's always) they scroll by a step.
struct ArrowKey {
  uint8_t code;
  int8_t dx, dy;
};
constexpr ArrowKey kArrowKeys[] = {{scan::kLeft, -1, 0}, {scan::kRight, 1, 0}, {scan::kUp, 0, -1}, {scan::kDown, 0, 1}};

// Whether the cursor box stays in the window after a step by (dx, dy) on one axis.
bool CursorStaysIn(const FieldView& v, int dx, int dy) {
  const int column = v.cursor.column + dx, row = v.cursor.row + dy;
  if (dx != 0) return dx < 0 ? column >= 1 : column <= v.CellsPerSide;
  return dy < 0 ? row >= 1 : row <= v.CellsPerSide;
}

}  // namespace

void RequestZoomLevels(Program& p, int levels) {
  InterruptsOff held;
  if (!(p.ActionFlags & ZoomDue)) p.zoomRequest = {};
  p.zoomRequest.levels += levels;
  p.zoomRequest.atPointer = false;
  Raise(p, ZoomDue);
}

void HandleStepKeys(Program& p) {
  if (!(p.ActionFlags & KeyPending)) return;
  if (HandleCtrlStepKeys(p)) return;
  const bool ctrl = p.CtrlDown != 0;
  const uint8_t key = p.PendingKey;
  // Ctrl+Enter stands for keypad Enter, for keyboards without a keypad.
  const bool extended = p.ExtendedKey == 1 || (ctrl && key == scan::kEnter);
  FieldView& field = p.field;
  const int32_t step = ScrollCells(field);
  const CommandSet set = p.commandSet;
  for (const ArrowKey& a : kArrowKeys) {
    if (a.code != key) continue;
    if (extended && CursorStaysIn(field, a.dx, a.dy))
      MoveCursor(field, a.dx, a.dy);
    else
      RequestScroll(p, a.dx * step, a.dy * step);
  }
  switch (key) {
    case scan::kHome:  // grey Home: plane cell (0, 0) under the cursor
      if (extended) {
        {
          InterruptsOff held;
          p.zoom.delta = 0;
        }
        ChangeZoom(field, TakeZoomRequest(p));
        RequestScroll(p, int32_t(0u - uint32_t(field.cursor.planeX)), int32_t(0u - uint32_t(field.cursor.planeY)));
      }
      break;
    case scan::kF:  // Ctrl+F: fit the pattern in the window
      if (ctrl) FitPattern(field);
      break;
    case scan::kMinus:  // main keyboard minus: keypad minus, and on below level 1
      if (ZoomLevel(field) > 1)
        SetSliderDelta(p, p.zoom, -1, ZoomDue);
      else if (ZoomLevel(field) > kBottomZoomLevel)
        RequestZoomLevels(p, -1);
      break;
    case scan::kEquals:  // main keyboard equals: keypad plus, and back up from below level 1
      if (field.ZoomShift > 0)
        RequestZoomLevels(p, 1);
      else if (p.zoom.value != p.zoom.maximum)
        SetSliderDelta(p, p.zoom, 1, ZoomDue);
      break;
    case scan::kKeypadMinus:
      if (p.zoom.value != p.zoom.minimum) SetSliderDelta(p, p.zoom, -1, ZoomDue);
      break;
    case scan::kKeypadPlus:
      if (p.zoom.value != p.zoom.maximum) SetSliderDelta(p, p.zoom, 1, ZoomDue);
      break;
    case scan::kComma:  // slower
      if (set == RunningCommands && p.speed.value > p.speed.minimum) SetSliderDelta(p, p.speed, -1, SpeedDue);
      break;
    case scan::kPeriod:  // faster
      if (set == RunningCommands && p.speed.value < p.speed.maximum) SetSliderDelta(p, p.speed, 1, SpeedDue);
      break;
    case scan::kEnter:  // keypad runs continuously, main computes one (or stops a run)
      if ((set.Has(kNextButton) || set.Has(kStopButton) || set.Has(kAutoButton)) && !p.RunKeysHeld) {
        p.Running = true;
        if (extended) {
          SetCommandSet(p, RunningCommands);
          p.StopAfterStep = false;
        } else {
          SetCommandSet(p, EvolvedCommands);
          p.StopAfterStep = true;
        }
      }
      break;
    case scan::kLeftBracket:   // halve the step of a run
    case scan::kRightBracket:  // double it
      ChangeStepSize(p, key == scan::kRightBracket ? 1 : -1);
      break;
    case scan::kF10:
      p.QuitRequested = true;
      p.ClearRequested = true;
      break;
    case scan::kDel:  // grey Del
      if (extended && set.Has(kClearButton)) {
        p.ClearRequested = true;
        SetCommandSet(p, EmptyFieldCommands);
      }
      break;
    default: break;
  }
  // Every key is used up here, whether a table named it or not.
  p.ExtendedKey = 0;
  p.PendingKey = 0;
  ClearBits(p, KeyPending);
}

void RunModalAction(Program& p) {
  const uint8_t request = p.DialogRequest;
  if (request == kNoDialog) return;
  if (request == kReturnToBirth) {
    p.history.Begin(p);
    ReturnToBirth(p);
    p.history.Commit(p);
    p.DialogRequest = kNoDialog;
    return;
  }

  platform::Surface& g = p.gfx;
  g.SetColour(platform::kRed);
  p.PendingKey = 0;  // the key that opened the dialog is not seen again
  p.HighlightedButton = kNoButton;
  g.SetFillStyle(platform::kLightGrey);
  g.SetLineThickness(3);
  HidePointer(p.mouse);
  g.Bar(458, 88, 632, 442);
  g.Rectangle(460, 90, 630, 440);
  // Captions 13 to 17 are the headers of requests 1 to 5.
  DrawCaption(g,
              GetCaption(request == kOpenDialog     ? kOpenCaption
                         : request == kSaveAsDialog ? kSaveAsCaption
                                                    : 12 + request),
              p.Language);
  ShowPointer(p.mouse);

  switch (request) {
    case kLoadDialog:
    case kSaveDialog:
    case kRemoveDialog: FileDialog(p); break;
    case kOrganismDialog: OrganismDialog(p); break;
    case kHotKeysDialog: ShowHelp(p); break;
    case kOpenDialog:
    case kSaveAsDialog: BrowserDialog(p); break;
    default: break;
  }

  SetCommandsForField(p);
  p.DialogRequest = kNoDialog;
}

void SetCommandsForField(Program& p) {
  if (p.OutOfMemory)
    SetCommandSet(p, OutOfMemoryCommands);
  else if (p.world.Population64() == 0)
    SetCommandSet(p, EmptyFieldCommands);
  else if (p.world.Generation64() == 0)
    SetCommandSet(p, BirthCommands);
  else
    SetCommandSet(p, EvolvedCommands);
}
