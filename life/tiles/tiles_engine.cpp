// The default engine. Generations run on a bit plane that knows only which
// cells live; the list's order is kept by the keyed tile engine, which stays
// behind at the generation where someone last needed the order and catches
// up, generation by generation, when the order is asked for (a walk of the
// live part, an edit, a recentring). While someone watches the generations (a
// host that draws), a second thread brings it up behind the plane, so that
// little is left to do when the order is wanted; a run that nobody watches
// (the batch program) costs the plane alone.
//
// Every byte of the plane, the keyed engine, their scratch and the pending
// load is charged to one budget: the bytes the node cap stands for. Where the
// tiles would hold much more than the list would for the same cells (cells
// scattered far apart cost a 64 x 64 tile each, where the list spends nine
// nodes), or come near half the budget, the list itself takes the store over;
// after a clear, or once its cells would sit well in tiles again, the tiles
// come back. What the budget still refuses the tiles is out of memory.
#include "life/tiles/tiles_engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include "life/byte_budget.h"
#include "life/list/list_engine.h"
#include "life/node_cap.h"
#include "life/tiles/bit_plane.h"
#include "life/tiles/keyed_order.h"
#include "life/tiles/tile_bits.h"
#include "life/work_pool.h"
#include "platform/memory.h"

namespace life {

namespace {

int64_t NowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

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

// What a tile of the plane and one of the keyed engine cost, with their places
// in the indexes and the work lists.
const uint64_t kTileBytes = sizeof(BitPlane::Tile) + KeyedOrderTileBytes() + 128;

// What a generation of the keyed engine may add for its scratch, for each
// change beyond the most it has handled (its scratch is kept from one
// generation to the next): its place among the births or deaths, their sort,
// the new candidates and its share of the rows computed.
constexpr uint64_t kStepBytesPerChange = 96;
// What the keyed engine holds beside the plane for the same cells, at most
// about (a row of cells, where its keys and candidates cost most).
constexpr uint64_t kKeyedPerPlaneByte = 4;
// What building the order costs for each live cell while it is built.
constexpr uint64_t kOrderBytesPerCell = 32;

// Appends the nodes it is given to another engine's list.
class Adopter final : public NodeVisitor {
 public:
  explicit Adopter(Engine& e) : e_(e) {}
  void Nodes(const ListedNode* n, size_t count) override { ok = ok && e_.AdoptNodes(n, count); }
  bool ok = true;

 private:
  Engine& e_;
};

class TilesEngine final : public Engine {
 public:
  explicit TilesEngine(Counters& c)
      : Engine(c), machineCap_(MachineNodeCap()), ordered_(MakeOrdered()), spare_(MakeListEngine(oc_)) {
    SetLimit();
  }
  ~TilesEngine() override {
    if (!worker_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mu_);
      quit_ = true;
    }
    cv_.notify_all();
    worker_.join();
  }

  void Clear() override {
    DropHanded();
    if (listMode_) {
      // A new pattern starts on the tiles; the list waits, empty.
      const uint64_t cap = ordered_->NodeCap();
      ordered_->Clear();
      spare_ = std::move(ordered_);
      ordered_ = MakeOrdered();
      ordered_->SetNodeCap(cap);
      listMode_ = false;
    }
    ordered_->Clear();
    c_.population = 0;
    c_.generation = 0;
    c_.name.clear();
    plane_.Clear();
    lag_ = 0;
    stale_ = false;
    pending_ = true;
    loaded_ = false;
    loadOpen_ = true;
    ReleaseRuns();
    nextLook_ = 0;
    behindMost_ = 0;
    keyedMost_ = 0;  // the keyed engine's scratch went with its cells
  }

  void Step(StepHost& host) override;

  ToggleResult Toggle(int32_t x, int32_t y, StepHost& host) override {
    loadOpen_ = false;
    CatchUp();
    // While the toggle calls the host the ordered engine answers: it holds
    // the change from the first call on; the plane follows afterwards.
    const bool planeKept = !stale_;
    stale_ = true;
    SyncHost h = In(host);
    const ToggleResult r = Refusing([&] { return ordered_->Toggle(x, y, h); });
    Out();
    if (planeKept && plane_.Set(x, y, ordered_->IsLive(x, y))) stale_ = false;
    KeepWithinAllowance();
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
    loadOpen_ = false;
    CatchUp();
    ordered_->Recentre();
    stale_ = true;
    KeepWithinAllowance();
  }
  bool IsLive(int32_t x, int32_t y) const override {
    return PlaneCurrent() ? plane_.IsLive(x, y) : ordered_->IsLive(x, y);
  }
  ToggleResult AddLive(const Point* cells, size_t count, StepHost& host) override;
  void VisitLive(LiveVisitor& v) const override {
    if (VisitLoaded(v)) return;
    CatchUp();
    KeepRoomForTheOrder();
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
    if (LoadIsTheOrder()) return LoadedCellAt(n, out);
    if (n < first_.size() && FirstCurrent() && !OrderReady()) {
      out = first_[n];
      return true;
    }
    CatchUp();
    KeepRoomForTheOrder();
    return ordered_->LiveCellAt(n, out);
  }
  // The order is there when the ordered engine holds the load and every
  // generation the plane ran ahead has been stepped there.
  bool OrderReady() const override {
    if (listMode_ || LoadIsTheOrder()) return true;
    if (pending_ && plane_.Population() != 0) return false;
    if (!worker_.joinable()) return lag_ == 0;
    std::lock_guard<std::mutex> lock(mu_);
    return lag_ == stepped_;
  }
  void BringOrderUp(StepHost& host) override { BringFirstPlaces(UINT32_MAX, host); }
  void BringFirstPlaces(uint32_t n, StepHost& host) override;
  bool OrderKnownBelow(uint32_t n) const override;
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
    SetLimit();
    KeepWithinAllowance();
  }
  uint64_t NodeCap() const override { return ordered_->NodeCap(); }
  uint64_t NodesInUse() const override {
    // Behind, the last operation was a generation of the plane, which knows
    // the list's count from that generation and the one before.
    if (lag_ > 0 && !listMode_) return plane_.NodesNow();
    CatchUp();
    return ordered_->NodesInUse();
  }
  uint64_t StoreBytes() const override {
    WaitForWorker();
    return budget_.Used() + (listMode_ ? ordered_->StoreBytes() : 0);
  }
  std::string SelfCheck(bool countsExact) const override;

