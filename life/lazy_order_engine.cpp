// The default engine. Generations run on a bit plane that knows only which
// cells live; the list's order is kept by the keyed tile engine, which stays
// behind at the generation where someone last needed the order and catches
// up, generation by generation, only when the order is asked for (a walk of
// the live part, an edit, a recentring). A run that nobody walks costs the
// plane alone.
#include "life/lazy_order_engine.h"

#include <algorithm>
#include <climits>

#include "life/bit_plane.h"
#include "life/tile_engine.h"

namespace life {

namespace {

class SilentHost final : public StepHost {
 public:
  SurvivorReports SurvivorsWanted(CellWindow&) const override { return SurvivorReports::None; }
  bool Quiet() const override { return true; }
  void OutOfMemory() override { failed = true; }
  bool failed = false;
};

class PlaneVisitor final : public LiveVisitor {
 public:
  explicit PlaneVisitor(BitPlane& p) : plane(p) {}
  void Cells(const Point* c, size_t n) override {
    for (size_t i = 0; i < n && ok; ++i) ok = plane.Set(c[i].x, c[i].y, true);
  }
  BitPlane& plane;
  bool ok = true;
};

class LazyOrderEngine final : public Engine {
 public:
  explicit LazyOrderEngine(Counters& c) : Engine(c), ordered_(MakeTileEngine(c)) {}

  void Clear() override {
    ordered_->Clear();
    plane_.Clear();
    lag_ = 0;
    stale_ = false;
  }

  void Step(StepHost& host) override;

  ToggleResult Toggle(int32_t x, int32_t y, StepHost& host) override {
    CatchUp();
    const ToggleResult r = ordered_->Toggle(x, y, host);
    if (!stale_ && !plane_.Set(x, y, ordered_->IsLive(x, y))) stale_ = true;
    return r;
  }

  bool AddLoaded(int32_t x, int32_t y) override {
    stale_ = true;
    return ordered_->AddLoaded(x, y);
  }
  bool FitsLoadedRun(uint32_t n) const override { return ordered_->FitsLoadedRun(n); }
  bool AddLoadedRun(int32_t x, int32_t y, uint32_t n) override {
    stale_ = true;
    return ordered_->AddLoadedRun(x, y, n);
  }
  bool FinishLoad(StepHost& host) override {
    stale_ = true;
    return ordered_->FinishLoad(host);
  }

  Centre FindCentre() const override { return PlaneCurrent() ? plane_.FindCentre() : ordered_->FindCentre(); }
  void Recentre() override {
    CatchUp();
    ordered_->Recentre();
    stale_ = true;
  }
  bool IsLive(int32_t x, int32_t y) const override {
    return PlaneCurrent() ? plane_.IsLive(x, y) : ordered_->IsLive(x, y);
  }
  ToggleResult AddLive(const Point* cells, size_t count, StepHost& host) override {
    CatchUp();
    stale_ = true;
    return ordered_->AddLive(cells, count, host);
  }
  void VisitLive(LiveVisitor& v) const override {
    CatchUp();
    ordered_->VisitLive(v);
  }
  void VisitCells(LiveVisitor& v) const override {
    if (PlaneCurrent()) {
      plane_.VisitCells(v);
    } else {
      ordered_->VisitCells(v);
    }
  }
  bool LiveCellAt(uint32_t n, Point& out) const override {
    CatchUp();
    return ordered_->LiveCellAt(n, out);
  }
  void MarkOccupiedBlocks(int32_t x0, int32_t y0, int shift, int w, int h, uint8_t* out) const override {
    if (PlaneCurrent()) {
      plane_.MarkOccupiedBlocks(x0, y0, shift, w, h, out);
    } else {
      ordered_->MarkOccupiedBlocks(x0, y0, shift, w, h, out);
    }
  }
  uint64_t CountLiveIn(int32_t x0, int32_t y0, uint32_t w, uint32_t h) const override {
    return PlaneCurrent() ? plane_.CountLiveIn(x0, y0, w, h) : ordered_->CountLiveIn(x0, y0, w, h);
  }
  void SetNodeCap(uint64_t maxNodes) override {
    CatchUp();  // the generations behind were measured against the old cap
    ordered_->SetNodeCap(maxNodes);
  }
  uint64_t NodeCap() const override { return ordered_->NodeCap(); }
  uint64_t NodesInUse() const override {
    CatchUp();
    return ordered_->NodesInUse();
  }
  uint64_t StoreBytes() const override { return ordered_->StoreBytes() + plane_.Bytes(); }
  std::string SelfCheck(bool countsExact) const override;

  Engine& Ordered() const { return *ordered_; }
  uint32_t Lag() const { return lag_; }

