#include "app/input.h"

#include <algorithm>

#include "app/dispatch.h"
#include "app/menu.h"
#include "app/program.h"
#include "app/stroke.h"
#include "platform/scan_codes.h"
#include "ui/list_box.h"
#include "ui/slider.h"

namespace scan = platform::scan;
using platform::InterruptsOff;
using platform::kLeftButton;
using platform::kMiddleButton;
using platform::kRightButton;

// These run from the platform's poll points in place of the keyboard
// interrupt, the mouse driver's callback and the timer tick. Like the handlers
// they stand for, they only record state and raise ActionFlags bits: no
// drawing, no allocation, no files.

void KeyboardHandler(Program& p, uint8_t byte) {
  if ((byte & ~scan::kReleaseBit) == scan::kCtrl) {
    // The 0xE0 prefix just before tells the right Ctrl from the left; after
    // 0xE1 (the Pause key's sequence) the byte is no Ctrl.
    if (p.LastKeyByte != scan::kPausePrefix) {
      const uint8_t bit = p.LastKeyByte == scan::kExtendedPrefix ? 2 : 1;
      p.CtrlDown = uint8_t(byte & scan::kReleaseBit ? p.CtrlDown & ~bit : p.CtrlDown | bit);
    }
  }
  p.LastKeyByte = byte;
  p.PendingKey = byte;
  if (byte & scan::kReleaseBit) {
    // A release, a prefix or a status byte: no key is pending after it, and
    // only the 0xE0 prefix marks the next make code as a grey-block key.
    p.ExtendedKey = byte == scan::kExtendedPrefix ? 1 : 0;
    p.PendingKey = 0;
  }
}

void MouseEventHandler(Program& p, uint16_t condition, uint16_t buttons, int16_t x, int16_t y) {
  const uint16_t before = p.MouseButtons;
  // The button word's high byte carries the wheel's clicks, not buttons.
  p.MouseButtons = uint16_t(buttons & 0x00FF);
  if (condition & platform::kWheelMoved)
    p.WheelClicks = int16_t(std::clamp(p.WheelClicks + platform::WheelClicks(buttons), -1000, 1000));
  p.mouse.MouseX = x;
  p.mouse.MouseY = y;
  p.MouseEvent = 1;
  // Every position of a left drag, not only those the ticks see: a stroke follows them all.
  RecordStrokePoint(p, before);
}

namespace {

struct ScrollDirection {
  int8_t dx, dy;
};
// Zones 2..9: the strips and corners around the field window.
constexpr ScrollDirection kZoneScroll[10] = {
    {0, 0}, {0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1},
};

}  // namespace

void TickHandler(Program& p) {
  if (p.PendingKey != 0) Raise(p, KeyPending);
  if (p.ClickCountdown != 0) p.ClickCountdown = p.ClickCountdown - 1;
  if (p.MouseEvent) UpdatePointerZone(p);

  if (p.MouseButtons != 0) {
    const uint8_t zone = p.mouse.PointerZone;
    if (zone == 0) {
      PanelPress(p);
    } else if (zone == kFieldZone) {
      FieldPress(p);
    } else if (zone <= 9) {
      const int32_t step = ScrollCells(p.field);
      RequestScroll(p, kZoneScroll[zone].dx * step, kZoneScroll[zone].dy * step);
    }
    p.NewPress = 0;
  } else if (p.NewPress == 0) {
    // First tick after a release: every drag ends, wherever the pointer is.
    p.zoom.anchor = 0;
    p.speed.anchor = 0;
    p.organismList.DragOffset = -1;
    p.fileList.DragOffset = -1;
    p.browser.list.DragOffset = -1;
    p.NewPress = 1;
  }

  StrokeTick(p);
  MiddleDragPan(p);
  WheelZoom(p);

  if (p.StepCountdown != 0) {
    p.StepCountdown = p.StepCountdown - 1;
  } else if (p.world.changeCount > 200) {
    Raise(p, ProgressDue);
  }
  // A wait shows its progress at every tick from its second on, so that work
  // ending within a tick never moves the bar.
  if (p.wait.depth > 0) {
    if (p.wait.ticks < 2) p.wait.ticks = uint8_t(p.wait.ticks + 1);
    if (p.wait.ticks >= 2) Raise(p, ProgressDue);
  }
  // There is no earlier tick handler to pass the tick on to.
}

