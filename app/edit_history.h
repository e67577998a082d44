// Undo and redo of the edits made by hand: toggles (a drawn stroke of them is
// one step), paste, clear, load, the return to birth and a new birth (edit
// from here). A run of generations is one step of its own: undo after a run
// returns to where the run began.
#pragma once
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/menu.h"
#include "life/world.h"

struct Program;

// Live cells in list order, kept unchanged once taken: a step's, shared with
// whoever else reads them meanwhile (the snapshot's writer).
using CellCopy = std::shared_ptr<const std::vector<life::Point>>;

// What an undo brings back besides the cells; the menu follows from them as
// it does in every idle state (no cell, generation 0, later).
struct EditState {
  uint64_t generation = 0;  // the whole count: the far future reaches past 32 bits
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
  void Begin(Program& p);
  void Commit(Program& p);
  // A toggle of (x, y): made live at the end of the list, or made empty at its
  // place `index` in the list; `before` is the state the toggle left.
  void RecordToggle(life::Point cell, uint32_t index, bool born, EditState before);
  // A stroke: after OpenStroke the toggles given to JoinToggle join the last
  // toggle step (one step for the whole stroke) until CloseStroke or any other
  // change of the history; a toggle that finds nothing to join starts a step.
  void OpenStroke() { strokeOpen_ = !undo_.empty() && undo_.back().kind == Step::Kind::Toggles; }
  void JoinToggle(life::Point cell, uint32_t index, bool born, EditState before);
  void CloseStroke() { strokeOpen_ = false; }
  // The generation count and name before a new birth (edit from here), and
  // the snapshot file as it was: `snapshot` its bytes when `existed`, unless
  // `kept` is false (too large to keep: an undo leaves the file as it is).
  void RecordRebirth(EditState before, std::string snapshot, bool existed, bool kept);
  // A generation is about to be computed: the first of a run keeps the state.
  // The cells the step keeps, or none when it kept none (a later generation of
  // the run, more cells than the budget).
  CellCopy BeforeGeneration(Program& p);

  bool Undo(Program& p);
  bool Redo(Program& p);

 private:
  struct Toggle {
    life::Point cell;
    uint32_t index;  // its place in the list before a death, the population before a birth
    bool born;
  };
  struct Step {
    enum class Kind : uint8_t { Cells, Toggles, Rebirth };
    Kind kind = Kind::Cells;
    // Toggles: the cells toggled, in the order they were
    std::vector<Toggle> toggles;
    // Cells: the live cells of the other state, in list order
    CellCopy cells;
    // Rebirth: the snapshot file of the other state (the cells stay as they are)
    std::string snapshot;
    bool snapshotExisted = false, snapshotKept = false;
    // the state the step leads back to (undo stack) or on to (redo stack)
    EditState other;
    uint64_t Cost() const {
      return (cells ? cells->size() : 0) + std::max<uint64_t>(toggles.size(), 1) + snapshot.size() / 8;
    }
  };
  bool Apply(Program& p, std::deque<Step>& from, std::deque<Step>& to, bool undo);
  // A step of toggles applied by toggling the cells back (or on again), for a
  // state too large to copy.
  bool ToggleBack(Program& p, Step s, std::deque<Step>& to, bool undo, const EditState& now);
  void Push(Step s);
  // The live cells in list order: the copy last taken or put back while the
  // world has not changed them since (its cells stamp), else a new one.
  CellCopy CurrentCells(Program& p);
  void Forget();
  void ClearRedo();
  void Trim();

  std::deque<Step> undo_, redo_;
  Step pending_;
  bool pendingValid_ = false;
  bool pendingTooLarge_ = false;  // more cells than the budget: not copied
  bool runKept_ = false;          // the current run's start is already a step
  bool strokeOpen_ = false;       // the last undo step is a stroke's, still drawn
  uint64_t kept_ = 0;
  uint64_t budget_ = uint64_t{1} << 23;
  // A run begun again from where an undo put the cells back takes no new copy
  // of them. Held only while current: no more than one copy of the cells the
  // world holds.
  CellCopy current_;
  uint64_t currentStamp_ = 0;
};

// The live cells of the program's world in list order.
std::vector<life::Point> LiveCells(const Program& p);
// The same as a wait: the order brought up first when it lags, input served
// while a large pattern is copied.
std::vector<life::Point> LiveCellsWaiting(Program& p);
EditState CurrentEditState(const Program& p);
// The same cells under another generation count and name, with the menu
// and the status panel that go with them.
void SetGenerationAndName(Program& p, const EditState& state);
// Puts the cells (in this order) and the state back as the program's pattern;
// false when memory ran out on the way (reported, the cells only in part).
bool RestorePattern(Program& p, const std::vector<life::Point>& cells, const EditState& state);