  Engine& Ordered() const { return *ordered_; }
  uint32_t Lag() const {
    WaitForWorker();
    return lag_;
  }
  bool OnList() const { return listMode_; }
  void SetListRoom(uint64_t nodes) { listRoom_ = nodes; }
  void HoldWorker(bool hold) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      held_ = hold;
    }
    cv_.notify_all();
  }
  void LetHeldWorkerStep(uint32_t n) {
    if (!worker_.joinable()) return;
    std::unique_lock<std::mutex> lock(mu_);
    heldLets_ = n;
    cv_.notify_all();
    cv_.wait(lock, [this] { return (heldLets_ == 0 || handed_ == 0) && !stepping_; });
    heldLets_ = 0;
  }
  void SetAllowance(uint64_t smallStore, uint64_t perNode, uint32_t recheckEvery) {
    allowance_ = {smallStore, perNode, recheckEvery == 0 ? 1 : recheckEvery};
    KeepWithinAllowance();
  }

 private:
  // The plane shows the current generation: it ran ahead, or it follows the
  // ordered engine's last change.
  bool PlaneCurrent() const { return lag_ > 0 || !stale_; }
  // Brings the ordered engine to the plane's generation; the World's counters
  // are left as they are. With a host, each generation stepped here raises
  // progressCount and calls CellHandled.
  void CatchUp(StepHost* progress = nullptr) const;
  // Takes the live cells from the ordered engine (false: no memory).
  bool Rebuild();
  // One generation on the ordered engine, the plane following; changes: the
  // generation's, where the plane counted them.
  void StepOrdered(StepHost& host, uint64_t changes = UINT64_MAX) {
    CatchUp();
    if (!listMode_ && !KeyedStepFits(changes == UINT64_MAX ? ListNodesBound() : changes)) LeaveTiles();
    if (!listMode_) KeyedStepped(changes == UINT64_MAX ? ListNodesBound() : changes);
    // The ordered engine answers from its first call into the host on.
    stale_ = true;
    SyncHost h = In(host);
    Refusing([&] {
      ordered_->Step(h);
      return 0;
    });
    Out();
    KeepWithinAllowance();
  }

  // ---- the budget ----
  // The budget: the node cap (or what the machine holds, if less) at the
  // bytes a node stands for; a pool chunk's worth at the least, as the list's
  // own store never holds less.
  void SetLimit() {
    const uint64_t nodes = std::max(std::min(ordered_->NodeCap(), machineCap_), kMinNodeCap);
    budget_.SetLimit(nodes * kNodeBudgetBytes);
  }
  // What the tiles may hold for a store of so many list nodes.
  uint64_t Allowance(uint64_t nodes) const {
    if (allowance_.smallStore == UINT64_MAX) return UINT64_MAX;
    return std::min(allowance_.smallStore + allowance_.perNode * std::min<uint64_t>(nodes, uint64_t(1) << 40),
                    budget_.Limit() / 2);
  }
  bool TilesFit(uint64_t bytes, uint64_t nodes) const { return bytes <= Allowance(nodes); }
  // What the tiles hold for the store itself, their scratch aside.
  uint64_t Held() const {
    const uint64_t all = budget_.Used(), part = scratch_.Used();
    return all > part ? all - part : 0;
  }
  // Whether a keyed generation with so many changes keeps within the budget
  // (work that no host hears fail must never meet its limit).
  bool KeyedStepFits(uint64_t changes) const {
    const uint64_t more = changes > keyedMost_ ? std::min<uint64_t>(changes - keyedMost_, uint64_t(1) << 40) : 0;
    return budget_.Used() + kStepBytesPerChange * more <= budget_.Limit();
  }
  void KeyedStepped(uint64_t changes) const { keyedMost_ = std::max(keyedMost_, changes); }
  // Before the order is built on the keyed engine: room for it.
  void KeepRoomForTheOrder() const {
    if (!listMode_ && budget_.Used() + kOrderBytesPerCell * uint64_t(uint32_t(c_.population)) > budget_.Limit())
      LeaveTiles();
  }
  // At least the nodes the list holds now (the worker idle when lag_ is 0).
  uint64_t ListNodesBound() const {
    if (lag_ > 0) return nodeBound_;
    if (pending_) return loaded_ ? loadNodes_ : 9 * plane_.Population();
    return ordered_->NodesInUse();
  }
  // Where the tiles hold more than they may, the list takes the store over.
  void KeepWithinAllowance() const {
    if (listMode_) return;
    WaitForWorker();
    if (!TilesFit(Held(), ListNodesBound())) LeaveTiles();
  }
  // Hands the store to the list at the ordered engine's generation, then
  // brings the list up to the plane's.
  void LeaveTiles() const;
  // In list mode now and then, and when the list is empty: whether its cells
  // would sit in tiles well within the allowance, and if so back to them.
  void MaybeBackToTiles();
  // The keyed engine refuses memory past the budget while f runs: an
  // operation that can tell its caller it ran out of memory.
  // It runs inside the ordered engine, whose host calls may ask the World
  // things: no handing over until it returns.
  template <typename F>
  auto Refusing(F&& f) const -> decltype(f()) {
    Engine& e = *ordered_;
    Busy busy(*this);
    SetKeyedBudgetRefusal(e, true);
    auto r = f();
    SetKeyedBudgetRefusal(e, false);
    return r;
  }
  // While the engine has called the host and not yet returned to its own
  // caller, the store stays where it is (the operation under way holds it).
  struct Busy {
    explicit Busy(const TilesEngine& e) : e(e) { ++e.busy_; }
    ~Busy() { --e.busy_; }
    const TilesEngine& e;
  };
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
  std::unique_ptr<Engine> MakeOrdered() {
    std::unique_ptr<Engine> e = MakeKeyedOrder(oc_, &budget_, &scratch_);
    SetKeyedSpread(*e, &spreadOrder_);
    return e;
  }
  // Whether the ordered engine's step may use the pool: always on this
  // thread; on the worker's while someone waits for the order or the plane
  // has been still a while (else the plane's generations would wait for the
  // pool). Written by whichever thread steps it.
  mutable std::atomic<bool> spreadOrder_{true};
  mutable std::atomic<int> waiting_{0};  // threads waiting for the order
  // Someone waits for the order: the worker's step goes over the pool, from
  // the step's next phase on if it began on one thread.
  void BeginWaiting() const {
    waiting_.fetch_add(1);
    spreadOrder_.store(true);
  }
  void EndWaiting() const { waiting_.fetch_sub(1, std::memory_order_relaxed); }
  std::atomic<int64_t> planeStepped_{0};                 // when the plane last handed a generation on
  static constexpr int64_t kPlaneStillNanos = 20000000;  // 20 ms
  void WaitForWorker() const;
  // The generations handed and not yet begun are dropped (a clear wants none
  // of them: after a long run they would keep the user waiting for nothing).
  void DropHanded();
  void Work();

  // The list's neighbour update after a load or a generation, as the host
  // sees it: a CellHandled for each of the cells it goes through.
  void Update(StepHost& host, uint64_t cells);

  void ReleaseRuns() const {
    Release(runs_);
    runCells_ = 0;
    atRun_ = 0;
    beforeRun_ = 0;
  }
  // Takes the pending load into the ordered engine (false: no memory).
  bool LoadOrdered() const;
  // Right after a load the order is the load's own, and reading it needs no
  // ordered engine: with no generation ahead (the worker idle, pending_ ours
  // to read) and no cell loaded twice (its first place would count).
  bool LoadIsTheOrder() const { return !listMode_ && pending_ && lag_ == 0 && runCells_ == plane_.Population(); }
  // False (nothing visited) where the load is not the order.
  bool VisitLoaded(LiveVisitor& v) const;
  bool LoadedCellAt(uint32_t n, Point& out) const;

  struct Run {
    int32_t x, y;
    uint32_t n;
  };
  // How much the tiles may hold: a small store's worth whatever it holds, and
  // for every node the list would hold, what a list node costs at most with
  // its share of the index; never more than half the budget, which leaves
  // room for a generation's growth and for handing the store over.
  struct TilesAllowance {
    uint64_t smallStore = uint64_t(1) << 20;  // UINT64_MAX: no allowance at all (tests)
    uint64_t perNode = 48;
    uint32_t recheckEvery = 64;  // list generations between looks at the tiles
  };
  // First: it outlives everything it counts.
  mutable ByteBudget budget_;
  // The part of it that only steps and the order need, kept from one to the
  // next (the keyed engine's scratch): what the allowance leaves out.
  mutable ByteBudget scratch_{&budget_};
  const uint64_t machineCap_;
  TilesAllowance allowance_;
  mutable Counters oc_;
  // The keyed tile engine, or in list mode the list (the plane then unused).
  mutable std::unique_ptr<Engine> ordered_;
  // The list, empty, while the tiles hold the store: made at the start, so
  // that its pool has its room of address space before the tiles take theirs.
  mutable std::unique_ptr<Engine> spare_;
  mutable bool listMode_ = false;
  // A load has begun (a clear) and its counts are not built yet: a store
  // handed over then has none.
  bool loadOpen_ = true;
  mutable uint64_t listSteps_ = 0;  // generations on the list since it took over
  uint64_t nextLook_ = 0;           // the bytes at which a load next looks at the allowance
  // The most changes of a generation the plane ran ahead of the ordered engine.
  mutable uint64_t behindMost_ = 0;
  mutable int busy_ = 0;            // inside an operation that calls the host
  mutable uint64_t keyedMost_ = 0;  // the most changes a generation of the keyed engine has had
  uint64_t listRoom_ = UINT64_MAX;  // tests: less room in the list's pool than it has
  // Since the last clear only loading went on, into the plane alone: the
  // ordered engine is empty and runs_ holds what was loaded, in order.
  mutable bool pending_ = true;
  bool loaded_ = false;     // FinishLoad went through
  uint64_t loadNodes_ = 0;  // at least the nodes the list would hold after the load
  mutable CountedVector<Run> runs_{Counted<Run>(&budget_)};
  mutable uint64_t runCells_ = 0;  // the cells runs_ holds, one loaded twice counted twice
  // Where LoadedCellAt last looked: a run and the cells before it.
  mutable size_t atRun_ = 0;
  mutable uint64_t beforeRun_ = 0;
  mutable BitPlane plane_{&budget_};
  mutable uint32_t lag_ = 0;    // generations the ordered engine is behind
  mutable bool stale_ = false;  // the plane does not hold the ordered engine's cells
  uint64_t nodeBound_ = 0;      // at least the nodes the list holds, while the ordered engine is behind

  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  // Under mu_: generations handed to the worker and not yet stepped, those it
  // stepped since the main thread last looked, whether its memory failed.
  mutable uint32_t handed_ = 0, stepped_ = 0;
  mutable bool workerFailed_ = false;
  bool quit_ = false;
  bool drop_ = false;       // DropHanded waits for the worker to drop what it was handed
  bool held_ = false;       // tests: the worker begins no generation
  uint32_t heldLets_ = 0;   // tests: but so many
  mutable int paused_ = 0;  // the worker begins no generation while the main thread reads the ordered engine
  bool stepping_ = false;   // the worker is in a generation
  std::thread worker_;

  // The first places of the live part while the order is behind. Cells that
  // stayed live at every generation since one the ordered engine has reached
  // (a set of the plane's steady marks) lead the live part in the order they
  // had then; the ordered engine, at any generation between, lists them in
  // that order among others. Sets begun while the order lags, spread between
  // its generation and the plane's, come into use as the order passes them.
  // first_ holds the first of the cells marked in set firstSet_, for the
  // plane's generation and marks of firstEpoch_.
  static constexpr int kSets = BitPlane::kSteadySets;
  static constexpr uint32_t kSteadyRenewal = 64;  // generations between fresh marks, when nothing lags
  static constexpr uint32_t kSteadyFewest = 4;    // the fewest between sets begun while the order lags
  static constexpr uint32_t kFirstMost = 256;     // places found at a time
  uint32_t steadyFrom_[kSets] = {};               // the generation each set began at
  // The set begun latest at least `behind` generations ago (the ordered
  // engine's distance from the plane), -1 for none.
  int SteadyFor(uint32_t behind) const;
  // Generations behind the plane at which the first n places can be known
  // from a set the ordered engine has yet to reach (0: none).
  uint32_t PlacesGoal(uint32_t n) const;
  void RenewMarks();
  // Generations the ordered engine is behind the plane now, those the worker
  // has stepped since the main thread last looked counted off.
  uint32_t OrderBehind() const {
    if (lag_ == 0 || !worker_.joinable()) return lag_;
    std::lock_guard<std::mutex> lock(mu_);
    return lag_ - stepped_;
  }
  mutable CountedVector<Point> first_{Counted<Point>(&budget_)};
  mutable uint64_t firstEpoch_ = 0;
  mutable int firstSet_ = -1;
  mutable bool firstAll_ = false;  // first_ holds every marked cell
  bool FirstCurrent() const { return plane_.SteadyOn() && firstEpoch_ == plane_.SteadyEpoch(); }
};

