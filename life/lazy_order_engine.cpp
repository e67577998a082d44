// The default engine. Generations run on a bit plane that knows only which
// cells live; the list's order is kept by the keyed tile engine, which stays
// behind at the generation where someone last needed the order and catches
// up, generation by generation, when the order is asked for (a walk of the
// live part, an edit, a recentring). While someone watches the generations (a
// host that draws), a second thread brings it up behind the plane, so that
// little is left to do when the order is wanted; a run that nobody watches
// (the batch program) costs the plane alone.
#include "life/lazy_order_engine.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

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

// Hands a host's calls on with the World's counters brought up first, for an
// engine that keeps its own.
class SyncHost final : public StepHost {
 public:
  SyncHost(StepHost& h, const Counters& from, Counters& to) : h_(h), from_(from), to_(to) {}
  SurvivorReports SurvivorsWanted(CellWindow& w) const override {
    Sync();
    return h_.SurvivorsWanted(w);
  }
  bool Quiet() const override { return h_.Quiet(); }
  void DrawCell(int32_t x, int32_t y, uint8_t c) override { Sync(), h_.DrawCell(x, y, c); }
  void BeginCellPasses() override { Sync(), h_.BeginCellPasses(); }
  void EndCellPasses() override { Sync(), h_.EndCellPasses(); }
  void RequestStop() override { Sync(), h_.RequestStop(); }
  void GenerationCounted() override { Sync(), h_.GenerationCounted(); }
  void UpdateStarted() override { Sync(), h_.UpdateStarted(); }
  void CellHandled() override { Sync(), h_.CellHandled(); }
  void UpdateFinished() override { Sync(), h_.UpdateFinished(); }
  void OutOfMemory() override { Sync(), h_.OutOfMemory(); }

 private:
  void Sync() const {
    to_.population = from_.population;
    to_.changeCount = from_.changeCount;
    to_.generation = from_.generation;
    to_.progressCount = from_.progressCount;
    if (to_.name != from_.name) to_.name = from_.name;
  }
  StepHost& h_;
  const Counters& from_;
  Counters& to_;
};

class LazyOrderEngine final : public Engine {
 public:
  explicit LazyOrderEngine(Counters& c) : Engine(c), ordered_(MakeTileEngine(oc_)) {}
  ~LazyOrderEngine() override {
    if (!worker_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mu_);
      quit_ = true;
    }
    cv_.notify_all();
    worker_.join();
  }

  void Clear() override {
    WaitForWorker();
    ordered_->Clear();
    c_.population = 0;
    c_.generation = 0;
    c_.name.clear();
    plane_.Clear();
    lag_ = 0;
    stale_ = false;
    pending_ = true;
    loaded_ = false;
    std::vector<Run>().swap(runs_);
  }

  void Step(StepHost& host) override;

  ToggleResult Toggle(int32_t x, int32_t y, StepHost& host) override {
    CatchUp();
    // While the toggle calls the host the ordered engine answers: it holds
    // the change from the first call on; the plane follows afterwards.
    const bool planeKept = !stale_;
    stale_ = true;
    SyncHost h = In(host);
    const ToggleResult r = ordered_->Toggle(x, y, h);
    Out();
    if (planeKept && plane_.Set(x, y, ordered_->IsLive(x, y))) stale_ = false;
    return r;
  }

  // A load goes to the plane at once and to the ordered engine only when the
  // order is first needed; what it answers is decided by the same counts.
  bool AddLoaded(int32_t x, int32_t y) override { return AddLoadedRun(x, y, 1); }
  bool FitsLoadedRun(uint32_t n) const override {
    if (!pending_) return ordered_->FitsLoadedRun(n);
    const uint64_t need = 3 * uint64_t{n} + 6, used = plane_.Population(), cap = NodeCap();
    return used <= cap && need <= cap - used && used + n <= uint64_t(INT32_MAX);
  }
  bool AddLoadedRun(int32_t x, int32_t y, uint32_t n) override;
  bool FinishLoad(StepHost& host) override;

  Centre FindCentre() const override {
    return PlaneCurrent() ? plane_.FindCentre(c_.population) : ordered_->FindCentre();
  }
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
    SyncHost h = In(host);
    const ToggleResult r = ordered_->AddLive(cells, count, h);
    Out();
    return r;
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
  uint64_t StoreBytes() const override {
    WaitForWorker();
    return ordered_->StoreBytes() + plane_.Bytes() + runs_.capacity() * sizeof(Run);
  }
  std::string SelfCheck(bool countsExact) const override;

  Engine& Ordered() const { return *ordered_; }
  uint32_t Lag() const {
    WaitForWorker();
    return lag_;
  }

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
    // The ordered engine answers from its first call into the host on.
    stale_ = true;
    SyncHost h = In(host);
    ordered_->Step(h);
    Out();
  }
  // The ordered engine keeps its own counters: the World's go in before an
  // operation and come out after it (and at every call into the host).
  SyncHost In(StepHost& host) const {
    oc_.generation = c_.generation;
    oc_.changeCount = c_.changeCount;
    oc_.progressCount = c_.progressCount;
    oc_.name = c_.name;
    return SyncHost(host, oc_, c_);
  }
  void Out() const { c_ = oc_; }

  // The worker thread: generations handed to it are stepped on the ordered
  // engine there; nothing else touches the ordered engine until it is idle.
  void Hand();
  void WaitForWorker() const;
  // Keeps the worker at most a few generations behind, so that whoever needs
  // the order next waits for little more than that.
  void WaitWhileFarBehind();
  void Work();

  // The list's neighbour update after a load or a generation, as the host
  // sees it: a CellHandled for each of the cells it goes through.
  void Update(StepHost& host, uint64_t cells);

  // Takes the pending load into the ordered engine (false: no memory).
  bool LoadOrdered() const;

  struct Run {
    int32_t x, y;
    uint32_t n;
  };
  mutable Counters oc_;
  std::unique_ptr<Engine> ordered_;
  // Since the last clear only loading went on, into the plane alone: the
  // ordered engine is empty and runs_ holds what was loaded, in order.
  mutable bool pending_ = true;
  bool loaded_ = false;  // FinishLoad went through
  uint64_t loadNodes_ = 0;  // at least the nodes the list would hold after the load
  mutable std::vector<Run> runs_;
  mutable BitPlane plane_;
  mutable uint32_t lag_ = 0;  // generations the ordered engine is behind
  mutable bool stale_ = false;  // the plane does not hold the ordered engine's cells
  uint64_t nodeBound_ = 0;  // at least the nodes the list holds, while the ordered engine is behind

  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  // Under mu_: generations handed to the worker and not yet stepped, those it
  // stepped since the main thread last looked, whether its memory failed.
  mutable uint32_t handed_ = 0, stepped_ = 0;
  mutable bool workerFailed_ = false;
  bool quit_ = false;
  std::thread worker_;
};