uint8_t ButtonUnderPointer(const Program& p) {
  for (int b = 0; b < 16; ++b)
    if (p.commandSet.Has(b) && PointInRect(p.mouse, GetMenuButton(b).caption.rect)) return uint8_t(b);
  return kNoButton;
}

void UpdatePointerZone(Program& p) {
  uint8_t zone = 0;
  for (int n = 9; n >= 1; --n) {
    if (PointInRect(p.mouse, kPointerShapes[n].zone)) {
      zone = uint8_t(n);
      break;
    }
  }
  if (zone != p.mouse.PointerZone) {
    p.mouse.PointerZone = zone;
    Raise(p, ShapeDue);
  }
  const uint8_t button = zone == 0 ? ButtonUnderPointer(p) : kNoButton;
  if (button != p.HighlightedButton) {
    p.PointedButton = button;
    Raise(p, HighlightDue);
  }
  p.MouseEvent = 0;
}

namespace {

// The described file dialog or the browser: the file list's action bits serve both.
bool FileDialogOpen(const Program& p) {
  return (p.DialogRequest >= kLoadDialog && p.DialogRequest <= kRemoveDialog) || p.DialogRequest == kOpenDialog ||
         p.DialogRequest == kSaveAsDialog;
}

// The item of the row under the pointer (an empty row past the end counts as
// its own row), 0 off the rows.
int32_t RowUnderPointer(const Program& p, const ListBox& list) {
  if (!PointInRect(p.mouse, list.ItemArea)) return 0;
  return list.Top + (p.mouse.MouseY - list.Bounds.y1) / 15;
}

bool SecondOnRow(const Program& p, int32_t row) { return p.ClickCountdown != 0 && row != 0 && row == p.ClickRow; }

}  // namespace

void WheelZoom(Program& p) {
  const int clicks = p.WheelClicks;
  if (clicks == 0) return;
  p.WheelClicks = 0;
  if (p.mouse.PointerZone != kFieldZone || !ZoomSliderShown(p.commandSet)) return;
  // Away from the user zooms in. Clicks not yet served add up.
  InterruptsOff held;
  if (!(p.ActionFlags & ZoomDue)) p.zoomRequest = {};
  p.zoomRequest.levels -= clicks;
  p.zoomRequest.atPointer = true;
  p.zoomRequest.x = p.mouse.MouseX;
  p.zoomRequest.y = p.mouse.MouseY;
  Raise(p, ZoomDue);
}

void MiddleDragPan(Program& p) {
  auto& d = p.pan;
  if (!(p.MouseButtons & kMiddleButton) || p.mouse.PointerZone != kFieldZone || !ZoomSliderShown(p.commandSet)) {
    d.active = 0;
    return;
  }
  // The plane follows the pointer by whole window cells, so that the cell
  // grabbed stays under the pointer.
  const auto column = [&](int16_t at) { return int16_t((at - 20) / p.field.CellSize + 1); };
  if (!d.active) {
    d.active = 1;
    d.anchorX = column(p.mouse.MouseX);
    d.anchorY = column(p.mouse.MouseY);
    return;
  }
  const auto follow = [&](int16_t at, int16_t& anchor) -> int32_t {
    const int16_t now = column(at);
    const int moved = anchor - now;
    anchor = now;
    return int32_t(uint32_t(moved) << p.field.ZoomShift);
  };
  const int32_t dx = follow(p.mouse.MouseX, d.anchorX), dy = follow(p.mouse.MouseY, d.anchorY);
  if (dx == 0 && dy == 0) return;
  InterruptsOff held;
  // A drag's request not yet served is added to, so that no movement is lost.
  if (p.ActionFlags & ScrollDue)
    RequestScroll(p, WrapAdd(p.scrollRequest.dx, dx), WrapAdd(p.scrollRequest.dy, dy));
  else
    RequestScroll(p, dx, dy);
}

