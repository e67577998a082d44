/*
 * Puts the linked cell list in Universe behind the Engine interface and keeps its counters in line
 * with the shared Counters. Live cells stand first in the list, up to liveEnd, and candidates
 * follow, up to tail. Step, Toggle and FinishLoad wrap the caller's host in an Operation, which
 * carries the counters across the host's hooks. A load is a run of AddLoaded calls closed by
 * FinishLoad, which builds the neighbour counts; a saved list comes in through AdoptNodes and then
 * AdoptionDone. Operations that change the list raise stamp_, so LiveCellAt knows when its
 * remembered place is stale.
 */
#include "life/list/list_engine.h"

#include <unordered_set>

#include "life/list/recentre.h"
#include "life/list/step_body.h"
#include "life/list/toggle.h"

namespace life {

namespace {

// The list keeps its own counters; the World's are brought in line before an
// operation, around every call into the host, and after it.
class ListEngine final : public Engine {
 public:
  explicit ListEngine(Counters& c) : Engine(c) { Pull(); }

  const Universe& store() const { return u_; }

  void Clear() override {
    ++stamp_;
    Pull();  // what callers set stays as it is
    ClearStore(u_);
    Push();
    c_.name.clear();
  }

  void Step(StepHost& host) override {
    Operation op(*this, host);
    detail::StepWith(u_, op);
  }

  ToggleResult Toggle(int32_t x, int32_t y, StepHost& host) override {
    Operation op(*this, host);
    return ToggleCell(u_, x, y, op);
  }

  // A cell that already has a node counts as loaded, so duplicates leave the population alone.
  // Counts stay 0 until FinishLoad.
  bool AddLoaded(int32_t x, int32_t y) override {
    ++stamp_;
    if (Lookup(u_, x, y) != kNull) return true;
    if (!InsertNode(u_, x, y, u_.liveEnd, 0)) return false;
    // No candidates exist while a load adds cells.
    u_.tail = u_.liveEnd;
    ++u_.population;
    c_.population = u_.population;
    return true;
  }

  bool FinishLoad(StepHost& host) override {
    Operation op(*this, host);
    u_.tail = u_.liveEnd;
    // The whole live part is passed as births with an empty death run, so every loaded cell adds 1
    // around itself and missing neighbours become candidates. Running it twice would double the
    // counts.
    return detail::UpdateNeighboursWith(u_, kHeadLink, u_.liveEnd, op);
  }

  Centre FindCentre() const override { return life::FindCentre(u_); }

  void Recentre() override {
    ++stamp_;
    life::Recentre(u_);
  }

  bool IsLive(int32_t x, int32_t y) const override {
    // No node means not live, which spares the walk; a node found may still be a candidate, so the
    // live part decides.
    if (Lookup(u_, x, y) == kNull) return false;
    bool live = false;
    ForEachLive(u_, [&](const CellNode& n) { live |= n.x == x && n.y == y; });
    return live;
  }

  void VisitLive(LiveVisitor& v) const override {
    Point batch[256];
    size_t k = 0;
    ForEachLive(u_, [&](const CellNode& n) {
      batch[k++] = {n.x, n.y};
      if (k == 256) {
        v.Cells(batch, k);
        k = 0;
      }
    });
    // The last partial batch: 600 cells arrive as 256, 256 and 88.
    if (k != 0) v.Cells(batch, k);
  }

  // n counts from 0 in list order. After n = 100, asking for 101 follows one link, while asking
  // for 50 starts again at the head. The cursor is shared mutable state, so concurrent calls on
  // one engine would race despite the const.
  bool LiveCellAt(uint32_t n, Point& out) const override {
    // One remembered walk makes a page, or a walk in order, cost one pass.
    if (walkStamp_ != stamp_ || n < walkPassed_) {
      walkStamp_ = stamp_;
      walkPassed_ = 0;
      walkLink_ = kHeadLink;
    }
    while (walkLink_ != u_.liveEnd && walkPassed_ < n) {
      walkLink_ = u_.Link(walkLink_);
      ++walkPassed_;
    }
    if (walkLink_ == u_.liveEnd) return false;
    const CellNode& node = u_.Node(u_.Link(walkLink_));
    out = {node.x, node.y};
    return true;
  }

