#include "app/dispatch.h"

#include "app/edit_commands.h"
#include "app/file_commands.h"
#include "app/file_dialog.h"
#include "app/menu.h"
#include "app/program.h"
#include "app/run.h"
#include "panels/captions.h"
#include "panels/layout.h"
#include "panels/messages.h"
#include "panels/organism_list.h"
#include "ui/mouse.h"
#include "ui/slider.h"
#include "view/cursor.h"
#include "view/field.h"

// Event delivery is synchronous (the platform's poll runs the handlers), so a
// read-modify-write here cannot be split by a handler. InterruptsOff marks the
// places where the design needs that indivisibility all the same.

void Raise(Program& p, uint16_t bits) {
  InterruptsOff held(p);
  p.ActionFlags = uint16_t(p.ActionFlags | bits);
}

void ClearBits(Program& p, uint16_t bits) {
  InterruptsOff held(p);
  p.ActionFlags = uint16_t(p.ActionFlags & ~bits);
}

HoldRunKeys::HoldRunKeys(Program& p) : p_(p), was_(p.RunKeysHeld) { p.RunKeysHeld = true; }
HoldRunKeys::~HoldRunKeys() { p_.RunKeysHeld = was_; }

void ConsumeKey(Program& p) {
  p.PendingKey = 0;
  ClearBits(p, KeyPending);
}

void RequestScroll(Program& p, int32_t dx, int32_t dy) {
  InterruptsOff held(p);
  p.scrollRequest.dx = dx;
  p.scrollRequest.dy = dy;
  Raise(p, ScrollDue);
}

void RequestToggle(Program& p, int32_t x, int32_t y) {
  InterruptsOff held(p);
  p.TargetX = x;
  p.TargetY = y;
  Raise(p, ToggleDue);
}

void RequestLocate(Program& p, int32_t x, int32_t y) {
  InterruptsOff held(p);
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
  const int32_t changes = p.universe.changeCount;
  if (changes == 0) return;
  // Signed 32-bit product with wrap-around; the quotient's low 16 bits.
  const int32_t scaled = int32_t(uint32_t(p.universe.progressCount) * 128u);
  int32_t n;
  if (changes == -1)
    n = int32_t(0u - uint32_t(scaled));  // the one quotient that would overflow
  else
    n = scaled / changes;
  AdvanceProgress(p, p.progress, int16_t(uint16_t(uint32_t(n))));
}

void ServeSpeed(Program& p) {
  ApplyDelta(p, p.speed);
  InterruptsOff held(p);
  const int32_t limit = int32_t(uint32_t(p.speed.maximum) - uint32_t(p.speed.value));
  if (int32_t(p.StepCountdown) > limit) p.StepCountdown = uint8_t(limit);
}

void ServeBit(Program& p, int bit) {
  switch (bit) {
    case 1: ServeProgress(p); break;
    case 2: SetPointerShape(p, kPointerShapes[p.PointerZone <= 9 ? p.PointerZone : 0]); break;
    case 3: UpdateHighlight(p); break;
    case 4: p.fileList.MousePress(p); break;
    case 5:
      if (PointInRect(p, p.fileList.ItemArea)) TakeFileName(p);
      break;
    case 6: p.fileList.MouseTrack(p); break;
    case 7: p.organismList.MousePress(p); break;
    case 8:
      if (PointInRect(p, p.organismList.ItemArea)) JumpToOrganism(p);
      break;
    case 9: p.organismList.MouseTrack(p); break;
    case 10: LocateInList(p); break;
    case 11: ScrollView(p); break;
    case 12: JumpToPointer(p); break;
    case 13: ToggleTarget(p); break;
    case 14: ChangeZoom(p); break;
    case 15: ServeSpeed(p); break;
    default: break;
  }
}

}  // namespace