bool TilesEngine::AddLoadedRun(int32_t x, int32_t y, uint32_t n) {
  if (!pending_) {
    stale_ = true;
    bool ok = Refusing([&] { return ordered_->AddLoadedRun(x, y, n); });
    if (!ok && !listMode_ && ordered_->NodesInUse() < NodeCap()) {
      // The budget, not the cap, said no: the list holds the cells more cheaply.
      LeaveTiles();
      if (listMode_) ok = ordered_->AddLoadedRun(x, y, n);
    }
    c_.population = oc_.population;
    if (ok && !listMode_ && budget_.Used() >= nextLook_) {
      nextLook_ = budget_.Used() + std::max<uint64_t>(budget_.Used() / 8, 1 << 16);
      if (!TilesFit(Held(), 9 * uint64_t(uint32_t(c_.population)))) LeaveTiles();
    }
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
      runCells_ += done;
    } else {
      try {
        runs_.push_back({x, y, done});
        recorded = done;
        runCells_ += done;
      } catch (const std::bad_alloc&) {
        ok = false;
      }
    }
  } else {
    recorded = done;
  }
  c_.population = int32_t(uint32_t(plane_.Population()));
  if (!ok) {
    // What the list keeps of a load cut short is the ordered engine's to say:
    // the keyed engine's, or the list's where the tiles ran out of budget.
    bool held = true;
    if (!TilesFit(kKeyedPerPlaneByte * Held(), 9 * plane_.Population())) LeaveTiles();
    if (!listMode_) held = Refusing([&] { return LoadOrdered(); });
    stale_ = true;
    const bool added =
        held && Refusing([&] { return ordered_->AddLoadedRun(int32_t(uint32_t(x) + recorded), y, n - recorded); });
    c_.population = oc_.population;
    return added;
  }
  // Scattered cells fill a tile each: the list holds them in far less. The
  // keyed engine will hold about as much again as the plane.
  if (budget_.Used() >= nextLook_) {
    nextLook_ = budget_.Used() + std::max<uint64_t>(budget_.Used() / 8, 1 << 16);
    if (!TilesFit(2 * Held(), 9 * plane_.Population())) LeaveTiles();
  }
  return true;
}

