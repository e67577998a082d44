// Undo and redo of the edits made by hand: toggles, paste, clear, load and the
// return to birth. A run of generations is one step of its own: undo after a
// run returns to where the run began.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "app/menu.h"
#include "life/world.h"

struct Program;

// What an undo brings back besides the cells; the menu follows from them as
// it does in every idle state (no cell, generation 0, later).
struct EditState {
  int32_t generation = 0;
  std::string name;
};

class EditHistory {
 public:
  // Room for this many cells in all the steps kept; the oldest go first. A
  // step larger than all of it cannot be kept, and the steps before it then
  // lead nowhere: the history starts again empty.
  void SetCellBudget(uint64_t cells) { budget_ = cells; }
  uint64_t CellBudget() const { return budget_; }
  size_t UndoSteps() const { return undo_.size(); }
  size_t RedoSteps() const { return redo_.size(); }
  uint64_t CellsKept() const { return kept_; }

  // Before an edit that may change much: the state as it is now. Commit after
  // the edit keeps it as an undo step when the edit changed anything.
  void Begin(const Program& p);
  void Commit(const Program& p);
  // A toggle of (x, y): made live at the end of the list, or made empty at its
  // place `index` in the list; `before` is the state the toggle left.
  void RecordToggle(life::Point cell, uint32_t index, bool born, EditState before);
  // A generation is about to be computed: the first of a run keeps the state.
  void BeforeGeneration(const Program& p);

  bool Undo(Program& p);
  bool Redo(Program& p);

 private:
  struct Step {
    bool toggle = false;
    // toggle: the cell, its place and which way it went
    life::Point cell{};
    uint32_t index = 0;
    bool born = false;
    // otherwise: the live cells of the other state, in list order
    std::vector<life::Point> cells;
    // the state the step leads back to (undo stack) or on to (redo stack)
    EditState other;
    uint64_t Cost() const { return cells.size() + 1; }
  };
  bool Apply(Program& p, std::deque<Step>& from, std::deque<Step>& to, bool undo);
  void Push(Step s);
  void Forget();
  void ClearRedo();
  void Trim();

  std::deque<Step> undo_, redo_;
  Step pending_;
  bool pendingValid_ = false;
  bool pendingTooLarge_ = false;  // more cells than the budget: not copied
  bool runKept_ = false;  // the current run's start is already a step
  uint64_t kept_ = 0;
  uint64_t budget_ = uint64_t{1} << 23;
};

// The live cells of the program's world in list order.
std::vector<life::Point> LiveCells(const Program& p);
EditState CurrentEditState(const Program& p);
// Puts the cells (in this order) and the state back as the program's pattern;
// false when memory ran out on the way (reported, the cells only in part).
bool RestorePattern(Program& p, const std::vector<life::Point>& cells, const EditState& state);