void ServeActions(Program& p, uint16_t mask) {
  {
    InterruptsOff held(p);
    // What the mask does not keep belongs to another loop and is dropped.
    p.ActionFlags = uint16_t(p.ActionFlags & mask);
    if (!(p.ActionFlags & ZoomDue)) p.zoomRequest = {};  // dropped with its bit
  }
  for (int bit = 1; bit <= 15; ++bit) {
    const uint16_t b = uint16_t(1u << bit);
    // Tested when its turn comes, so a bit raised during an earlier action is still served.
    if (!(p.ActionFlags & b)) continue;
    ClearBits(p, b);
    ServeBit(p, bit);
  }
}

void HandleKeys(Program& p) {
  if (!(p.ActionFlags & KeyPending)) return;
  if (HandleCtrlKeys(p)) return;
  const CommandSet set = p.commandSet;
  switch (p.PendingKey) {
    case 0x39:  // Space; a pixel below level 1 stands for many cells: no editing there
      if (set.Has(2) && p.ZoomShift == 0) RequestToggle(p, p.cursor.planeX, p.cursor.planeY);
      break;
    case 0x52:  // grey Ins
      if (p.ExtendedKey == 1 && set.Has(7)) p.DialogRequest = 6;
      break;
    case 0x36:  // right Shift
      if (set.Has(5)) {
        p.Language = uint8_t(1 - p.Language);
        DrawRightPanel(p);
        HidePointer(p);
        DrawStatus(p);
        ShowPointer(p);
      }
      break;
    case 0x3B:  // F1
      if (set.Has(0)) p.DialogRequest = 5;
      break;
    case 0x3C:  // F2
      if (set.Has(1)) p.DialogRequest = 2;
      break;
    case 0x3D:  // F3
      if (set.Has(2)) p.DialogRequest = 1;
      break;
    case 0x41:  // F7
      if (set.Has(4)) p.DialogRequest = 4;
      break;
    case 0x42:  // F8
      if (set.Has(3)) p.DialogRequest = 3;
      break;
    default:
      break;
  }
  HandleStepKeys(p);
}

namespace {

void SetSliderDelta(Program& p, Slider& s, int32_t delta, uint16_t bit) {
  {
    InterruptsOff held(p);
    s.delta = delta;
  }
  Raise(p, bit);
}

}  // namespace

void RequestZoomLevels(Program& p, int levels) {
  InterruptsOff held(p);
  if (!(p.ActionFlags & ZoomDue)) p.zoomRequest = {};
  p.zoomRequest.levels += levels;
  p.zoomRequest.atPointer = false;
  Raise(p, ZoomDue);
}