ToggleResult TilesEngine::AddLive(const Point* cells, size_t count, StepHost& host) {
  loadOpen_ = false;
  CatchUp();
  stale_ = true;
  // One look at the live cells, not one walk a cell; the allowance looked at
  // as the bytes grow, so that a large paste of scattered cells goes on in
  // the list.
  std::unordered_set<uint64_t> live;
  ForEachLive(*ordered_, [&](Point c) { live.insert(tiles::TileId(uint32_t(c.x), uint32_t(c.y))); });
  ToggleResult r = ToggleResult::MadeLive;
  SyncHost h = In(host);
  for (size_t k = 0; k < count && r == ToggleResult::MadeLive; ++k) {
    if (!live.insert(tiles::TileId(uint32_t(cells[k].x), uint32_t(cells[k].y))).second) continue;
    r = Refusing([&] { return ordered_->Toggle(cells[k].x, cells[k].y, h); });
    if (r == ToggleResult::MadeEmpty) r = ToggleResult::MadeLive;  // cannot be: the cell was not live
    if (!listMode_ && budget_.Used() >= nextLook_) {
      nextLook_ = budget_.Used() + std::max<uint64_t>(budget_.Used() / 8, 1 << 16);
      KeepWithinAllowance();  // the list takes over with the same counters
    }
  }
  Out();
  KeepWithinAllowance();
  return r;
}

