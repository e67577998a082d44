#include "app/edit_history.h"

#include <algorithm>

#include "app/dispatch.h"
#include "app/file_commands.h"
#include "app/program.h"
#include "app/run.h"
#include "app/screen.h"
#include "ui/mouse.h"
#include "view/field.h"

std::vector<life::Point> LiveCells(const Program& p) {
  std::vector<life::Point> cells;
  cells.reserve(size_t(std::max(p.universe.population, 0)));
  life::ForEachLive(p.universe, [&](life::Point c) { cells.push_back(c); });
  return cells;
}

EditState CurrentEditState(const Program& p) {
  return {p.universe.generation, p.universe.name};
}

void SetGenerationAndName(Program& p, const EditState& state) {
  p.universe.generation = state.generation;
  p.universe.name = state.name;
  SetCommandsForField(p);
  HidePointer(p.mouse);
  DrawStatus(p);
  ShowPointer(p.mouse);
}

bool RestorePattern(Program& p, const std::vector<life::Point>& cells, const EditState& state) {
  life::World& u = p.universe;
  p.OutOfMemory = false;
  p.Running = false;
  u.BeginLoad();
  bool ok = true;
  for (life::Point c : cells)
    if (!(ok = u.AddLoaded(c.x, c.y))) break;
  u.generation = state.generation;
  u.name = state.name;
  HidePointer(p.mouse);
  DrawField(p.field);
  RedrawAllCells(p.field);
  ShowPointer(p.mouse);
  HoldRunKeys held(p);
  ok = ok && u.FinishLoad(ScreenHost(p));
  if (ok) {
    u.changeCount = u.population;
    // A state kept while memory had run out comes back with exact counts.
    SetCommandSet(p, u.population == 0   ? EmptyFieldCommands
                     : u.generation == 0 ? BirthCommands
                                         : EvolvedCommands);
  } else {
    ReportOutOfMemory(p);
  }
  HidePointer(p.mouse);
  DrawStatus(p);
  ShowPointer(p.mouse);
  return ok;
}

void EditHistory::Begin(const Program& p) {
  pending_ = Step{};
  pendingValid_ = true;
  pendingTooLarge_ = uint64_t(std::max(p.universe.population, 0)) + 1 > budget_;
  if (pendingTooLarge_) return;
  pending_.cells = LiveCells(p);
  pending_.other = CurrentEditState(p);
}

void EditHistory::Commit(const Program& p) {
  if (!pendingValid_) return;
  pendingValid_ = false;
  if (pendingTooLarge_) {
    Forget();
    return;
  }
  const EditState now = CurrentEditState(p);
  const bool same = now.generation == pending_.other.generation && now.name == pending_.other.name &&
                    LiveCells(p) == pending_.cells;
  if (same) return;
  Push(std::move(pending_));
}

void EditHistory::RecordToggle(life::Point cell, uint32_t index, bool born, EditState before) {
  Step s;
  s.kind = Step::Kind::Toggles;
  s.toggles.push_back({cell, index, born});
  s.other = std::move(before);
  Push(std::move(s));
}

void EditHistory::JoinToggle(life::Point cell, uint32_t index, bool born, EditState before) {
  if (!strokeOpen_ || undo_.empty() || undo_.back().kind != Step::Kind::Toggles) {
    // The stroke's step is gone (undone, or pushed out): the rest of the stroke is a step of its own.
    RecordToggle(cell, index, born, std::move(before));
    strokeOpen_ = !undo_.empty();
    return;
  }
  undo_.back().toggles.push_back({cell, index, born});
  kept_ += 1;
  if (undo_.back().Cost() > budget_) {
    // A stroke larger than the whole budget: nothing before it can be reached.
    Forget();
    return;
  }
  // Older steps go first; the stroke's own is the newest.
  Trim();
}

void EditHistory::RecordRebirth(EditState before, std::string snapshot, bool existed, bool kept) {
  Step s;
  s.kind = Step::Kind::Rebirth;
  s.other = std::move(before);
  s.snapshot = std::move(snapshot);
  s.snapshotExisted = existed;
  s.snapshotKept = kept;
  Push(std::move(s));
}

