#include "app/edit_history.h"

#include <algorithm>

#include "app/dispatch.h"
#include "app/file_commands.h"
#include "app/program.h"
#include "app/run.h"
#include "app/screen.h"
#include "app/wait.h"
#include "life/engine.h"
#include "ui/mouse.h"
#include "view/field.h"

namespace {

CellCopy Keep(std::vector<life::Point> cells) {
  return std::make_shared<const std::vector<life::Point>>(std::move(cells));
}

}  // namespace

std::vector<life::Point> LiveCells(const Program& p) {
  std::vector<life::Point> cells;
  cells.reserve(size_t(std::min<uint64_t>(p.world.Population64(), 1u << 20)));
  life::ForEachLive(p.world, [&](life::Point c) { cells.push_back(c); });
  return cells;
}

std::vector<life::Point> LiveCellsWaiting(Program& p) {
  Wait wait(p);
  wait.Part(0, 64);
  BringOrderUp(p);
  wait.Part(64, 128);
  const uint64_t population = p.world.Population64();
  std::vector<life::Point> cells;
  cells.reserve(size_t(population));
  struct Copy : life::LiveVisitor {
    std::vector<life::Point>& to;
    Wait& wait;
    uint64_t total, told = 0;
    Copy(std::vector<life::Point>& t, Wait& w, uint64_t n) : to(t), wait(w), total(n) {}
    void Cells(const life::Point* c, size_t n) override {
      to.insert(to.end(), c, c + n);
      // A poll every few thousand cells: a batch may be small.
      if (to.size() - told >= 4096 && total != 0) {
        told = to.size();
        wait.Advance(told, total);
      }
    }
  } copy(cells, wait, population);
  p.world.VisitLive(copy);
  return cells;
}

EditState CurrentEditState(const Program& p) { return {p.world.Generation64(), p.world.name}; }

void SetGenerationAndName(Program& p, const EditState& state) {
  p.world.SetGeneration64(state.generation);
  p.world.name = state.name;
  SetCommandsForField(p);
  HidePointer(p.mouse);
  DrawStatus(p);
  ShowPointer(p.mouse);
}

bool RestorePattern(Program& p, const std::vector<life::Point>& cells, const EditState& state) {
  life::World& u = p.world;
  // Putting the cells in fills most of the bar, their neighbour update the rest.
  Wait wait(p);
  wait.Part(0, 96);
  p.OutOfMemory = false;
  p.Running = false;
  u.BeginLoad();
  bool ok = true;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (!(ok = u.AddLoaded(cells[i].x, cells[i].y))) break;
    if ((i + 1) % 4096 == 0) wait.Advance(i + 1, cells.size());
  }
  wait.Part(96, 128);
  u.SetGeneration64(state.generation);
  u.name = state.name;
  HidePointer(p.mouse);
  DrawField(p.field);
  RedrawAllCells(p.field);
  ShowPointer(p.mouse);
  ok = ok && u.FinishLoad(wait.CountedHost(true));
  if (ok) {
    u.changeCount = u.population;
    // A state kept while memory had run out comes back with exact counts.
    SetCommandSet(p, u.Population64() == 0   ? EmptyFieldCommands
                     : u.Generation64() == 0 ? BirthCommands
                                             : EvolvedCommands);
  } else {
    ReportOutOfMemory(p);
  }
  HidePointer(p.mouse);
  DrawStatus(p);
  ShowPointer(p.mouse);
  return ok;
}

void EditHistory::Begin(Program& p) {
  pending_ = Step{};
  pendingValid_ = true;
  pendingTooLarge_ = p.world.Population64() + 1 > budget_;
  if (pendingTooLarge_) return;
  pending_.cells = CurrentCells(p);
  pending_.other = CurrentEditState(p);
}

CellCopy EditHistory::CurrentCells(Program& p) {
  const life::World& u = p.world;
  if (current_ && currentStamp_ == u.CellsStamp() && current_->size() == u.Population64()) return current_;
  current_.reset();
  CellCopy cells = Keep(LiveCellsWaiting(p));
  current_ = cells;
  currentStamp_ = u.CellsStamp();
  return cells;
}

