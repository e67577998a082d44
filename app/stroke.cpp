#include "app/stroke.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "app/dispatch.h"
#include "app/edit_history.h"
#include "app/menu.h"
#include "app/program.h"
#include "app/run.h"
#include "app/screen.h"
#include "life/engine.h"
#include "ui/mouse.h"
#include "view/field.h"

using platform::InterruptsOff;

void RecordStrokePoint(Program& p, uint16_t buttonsBefore) {
  Stroke& s = p.stroke;
  const bool down = p.MouseButtons & platform::kLeftButton;
  const bool wasDown = buttonsBefore & platform::kLeftButton;
  if (!down) {
    if (wasDown && s.phase == Stroke::kHeld) s.phase = Stroke::kReleased;
    if (s.phase == Stroke::kGathering) s.phase = Stroke::kIdle;
    return;
  }
  if (!wasDown) {
    // A press while the last stroke is still being finished is a click alone.
    if (s.phase != Stroke::kIdle) return;
    s.phase = Stroke::kGathering;
    s.count = 0;
  }
  if (s.phase != Stroke::kGathering && s.phase != Stroke::kHeld) return;
  const FieldView& v = p.field;
  StrokePoint point;
  point.x = p.mouse.MouseX;
  point.y = p.mouse.MouseY;
  point.originX = v.originX;
  point.originY = v.originY;
  point.cellSize = v.CellSize;
  point.zoomShift = v.ZoomShift;
  uint16_t n = s.count;
  if (n > 0) {
    const StrokePoint& prior = s.points[n - 1];
    if (prior.x == point.x && prior.y == point.y && prior.originX == point.originX && prior.originY == point.originY &&
        prior.cellSize == point.cellSize && prior.zoomShift == point.zoomShift)
      return;  // the wheel, or a button: no new place
  }
  if (n == Stroke::kPoints) --n;  // the line goes straight on to the newest
  s.points[n] = point;
  s.count = uint16_t(n + 1);
}

void ArmStroke(Program& p, int32_t x, int32_t y) {
  Stroke& s = p.stroke;
  if (s.phase != Stroke::kGathering) return;
  s.phase = Stroke::kHeld;
  s.pressX = x;
  s.pressY = y;
}

void StrokeTick(Program& p) {
  Stroke& s = p.stroke;
  if (s.phase == Stroke::kGathering) {
    // The press was seen and toggled nothing (or no press of the left button was seen).
    s.phase = Stroke::kIdle;
    s.count = 0;
  } else if (s.phase == Stroke::kHeld && (!p.commandSet.Has(kLoadButton) || p.field.ZoomShift > 0)) {
    // A run, a dialog, a message, or a zoom below one pixel a cell: the stroke ends here.
    s.phase = Stroke::kCancelled;
  }
}

void StrokePressToggled(Program& p, int32_t x, int32_t y, bool born) {
  Stroke& s = p.stroke;
  if (s.started || s.phase == Stroke::kIdle || s.phase == Stroke::kGathering) return;
  if (x != s.pressX || y != s.pressY) return;  // a toggle by key, not the press's
  s.started = true;
  s.sets = born;
  s.haveLast = false;
  p.history.OpenStroke();
}

namespace {

// The window column of a surface x (or row of a y) at a cell size: counted
// from 1 inside the field; 0 or less left of it (the frame's pixel included),
// above 420 / size right of it.
int WindowCell(int at, int size) {
  const int d = at - 20;
  if (d >= 1) return d / size + 1;
  return (d - 1 - (size - 1)) / size + 1;  // rounds down
}

class StrokeDrawer {
 public:
  explicit StrokeDrawer(Program& p) : p_(p), s_(p.stroke) {}