bool TilesEngine::FinishLoad(StepHost& host) {
  // Until the counts are built, a store handed over takes none (loadOpen_).
  if (!pending_ || loaded_) {
    CatchUp();
    // The candidates the counts bring may cost the tiles as much again.
    if (!listMode_ && !TilesFit(2 * Held(), 9 * uint64_t(uint32_t(oc_.population)))) LeaveTiles();
    stale_ = true;
    SyncHost h = In(host);
    const bool ok = Refusing([&] { return ordered_->FinishLoad(h); });
    Out();
    loadOpen_ = false;
    KeepWithinAllowance();
    return ok;
  }
  const uint64_t pop = plane_.Population(), cap = NodeCap();
  loadNodes_ = 9 * pop;
  if (cap != UINT64_MAX && loadNodes_ > cap) loadNodes_ = plane_.NodesAfter();
  if (loadNodes_ > cap) {
    // Where the update runs out of nodes is the ordered engine's to say.
    if (!TilesFit(kKeyedPerPlaneByte * Held(), loadNodes_)) LeaveTiles();
    if (!listMode_) LoadOrdered();
    stale_ = true;
    SyncHost h = In(host);
    const bool ok = Refusing([&] { return ordered_->FinishLoad(h); });
    Out();
    loadOpen_ = false;
    return ok;
  }
  loaded_ = true;
  loadOpen_ = false;
  c_.population = int32_t(uint32_t(pop));
  Busy busy(*this);
  Update(host, pop);
  return true;
}

bool TilesEngine::LoadOrdered() const {
  if (!pending_) return true;
  pending_ = false;
  bool ok = true;
  for (const Run& r : runs_)
    if (ok) ok = r.n == 1 ? ordered_->AddLoaded(r.x, r.y) : ordered_->AddLoadedRun(r.x, r.y, r.n);
  ReleaseRuns();
  SilentHost host;
  if (ok && loaded_) ok = ordered_->FinishLoad(host);
  // The same counts went through on the plane: only the machine's memory can
  // fail here, and then the ordered engine holds what is.
  return ok;
}

bool TilesEngine::VisitLoaded(LiveVisitor& v) const {
  if (!LoadIsTheOrder()) return false;
  constexpr size_t kBatch = 1024;
  Point batch[kBatch];
  size_t n = 0;
  for (const Run& r : runs_)
    for (uint32_t i = 0; i < r.n; ++i) {
      batch[n++] = {int32_t(uint32_t(r.x) + i), r.y};
      if (n == kBatch) {
        v.Cells(batch, n);
        n = 0;
      }
    }
  if (n != 0) v.Cells(batch, n);
  return true;
}

bool TilesEngine::LoadedCellAt(uint32_t n, Point& out) const {
  if (n >= runCells_) return false;
  // The list's page is read cell after cell: on from where the last look was.
  if (atRun_ >= runs_.size() || n < beforeRun_) atRun_ = 0, beforeRun_ = 0;
  while (n >= beforeRun_ + runs_[atRun_].n) beforeRun_ += runs_[atRun_++].n;
  const Run& r = runs_[atRun_];
  out = {int32_t(uint32_t(r.x) + uint32_t(n - beforeRun_)), r.y};
  return true;
}

void TilesEngine::Hand() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    ++handed_;
  }
  if (!worker_.joinable()) {
    try {
      worker_ = std::thread(&TilesEngine::Work, this);
    } catch (const std::system_error&) {
      // No thread: the generations are stepped when the order is wanted.
      std::lock_guard<std::mutex> lock(mu_);
      --handed_;
      return;
    }
  }
  cv_.notify_all();
}

void TilesEngine::Work() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    cv_.wait(lock, [this] { return quit_ || (handed_ > 0 && (drop_ || ((!held_ || heldLets_ > 0) && paused_ == 0))); });
    if (quit_) return;
    if (drop_) {
      handed_ = 0;
      cv_.notify_all();
      continue;
    }
    if (held_) --heldLets_;
    stepping_ = true;
    lock.unlock();
    bool ok = LoadOrdered();
    if (ok) {
      SilentHost host;
      const int64_t now = NowNanos();
      const bool spread = waiting_.load(std::memory_order_relaxed) > 0 ||
                          now - planeStepped_.load(std::memory_order_relaxed) > kPlaneStillNanos;
      spreadOrder_.store(spread);
      if (!spread && waiting_.load() > 0) spreadOrder_.store(true);  // a wait begun meanwhile
      {
        // Spread, it uses the pool itself.
        std::optional<CoreTaken> busy;
        if (!spread) busy.emplace();
        ordered_->Step(host);
      }
      spreadOrder_.store(true, std::memory_order_relaxed);
      ok = !host.failed;
    }
    lock.lock();
    stepping_ = false;
    --handed_;
    ++stepped_;
    if (!ok) workerFailed_ = true;
    cv_.notify_all();
  }
}

void TilesEngine::WaitForWorker() const {
  if (!worker_.joinable()) return;
  std::unique_lock<std::mutex> lock(mu_);
  BeginWaiting();
  cv_.wait(lock, [this] { return handed_ == 0; });
  EndWaiting();
  lag_ -= stepped_;
  stepped_ = 0;
  if (workerFailed_) {
    workerFailed_ = false;
    lag_ = 0;
    stale_ = true;
  }
  if (lag_ == 0) behindMost_ = 0;
}

void TilesEngine::DropHanded() {
  if (!worker_.joinable()) return;
  std::unique_lock<std::mutex> lock(mu_);
  drop_ = true;
  cv_.notify_all();
  cv_.wait(lock, [this] { return handed_ == 0; });
  drop_ = false;
  stepped_ = 0;
  workerFailed_ = false;
}