void PanelPress(Program& p) {
  if (p.NewPress) {
    // The button under the pointer now: the highlight may still show the one
    // the pointer has just left.
    const uint8_t pressed = ButtonUnderPointer(p);
    if (pressed != kNoButton) {
      // A click on a button is exactly its key.
      const MenuButton& button = GetMenuButton(pressed);
      p.PendingKey = button.scanCode;
      p.ExtendedKey = button.extended;
      Raise(p, KeyPending);
      return;
    }
    // A double click is a second press on the same row; any other press,
    // on an arrow or on another row, acts as a press however soon it comes.
    int32_t row = 0;
    if (p.DialogRequest == kOrganismDialog) {
      row = RowUnderPointer(p, p.organismList);
      Raise(p, SecondOnRow(p, row) ? OrganismListDoubleClick : OrganismListClick);
    } else if (FileDialogOpen(p)) {
      row = RowUnderPointer(p, p.DialogRequest >= kOpenDialog ? static_cast<const ListBox&>(p.browser.list)
                                                              : static_cast<const ListBox&>(p.fileList));
      Raise(p, SecondOnRow(p, row) ? FileListDoubleClick : FileListClick);
    } else if (p.commandSet == RunningCommands && PointInRect(p.mouse, p.speed.thumb)) {
      p.speed.anchor = p.mouse.MouseX;
    }
    if (ZoomSliderShown(p.commandSet) && PointInRect(p.mouse, p.zoom.thumb)) p.zoom.anchor = p.mouse.MouseX;
    p.ClickRow = row;
    p.ClickCountdown = 8;
    return;
  }

  p.RepeatCounter = uint8_t((p.RepeatCounter - 1) & 3);
  if (p.RepeatCounter == 3) {
    if (p.DialogRequest == kOrganismDialog)
      Raise(p, OrganismListHeld);
    else if (FileDialogOpen(p))
      Raise(p, FileListHeld);
  }
  DragZoomSlider(p);
  DragSpeedSlider(p);
}

void DragZoomSlider(Program& p) {
  Drag(p.zoom, p.mouse.MouseX);
  if (p.zoom.delta != 0) Raise(p, ZoomDue);
}

void DragSpeedSlider(Program& p) {
  Drag(p.speed, p.mouse.MouseX);
  if (p.speed.delta != 0) Raise(p, SpeedDue);
}

Cell CellUnderPointer(const Program& p) {
  // 16-bit truncating division, then the 32-bit sum with wrap-around.
  const FieldView& v = p.field;
  const int16_t column = int16_t((p.mouse.MouseX - 20) / v.CellSize);
  const int16_t row = int16_t((p.mouse.MouseY - 20) / v.CellSize);
  // Below level 1: the first cell of the block under the pointer.
  return {PlaneOfColumn(v, v.originX, column + 1), PlaneOfColumn(v, v.originY, row + 1)};
}

void FieldPress(Program& p) {
  if (!p.NewPress) return;
  if (p.MouseButtons & kRightButton) {
    // The pointer may have moved on by the time the jump is served.
    p.JumpX = p.mouse.MouseX;
    p.JumpY = p.mouse.MouseY;
    Raise(p, PointerJumpDue);
  }
  if (p.MouseButtons & kLeftButton) {
    if (p.commandSet.Has(kLoadButton)) {
      // A pixel below level 1 stands for many cells: no editing there.
      if (p.field.ZoomShift > 0) return;
      const Cell c = CellUnderPointer(p);
      RequestToggle(p, c.x, c.y);
      // Held down, the press goes on as a stroke.
      ArmStroke(p, c.x, c.y);
    } else if (p.commandSet == ListDialogCommands) {
      const Cell c = CellUnderPointer(p);
      RequestLocate(p, c.x, c.y);
    }
  }
}
