// What every engine and every caller shares: the cells, the counters, the
// host a generation talks to, and the Engine interface itself. No engine's
// internals: each engine lives in a folder of its own (life/list/,
// life/tiles/, life/hash/) behind this interface.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace life {

class World;

// The eight neighbours in the order their counts are adjusted: the row above
// from left to right, the two beside, the row below.
struct Offset {
  int32_t dx, dy;
};
constexpr Offset NeighbourOffsets[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// Which survivors a host wants to see as DrawCell(x, y, 0). Every one (the
// default); or, for a host that notices cells outside its window only as a
// whole, at least one live cell outside the window (a survivor, or a birth as
// such) when any lies there, and of the births and deaths those inside the
// window, the rest left out; or none.
enum class SurvivorReports { Every, OneOutside, None };
// Cells (x, y) with x - x0 < w and y - y0 < h (32-bit, wrapping) are inside.
struct CellWindow {
  int32_t x0 = 0, y0 = 0;
  uint32_t w = 0, h = 0;
};

// What the step needs of the program around it. The batch front end passes
// a host that does nothing but remember the stop request.
class StepHost {
 public:
  virtual ~StepHost() = default;
  // Asked before the passes (by the engine that takes the step: once, or again
  // by the one it hands the step to); an engine may always report more.
  virtual SurvivorReports SurvivorsWanted(CellWindow& /*window*/) const { return SurvivorReports::Every; }
  // True for a host whose DrawCell and CellHandled do nothing (the batch
  // program): an engine may then leave those calls out, progressCount too.
  virtual bool Quiet() const { return false; }
  // 0 survivor (draws nothing, may turn the frame red), 4 birth, 11 death or made empty.
  virtual void DrawCell(int32_t, int32_t, uint8_t /*colour*/) {}
  // Before the pass over the live part: frame flag cleared, pointer hidden over the field.
  virtual void BeginCellPasses() {}
  // After both passes: pointer shown.
  virtual void EndCellPasses() {}
  // The generation left no cell or changed nothing (StopAfterStep := true).
  virtual void RequestStop() {}
  // Counters updated and generation counted: a stopped run leaves the running
  // menu, then the status panel and the frame.
  virtual void GenerationCounted() {}
  // Start of the neighbour update (speed countdown), after each handled cell
  // (progressCount already raised: the poll), the end (counters already zeroed:
  // progress reset and the wait). None of them may add, remove or move nodes.
  virtual void UpdateStarted() {}
  virtual void CellHandled() {}
  virtual void UpdateFinished() {}
  // How many of the coming CellHandled calls would do nothing the host could
  // tell apart from progressCount rising: an engine may raise progressCount
  // past up to that many at once and tell the host with CellsPassed(n) in
  // their place. 0 (the default): every call is made.
  virtual uint64_t CallsWithoutEffect() const { return 0; }
  virtual void CellsPassed(uint64_t /*n*/) {}
  // As CellHandled, after a stretch of work rather than a cell (a generation
  // caught up, a while waited for another thread): a host that polls only
  // every so many cells should look at once.
  virtual void StretchHandled() { CellHandled(); }
  // The neighbour update of Step ran out of memory.
  virtual void OutOfMemory() {}
};

enum class ToggleResult {
  MadeLive,
  MadeEmpty,
  NoMemoryForCell,        // nothing changed, nothing drawn
  NoMemoryForNeighbours,  // the cell changed and was drawn; counts are incomplete
};

struct Centre {
  int32_t x, y;
};
struct Point {
  int32_t x, y;
  bool operator==(const Point&) const = default;
};

// The counters everyone reads. Callers may set name, generation, changeCount
// and progressCount; population belongs to the engine.
struct Counters {
  int32_t population = 0;
  int32_t changeCount = 0;
  int32_t generation = 0;
  int32_t progressCount = 0;
  std::string name;  // at most 8 characters
};

// Receives the live cells in list order, a batch at a time. Between batches it
// may read the World (a long walk serves input, and the field view redraws),
// never change it.
class LiveVisitor {
 public:
  virtual ~LiveVisitor() = default;
  virtual void Cells(const Point* cells, size_t count) = 0;
};

// A node of the cell list: its cell, and whether it lies in the live part.
struct ListedNode {
  int32_t x, y;
  bool live;
};

// Receives the nodes of a cell list in list order, a batch at a time.
class NodeVisitor {
 public:
  virtual ~NodeVisitor() = default;
  virtual void Nodes(const ListedNode* nodes, size_t count) = 0;
};

// What an engine implements. It keeps the World's counters up to date, also
// while it is inside an operation whenever it calls the host.
class Engine {
 public:
  explicit Engine(Counters& c) : c_(c) {}
  virtual ~Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Empties the store: population, generation 0, name cleared.
  virtual void Clear() = 0;
  virtual void Step(StepHost& host) = 0;
  virtual ToggleResult Toggle(int32_t x, int32_t y, StepHost& host) = 0;
  // Loading (the World's BeginLoad): Clear, then cells appended to the live part in the order given
  // (a cell given twice keeps its first place; false: no memory, the cells so
  // far stay, all live, without counts), then the neighbour update with every
  // loaded cell as a birth (false: no memory).
  virtual bool AddLoaded(int32_t x, int32_t y) = 0;
  // Whether a row of n more loaded cells can be held with the candidates its
  // counts will need (3n + 6 nodes): a reader that knows a run's length asks
  // first, so a run far too large for the memory is refused at once.
  virtual bool FitsLoadedRun(uint32_t n) const;
  // A row of n loaded cells from (x, y) rightwards. Default: one AddLoaded a cell.
  virtual bool AddLoadedRun(int32_t x, int32_t y, uint32_t n);
  virtual bool FinishLoad(StepHost& host) = 0;
  virtual Centre FindCentre() const = 0;
  virtual void Recentre() = 0;
  virtual bool IsLive(int32_t x, int32_t y) const = 0;
  // Makes each given cell that is not live live, as toggling would, in the
  // order given. Default: one toggle a cell.
  virtual ToggleResult AddLive(const Point* cells, size_t count, StepHost& host);
  virtual void VisitLive(LiveVisitor& v) const = 0;
  // The live cells in no particular order. Default: VisitLive.
  virtual void VisitCells(LiveVisitor& v) const { VisitLive(v); }
  virtual bool LiveCellAt(uint32_t n, Point& out) const = 0;
  // Where the live cell (x, y) stands in list order, from 0; false when it is not live. Default: a walk.
  virtual bool LiveIndexOf(int32_t x, int32_t y, uint64_t& index) const;
  // An engine that keeps the order of the live part behind the cells, brought
  // up to date when it is read, says here whether reading it now would first
  // have to bring it up; BringOrderUp does that, telling the host as a
  // neighbour update does: UpdateStarted, CellHandled as the work goes on
  // (progressCount of changeCount: the part done, both set by the engine),
  // UpdateFinished. The host serves input there: its calls may read the live
  // cells (the picture) but not their order, and change nothing. Default: the
  // order is always there.
  virtual bool OrderReady() const { return true; }
  virtual void BringOrderUp(StepHost& /*host*/) {}
  // Whether LiveCellAt answers every place below n now, at once, the order
  // behind or not (the first places of the live part can be known from an
  // earlier generation's order). Default: when the order is there.
  virtual bool OrderKnownBelow(uint32_t /*n*/) const { return OrderReady(); }
  // As BringOrderUp, but done as soon as OrderKnownBelow(n) holds, the work
  // told being what leads there. Default: the whole order.
  virtual void BringFirstPlaces(uint32_t /*n*/, StepHost& host) { BringOrderUp(host); }
  virtual void MarkOccupiedBlocks(int32_t x0, int32_t y0, int shift, int w, int h, uint8_t* out) const;
  virtual uint64_t CountLiveIn(int32_t x0, int32_t y0, uint32_t w, uint32_t h) const;
  virtual void SetNodeCap(uint64_t maxNodes) = 0;
  virtual uint64_t NodeCap() const = 0;
  virtual uint64_t NodesInUse() const = 0;
  virtual uint64_t StoreBytes() const = 0;
  // Empty when every invariant of the store holds, else what is wrong (tests).
  virtual std::string SelfCheck(bool countsExact) const = 0;
  // Handing a store from one engine to another (inside life/): every node of
  // the cell list in list order, live part first (false: not offered); the
  // same, the store left empty, its memory given back as it goes (default:
  // ListNodes, then Clear); and, on a cleared store, such nodes appended to
  // its list batch by batch, then the counts their live cells give, or none
  // while a load has yet to build them (false: not offered, or no node or
  // memory for one).
  virtual bool ListNodes(NodeVisitor& /*v*/) const { return false; }
  virtual bool HandOverNodes(NodeVisitor& v);
  virtual bool AdoptNodes(const ListedNode* /*nodes*/, size_t /*count*/) { return false; }
  virtual void AdoptionDone(bool /*counted*/) {}

 protected:
  Counters& c_;
};

namespace detail {
template <typename F>
struct CallEach : LiveVisitor {
  F& f;
  explicit CallEach(F& g) : f(g) {}
  void Cells(const Point* c, size_t n) override {
    for (size_t i = 0; i < n; ++i) f(c[i]);
  }
};
}  // namespace detail

// Live cells in list order, of a World or of an engine.
template <typename Store, typename F>
requires std::is_same_v<Store, World> || std::is_base_of_v<Engine, Store>
void ForEachLive(const Store& s, F&& f) {
  detail::CallEach<F> v(f);
  s.VisitLive(v);
}

// Live cells in no particular order.
template <typename Store, typename F>
requires std::is_same_v<Store, World> || std::is_base_of_v<Engine, Store>
void ForEachCell(const Store& s, F&& f) {
  detail::CallEach<F> v(f);
  s.VisitCells(v);
}

}  // namespace life