  bool ListNodes(NodeVisitor& v) const override {
    ListedNode batch[256];
    size_t k = 0;
    bool live = u_.liveEnd != kHeadLink;
    for (LinkCursor c = kHeadLink; u_.Link(c) != kNull;) {
      const NodeRef n = u_.Link(c);
      batch[k++] = {u_.Node(n).x, u_.Node(n).y, live};
      if (k == 256) {
        v.Nodes(batch, k);
        k = 0;
      }
      c = n;
      // Cleared only after the node at liveEnd has been batched, since that node is the last live
      // one.
      if (c == u_.liveEnd) live = false;
    }
    if (k != 0) v.Nodes(batch, k);
    return true;
  }

  // Live nodes must all precede the candidates, the order ListNodes gives: a live node resets tail
  // to liveEnd, which would be wrong with candidates behind it. Counts start at 0.
  bool AdoptNodes(const ListedNode* nodes, size_t count) override {
    ++stamp_;
    for (size_t i = 0; i < count; ++i) {
      if (nodes[i].live) {
        // The live part comes first: no candidate is in the list yet.
        if (!InsertNode(u_, nodes[i].x, nodes[i].y, u_.liveEnd, 0)) return false;
        u_.tail = u_.liveEnd;
        ++u_.population;
      } else if (!InsertNode(u_, nodes[i].x, nodes[i].y, u_.tail, 0)) {
        return false;
      }
    }
    c_.population = u_.population;
    return true;
  }

  void AdoptionDone(bool counted) override {
    c_.population = u_.population;
    // With counted false the counts stay as they are. Otherwise each live cell adds 1 to those
    // neighbours that have nodes; none are inserted, and the counts must start at 0.
    if (!counted) return;
    for (LinkCursor c = kHeadLink; c != u_.liveEnd; c = u_.Link(c)) {
      const CellNode& node = u_.Node(u_.Link(c));
      for (const Offset& o : NeighbourOffsets) {
        const NodeRef m = Lookup(u_, detail::Wrap(node.x, o.dx), detail::Wrap(node.y, o.dy));
        if (m != kNull) ++u_.Node(m).neighbours;
      }
    }
  }

  void SetNodeCap(uint64_t maxNodes) override { life::SetNodeCap(u_, maxNodes); }
  uint64_t NodeCap() const override { return life::NodeCap(u_); }
  uint64_t NodesInUse() const override { return life::NodesInUse(u_); }
  uint64_t StoreBytes() const override { return life::StoreBytes(u_); }
  std::string SelfCheck(bool countsExact) const override;

 private:
  // Brings the World's counters to the list's and back around the host's calls.
  struct Operation final : StepHost {
    Operation(ListEngine& e, StepHost& h) : e(e), host(h) {
      ++e.stamp_;
      e.Pull();
    }
    // Runs on every return path, so a failed operation publishes its counters too.
    ~Operation() override { e.Push(); }
    template <typename F>
    void Call(F&& f) {
      // Push lets the host read current values; Pull afterwards keeps what the host wrote from
      // being overwritten by the next Push.
      e.Push();
      f();
      e.Pull();
    }
    // Forwarded without a sync: a step changes no counters during its cell passes. Counter changes
    // a host makes here are lost at the next Push.
    void DrawCell(int32_t x, int32_t y, uint8_t colour) override { host.DrawCell(x, y, colour); }
    void BeginCellPasses() override {
      Call([&] { host.BeginCellPasses(); });
    }
    void EndCellPasses() override {
      Call([&] { host.EndCellPasses(); });
    }
    void RequestStop() override {
      Call([&] { host.RequestStop(); });
    }
    void GenerationCounted() override {
      Call([&] { host.GenerationCounted(); });
    }
    void UpdateStarted() override {
      Call([&] { host.UpdateStarted(); });
    }
    void CellHandled() override {
      Call([&] { host.CellHandled(); });
    }
    void UpdateFinished() override {
      Call([&] { host.UpdateFinished(); });
    }
    void OutOfMemory() override {
      Call([&] { host.OutOfMemory(); });
    }
    ListEngine& e;
    StepHost& host;
  };

