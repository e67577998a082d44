#include "app/wait.h"

#include <algorithm>

#include "app/program.h"
#include "app/run.h"
#include "ui/mouse.h"
#include "ui/slider.h"
#include "view/field.h"

namespace {

constexpr uint32_t kBarUnits = 128u << 8;

uint32_t Within(uint32_t from, uint32_t to, int part) {
  return from + uint32_t(uint64_t(to - from) * uint32_t(part) / 128u);
}

}  // namespace

class Wait::Host final : public life::StepHost {
 public:
  Host(Wait& w, bool toggles, uint64_t cells, bool speedWait)
      : w_(w), toggles_(toggles), cells_(cells), speedWait_(speedWait) {}

  void DrawCell(int32_t x, int32_t y, uint8_t colour) override {
    Program& p = w_.p_;
    HidePointer(p.mouse);
    ::DrawCell(p.field, x, y, colour);
    ShowPointer(p.mouse);
  }

  void CellHandled() override {
    Told();
    w_.Serve(true);
  }
  void StretchHandled() override {
    Told();
    w_.Serve(false);
  }
  // The bar is told at the poll that delivers, before the tick that draws it.
  uint64_t CallsWithoutEffect() const override { return toggles_ ? 0 : PollsWithoutEffect(w_.p_); }
  void CellsPassed(uint64_t n) override { PassPolls(w_.p_, n); }

  void UpdateFinished() override {
    // The toggles' own polls serve input; the bar is told every so many.
    if (toggles_ && ++toggled_ % 4096 == 0) w_.Advance(toggled_, cells_);
    if (!speedWait_) return;
    // As every neighbour update ends: the bar is emptied (but for the wait's
    // own progress, emptied when the wait ends), and a speed countdown still
    // running is waited out.
    Program& p = w_.p_;
    if (!p.wait.barMoved && p.progress.filled != 0) ResetProgress(p.screen, p.progress);
    while (p.StepCountdown != 0 && !p.machine.CloseRequested()) {
      PollOrIdle(p);
      w_.Serve(true);
    }
  }

  void OutOfMemory() override { ReportOutOfMemory(w_.p_); }

 private:
  void Told() {
    if (toggles_) return;
    const life::World& u = w_.p_.world;
    WaitState& s = w_.p_.wait;
    s.done = uint32_t(u.progressCount);
    s.total = uint32_t(u.changeCount);
  }
  Wait& w_;
  bool toggles_;
  uint64_t cells_, toggled_ = 0;
  bool speedWait_;
};

Wait::Wait(Program& p, bool holdRunKeys) : p_(p), outermost_(p.wait.depth == 0) {
  WaitState& s = p.wait;
  if (outermost_) {
    s.ticks = 0;
    s.barMoved = false;
    s.from = 0;
    s.to = kBarUnits;
    s.done = s.total = 0;
    if (holdRunKeys) held_.emplace(p);
  }
  ++s.depth;
  from_ = s.from;
  to_ = s.to;
  done_ = s.done;
  total_ = s.total;
}

Wait::~Wait() {
  WaitState& s = p_.wait;
  --s.depth;
  held_.reset();
  if (!outermost_) {
    // The outer wait's part goes on where it was.
    s.from = from_;
    s.to = to_;
    s.done = done_;
    s.total = total_;
    return;
  }
  if (s.barMoved) ResetProgress(p_.screen, p_.progress);
  s.barMoved = false;
  // A request of the wait's own is not left for the loop after it.
  ClearBits(p_, ProgressDue);
}

void Wait::Part(int from, int to) {
  WaitState& s = p_.wait;
  s.from = Within(from_, to_, from);
  s.to = Within(from_, to_, to);
  s.done = s.total = 0;
}

bool Wait::Advance(uint64_t done, uint64_t total) {
  WaitState& s = p_.wait;
  s.done = done;
  s.total = total;
  return Serve();
}

bool Wait::Serve(bool eachCell) {
  if (eachCell)
    PollInput(p_);
  else
    PollInputNow(p_);
  if (p_.ActionFlags != 0) {
    HandleStepKeys(p_);
    ServeActions(p_, kStepMask);
  }
  return !p_.machine.CloseRequested();
}

life::StepHost& Wait::CountedHost(bool speedWait) {
  host_ = std::make_unique<Host>(*this, false, 0, speedWait);
  return *host_;
}

life::StepHost& Wait::ToggleHost(uint64_t cells) {
  host_ = std::make_unique<Host>(*this, true, cells, true);
  return *host_;
}

void ServeWaitProgress(Program& p) {
  const WaitState& s = p.wait;
  // Work that ends within a tick never moves the bar.
  if (s.ticks < 2) return;
  uint64_t at = s.from;
  if (s.total != 0 && s.to > s.from) {
    const uint64_t done = s.done < s.total ? s.done : s.total;
    at += uint64_t(static_cast<unsigned __int128>(s.to - s.from) * done / s.total);
  }
  const int16_t before = p.progress.filled;
  AdvanceProgress(p.screen, p.progress, int16_t(at >> 8));
  if (p.progress.filled != before) p.wait.barMoved = true;
}

void BringOrderUp(Program& p) {
  if (p.world.OrderReady()) return;
  Wait wait(p);
  p.world.BringOrderUp(wait.CountedHost());
}

void BringFirstPlaces(Program& p, uint32_t n) {
  if (p.world.OrderKnownBelow(n)) return;
  Wait wait(p);
  p.world.BringFirstPlaces(n, wait.CountedHost());
}

bool CollectCells(Program& p, Wait& wait, bool ordered, std::vector<formats::PatternCell>& to) {
  struct Copy : life::LiveVisitor {
    Copy(std::vector<formats::PatternCell>& t, Wait& w, uint64_t n) : to(t), wait(w), total(n) {}
    void Cells(const life::Point* c, size_t n) override {
      for (size_t i = 0; i < n; ++i) to.push_back({c[i].x, c[i].y});
      // Batches may be small: a poll every few thousand cells.
      if (to.size() - told >= 4096 && total != 0) {
        told = to.size();
        if (!wait.Advance(told, total)) closed = true;
      }
    }
    std::vector<formats::PatternCell>& to;
    Wait& wait;
    uint64_t total, told = 0;
    bool closed = false;
  };
  const uint64_t population = p.world.Population64();
  to.clear();
  // All the room first: the engine's walk never meets an allocation.
  to.reserve(size_t(population));
  Copy copy(to, wait, population);
  if (ordered) {
    wait.Part(0, 64);
    BringOrderUp(p);
    wait.Part(64, 128);
    p.world.VisitLive(copy);
  } else {
    p.world.VisitCells(copy);
  }
  return !copy.closed && !p.machine.CloseRequested();
}
