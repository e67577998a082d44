// The one interface to the cell store and the generation step. The program,
// the loaders, the writers, the field view and the organism list see only a
// World; behind it runs one of several engines that all give the same visible
// results (live cells, counters, stop rule, the order of the live part).
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "life/engine.h"

namespace life {

namespace hash {
struct Tree;
class FarEngine;
}  // namespace hash

// The engine kinds that MakeEngine knows; the first is the default. "hash",
// the far-in-time engine, is a kind too, though not among EngineKinds: its
// live cells come in the canonical order, not in the list's.
std::string_view DefaultEngineKind();
bool IsEngineKind(std::string_view kind);
// Every kind that gives what the list gives, the default first (tests run each against the reference "list").
std::span<const std::string_view> EngineKinds();

class World : public Counters {
 public:
  // kind "" takes LIFEPLANE_ENGINE from the environment, else the default.
  explicit World(std::string_view kind = {});
  // With an engine the caller makes, named kind (tests that check the checks).
  using MakeFn = std::unique_ptr<Engine> (*)(Counters&);
  World(std::string_view kind, MakeFn make);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Throws away the store and starts an empty one of the given kind.
  void Reset(std::string_view kind = {});

  void Clear();
  void Step(StepHost& host) {
    ++cellsStamp_;
    e_->Step(host);
  }
  ToggleResult Toggle(int32_t x, int32_t y, StepHost& host) {
    ++cellsStamp_;
    return e_->Toggle(x, y, host);
  }
  void BeginLoad() { Clear(); }
  bool AddLoaded(int32_t x, int32_t y) {
    ++cellsStamp_;
    return e_->AddLoaded(x, y);
  }
  bool FitsLoadedRun(uint32_t n) const { return e_->FitsLoadedRun(n); }
  bool AddLoadedRun(int32_t x, int32_t y, uint32_t n) {
    ++cellsStamp_;
    return e_->AddLoadedRun(x, y, n);
  }
  bool FinishLoad(StepHost& host) {
    ++cellsStamp_;
    return e_->FinishLoad(host);
  }
  Centre FindCentre() const { return e_->FindCentre(); }
  void Recentre() {
    ++cellsStamp_;
    e_->Recentre();
  }
  bool IsLive(int32_t x, int32_t y) const { return e_->IsLive(x, y); }
  // Cells already live stay live; the others join as toggling adds them, in
  // the order given. MadeLive when all went in (or none was needed).
  ToggleResult AddLive(const Point* cells, size_t count, StepHost& host) {
    ++cellsStamp_;
    return e_->AddLive(cells, count, host);
  }
  void VisitLive(LiveVisitor& v) const { e_->VisitLive(v); }
  // The live cells in no particular order, for those who need only the set:
  // it may cost much less than the order.
  void VisitCells(LiveVisitor& v) const { e_->VisitCells(v); }
  // The n-th live cell in list order, from 0; cheap for walks in order and
  // for pages anywhere in a long list.
  bool LiveCellAt(uint32_t n, Point& out) const { return e_->LiveCellAt(n, out); }
  // The place of the live cell (x, y) in list order, from 0 (false when it is not live): what
  // LiveCellAt answers it for. Cheap where the order follows the places (the canonical order).
  bool LiveIndexOf(int32_t x, int32_t y, uint64_t& index) const { return e_->LiveIndexOf(x, y, index); }
  // Whether the order of the live part can be read without waiting; if not,
  // BringOrderUp brings it up with progress (see Engine). changeCount and
  // progressCount are as they were afterwards.
  bool OrderReady() const { return e_->OrderReady(); }
  bool OrderKnownBelow(uint32_t n) const { return e_->OrderKnownBelow(n); }
  void BringOrderUp(StepHost& host) { BringFirstPlaces(UINT32_MAX, host); }
  void BringFirstPlaces(uint32_t n, StepHost& host) {
    const int32_t changes = changeCount, progress = progressCount;
    e_->BringFirstPlaces(n, host);
    changeCount = changes;
    progressCount = progress;
  }
  // out[j * w + i] = 1 when some cell of the 2^shift square block with top-left
  // cell (x0 + i * 2^shift, y0 + j * 2^shift) is live, else 0; coordinates wrap.
  void MarkOccupiedBlocks(int32_t x0, int32_t y0, int shift, int w, int h, uint8_t* out) const {
    e_->MarkOccupiedBlocks(x0, y0, shift, w, h, out);
  }
  // Live cells in the w x h rectangle with top-left cell (x0, y0); coordinates wrap.
  uint64_t CountLiveIn(int32_t x0, int32_t y0, uint32_t w, uint32_t h) const { return e_->CountLiveIn(x0, y0, w, h); }
  // A cap on the nodes the cell list would hold (UINT64_MAX: none).
  void SetNodeCap(uint64_t maxNodes);
  uint64_t NodeCap() const { return e_->NodeCap(); }
  // Nodes the cell list holds (live cells and candidates).
  uint64_t NodesInUse() const { return e_->NodesInUse(); }
  // Bytes the store holds now.
  uint64_t StoreBytes() const { return e_->StoreBytes(); }
  std::string SelfCheck(bool countsExact = true) const { return e_->SelfCheck(countsExact); }
  // Raised by every call that may change the live cells or their order (the
  // wrapped engine is changed through this class alone): while it stays the
  // same, so do they. It never goes back, not even at Reset.
  uint64_t CellsStamp() const { return cellsStamp_; }
  // For tests and diagnostics only: the program never asks.
  std::string_view Kind() const { return kind_; }
  const Engine& Impl() const { return *e_; }