  void Push() {
    c_.population = u_.population;
    c_.changeCount = u_.changeCount;
    c_.generation = u_.generation;
    c_.progressCount = u_.progressCount;
  }
  // Population is not read back, because the list alone decides it.
  void Pull() {
    u_.changeCount = c_.changeCount;
    u_.generation = c_.generation;
    u_.progressCount = c_.progressCount;
  }

  Universe u_;
  uint64_t stamp_ = 0;  // raised by every change of the list
  // Differs from the initial stamp_, so the first LiveCellAt call starts at the head.
  mutable uint64_t walkStamp_ = ~uint64_t(0);
  mutable uint32_t walkPassed_ = 0;
  mutable LinkCursor walkLink_ = kHeadLink;
};

// An empty string means that every check passed.
std::string ListEngine::SelfCheck(bool countsExact) const {
  // Walk the whole list once: no cycles, the cursors on it, the chains holding
  // every node exactly once, the population and (when asked) every count.
  const uint64_t limit = life::NodesInUse(u_) + 1;
  uint64_t seen = 0, live = 0;
  bool inLive = u_.liveEnd != kHeadLink;
  bool tailSeen = u_.tail == kHeadLink, liveEndSeen = u_.liveEnd == kHeadLink;
  for (LinkCursor c = kHeadLink; u_.Link(c) != kNull;) {
    const NodeRef n = u_.Link(c);
    if (++seen > limit) return "the list does not end";
    if (inLive) ++live;
    // Lookup yields one node per position, so of two nodes at the same place at least one fails
    // here.
    if (Lookup(u_, u_.Node(n).x, u_.Node(n).y) != n) return "a node is missing from its chain or doubled";
    c = n;
    if (c == u_.liveEnd) {
      inLive = false;
      liveEndSeen = true;
    }
    if (c == u_.tail) tailSeen = true;
  }
  if (!liveEndSeen) return "liveEnd is not on the list";
  if (!tailSeen) return "tail is not on the list";
  if (u_.Link(u_.tail) != kNull) return "tail does not hold the last link";
  if (seen != life::NodesInUse(u_)) return "nodes in use differ from the list";
  if (live != uint64_t(uint32_t(u_.population))) return "population differs from the live part";
  if (countsExact) {
    // Lookup also finds candidates, so this set tells which neighbours are live.
    std::unordered_set<NodeRef> liveNodes;
    for (LinkCursor c = kHeadLink; c != u_.liveEnd; c = u_.Link(c)) liveNodes.insert(u_.Link(c));
    for (LinkCursor c = kHeadLink; u_.Link(c) != kNull; c = u_.Link(c)) {
      const CellNode& node = u_.Node(u_.Link(c));
      int k = 0;
      for (const Offset& o : NeighbourOffsets)
        k += liveNodes.count(Lookup(u_, detail::Wrap(node.x, o.dx), detail::Wrap(node.y, o.dy))) != 0;
      if (k != node.neighbours) return "a neighbour count is wrong";
    }
  }
  return {};
}

}  // namespace

std::unique_ptr<Engine> MakeListEngine(Counters& counters) { return std::make_unique<ListEngine>(counters); }

const Universe* ListStoreOf(const Engine& e) {
  // The pointer form of the cast gives null for another engine instead of throwing.
  const auto* l = dynamic_cast<const ListEngine*>(&e);
  return l ? &l->store() : nullptr;
}

uint64_t ListPoolRoom(const Engine& e) {
  const Universe* u = ListStoreOf(e);
  return u ? NodeCapacity(*u) : 0;
}

}  // namespace life
