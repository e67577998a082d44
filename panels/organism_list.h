#pragma once
#include "life/world.h"
#include "ui/list_box.h"

// The live cells of the universe, in cell-list order, with their coordinates.
// It keeps no index of its own: the store answers the n-th live cell cheaply.
class OrganismList : public ListBox {
 public:
  OrganismList() : ListBox(470, 118, 17, 1, 1) {}
  void Draw(Program& p) override;
  std::string ItemText(Program& p, int32_t n) override;
  void MoveSelection(Program& p, int32_t n) override;
  void Scroll(Program& p, int32_t n) override;

  // The n-th live cell (from 1); false when there is none.
  bool Cell(Program& p, int32_t n, life::Point& out);
};

// Index, x and -y, each right-aligned in six characters and cut to six.
std::string OrganismText(int32_t n, int32_t x, int32_t y);

void OrganismDialog(Program& p);
void OrganismDialogKeys(Program& p);
void MarkSelectedCell(Program& p, uint8_t colour);
void JumpToOrganism(Program& p);
void LocateInList(Program& p);
