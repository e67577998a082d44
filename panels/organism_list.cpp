#include "panels/organism_list.h"

#include "app/program.h"

// Stub: the organism list is built by the dialogs work.
void OrganismList::Draw(Program& p) { ListBox::Draw(p); }
std::string OrganismList::ItemText(Program&, int32_t) { return {}; }
void OrganismList::MoveSelection(Program& p, int32_t n) { ListBox::MoveSelection(p, n); }
void OrganismList::Scroll(Program& p, int32_t n) { ListBox::Scroll(p, n); }
void OrganismDialog(Program&) {}
void MarkSelectedCell(Program&, uint8_t) {}
void JumpToOrganism(Program&) {}
void LocateInList(Program&) {}