void HandleStepKeys(Program& p) {
  if (!(p.ActionFlags & KeyPending)) return;
  if (HandleCtrlStepKeys(p)) return;
  const bool ctrl = p.CtrlDown != 0;
  // Ctrl+Enter stands for keypad Enter, for keyboards without a keypad.
  const bool extended = p.ExtendedKey == 1 || (ctrl && p.PendingKey == 0x1C);
  const int32_t step = ScrollCells(p);
  const CommandSet set = p.commandSet;
  switch (p.PendingKey) {
    case 0x4B:  // Left
      if (extended && p.cursor.column >= 2)
        MoveCursor(p, -1, 0);
      else
        RequestScroll(p, -step, 0);
      break;
    case 0x4D:  // Right
      if (extended && p.cursor.column + 1 <= p.CellsPerSide)
        MoveCursor(p, 1, 0);
      else
        RequestScroll(p, step, 0);
      break;
    case 0x48:  // Up
      if (extended && p.cursor.row >= 2)
        MoveCursor(p, 0, -1);
      else
        RequestScroll(p, 0, -step);
      break;
    case 0x50:  // Down
      if (extended && p.cursor.row + 1 <= p.CellsPerSide)
        MoveCursor(p, 0, 1);
      else
        RequestScroll(p, 0, step);
      break;
    case 0x47:  // grey Home: plane cell (0, 0) under the cursor
      if (extended) {
        {
          InterruptsOff held(p);
          p.zoom.delta = 0;
        }
        ChangeZoom(p);
        RequestScroll(p, int32_t(0u - uint32_t(p.cursor.planeX)), int32_t(0u - uint32_t(p.cursor.planeY)));
      }
      break;
    case 0x21:  // Ctrl+F: fit the pattern in the window
      if (ctrl) FitPattern(p);
      break;
    case 0x0C:  // main keyboard minus: keypad minus, and on below level 1
      if (ZoomLevel(p) > 1)
        SetSliderDelta(p, p.zoom, -1, ZoomDue);
      else if (ZoomLevel(p) > kBottomZoomLevel)
        RequestZoomLevels(p, -1);
      break;
    case 0x0D:  // main keyboard equals: keypad plus, and back up from below level 1
      if (p.ZoomShift > 0)
        RequestZoomLevels(p, 1);
      else if (p.zoom.value != p.zoom.maximum)
        SetSliderDelta(p, p.zoom, 1, ZoomDue);
      break;
    case 0x4A:  // keypad minus
      if (p.zoom.value != p.zoom.minimum) SetSliderDelta(p, p.zoom, -1, ZoomDue);
      break;
    case 0x4E:  // keypad plus
      if (p.zoom.value != p.zoom.maximum) SetSliderDelta(p, p.zoom, 1, ZoomDue);
      break;
    case 0x33:  // comma: slower
      if (set == RunningCommands && p.speed.value > p.speed.minimum) SetSliderDelta(p, p.speed, -1, SpeedDue);
      break;
    case 0x34:  // full stop: faster
      if (set == RunningCommands && p.speed.value < p.speed.maximum) SetSliderDelta(p, p.speed, 1, SpeedDue);
      break;
    case 0x1C:  // Enter: keypad runs continuously, main computes one (or stops a run)
      if ((set.Has(8) || set.Has(9) || set.Has(10)) && !p.RunKeysHeld) {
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
    case 0x44:  // F10
      p.QuitRequested = true;
      p.ClearRequested = true;
      break;
    case 0x53:  // grey Del
      if (extended && set.Has(6)) {
        p.ClearRequested = true;
        SetCommandSet(p, EmptyFieldCommands);
      }
      break;
    default:
      break;
  }
  // Every key is used up here, whether a table named it or not.
  p.ExtendedKey = 0;
  p.PendingKey = 0;
  ClearBits(p, KeyPending);
}

void RunModalAction(Program& p) {
  const uint8_t request = p.DialogRequest;
  if (request == 0) return;
  if (request == 6) {
    p.history.Begin(p);
    ReturnToBirth(p);
    p.history.Commit(p);
    p.DialogRequest = 0;
    return;
  }

  platform::Surface& g = p.gfx;
  g.SetColour(4);
  p.PendingKey = 0;  // the key that opened the dialog is not seen again
  p.HighlightedButton = kNoButton;
  g.SetFillStyle(7);
  g.SetLineThickness(3);
  HidePointer(p);
  g.Bar(458, 88, 632, 442);
  g.Rectangle(460, 90, 630, 440);
  DrawCaption(p, GetCaption(12 + request));
  ShowPointer(p);

  switch (request) {
    case 1:
    case 2:
    case 3: FileDialog(p); break;
    case 4: OrganismDialog(p); break;
    case 5: ShowHelp(p); break;
    default: break;
  }

  SetCommandsForField(p);
  p.DialogRequest = 0;
}

void SetCommandsForField(Program& p) {
  if (p.OutOfMemory)
    SetCommandSet(p, OutOfMemoryCommands);
  else if (p.universe.population == 0)
    SetCommandSet(p, EmptyFieldCommands);
  else if (p.universe.generation == 0)
    SetCommandSet(p, BirthCommands);
  else
    SetCommandSet(p, EvolvedCommands);
}