bool TilesEngine::OrderKnownBelow(uint32_t n) const {
  if (n == 0 || OrderReady()) return true;
  if (listMode_ || lag_ == 0 || !plane_.SteadyOn()) return false;
  if (FirstCurrent() && n <= first_.size()) return true;
  // A set the ordered engine has reached now stays reached; one with too few
  // marks cannot give the places, and costs no pause of the worker.
  const int set = SteadyFor(OrderBehind());
  const uint64_t marked = set < 0 ? 0 : plane_.CountSteady(set);
  if (marked < n) return false;
  // Every marked cell known, and no newer set: no more places to find.
  if (FirstCurrent() && firstAll_ && firstSet_ == set) return n <= first_.size();
  // The ordered engine at rest between two of the worker's generations.
  struct Pause {
    explicit Pause(const TilesEngine& e) : e(e) {
      if (!e.worker_.joinable()) return;
      std::unique_lock<std::mutex> lock(e.mu_);
      ++e.paused_;
      e.cv_.wait(lock, [&] { return !e.stepping_; });
    }
    ~Pause() {
      if (!e.worker_.joinable()) return;
      {
        std::lock_guard<std::mutex> lock(e.mu_);
        --e.paused_;
      }
      e.cv_.notify_all();
    }
    const TilesEngine& e;
  } pause(*this);
  bool failed = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    failed = workerFailed_;
  }
  if (failed || pending_) return false;
  first_.clear();
  firstAll_ = false;
  firstSet_ = set;
  firstEpoch_ = plane_.SteadyEpoch();
  // The marked cells lead the live part in the order their keys give.
  struct Collect final : LiveVisitor {
    void Cells(const Point* c, size_t k) override { to->insert(to->end(), c, c + k); }
    CountedVector<Point>* to;
  } collect;
  collect.to = &first_;
  try {
    first_.reserve(size_t(marked));
    plane_.VisitSteady(set, collect);
    if (!FirstInLiveOrder(*ordered_, first_, std::max(n, kFirstMost))) {
      first_.clear();
      firstEpoch_ = 0;
      return false;
    }
    firstAll_ = first_.size() == marked;
  } catch (const std::bad_alloc&) {
    first_.clear();
    firstAll_ = false;
    firstEpoch_ = 0;
    return false;
  }
  return n <= first_.size();
}

int TilesEngine::SteadyFor(uint32_t behind) const {
  const uint32_t now = uint32_t(c_.generation);
  int best = -1;
  for (int s = 0; s < kSets; ++s)
    if (plane_.SteadyOn(s) && now - steadyFrom_[s] >= behind &&
        (best < 0 || now - steadyFrom_[s] < now - steadyFrom_[best]))
      best = s;
  return best;
}

void TilesEngine::RenewMarks() {
  const uint32_t now = uint32_t(c_.generation);
  const uint32_t behind = OrderBehind();
  // The newest set the ordered engine has reached marks all that older ones do.
  const int reached = SteadyFor(behind);
  int free = -1;
  uint32_t youngest = UINT32_MAX;
  for (int s = 0; s < kSets; ++s) {
    if (plane_.SteadyOn(s) && reached >= 0 && s != reached && now - steadyFrom_[s] > now - steadyFrom_[reached])
      plane_.EndSteady(s);
    if (plane_.SteadyOn(s))
      youngest = std::min(youngest, now - steadyFrom_[s]);
    else if (free < 0)
      free = s;
  }
  // With no lag the marks only thin out: renewed now and then. While the
  // order lags, sets begun at intervals spread over the generations it has
  // yet to step, so that whenever it is read one was begun not long before.
  const uint32_t every = behind == 0 ? kSteadyRenewal : std::max(kSteadyFewest, behind / (kSets - 1));
  if (free < 0 || (youngest != UINT32_MAX && youngest < every)) return;
  if (plane_.StartSteady(free)) steadyFrom_[free] = now;
}

uint32_t TilesEngine::PlacesGoal(uint32_t n) const {
  const uint32_t now = uint32_t(c_.generation), behind = OrderBehind();
  uint32_t goal = 0;
  for (int s = 0; s < kSets; ++s) {
    const uint32_t since = now - steadyFrom_[s];
    if (plane_.SteadyOn(s) && since < behind && since > goal && plane_.CountSteady(s) >= n) goal = since;
  }
  return goal;
}

void TilesEngine::BringFirstPlaces(uint32_t n, StepHost& host) {
  if (OrderReady()) return;
  // Generations behind the plane at which the places can be known: where
  // the worker reaches the start of the oldest set of marks it has yet to
  // reach that holds enough of them (0: only with the whole order).
  uint32_t goal = 0;
  if (n != UINT32_MAX && worker_.joinable() && !pending_ && !listMode_ && lag_ > 0) goal = PlacesGoal(n);
  // The work, a generation each: those the worker has yet to step to the
  // goal, those nobody handed it, and the load when it waits.
  auto work = [&] { return int32_t(std::min<uint64_t>(uint64_t(lag_ - goal) + (pending_ ? 1 : 0), INT32_MAX)); };
  c_.changeCount = work();
  c_.progressCount = 0;
  host.UpdateStarted();
  auto finished = [&] {
    c_.progressCount = 0;
    c_.changeCount = 0;
    host.UpdateFinished();
  };
  if (worker_.joinable()) {
    // The host is heard now and then while the worker goes on; it reads
    // the plane (the picture), never the ordered engine the worker holds.
    std::unique_lock<std::mutex> lock(mu_);
    BeginWaiting();
    bool holding = false;  // the worker begins no generation past the goal
    while (handed_ > 0) {
      const uint32_t behind = lag_ - stepped_;
      if (goal > 0 && behind <= goal) {
        lock.unlock();
        const bool known = OrderKnownBelow(n);
        lock.lock();
        if (holding) {
          --paused_;
          holding = false;
          cv_.notify_all();
        }
        if (known) {
          EndWaiting();
          lock.unlock();
          return finished();
        }
        goal = 0;  // (no memory for them) the whole order, then
        c_.changeCount = work();
        continue;
      }
      // The generation that reaches the goal is under way: none after it.
      if (goal > 0 && behind == goal + 1 && stepping_ && !holding) {
        ++paused_;
        holding = true;
      }
      const uint32_t seen = stepped_;
      cv_.wait_for(lock, std::chrono::milliseconds(20), [&] { return handed_ == 0 || stepped_ != seen; });
      c_.progressCount = int32_t(std::min<uint64_t>(stepped_, uint64_t(c_.changeCount)));
      lock.unlock();
      host.StretchHandled();
      lock.lock();
    }
    if (holding) {
      --paused_;
      cv_.notify_all();
    }
    EndWaiting();
  }
  CatchUp(&host);
  KeepRoomForTheOrder();
  finished();
}

