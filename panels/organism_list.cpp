#include "panels/organism_list.h"

#include <cstdio>

#include "app/dispatch.h"
#include "app/program.h"
#include "app/run.h"
#include "ui/mouse.h"
#include "view/field.h"

namespace {

// Right-aligned in six characters. A longer number keeps its first five and
// '>' for the cut: cut silently, 1234567 would read as the real 123456.
std::string Field6(int64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%6lld", static_cast<long long>(v));
  std::string s(buf);
  if (s.size() > 6) {
    s.resize(5);
    s += '>';
  }
  return s;
}

// Plane arithmetic wraps around, as the coordinates do.
int32_t PlaneDelta(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

}  // namespace

std::string OrganismText(int32_t n, int32_t x, int32_t y) {
  return Field6(n) + " " + Field6(x) + " " + Field6(PlaneDelta(0, y));
}

bool OrganismList::Cell(Program& p, int32_t n, life::Point& out) {
  if (n >= 1 && p.universe.LiveCellAt(uint32_t(n - 1), out)) return true;
  Count = p.universe.population;
  return false;
}

std::string OrganismList::ItemText(Program& p, int32_t n) {
  life::Point c;
  if (!Cell(p, n, c)) return {};
  return OrganismText(n, c.x, c.y);
}

void OrganismList::Draw(Program& p) {
  ListBox::Draw(p);
  MarkSelectedCell(p, 9);
}

void OrganismList::MoveSelection(Program& p, int32_t n) {
  MarkSelectedCell(p, 4);
  ListBox::MoveSelection(p, n);
  MarkSelectedCell(p, 9);
}

void OrganismList::Scroll(Program& p, int32_t n) {
  MarkSelectedCell(p, 4);
  ListBox::Scroll(p, n);
  MarkSelectedCell(p, 9);
}

void MarkSelectedCell(Program& p, uint8_t colour) {
  // With no cell at the selection (an empty universe) there is nothing to mark.
  life::Point c;
  if (!p.organismList.Cell(p, p.organismList.Selected, c)) return;
  const bool inField = p.PointerZone == 1;
  if (inField) HidePointer(p);
  DrawCell(p, c.x, c.y, colour);
  if (inField) ShowPointer(p);
}

void JumpToOrganism(Program& p) {
  life::Point c;
  if (!p.organismList.Cell(p, p.organismList.Selected, c)) return;
  RequestScroll(p, PlaneDelta(c.x, p.cursor.planeX), PlaneDelta(c.y, p.cursor.planeY));
  MarkSelectedCell(p, 9);
}

void LocateInList(Program& p) {
  life::Point c;
  for (uint32_t k = 0; p.universe.LiveCellAt(k, c); ++k) {
    if (c.x == p.TargetX && c.y == p.TargetY) {
      p.organismList.MoveSelection(p, int32_t(k + 1) - p.organismList.Selected);
      return;
    }
  }
}

void OrganismDialogKeys(Program& p) {
  if (!(p.ActionFlags & KeyPending)) return;
  if (p.CtrlDown && p.PendingKey == 0x21) {  // Ctrl+F: fit the pattern in the window
    FitPattern(p);
    p.PendingKey = 0;
    ClearBits(p, KeyPending);
    return;
  }
  switch (p.PendingKey) {
    case 0x1C:
      JumpToOrganism(p);
      break;
    case 0x4E:
      if (p.zoom.value != p.zoom.maximum) {
        p.zoom.delta = +1;
        Raise(p, ZoomDue);
      }
      break;
    case 0x4A:
      if (p.zoom.value != p.zoom.minimum) {
        p.zoom.delta = -1;
        Raise(p, ZoomDue);
      }
      break;
    case 0x4B:
    case 0x4D:
      if (p.ExtendedKey)
        p.ExtendedKey = 0;
      else
        RequestScroll(p, p.PendingKey == 0x4B ? -ScrollCells(p) : ScrollCells(p), 0);
      break;
    case 0x48:
    case 0x50:
      if (p.ExtendedKey) {
        p.ExtendedKey = 0;  // the grey keys move the selection
      } else {
        RequestScroll(p, 0, p.PendingKey == 0x48 ? -ScrollCells(p) : ScrollCells(p));
        p.PendingKey = 0;
      }
      break;
    default:
      p.ExtendedKey = 0;
      break;
  }
  p.organismList.HandleKey(p);
  ClearBits(p, KeyPending);
}

void OrganismDialog(Program& p) {
  SetCommandSet(p, ListDialogCommands);
  HidePointerNear(p, p.organismList.Bounds);
  p.organismList.Draw(p);
  p.organismList.DrawScrollBar(p);
  ShowPointer(p);

  for (;;) {
    PollInput(p);
    if (p.machine.CloseRequested()) break;
    if (p.ActionFlags == 0) {
      PollOrIdle(p);
      continue;
    }
    const bool keyHandled = p.ActionFlags & KeyPending;
    OrganismDialogKeys(p);
    const bool closing = keyHandled && p.PendingKey == 1;
    ServeActions(p, kOrganismDialogMask);
    if (closing) break;
  }
  p.PendingKey = 0;
  MarkSelectedCell(p, 4);
}