  // False when memory ran out: the stroke stops there.
  bool Segment(const StrokePoint& from, const StrokePoint& to) {
    const int size = to.cellSize;
    const int side = 420 / size;
    int c = WindowCell(from.x, size), r = WindowCell(from.y, size);
    const int c1 = WindowCell(to.x, size), r1 = WindowCell(to.y, size);
    // Every window cell on the line, each step to one of the eight neighbours.
    const int dc = std::abs(c1 - c), dr = -std::abs(r1 - r);
    const int sc = c < c1 ? 1 : -1, sr = r < r1 ? 1 : -1;
    int error = dc + dr;
    for (;;) {
      if (c >= 1 && c <= side && r >= 1 && r <= side && !Toward(WrapAdd(to.originX, c), WrapAdd(to.originY, r)))
        return false;
      if (c == c1 && r == r1) return true;
      const int twice = 2 * error;
      if (twice >= dr) {
        error += dr;
        c += sc;
      }
      if (twice <= dc) {
        error += dc;
        r += sr;
      }
    }
  }

  bool toggled = false;
  bool failed = false;  // memory ran out (reported)

 private:
  // Brings the cell to the stroke's state; a cell already there stays.
  bool Toward(int32_t x, int32_t y) {
    life::World& u = p_.world;
    if (u.IsLive(x, y) == s_.sets) return true;
    const uint32_t index = s_.sets ? uint32_t(std::min<uint64_t>(u.Population64(), UINT32_MAX)) : LiveIndex(p_, x, y);
    const EditState before = CurrentEditState(p_);
    const life::ToggleResult result = ToggleCell(p_, x, y);
    if (result == life::ToggleResult::NoMemoryForCell) {
      failed = true;
      ReportOutOfMemory(p_);
      return false;
    }
    toggled = true;
    p_.history.JoinToggle({x, y}, index, s_.sets, before);
    if (result == life::ToggleResult::NoMemoryForNeighbours) {
      failed = true;
      ReportOutOfMemory(p_);
      return false;
    }
    return true;
  }

  Program& p_;
  Stroke& s_;
};

void EndStroke(Program& p) {
  Stroke& s = p.stroke;
  p.history.CloseStroke();
  InterruptsOff held;
  s.phase = Stroke::kIdle;
  s.count = 0;
  s.started = false;
  s.haveLast = false;
}

}  // namespace

bool ServeStroke(Program& p) {
  Stroke& s = p.stroke;
  const uint8_t phase = s.phase;
  if (phase == Stroke::kIdle || phase == Stroke::kGathering) return false;
  if (!s.started) {
    // The press's own toggle comes first; a press whose toggle was dropped or
    // failed starts no stroke.
    if (p.ActionFlags & ToggleDue) return false;
    EndStroke(p);
    return true;
  }
  // Taken whole: the toggles below poll, and the callback goes on recording.
  StrokePoint taken[Stroke::kPoints];
  uint16_t n;
  {
    InterruptsOff held;
    n = s.count;
    for (uint16_t i = 0; i < n; ++i) taken[i] = s.points[i];
    s.count = 0;
  }
  const bool editing = phase != Stroke::kCancelled && p.commandSet.Has(kLoadButton) && p.field.ZoomShift == 0;
  bool ended = !editing || phase == Stroke::kReleased;
  if (editing && n > 0) {
    StrokeDrawer drawer(p);
    for (uint16_t i = 0; i < n && !ended; ++i) {
      const StrokePoint& b = taken[i];
      // Positions over a view below one pixel a cell draw nothing.
      if (b.zoomShift != 0 || b.cellSize <= 0) {
        s.haveLast = false;
        continue;
      }
      // The line between two positions runs over the window cells of the
      // view the later one was seen over.
      if (!drawer.Segment(s.haveLast ? s.last : b, b)) ended = true;
      s.last = b;
      s.haveLast = true;
    }
    if (drawer.toggled) {
      // The name, the menu and the status panel as after toggles.
      if (!drawer.failed) ShowToggled(p);
      HidePointer(p.mouse);
      DrawStatus(p);
      ShowPointer(p.mouse);
    }
  }
  if (ended) EndStroke(p);
  return n > 0 || ended;
}