void TilesEngine::CatchUp(StepHost* progress) const {
  WaitForWorker();
  auto handled = [&] {
    if (!progress) return;
    c_.progressCount = int32_t(std::min<uint64_t>(uint64_t(uint32_t(c_.progressCount)) + 1, INT32_MAX));
    progress->StretchHandled();
  };
  // The keyed engine would add about the plane's bytes again. (Where the
  // list cannot take the store, the tiles go on: LeaveTiles returns with the
  // ordered engine behind.)
  if (pending_ && !listMode_ && busy_ == 0 && !TilesFit(kKeyedPerPlaneByte * Held(), ListNodesBound())) LeaveTiles();
  if (listMode_) return;  // it caught up there
  const bool wasPending = pending_;
  if (!LoadOrdered()) stale_ = true;
  if (wasPending) handled();
  SilentHost host;
  for (; lag_ > 0 && !host.failed; --lag_) {
    // Nobody hears a generation caught up fail: the list takes over before
    // the tiles could come near the budget.
    if (busy_ == 0 && !KeyedStepFits(behindMost_)) {
      LeaveTiles();
      if (listMode_) return;
    }
    KeyedStepped(behindMost_);
    ordered_->Step(host);
    handled();
  }
  behindMost_ = 0;
  // Each generation the plane ran was checked against the cap, so only the
  // machine's memory can fail here; the ordered engine then holds what is.
  if (host.failed) {
    lag_ = 0;
    stale_ = true;
  }
}

void TilesEngine::LeaveTiles() const {
  if (listMode_ || busy_ != 0) return;
  WaitForWorker();
  // The list must have room in its pool for the nodes it takes and those
  // catching up adds; where it has less (an address-space limit), the tiles
  // keep the store and the budget has the last word. Near the budget there is
  // little room: the plane goes first, the keyed engine tile by tile as it
  // hands its nodes over.
  std::unique_ptr<Engine> list = spare_ ? std::move(spare_) : MakeListEngine(oc_);
  const uint64_t room = std::min(ListPoolRoom(*list), listRoom_);
  const uint64_t now = pending_ ? (loaded_ ? loadNodes_ : plane_.Population()) : ordered_->NodesInUse();
  if (room < ordered_->NodeCap() && room < std::max(lag_ > 0 ? nodeBound_ : 0, now)) {
    spare_ = std::move(list);
    return;
  }
  plane_.Clear();
  platform::ReturnFreedMemory();
  list->SetNodeCap(ordered_->NodeCap());
  bool ok = true;
  if (pending_) {
    pending_ = false;
    for (const Run& r : runs_)
      if (ok) ok = r.n == 1 ? list->AddLoaded(r.x, r.y) : list->AddLoadedRun(r.x, r.y, r.n);
    ReleaseRuns();
    SilentHost host;
    if (ok && loaded_) ok = list->FinishLoad(host);
  } else {
    Adopter to(*list);
    ordered_->HandOverNodes(to);
    ok = to.ok;
    list->AdoptionDone(!loadOpen_);
  }
  ordered_ = std::move(list);
  listMode_ = true;
  listSteps_ = 0;
  platform::ReturnFreedMemory();  // the tiles' memory, for the list to use
  stale_ = true;
  // The generations the plane ran ahead, as CatchUp would have stepped them:
  // checked against the cap, so only the machine's memory can fail here.
  SilentHost host;
  for (; ok && lag_ > 0 && !host.failed; --lag_) ordered_->Step(host);
  lag_ = 0;
  behindMost_ = 0;
}

void TilesEngine::MaybeBackToTiles() {
  const uint64_t nodes = ordered_->NodesInUse();
  if (nodes != 0 && ++listSteps_ % allowance_.recheckEvery != 0) return;
  // What the tiles would hold for these nodes: a tile of each engine where
  // nodes lie, and their keys (blocks of them half full, about); counted
  // until it passes half the allowance.
  const uint64_t allowed = Allowance(nodes) / 2;
  struct Count final : NodeVisitor {
    Count(ByteBudget* b, uint64_t limit, uint64_t nodes)
        : tiles(0, std::hash<uint64_t>(), std::equal_to<uint64_t>(), Counted<uint64_t>(b)),
          limit(limit),
          bytes(nodes * 12) {}
    void Nodes(const ListedNode* n, size_t count) override {
      for (size_t i = 0; i < count && bytes <= limit; ++i)
        if (tiles.insert(tiles::TileId(uint32_t(n[i].x) >> 6, uint32_t(n[i].y) >> 6)).second) bytes += kTileBytes;
    }
    std::unordered_set<uint64_t, std::hash<uint64_t>, std::equal_to<uint64_t>, Counted<uint64_t>> tiles;
    uint64_t limit, bytes;
  } count(&budget_, allowed, nodes);
  if (count.bytes > allowed) return;
  ordered_->ListNodes(count);
  if (count.bytes > allowed) return;
  Release(count.tiles);
  // The tiles are built beside the list and take over only when they hold it all.
  std::unique_ptr<Engine> keyed = MakeOrdered();
  keyed->SetNodeCap(ordered_->NodeCap());
  Adopter to(*keyed);
  ordered_->ListNodes(to);
  if (!to.ok) return;
  keyed->AdoptionDone(true);
  ordered_->Clear();  // the counters it shares go to zero: the World's are the store's
  spare_ = std::move(ordered_);
  ordered_ = std::move(keyed);
  oc_ = c_;
  keyedMost_ = 0;
  listMode_ = false;
  stale_ = true;
  lag_ = 0;
}

