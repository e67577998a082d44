#include "panels/organism_list.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "platform/colours.h"
#include "ui/mouse.h"
#include "view/field.h"

using platform::kLightBlue;
using platform::kRed;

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

bool OrganismList::Cell(int32_t n, life::Point& out) {
  if (n >= 1 && field.world.LiveCellAt(uint32_t(n - 1), out)) return true;
  Count = int32_t(std::min<uint64_t>(field.world.Population64(), kMostListed));
  return false;
}

std::string OrganismList::ItemText(int32_t n) {
  life::Point c;
  if (!Cell(n, c)) return {};
  return OrganismText(n, c.x, c.y);
}

void OrganismList::Draw(Screen& s) {
  ListBox::Draw(s);
  MarkSelectedCell(*this, kLightBlue);
}

void OrganismList::MoveSelection(Screen& s, int32_t n) {
  MarkSelectedCell(*this, kRed);
  ListBox::MoveSelection(s, n);
  MarkSelectedCell(*this, kLightBlue);
}

void OrganismList::Scroll(Screen& s, int32_t n) {
  MarkSelectedCell(*this, kRed);
  ListBox::Scroll(s, n);
  MarkSelectedCell(*this, kLightBlue);
}

void MarkSelectedCell(OrganismList& list, uint8_t colour) {
  // With no cell at the selection (an empty universe) there is nothing to mark.
  life::Point c;
  if (!list.Cell(list.Selected, c)) return;
  Mouse& mouse = list.field.screen.mouse;
  const bool inField = mouse.PointerZone == kFieldZone;
  if (inField) HidePointer(mouse);
  DrawCell(list.field, c.x, c.y, colour);
  if (inField) ShowPointer(mouse);
}

void LocateInList(OrganismList& list, int32_t x, int32_t y) {
  uint64_t k;
  if (!list.field.world.LiveIndexOf(x, y, k) || k >= uint64_t(kMostListed)) return;
  list.MoveSelection(list.field.screen, int32_t(k + 1) - list.Selected);
}