  // ---- Far in time ----
  //
  // The counts past 32 bits. The 32-bit counters above wrap as they always
  // have; these do not. The generation is counted from the 32-bit counter's
  // changes since the World last knew it whole (Clear, a load, Advance,
  // SetGeneration64): whoever sets `generation` by hand sets this too.
  uint64_t Population64() const;
  uint64_t Generation64() const { return genBase_ + uint32_t(uint32_t(generation) - genLow_); }
  void SetGeneration64(uint64_t g);

  // Advances by n generations, 0 <= n < 2^63. n = 1 is Step on the engine in
  // use, exactly as described. Any other n runs on the far-in-time engine:
  // the cells go to it (unless it is the engine in use already), it computes
  // n in powers of two, the largest first, calling the host's CellHandled
  // now and then as the poll (a host may serve input there, as during a
  // generation, but may not change the cells) and then RequestStop when the
  // result has no cell or equals the start, and GenerationCounted. The result
  // comes back to the engine in use as a load of its cells in the canonical
  // order (life/hash/plane.h), the neighbour counts built through the host
  // as FinishLoad does, when it fits that engine's node cap. When it does not,
  // the far engine keeps the cells (HeldFar): every operation then runs there
  // (step 1 too, the live cells in the canonical order), until Clear or a
  // load brings the chosen engine back. False when memory ran out (the host
  // was told): the cells are then those of the last whole power of two
  // reached, and the counters say which. With settle false the far engine
  // keeps the cells even when they would fit (a run of far steps then pays
  // for no moves between them); Settle brings them back later.
  bool Advance(uint64_t n, StepHost& host, bool settle = true);
  // Cells the far engine holds go back to the chosen engine (in the canonical
  // order, counts built through the host) when they fit its node cap; true
  // when they are there (or were never away), false when they stay far or
  // memory ran out on the way (the host was told).
  bool Settle(StepHost& host);
  // A pattern read whole as a quadtree (a macrocell file), as a load: Clear,
  // then the cells, into the engine in use in the canonical order when they
  // fit its node cap, else kept by the far engine (HeldFar). FinishLoad
  // follows as after any load. False when no memory was left (the World is
  // then empty). The tree's store is taken over or freed.
  bool LoadTree(hash::Tree& tree);
  // The cells are held by the far engine because they did not fit the chosen one.
  bool HeldFar() const { return parked_ != nullptr; }
  // The far engine that holds the cells (the engine in use is "hash", or HeldFar), else null.
  const hash::FarEngine* Far() const;

 private:
  // The far engine's cells into the engine in use (cleared first), in the canonical order; false: no memory.
  bool LoadFromFar();
  // After the far engine computed or took cells: back to the engine in use when they fit, else it keeps them.
  bool SettleFar(StepHost* host, bool keepFar);
  void PrepareFar();

  uint64_t cellsStamp_ = 0;
  std::unique_ptr<Engine> e_;
  std::unique_ptr<Engine> parked_;  // the chosen engine while the far one holds the cells
  std::unique_ptr<Engine> far_;     // the far-in-time engine, when the chosen one is another
  std::string kind_;
  MakeFn make_ = nullptr;
  uint64_t genBase_ = 0;
  uint32_t genLow_ = 0;
};

std::unique_ptr<Engine> MakeEngine(std::string_view kind, Counters& counters);

}  // namespace life
