#pragma once
#include "ui/list_box.h"

class OrganismList : public ListBox {
 public:
  OrganismList() : ListBox(470, 118, 17, 1, 1) {}
  void Draw(Program& p) override;
  std::string ItemText(Program& p, int32_t n) override;
  void MoveSelection(Program& p, int32_t n) override;
  void Scroll(Program& p, int32_t n) override;
};

void OrganismDialog(Program& p);
void MarkSelectedCell(Program& p, uint8_t colour);
void JumpToOrganism(Program& p);
void LocateInList(Program& p);