 private:
  // The plane shows the current generation: it ran ahead, or it follows the
  // ordered engine's last change.
  bool PlaneCurrent() const { return lag_ > 0 || !stale_; }
  // Brings the ordered engine to the plane's generation; the World's counters
  // are left as they are.
  void CatchUp() const;
  // Takes the live cells from the ordered engine (false: no memory).
  bool Rebuild();
  // One generation on the ordered engine, the plane following.
  void StepOrdered(StepHost& host) {
    CatchUp();
    ordered_->Step(host);
    stale_ = true;
  }

  std::unique_ptr<Engine> ordered_;
  mutable BitPlane plane_;
  mutable uint32_t lag_ = 0;  // generations the ordered engine is behind
  mutable bool stale_ = false;  // the plane does not hold the ordered engine's cells
  uint64_t nodeBound_ = 0;  // at least the nodes the list holds, while the ordered engine is behind
};

void LazyOrderEngine::CatchUp() const {
  if (lag_ == 0) return;
  const Counters saved = c_;
  c_.generation = int32_t(uint32_t(saved.generation) - lag_);
  SilentHost host;
  for (; lag_ > 0 && !host.failed; --lag_) ordered_->Step(host);
  // Each generation the plane ran was checked against the cap, so only the
  // machine's memory can fail here; the ordered engine then holds what is.
  if (host.failed) {
    lag_ = 0;
    stale_ = true;
    c_.generation = saved.generation;
    return;
  }
  c_ = saved;
}

bool LazyOrderEngine::Rebuild() {
  plane_.Clear();
  PlaneVisitor v(plane_);
  ordered_->VisitCells(v);
  if (!v.ok) {
    plane_.Clear();
    return false;
  }
  stale_ = false;
  return true;
}

void LazyOrderEngine::Step(StepHost& host) {
  if (lag_ == 0 && stale_ && !Rebuild()) return StepOrdered(host);
  if (!plane_.Compute()) {
    plane_.Discard();
    return StepOrdered(host);
  }
  const uint64_t before = plane_.Population();
  const uint64_t births = plane_.Births(), deaths = plane_.Deaths();
  const uint64_t after = before + births - deaths;
  const uint64_t cap = ordered_->NodeCap();
  // Where the list would run out of nodes, or its counts out of range, the
  // ordered engine takes the generation, so that what happens is the list's.
  // Every neighbour of a live cell has a node, and a birth brings at most 9 more.
  if (lag_ == 0) nodeBound_ = ordered_->NodesInUse();
  uint64_t bound = std::min({nodeBound_, plane_.Dilated(), 9 * before}) + 9 * births;
  if (cap != UINT64_MAX && bound > cap) bound = plane_.NodesAfter();
  if (bound > cap || after > uint64_t(INT32_MAX) || births + deaths > uint64_t(INT32_MAX) || lag_ == UINT32_MAX) {
    plane_.Discard();
    return StepOrdered(host);
  }

  host.BeginCellPasses();
  plane_.Report(host);
  host.EndCellPasses();
  plane_.Advance();
  ++lag_;
  nodeBound_ = bound;

  const uint32_t changes = uint32_t(births + deaths);
  c_.changeCount = int32_t(changes);
  c_.population = int32_t(after);
  if (after == 0 || changes == 0) host.RequestStop();
  c_.generation = int32_t(uint32_t(c_.generation) + 1u);
  host.GenerationCounted();

  host.UpdateStarted();
  if (!host.Quiet()) {
    for (uint32_t i = 0; i < changes; ++i) {
      c_.progressCount = int32_t(uint32_t(c_.progressCount) + 1u);
      host.CellHandled();
    }
  }
  c_.progressCount = 0;
  c_.changeCount = 0;
  host.UpdateFinished();
}

std::string LazyOrderEngine::SelfCheck(bool countsExact) const {
  CatchUp();
  std::string s = ordered_->SelfCheck(countsExact);
  if (!s.empty() || stale_) return s;
  if (plane_.Population() != uint64_t(uint32_t(c_.population))) return "the plane's population differs";
  bool same = true;
  ForEachCell(*ordered_, [&](Point p) { same = same && plane_.IsLive(p.x, p.y); });
  return same ? std::string() : "the plane's cells differ from the ordered ones";
}

}  // namespace

std::unique_ptr<Engine> MakeLazyOrderEngine(Counters& counters) { return std::make_unique<LazyOrderEngine>(counters); }

const Engine* OrderedEngineOf(const Engine& e) {
  const auto* lazy = dynamic_cast<const LazyOrderEngine*>(&e);
  return lazy ? &lazy->Ordered() : nullptr;
}

uint32_t GenerationsBehind(const Engine& e) {
  const auto* lazy = dynamic_cast<const LazyOrderEngine*>(&e);
  return lazy ? lazy->Lag() : 0;
}

}  // namespace life