bool TilesEngine::Rebuild() {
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

void TilesEngine::Step(StepHost& host) {
  loadOpen_ = false;
  if (listMode_) {
    MaybeBackToTiles();
    if (listMode_) return StepOrdered(host);
  }
  if (!loaded_ && pending_) CatchUp();
  // The tiles keep within their allowance, counting, for a watched run after
  // a load, the keyed engine the worker is about to fill, and for a plane to
  // be built, its bytes.
  const uint64_t used = Held();
  if (listMode_ ||
      !TilesFit(lag_ == 0 && pending_ && !host.Quiet() ? kKeyedPerPlaneByte * used : used, ListNodesBound())) {
    LeaveTiles();
    return StepOrdered(host);
  }
  if (lag_ == 0 && stale_ && !(TilesFit(2 * used, ListNodesBound()) && Rebuild())) return StepOrdered(host);
  // The marks of the cells that stay live, for whoever reads the first places
  // while the order lags.
  if (!host.Quiet()) RenewMarks();
  CellWindow window;
  const SurvivorReports want = host.SurvivorsWanted(window);
  if (!plane_.Compute(want, window)) {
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
    // The bound grows with every generation the ordered engine is behind:
    // the exact count, which the plane knows from this generation and the
    // next, then the bound from there. Near the cap the plane also counts
    // each generation's neighbourhood as it goes.
    bound = plane_.NodesAfter();
    if (bound > cap / 2) plane_.CountDilatedFromNow();
  }
  if (bound > cap || after > uint64_t(INT32_MAX) || births + deaths > uint64_t(INT32_MAX) || lag_ == UINT32_MAX) {
    plane_.Discard();
    return StepOrdered(host, births + deaths);
  }

  Busy busy(*this);
  host.BeginCellPasses();
  plane_.Report(host);
  // After its two passes the list's live part is the new generation.
  plane_.Advance();
  ++lag_;
  behindMost_ = std::max(behindMost_, births + deaths);
  nodeBound_ = bound;
  // The worker steps the keyed engine only with room for it; otherwise the
  // generation waits for the order to be wanted (and the list, maybe).
  if (!host.Quiet() && KeyedStepFits(births + deaths)) {
    KeyedStepped(births + deaths);
    planeStepped_.store(NowNanos(), std::memory_order_relaxed);
    Hand();
  }
  host.EndCellPasses();

  const uint32_t changes = uint32_t(births + deaths);
  c_.changeCount = int32_t(changes);
  c_.population = int32_t(after);
  if (after == 0 || changes == 0) host.RequestStop();
  c_.generation = int32_t(uint32_t(c_.generation) + 1u);
  host.GenerationCounted();
  Update(host, changes);
}

void TilesEngine::Update(StepHost& host, uint64_t cells) {
  host.UpdateStarted();
  if (!host.Quiet()) {
    for (uint64_t i = 0; i < cells;) {
      const uint64_t passed = std::min(host.CallsWithoutEffect(), cells - i);
      if (passed != 0) {
        c_.progressCount = int32_t(uint32_t(c_.progressCount) + uint32_t(passed));
        host.CellsPassed(passed);
        i += passed;
        continue;
      }
      c_.progressCount = int32_t(uint32_t(c_.progressCount) + 1u);
      host.CellHandled();
      ++i;
    }
  }
  c_.progressCount = 0;
  c_.changeCount = 0;
  host.UpdateFinished();
}

std::string TilesEngine::SelfCheck(bool countsExact) const {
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

std::unique_ptr<Engine> MakeTilesEngine(Counters& counters) { return std::make_unique<TilesEngine>(counters); }

bool StoreOnList(const Engine& e) {
  const auto* lazy = dynamic_cast<const TilesEngine*>(&e);
  return lazy && lazy->OnList();
}

bool SetListRoom(Engine& e, uint64_t nodes) {
  auto* lazy = dynamic_cast<TilesEngine*>(&e);
  if (!lazy) return false;
  lazy->SetListRoom(nodes);
  return true;
}

bool HoldOrderWorker(Engine& e, bool hold) {
  auto* lazy = dynamic_cast<TilesEngine*>(&e);
  if (!lazy) return false;
  lazy->HoldWorker(hold);
  return true;
}

bool LetHeldOrderWorkerStep(Engine& e, uint32_t n) {
  auto* lazy = dynamic_cast<TilesEngine*>(&e);
  if (!lazy) return false;
  lazy->LetHeldWorkerStep(n);
  return true;
}

bool SetTilesAllowance(Engine& e, uint64_t smallStore, uint64_t perNode, uint32_t recheckEvery) {
  auto* lazy = dynamic_cast<TilesEngine*>(&e);
  if (!lazy) return false;
  lazy->SetAllowance(smallStore, perNode, recheckEvery);
  return true;
}

void SetPlaneSharing(size_t fewestTiles, size_t tilesAPiece) { BitPlane::SetSharing(fewestTiles, tilesAPiece); }

const Engine* OrderedEngineOf(const Engine& e) {
  const auto* lazy = dynamic_cast<const TilesEngine*>(&e);
  return lazy ? &lazy->Ordered() : nullptr;
}

uint32_t GenerationsBehind(const Engine& e) {
  const auto* lazy = dynamic_cast<const TilesEngine*>(&e);
  return lazy ? lazy->Lag() : 0;
}

}  // namespace life