void EditHistory::BeforeGeneration(const Program& p) {
  if (runKept_) return;
  if (uint64_t(std::max(p.universe.population, 0)) + 1 > budget_) {
    Forget();
    runKept_ = true;
    return;
  }
  Step s;
  s.cells = LiveCells(p);
  s.other = CurrentEditState(p);
  Push(std::move(s));
  runKept_ = true;
}

void EditHistory::ClearRedo() {
  for (const Step& s : redo_) kept_ -= s.Cost();
  redo_.clear();
}

void EditHistory::Forget() {
  undo_.clear();
  redo_.clear();
  kept_ = 0;
  runKept_ = false;
  strokeOpen_ = false;
}

void EditHistory::Push(Step s) {
  ClearRedo();
  runKept_ = false;
  strokeOpen_ = false;
  if (s.Cost() > budget_) {
    Forget();
    return;
  }
  kept_ += s.Cost();
  undo_.push_back(std::move(s));
  Trim();
}

void EditHistory::Trim() {
  // The oldest undo steps first, then the redo steps farthest away.
  while (kept_ > budget_) {
    if (!undo_.empty()) {
      kept_ -= undo_.front().Cost();
      undo_.pop_front();
    } else {
      kept_ -= redo_.front().Cost();
      redo_.pop_front();
    }
  }
}

bool EditHistory::Undo(Program& p) { return Apply(p, undo_, redo_, true); }
bool EditHistory::Redo(Program& p) { return Apply(p, redo_, undo_, false); }

bool EditHistory::Apply(Program& p, std::deque<Step>& from, std::deque<Step>& to, bool undo) {
  strokeOpen_ = false;
  if (from.empty()) return false;
  Step s = std::move(from.back());
  from.pop_back();
  kept_ -= s.Cost();
  const EditState now = CurrentEditState(p);
  if (s.kind == Step::Kind::Rebirth) {
    // The cells stay as they are: the count, the name and the snapshot change.
    Step back;
    back.kind = Step::Kind::Rebirth;
    back.other = now;
    if (s.snapshotKept) {
      const uint64_t room = budget_ > kept_ ? budget_ - kept_ : 0;
      back.snapshotKept = ReadSnapshotBytes(back.snapshot, back.snapshotExisted, room * 8);
      PutSnapshotBytes(s.snapshot, s.snapshotExisted);
    }
    SetGenerationAndName(p, s.other);
    kept_ += back.Cost();
    to.push_back(std::move(back));
    runKept_ = false;
    Trim();
    return true;
  }
  std::vector<life::Point> cells = LiveCells(p);
  bool restored;
  if (s.kind == Step::Kind::Toggles) {
    // Undone from the last toggle back, redone from the first on. Undoing a
    // birth or redoing a death takes the cell out; the other two put it back in its place.
    std::vector<life::Point> target = cells;
    const size_t n = s.toggles.size();
    for (size_t k = 0; k < n; ++k) {
      const Toggle& t = s.toggles[undo ? n - 1 - k : k];
      if (undo == t.born) {
        const auto at = std::find(target.begin(), target.end(), t.cell);
        if (at != target.end()) target.erase(at);
      } else {
        target.insert(target.begin() + std::min<size_t>(t.index, target.size()), t.cell);
      }
    }
    restored = RestorePattern(p, target, s.other);
  } else {
    restored = RestorePattern(p, s.cells, s.other);
  }
  if (!restored) {
    // Memory ran out part-way: neither state is lost. The one sought stays
    // where it was, and the one left behind is a step the other way.
    kept_ += s.Cost();
    from.push_back(std::move(s));
    Step left;
    left.cells = std::move(cells);
    left.other = now;
    if (left.Cost() <= budget_) {
      kept_ += left.Cost();
      to.push_back(std::move(left));
    }
    runKept_ = false;
    Trim();
    return true;
  }
  if (s.kind == Step::Kind::Cells) s.cells = std::move(cells);
  s.other = now;
  if (s.Cost() > budget_) {
    // The state left behind is too large to keep: nothing leads back to it.
    for (const Step& t : to) kept_ -= t.Cost();
    to.clear();
    runKept_ = false;
    return true;
  }
  kept_ += s.Cost();
  // Redo's stack is stepped through as it is: it is not cleared by its own moves.
  to.push_back(std::move(s));
  runKept_ = false;
  Trim();
  return true;
}