void EditHistory::Commit(Program& p) {
  if (!pendingValid_) return;
  pendingValid_ = false;
  if (pendingTooLarge_) {
    Forget();
    return;
  }
  const EditState now = CurrentEditState(p);
  // The count first: a state far larger than the one kept is not copied to be compared.
  const bool same = now.generation == pending_.other.generation && now.name == pending_.other.name &&
                    p.world.Population64() == pending_.cells->size() && LiveCellsWaiting(p) == *pending_.cells;
  if (same) return;
  Push(std::move(pending_));
}

void EditHistory::RecordToggle(life::Point cell, uint32_t index, bool born, EditState before) {
  current_.reset();  // the toggle changed the cells
  Step s;
  s.kind = Step::Kind::Toggles;
  s.toggles.push_back({cell, index, born});
  s.other = std::move(before);
  Push(std::move(s));
}

void EditHistory::JoinToggle(life::Point cell, uint32_t index, bool born, EditState before) {
  current_.reset();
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

CellCopy EditHistory::BeforeGeneration(Program& p) {
  if (runKept_) return nullptr;
  if (p.world.Population64() + 1 > budget_) {
    Forget();
    runKept_ = true;
    return nullptr;
  }
  Step s;
  s.cells = CurrentCells(p);
  s.other = CurrentEditState(p);
  CellCopy cells = s.cells;
  Push(std::move(s));
  runKept_ = true;
  return !undo_.empty() && undo_.back().cells == cells ? cells : nullptr;
}

void EditHistory::ClearRedo() {
  for (const Step& s : redo_) kept_ -= s.Cost();
  redo_.clear();
}

void EditHistory::Forget() {
  current_.reset();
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
  // The copy of the current cells may have been a step's alone: not kept past it.
  if (kept_ > budget_) current_.reset();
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
      back.snapshotKept = ReadSnapshotBytes(p, back.snapshot, back.snapshotExisted, room * 8);
      PutSnapshotBytes(p, s.snapshot, s.snapshotExisted);
    }
    SetGenerationAndName(p, s.other);
    kept_ += back.Cost();
    to.push_back(std::move(back));
    runKept_ = false;
    Trim();
    return true;
  }
  // A state of more cells than the history keeps (a far one) is not copied:
  // nothing leads back to it once it is left.
  const bool keepable = p.world.Population64() + 1 <= budget_;
  if (!keepable && s.kind == Step::Kind::Toggles) return ToggleBack(p, std::move(s), to, undo, now);
  std::vector<life::Point> cells;
  if (keepable) cells = LiveCellsWaiting(p);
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
    restored = RestorePattern(p, *s.cells, s.other);
    if (restored) {
      current_ = s.cells;
      currentStamp_ = p.world.CellsStamp();
    }
  }
  if (!restored) {
    // Memory ran out part-way: neither state is lost. The one sought stays
    // where it was, and the one left behind is a step the other way.
    kept_ += s.Cost();
    from.push_back(std::move(s));
    runKept_ = false;
    if (!keepable) {
      Trim();
      return true;
    }
    Step left;
    left.cells = Keep(std::move(cells));
    left.other = now;
    if (left.Cost() <= budget_) {
      kept_ += left.Cost();
      to.push_back(std::move(left));
    }
    Trim();
    return true;
  }
  if (s.kind == Step::Kind::Cells) s.cells = Keep(std::move(cells));
  s.other = now;
  if (!keepable || s.Cost() > budget_) {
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

bool EditHistory::ToggleBack(Program& p, Step s, std::deque<Step>& to, bool undo, const EditState& now) {
  // Undone from the last toggle back, redone from the first on, each a toggle
  // of the world: a cell made live where it was made empty, and the other way.
  const size_t n = s.toggles.size();
  bool ok = true;
  for (size_t k = 0; k < n && ok; ++k) {
    const Toggle& t = s.toggles[undo ? n - 1 - k : k];
    const bool wantLive = undo != t.born;
    if (p.world.IsLive(t.cell.x, t.cell.y) == wantLive) continue;
    const life::ToggleResult r = ToggleCell(p, t.cell.x, t.cell.y);
    ok = r == life::ToggleResult::MadeLive || r == life::ToggleResult::MadeEmpty;
  }
  if (!ok) {
    ReportOutOfMemory(p);
    Forget();
    return true;
  }
  SetGenerationAndName(p, s.other);
  s.other = now;
  kept_ += s.Cost();
  to.push_back(std::move(s));
  runKept_ = false;
  Trim();
  return true;
}
