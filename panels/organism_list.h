#pragma once
#include "life/universe.h"
#include "ui/list_box.h"

// The live cells of the universe, in cell-list order, with their coordinates.
// It keeps no index: within one operation (a redraw, a selection move) a cursor
// remembers where the last walk stopped, so a page costs one walk instead of one
// per row; between operations the cells may change and every walk starts afresh.
class OrganismList : public ListBox {
 public:
  OrganismList() : ListBox(470, 118, 17, 1, 1) {}
  void Draw(Program& p) override;
  std::string ItemText(Program& p, int32_t n) override;
  void MoveSelection(Program& p, int32_t n) override;
  void Scroll(Program& p, int32_t n) override;

  // The n-th live cell (from 1), or null when there is none.
  const life::CellNode* Cell(Program& p, int32_t n);
  // Cells stepped over by walks so far; for measurements.
  uint64_t Steps() const { return steps_; }

  struct WalkScope {
    explicit WalkScope(OrganismList& l) : list(l) {
      if (list.depth_++ == 0) list.walkValid_ = false;
    }
    ~WalkScope() { --list.depth_; }
    OrganismList& list;
  };

 private:
  int depth_ = 0;
  bool walkValid_ = false;
  int32_t walkPassed_ = 0;                    // cells passed by the remembered walk
  life::LinkCursor walkLink_ = life::kHeadLink;  // the link holding the next cell
  uint64_t steps_ = 0;
};

// Index, x and -y, each right-aligned in six characters and cut to six.
std::string OrganismText(int32_t n, int32_t x, int32_t y);

void OrganismDialog(Program& p);
void OrganismDialogKeys(Program& p);
void MarkSelectedCell(Program& p, uint8_t colour);
void JumpToOrganism(Program& p);
void LocateInList(Program& p);