bool LazyOrderEngine::AddLoadedRun(int32_t x, int32_t y, uint32_t n) {
  if (!pending_) {
    stale_ = true;
    const bool ok = ordered_->AddLoadedRun(x, y, n);
    c_.population = oc_.population;
    return ok;
  }
  // Every loaded cell is a node: the list refuses the first new cell past the cap.
  const uint64_t before = plane_.Population();
  uint32_t done = 0;
  bool ok = true;
  if (n > 1 && plane_.Population() + n <= NodeCap()) {
    ok = plane_.SetRun(x, y, n);
    if (ok) done = n;
  }
  for (; ok && done < n; ++done) {
    const int32_t cx = int32_t(uint32_t(x) + done);
    if (plane_.IsLive(cx, y)) continue;
    if (plane_.Population() >= NodeCap() || !plane_.Set(cx, y, true)) {
      ok = false;
      break;
    }
  }
  // A cell given again keeps its first place: a run that made no cell live
  // costs nothing, and one that goes on where the last ended joins it.
  uint32_t recorded = 0;  // cells of the run that runs_ holds
  if (done != 0 && plane_.Population() != before) {
    Run* last = runs_.empty() ? nullptr : &runs_.back();
    if (last && last->y == y && uint32_t(last->x) + last->n == uint32_t(x) && last->n <= UINT32_MAX - done) {
      last->n += done;
      recorded = done;
    } else {
      try {
        runs_.push_back({x, y, done});
        recorded = done;
      } catch (const std::bad_alloc&) {
        ok = false;
      }
    }
  } else {
    recorded = done;
  }
  c_.population = int32_t(uint32_t(plane_.Population()));
  if (!ok) {
    // What the list keeps of a load cut short is the ordered engine's to say.
    LoadOrdered();
    stale_ = true;
    const bool added = ordered_->AddLoadedRun(int32_t(uint32_t(x) + recorded), y, n - recorded);
    c_.population = oc_.population;
    return added;
  }
  return true;
}

bool LazyOrderEngine::FinishLoad(StepHost& host) {
  if (!pending_ || loaded_) {
    CatchUp();
    stale_ = true;
    SyncHost h = In(host);
    const bool ok = ordered_->FinishLoad(h);
    Out();
    return ok;
  }
  const uint64_t pop = plane_.Population(), cap = NodeCap();
  loadNodes_ = 9 * pop;
  if (cap != UINT64_MAX && loadNodes_ > cap) loadNodes_ = plane_.NodesAfter();
  if (loadNodes_ > cap) {
    // Where the update runs out of nodes is the ordered engine's to say.
    LoadOrdered();
    stale_ = true;
    SyncHost h = In(host);
    const bool ok = ordered_->FinishLoad(h);
    Out();
    return ok;
  }
  loaded_ = true;
  c_.population = int32_t(uint32_t(pop));
  Update(host, pop);
  return true;
}

