// The organism list: the live cells of the world in list order, with their
// coordinates, the selected one marked on the field.
#pragma once
#include <climits>
#include <cstdint>

#include "life/world.h"
#include "ui/list_box.h"

struct FieldView;

// A far pattern may hold more cells than a list numbers: the first this many are
// listed, which leaves the list box's window of rows within 32 bits past the last.
constexpr int32_t kMostListed = INT32_MAX - 64;

// It keeps no index of its own: the store answers the n-th live cell cheaply.
class OrganismList : public ListBox {
 public:
  explicit OrganismList(FieldView& f) : ListBox(470, 118, 17, 1, 1), field(f) {}
  void Draw(Screen& s) override;
  std::string ItemText(int32_t n) override;
  void MoveSelection(Screen& s, int32_t n) override;
  void Scroll(Screen& s, int32_t n) override;

  // The n-th live cell (from 1); false when there is none.
  bool Cell(int32_t n, life::Point& out);

  // The field the cells are marked on; it shows the world the list lists.
  FieldView& field;
};

// Index, x and -y, each right-aligned in six characters and cut to six.
std::string OrganismText(int32_t n, int32_t x, int32_t y);

// Draws the selected cell in the colour (light blue marks it, red unmarks it).
void MarkSelectedCell(OrganismList& list, uint8_t colour);
// Selects the live cell (x, y); nothing when it is not live.
void LocateInList(OrganismList& list, int32_t x, int32_t y);