bool LazyOrderEngine::LoadOrdered() const {
  if (!pending_) return true;
  pending_ = false;
  bool ok = true;
  for (const Run& r : runs_)
    if (ok) ok = r.n == 1 ? ordered_->AddLoaded(r.x, r.y) : ordered_->AddLoadedRun(r.x, r.y, r.n);
  std::vector<Run>().swap(runs_);
  SilentHost host;
  if (ok && loaded_) ok = ordered_->FinishLoad(host);
  // The same counts went through on the plane: only the machine's memory can
  // fail here, and then the ordered engine holds what is.
  return ok;
}

void LazyOrderEngine::Hand() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    ++handed_;
  }
  if (!worker_.joinable()) {
    try {
      worker_ = std::thread(&LazyOrderEngine::Work, this);
    } catch (const std::system_error&) {
      // No thread: the generations are stepped when the order is wanted.
      std::lock_guard<std::mutex> lock(mu_);
      --handed_;
      return;
    }
  }
  cv_.notify_all();
}

void LazyOrderEngine::Work() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    cv_.wait(lock, [this] { return quit_ || handed_ > 0; });
    if (quit_) return;
    lock.unlock();
    bool ok = LoadOrdered();
    if (ok) {
      SilentHost host;
      ordered_->Step(host);
      ok = !host.failed;
    }
    lock.lock();
    --handed_;
    ++stepped_;
    if (!ok) workerFailed_ = true;
    cv_.notify_all();
  }
}

void LazyOrderEngine::WaitForWorker() const {
  if (!worker_.joinable()) return;
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [this] { return handed_ == 0; });
  lag_ -= stepped_;
  stepped_ = 0;
  if (workerFailed_) {
    workerFailed_ = false;
    lag_ = 0;
    stale_ = true;
  }
}

void LazyOrderEngine::WaitWhileFarBehind() {
  constexpr uint32_t kAhead = 2;
  if (!worker_.joinable()) return;
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [this] { return handed_ < kAhead; });
}

void LazyOrderEngine::CatchUp() const {
  WaitForWorker();
  if (!LoadOrdered()) stale_ = true;
  SilentHost host;
  for (; lag_ > 0 && !host.failed; --lag_) ordered_->Step(host);
  // Each generation the plane ran was checked against the cap, so only the
  // machine's memory can fail here; the ordered engine then holds what is.
  if (host.failed) {
    lag_ = 0;
    stale_ = true;
  }
}

bool LazyOrderEngine::Rebuild() {
  plane_.Clear();
  bool ok = true;
  ForEachCell(*ordered_, [&](Point c) { ok = ok && plane_.Set(c.x, c.y, true); });
  if (!ok) {
    plane_.Clear();
    return false;
  }
  stale_ = false;
  return true;
}

void LazyOrderEngine::Step(StepHost& host) {
  if (!host.Quiet()) WaitWhileFarBehind();
  if (!loaded_ && pending_) CatchUp();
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
  // Every live cell and neighbour of one has a node. A birth brings at most 3
  // more: of the 9 cells around it, those next to any of its 3 live
  // neighbours (6 at the fewest) have nodes already.
  if (lag_ == 0) nodeBound_ = pending_ ? loadNodes_ : ordered_->NodesInUse();
  uint64_t bound = std::min({nodeBound_, plane_.Dilated(), 9 * before}) + 3 * births;
  if (cap != UINT64_MAX && bound > cap) {
    // Near the cap the plane counts each generation's neighbourhood as it goes.
    plane_.CountDilatedFromNow();
    bound = std::min(bound, plane_.Dilated() + 3 * births);
    if (bound > cap) bound = plane_.NodesAfter();
  }
  if (bound > cap || after > uint64_t(INT32_MAX) || births + deaths > uint64_t(INT32_MAX) || lag_ == UINT32_MAX) {
    plane_.Discard();
    return StepOrdered(host);
  }

  host.BeginCellPasses();
  plane_.Report(host);
  // After its two passes the list's live part is the new generation.
  plane_.Advance();
  ++lag_;
  nodeBound_ = bound;
  if (!host.Quiet()) Hand();
  host.EndCellPasses();

  const uint32_t changes = uint32_t(births + deaths);
  c_.changeCount = int32_t(changes);
  c_.population = int32_t(after);
  if (after == 0 || changes == 0) host.RequestStop();
  c_.generation = int32_t(uint32_t(c_.generation) + 1u);
  host.GenerationCounted();
  Update(host, changes);
}

void LazyOrderEngine::Update(StepHost& host, uint64_t cells) {
  host.UpdateStarted();
  if (!host.Quiet()) {
    for (uint64_t i = 0; i < cells; ++i) {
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
  if (oc_.population != c_.population) return "the ordered engine's population differs";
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
