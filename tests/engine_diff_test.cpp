// Every engine against the reference list engine: the same operations on two
// Worlds, and after each one everything the program or its user can see is
// compared: the live cells in list order, the counters, the node count, what
// the host was told and with which counters, the cells drawn, and the area
// queries against a naive count. With one engine built the list runs against
// itself, which still checks the queries and the harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "formats/readers.h"
#include "formats/store_sink.h"
#include "life/list/list_engine.h"
#include "life/tiles/tiles_engine.h"
#include "life/work_pool.h"
#include "life/world.h"

namespace {

using life::Point;
using life::World;

constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;

int32_t Add(int32_t a, int64_t b) { return int32_t(uint32_t(a) + uint32_t(uint64_t(b))); }
uint64_t Key(Point p) { return (uint64_t(uint32_t(p.x)) << 32) | uint32_t(p.y); }
using KeySet = std::unordered_set<uint64_t>;

std::string Str(Point p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

std::vector<Point> Live(const World& w) {
  std::vector<Point> v;
  life::ForEachLive(w, [&](const Point& c) { v.push_back(c); });
  return v;
}

uint64_t Digest(const World& w) {
  uint64_t h = 1469598103934665603ull;
  life::ForEachLive(w, [&](const Point& c) { h = (h ^ Key(c)) * 1099511628211ull; });
  return h;
}

// A square of the plane by its first cell; it may wrap at the 32-bit edges.
struct Window {
  int32_t x0, y0;
  uint32_t side;
  bool Holds(Point c) const { return uint32_t(c.x) - uint32_t(x0) < side && uint32_t(c.y) - uint32_t(y0) < side; }
};

// Field windows around where a sequence's pattern lives, of the sizes the zoom gives and smaller.
std::vector<Window> WindowsAround(Point a) {
  return {{Add(a.x, -4), Add(a.y, -4), 8},
          {Add(a.x, -20), Add(a.y, -20), 40},
          {a.x, a.y, 105},
          {Add(a.x, -210), Add(a.y, -210), 420},
          {Add(a.x, -60), Add(a.y, 10), 70}};
}

// ---- What the host is told ----

enum class Call : uint8_t { BeginPasses, EndPasses, Stop, Counted, UpdateStarted, Handled, UpdateFinished, NoMemory };
const char* Name(Call c) {
  static const char* names[] = {"BeginCellPasses", "EndCellPasses", "RequestStop",    "GenerationCounted",
                                "UpdateStarted",   "CellHandled",   "UpdateFinished", "OutOfMemory"};
  return names[int(c)];
}

// What the World answers while the host has control: what a scroll, a zoom
// or a redraw served there would see. A field is 0 where it was not asked.
struct Answers {
  uint64_t isLive = 0;     // bit k: IsLive of the k-th probed cell
  uint64_t counts = 0;     // CountLiveIn over the field windows, mixed
  uint64_t blocks = 0;     // MarkOccupiedBlocks over a few views, mixed
  uint64_t cells = 0;      // VisitCells as a set (order-free), mixed
  int32_t cx = 0, cy = 0;  // FindCentre, with a live cell
  bool operator==(const Answers&) const = default;
};

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h ^= h >> 31;
  return h * 0xBF58476D1CE4E5B9ull;
}

// Every cell once, in any order: the same sum whatever the order.
uint64_t CellSetHash(const World& w) {
  uint64_t sum = 0, n = 0;
  life::ForEachCell(w, [&](const Point& c) {
    sum += Mix(0, Key(c));
    ++n;
  });
  return Mix(sum, n);
}

struct Seen {
  Call call;
  // The counters as the host reads them; not taken where the program reads none.
  int32_t population = 0, generation = 0, changeCount = 0, progressCount = 0;
  // The live part in order, where the program may walk it (a scroll or zoom
  // served during the update, the speed wait); 0 where it never does.
  uint64_t live = 0;
  Answers answers;
  bool operator==(const Seen&) const = default;
};

std::string Describe(const Seen& s) {
  std::ostringstream o;
  const Answers& a = s.answers;
  o << Name(s.call) << " population " << s.population << " generation " << s.generation << " changeCount "
    << s.changeCount << " progressCount " << s.progressCount << " live digest " << s.live << "; answers: IsLive bits "
    << a.isLive << " CountLiveIn " << a.counts << " MarkOccupiedBlocks " << a.blocks << " VisitCells " << a.cells
    << " FindCentre " << Str({a.cx, a.cy});
  return o.str();
}

using Change = std::tuple<int32_t, int32_t, uint8_t>;

// The drawing between two host calls: cells made live or empty (in any
// order), and the survivors reported, which may be fewer than all: only
// whether one lay outside a field window matters (the red frame).
struct Segment {
  std::vector<Change> changes;
  std::vector<Point> survivors;
  uint32_t survivorOutside = 0;  // bit k: a survivor outside window k
};

// What the host asks of the survivors: every one, or (as the program does)
// one outside its window at least when any lies there, or none.
struct Wanted {
  life::SurvivorReports reports = life::SurvivorReports::Every;
  size_t window = 0;  // for OneOutside
  bool walks = true;  // the host walks the live part where the program may
};

class Probe final : public life::StepHost {
 public:
  Probe(const World& w, const std::vector<Window>& windows, Wanted wanted = {})
      : wanted(wanted), w_(w), windows_(windows) {
    segments.emplace_back();
  }

  life::SurvivorReports SurvivorsWanted(life::CellWindow& cw) const override {
    const Window& win = windows_[wanted.window];
    cw = {win.x0, win.y0, win.side, win.side};
    return wanted.reports;
  }

  void DrawCell(int32_t x, int32_t y, uint8_t colour) override {
    Segment& s = segments.back();
    if (colour != 0) {
      s.changes.emplace_back(x, y, colour);
      // Probed later: only cells both engines must have told.
      if (wanted.reports != life::SurvivorReports::OneOutside || windows_[wanted.window].Holds({x, y}))
        changed_.push_back(Key({x, y}));
      return;
    }
    s.survivors.push_back({x, y});
    for (size_t k = 0; k < windows_.size(); ++k)
      if (!windows_[k].Holds({x, y})) s.survivorOutside |= 1u << k;
  }
  void BeginCellPasses() override { Note(Call::BeginPasses, false, false); }
  void EndCellPasses() override { Note(Call::EndPasses, false, false); }
  void RequestStop() override { Note(Call::Stop, false, false); }
  void GenerationCounted() override { Note(Call::Counted, true, false); }
  void UpdateStarted() override {
    handled_ = 0;
    Note(Call::UpdateStarted, true, false);
  }
  void CellHandled() override {
    ++handled_;
    // A walk at every call would make the test quadratic: the first few and then ever rarer.
    Note(Call::Handled, true, (handled_ & (handled_ - 1)) == 0);
  }
  void UpdateFinished() override { Note(Call::UpdateFinished, true, true); }
  void OutOfMemory() override { Note(Call::NoMemory, true, false); }

  const Wanted wanted;
  const std::vector<Window>& windows() const { return windows_; }
  std::vector<Seen> calls;
  std::vector<Segment> segments;  // one more than calls: before the first, after each

 private:
  void Note(Call c, bool counters, bool walk) {
    Seen s{c, 0, 0, 0, 0, 0, {}};
    if (counters) {
      s.population = w_.population;
      s.generation = w_.generation;
      s.changeCount = w_.changeCount;
      s.progressCount = w_.progressCount;
    }
    if (walk && wanted.walks) s.live = Digest(w_);
    // Every call is asked the cheap questions; the ones that cost a walk of
    // every cell, at each call but the cells handled, of which the first few
    // and then ever rarer.
    const bool handled = c == Call::Handled;
    if (!handled) Probed();
    const bool all = !handled || (handled_ & (handled_ - 1)) == 0;
    if (handled && cacheDuringUpdate) {
      // The reference's cells do not change while it adjusts counts.
      s.answers = last_;
      if (!all) {
        s.answers.isLive &= 0xFF;
        s.answers.blocks = s.answers.cells = 0;
        s.answers.cx = s.answers.cy = 0;
      }
    } else {
      s.answers = Ask(all);
    }
    if (!handled) last_ = s.answers;
    calls.push_back(s);
    segments.emplace_back();
  }

  // The cells probed by IsLive: those the operation changed so far (the
  // first and last few in a fixed order, so that both worlds ask the same),
  // and a corner of each window.
  void Probed() {
    std::sort(changed_.begin(), changed_.end());
    changed_.erase(std::unique(changed_.begin(), changed_.end()), changed_.end());
    probed_.clear();
    for (size_t k = 0; k < changed_.size(); ++k)
      if (k < 24 || k + 24 >= changed_.size())
        probed_.push_back({int32_t(changed_[k] >> 32), int32_t(uint32_t(changed_[k]))});
    for (const Window& win : windows_) probed_.push_back({win.x0, win.y0});
  }

  Answers Ask(bool all) const {
    Answers a;
    // The list answers IsLive with a walk: a few cells at the calls asked often.
    for (size_t k = 0; k < probed_.size() && k < (all ? 64u : 8u); ++k)
      a.isLive |= uint64_t(w_.IsLive(probed_[k].x, probed_[k].y)) << k;
    for (const Window& win : windows_) a.counts = Mix(a.counts, w_.CountLiveIn(win.x0, win.y0, win.side, win.side));
    if (!all) return a;
    const struct {
      int32_t x0, y0;
      int shift, w, h;
    } views[] = {{windows_[1].x0, windows_[1].y0, 0, 40, 40},
                 {windows_[3].x0, windows_[3].y0, 2, 105, 105},
                 {Add(windows_[0].x0, 3), Add(windows_[0].y0, -5), 1, 13, 3},
                 {kMin, kMin, 26, 64, 64}};
    std::vector<uint8_t> out;
    for (const auto& v : views) {
      out.assign(size_t(v.w) * size_t(v.h), 2);
      w_.MarkOccupiedBlocks(v.x0, v.y0, v.shift, v.w, v.h, out.data());
      for (size_t i = 0; i < out.size(); ++i)
        if (out[i]) a.blocks = Mix(a.blocks, i * 3 + out[i]);
    }
    a.cells = CellSetHash(w_);
    if (w_.population != 0) {
      const life::Centre centre = w_.FindCentre();
      a.cx = centre.x;
      a.cy = centre.y;
    }
    return a;
  }

 public:
  bool cacheDuringUpdate = false;

 private:
  const World& w_;
  const std::vector<Window>& windows_;
  uint64_t handled_ = 0;
  std::vector<uint64_t> changed_;
  std::vector<Point> probed_;
  Answers last_;
};

// The first difference between what two hosts were told, or "".
std::string CompareHosts(Probe& ref, Probe& other, const KeySet& liveBefore, const KeySet& liveAfter) {
  const size_t n = std::min(ref.calls.size(), other.calls.size());
  for (size_t i = 0; i <= n; ++i) {
    Segment& a = ref.segments[i];
    Segment& b = other.segments[i];
    std::sort(a.changes.begin(), a.changes.end());
    std::sort(b.changes.begin(), b.changes.end());
    const std::string where = "before host call " + std::to_string(i) + ": ";
    // A host that sees outside its window only whether anything lives there
    // is owed the changes inside; any told outside must be real ones.
    const bool windowed = ref.wanted.reports == life::SurvivorReports::OneOutside;
    const Window& seen = ref.windows()[ref.wanted.window];
    if (windowed && !std::includes(a.changes.begin(), a.changes.end(), b.changes.begin(), b.changes.end()))
      return where + "a cell drawn as made live or empty that the reference did not change";
    auto livesOutside = [&](const Segment& s) {
      if (s.survivorOutside >> ref.wanted.window & 1) return true;
      for (const Change& c : s.changes)
        if (std::get<2>(c) == 4 && !seen.Holds({std::get<0>(c), std::get<1>(c)})) return true;
      return false;
    };
    if (windowed) {
      if (livesOutside(a) != livesOutside(b))
        return where + "a live cell outside the field window in " + (livesOutside(a) ? "the reference" : "the other") +
               " only";
      for (Segment* s : {&a, &b})
        s->changes.erase(std::remove_if(s->changes.begin(), s->changes.end(),
                                        [&](const Change& c) {
                                          return !seen.Holds({std::get<0>(c), std::get<1>(c)});
                                        }),
                         s->changes.end());
    }
    if (a.changes != b.changes) {
      std::ostringstream o;
      o << where << a.changes.size() << " cells made live or empty in the reference, " << b.changes.size()
        << " in the other";
      for (size_t k = 0; k < std::max(a.changes.size(), b.changes.size()); ++k) {
        if (k < a.changes.size() && k < b.changes.size() && a.changes[k] == b.changes[k]) continue;
        auto text = [](const std::vector<Change>& v, size_t k) {
          if (k >= v.size()) return std::string("none");
          return Str({std::get<0>(v[k]), std::get<1>(v[k])}) + " colour " + std::to_string(std::get<2>(v[k]));
        };
        o << "; first differing: " << text(a.changes, k) << " against " << text(b.changes, k);
        break;
      }
      return o.str();
    }
    // The reference reports every survivor; the other what was asked, or more.
    const uint32_t mask = ref.wanted.reports == life::SurvivorReports::Every ? ~0u : 0u;
    if ((a.survivorOutside & mask) != (b.survivorOutside & mask))
      return where + "survivors outside the field windows: reference mask " + std::to_string(a.survivorOutside) +
             ", other " + std::to_string(b.survivorOutside) + " (compared: " + std::to_string(mask) + ")";
    for (const Point& c : b.survivors)
      if (!liveBefore.count(Key(c)) || !liveAfter.count(Key(c)))
        return where + "a survivor drawn that did not survive: " + Str(c);
    if (i == n) break;
    if (!(ref.calls[i] == other.calls[i]))
      return "host call " + std::to_string(i) + ": reference " + Describe(ref.calls[i]) + "; other " +
             Describe(other.calls[i]);
  }
  if (ref.calls.size() != other.calls.size()) {
    const bool refLonger = ref.calls.size() > other.calls.size();
    const Seen& extra = refLonger ? ref.calls[n] : other.calls[n];
    return std::to_string(ref.calls.size()) + " host calls in the reference, " + std::to_string(other.calls.size()) +
           " in the other; the first extra (" + (refLonger ? "reference" : "other") + "): " + Describe(extra);
  }
  return {};
}

// ---- Naive references for the area queries ----

uint64_t NaiveCount(const std::vector<Point>& live, int32_t x0, int32_t y0, uint32_t w, uint32_t h) {
  uint64_t n = 0;
  for (const Point& c : live) n += uint32_t(c.x) - uint32_t(x0) < w && uint32_t(c.y) - uint32_t(y0) < h;
  return n;
}

std::vector<uint8_t> NaiveBlocks(const std::vector<Point>& live, int32_t x0, int32_t y0, int shift, int w, int h) {
  std::vector<uint8_t> out(size_t(w) * size_t(h), 0);
  for (const Point& c : live) {
    const uint64_t i = (uint32_t(c.x) - uint32_t(x0)) >> shift, j = (uint32_t(c.y) - uint32_t(y0)) >> shift;
    if (i < uint64_t(w) && j < uint64_t(h)) out[j * w + i] = 1;
  }
  return out;
}

struct BlockQuery {
  int32_t x0, y0;
  int shift, w, h;
};

std::vector<BlockQuery> BlockQueries(const std::vector<Window>& windows) {
  std::vector<BlockQuery> q;
  for (const Window& win : windows) {
    for (int shift : {0, 2, 5}) {
      const int n = int((win.side + (1u << shift) - 1) >> shift);
      q.push_back({win.x0, win.y0, shift, n, n});
    }
    q.push_back({Add(win.x0, 3), Add(win.y0, -5), 1, 13, 3});  // unaligned, not square
  }
  // The whole plane in coarse blocks, across both edges.
  q.push_back({kMin, kMin, 26, 64, 64});
  q.push_back({0, 0, 31, 2, 2});
  q.push_back({Add(windows[0].x0, 7), Add(windows[0].y0, 1), 28, 16, 16});
  q.push_back({kMax, kMax, 12, 8, 8});
  return q;
}

// ---- The state both worlds must agree on ----

struct State {
  std::vector<Point> live;
  KeySet liveSet;
  uint64_t checks = 0;
};

std::string CompareWorlds(const World& ref, const World& other, const std::vector<Window>& windows, bool countsExact,
                          State& state) {
  ++state.checks;
  state.live = Live(ref);
  const std::vector<Point>& live = state.live;
  state.liveSet.clear();
  for (const Point& c : live) state.liveSet.insert(Key(c));
  const std::vector<Point> otherLive = Live(other);
  if (otherLive != live) {
    std::ostringstream o;
    o << "live cells in list order differ: " << live.size() << " in the reference, " << otherLive.size()
      << " in the other";
    for (size_t k = 0; k < std::min(live.size(), otherLive.size()); ++k)
      if (!(live[k] == otherLive[k])) {
        o << "; first at " << k << ": " << Str(live[k]) << " against " << Str(otherLive[k]);
        break;
      }
    return o.str();
  }
  if (state.liveSet.size() != live.size()) return "the reference lists a live cell twice";
  auto counters = [](const World& w) {
    return std::make_tuple(w.population, w.generation, w.changeCount, w.progressCount, w.name);
  };
  if (counters(ref) != counters(other)) {
    std::ostringstream o;
    o << "counters (population, generation, changeCount, progressCount, name): reference " << ref.population << " "
      << ref.generation << " " << ref.changeCount << " " << ref.progressCount << " '" << ref.name << "', other "
      << other.population << " " << other.generation << " " << other.changeCount << " " << other.progressCount << " '"
      << other.name << "'";
    return o.str();
  }
  if (uint32_t(ref.population) != live.size()) return "the population is not the number of live cells";
  if (ref.NodesInUse() != other.NodesInUse())
    return "nodes in use: reference " + std::to_string(ref.NodesInUse()) + ", other " +
           std::to_string(other.NodesInUse());
  for (const World* w : {&ref, &other}) {
    const std::string who = w == &ref ? "reference: " : "other: ";
    // Checking every count is a walk with a lookup a neighbour: not after every generation.
    const std::string check = w->SelfCheck(countsExact && state.checks % 8 == 0);
    if (!check.empty()) return who + "self-check: " + check;

    // The organism list: walks in order, then pages from the end, one past
    // the end, a page in the middle, and back to the start.
    Point c;
    for (uint32_t n = 0; n < live.size(); ++n)
      if (!w->LiveCellAt(n, c) || !(c == live[n])) return who + "LiveCellAt(" + std::to_string(n) + ") in a walk";
    const uint32_t size = uint32_t(live.size());
    std::vector<uint32_t> probes;
    for (uint32_t n = size > 20 ? size - 20 : 0; n < size; ++n) probes.push_back(n);
    for (uint32_t n = size; n-- > (size > 5 ? size - 5 : 0);) probes.push_back(n);
    probes.push_back(size);
    probes.push_back(size + 7);
    for (uint32_t n = size / 2; n < std::min(size, size / 2 + 20); ++n) probes.push_back(n);
    probes.push_back(0);
    probes.push_back(size / 3);
    for (uint32_t n : probes) {
      const bool got = w->LiveCellAt(n, c);
      if (got != (n < size) || (got && !(c == live[n])))
        return who + "LiveCellAt(" + std::to_string(n) + ") of " + std::to_string(size);
    }

    // IsLive on some live cells, all their neighbours, and the window corners.
    std::vector<Point> cells;
    const size_t stride = std::max<size_t>(1, live.size() / 64);
    for (size_t k = 0; k < live.size(); k += stride)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) cells.push_back({Add(live[k].x, dx), Add(live[k].y, dy)});
    for (const Window& win : windows) {
      cells.push_back({win.x0, win.y0});
      cells.push_back({Add(win.x0, win.side - 1), Add(win.y0, win.side / 2)});
    }
    // The list answers IsLive with a walk: it gets a few, another engine all.
    if (w->Kind() == "list" && cells.size() > 12) cells.resize(12);
    for (const Point& p : cells)
      if (w->IsLive(p.x, p.y) != (state.liveSet.count(Key(p)) != 0)) return who + "IsLive" + Str(p);

    for (const Window& win : windows) {
      const uint64_t want = NaiveCount(live, win.x0, win.y0, win.side, win.side);
      if (w->CountLiveIn(win.x0, win.y0, win.side, win.side) != want)
        return who + "CountLiveIn at " + Str({win.x0, win.y0}) + " side " + std::to_string(win.side);
    }
    const std::tuple<int32_t, int32_t, uint32_t, uint32_t> rects[] = {
        {kMin, kMin, UINT32_MAX, UINT32_MAX}, {windows[0].x0, kMin, 1, UINT32_MAX}, {kMax, kMax, 2, 3}, {0, 0, 0, 9}};
    for (const auto& [x0, y0, rw, rh] : rects)
      if (w->CountLiveIn(x0, y0, rw, rh) != NaiveCount(live, x0, y0, rw, rh))
        return who + "CountLiveIn at " + Str({x0, y0}) + " " + std::to_string(rw) + " x " + std::to_string(rh);
    for (const BlockQuery& q : BlockQueries(windows)) {
      std::vector<uint8_t> got(size_t(q.w) * size_t(q.h), 7);
      w->MarkOccupiedBlocks(q.x0, q.y0, q.shift, q.w, q.h, got.data());
      if (got != NaiveBlocks(live, q.x0, q.y0, q.shift, q.w, q.h))
        return who + "MarkOccupiedBlocks at " + Str({q.x0, q.y0}) + " shift " + std::to_string(q.shift) + " " +
               std::to_string(q.w) + " x " + std::to_string(q.h);
    }
  }
  if (ref.population != 0) {
    const life::Centre a = ref.FindCentre(), b = other.FindCentre();
    if (a.x != b.x || a.y != b.y) return "FindCentre: reference " + Str({a.x, a.y}) + ", other " + Str({b.x, b.y});
  }
  return {};
}

// ---- Operations, applied alike to both worlds ----

struct Pair {
  World ref{"list"};
  World other;
  std::vector<Window> windows;
  State state;
  std::vector<Point> birth;  // generation 0 as a run starting there would save it
  bool countsExact = true;   // false after out of memory, until a clear
  std::vector<Point> kept;   // for undo
  int32_t keptGeneration = 0;
  Pair(std::string_view kind, Point anchor) : other(kind), windows(WindowsAround(anchor)) {}
  Pair(World::MakeFn make, Point anchor) : other("planted", make), windows(WindowsAround(anchor)) {}
};

using Run = std::function<std::string(Pair&)>;
struct Op {
  std::string what;
  Run run;
};

// Runs f on both worlds, each with its own host, and compares the hosts.
template <typename F>
std::string OnBoth(Pair& p, F&& f, Wanted wanted = {}) {
  const KeySet before = p.state.liveSet;
  Probe a(p.ref, p.windows, wanted), b(p.other, p.windows, wanted);
  a.cacheDuringUpdate = true;
  auto ra = f(p.ref, a);
  auto rb = f(p.other, b);
  if (!(ra == rb)) return "the operation's results differ";
  for (const Seen& s : a.calls)
    if (s.call == Call::NoMemory) p.countsExact = false;
  KeySet after;
  life::ForEachLive(p.ref, [&](const Point& c) { after.insert(Key(c)); });
  return CompareHosts(a, b, before, after);
}

Op Step(int n) {
  return {"step x" + std::to_string(n), [n](Pair& p) -> std::string {
            for (int g = 0; g < n; ++g) {
              // No generation is computed from incomplete counts.
              if (!p.countsExact) return {};
              if (p.ref.generation == 0 && p.ref.population != 0) p.birth = p.state.live;
              // The hosts take turns at what they ask of the survivors.
              const uint32_t turn = uint32_t(p.ref.generation) + uint32_t(g);
              Wanted wanted;
              if (turn % 3 == 1) wanted = {life::SurvivorReports::OneOutside, (turn / 3) % p.windows.size()};
              if (turn % 3 == 2) wanted.reports = life::SurvivorReports::None;
              std::string d = OnBoth(
                  p,
                  [](World& w, Probe& h) {
                    w.Step(h);
                    return 0;
                  },
                  wanted);
              if (d.empty()) d = CompareWorlds(p.ref, p.other, p.windows, p.countsExact, p.state);
              if (!d.empty()) return "generation " + std::to_string(p.ref.generation) + ": " + d;
              if (p.ref.population == 0) return {};
            }
            return {};
          }};
}

// Generations whose host always sees outside one window only as a whole:
// whether a live cell lies outside must be told at the very generation the
// first one gets there, a birth by then.
Op StepWatchingOneWindow(int n, size_t window) {
  return {"step x" + std::to_string(n) + " watching window " + std::to_string(window),
          [n, window](Pair& p) -> std::string {
            for (int g = 0; g < n && p.countsExact; ++g) {
              std::string d = OnBoth(p,
                                     [](World& w, Probe& h) {
                                       w.Step(h);
                                       return 0;
                                     },
                                     {life::SurvivorReports::OneOutside, window});
              if (d.empty()) d = CompareWorlds(p.ref, p.other, p.windows, p.countsExact, p.state);
              if (!d.empty()) return "generation " + std::to_string(p.ref.generation) + ": " + d;
            }
            return {};
          }};
}

// Generations that nobody walks in order: each compared by what the host
// sees and by the cells' places alone, the order only after the last, so an
// engine that keeps the order lazily must bring it up many generations at once.
Op StepUnwatched(int n) {
  return {"step x" + std::to_string(n) + " unwatched", [n](Pair& p) -> std::string {
            for (int g = 0; g < n && p.countsExact; ++g) {
              const uint32_t turn = uint32_t(p.ref.generation);
              Wanted wanted;
              if (turn % 2 == 0) wanted = {life::SurvivorReports::OneOutside, (turn / 2) % p.windows.size()};
              wanted.walks = false;
              std::string d = OnBoth(
                  p,
                  [](World& w, Probe& h) {
                    w.Step(h);
                    return 0;
                  },
                  wanted);
              p.state.liveSet.clear();
              life::ForEachLive(p.ref, [&](const Point& c) { p.state.liveSet.insert(Key(c)); });
              if (d.empty() && (p.ref.population != p.other.population || p.ref.generation != p.other.generation))
                d = "population or generation";
              for (const Window& win : p.windows)
                if (d.empty() && p.ref.CountLiveIn(win.x0, win.y0, win.side, win.side) !=
                                     p.other.CountLiveIn(win.x0, win.y0, win.side, win.side))
                  d = "CountLiveIn";
              if (d.empty() && p.ref.population != 0) {
                const life::Centre a = p.ref.FindCentre(), b = p.other.FindCentre();
                if (a.x != b.x || a.y != b.y) d = "FindCentre";
              }
              if (!d.empty()) return "generation " + std::to_string(p.ref.generation) + ": " + d;
              if (p.ref.population == 0) break;
            }
            return CompareWorlds(p.ref, p.other, p.windows, p.countsExact, p.state);
          }};
}

// Generations watched but not walked, so that an engine that keeps the order
// behind the cells may fall far behind; at random moments someone reads the
// order (a cell at a random place of the list, the node count) and, now and
// then, everything.
Op StepReadingAtRandom(int n, uint32_t seed) {
  return {"step x" + std::to_string(n) + " reading at random", [n, seed](Pair& p) -> std::string {
            std::mt19937 rng(seed);
            for (int g = 0; g < n && p.countsExact; ++g) {
              Wanted wanted;
              wanted.reports = life::SurvivorReports::None;
              wanted.walks = false;
              std::string d = OnBoth(
                  p,
                  [](World& w, Probe& h) {
                    w.Step(h);
                    return 0;
                  },
                  wanted);
              if (d.empty() && (p.ref.population != p.other.population || p.ref.generation != p.other.generation))
                d = "population or generation";
              if (d.empty() && rng() % 16 == 0 && p.ref.NodesInUse() != p.other.NodesInUse())
                d = "nodes in use: reference " + std::to_string(p.ref.NodesInUse()) + ", other " +
                    std::to_string(p.other.NodesInUse());
              if (d.empty() && p.ref.population != 0 && rng() % 24 == 0) {
                const uint32_t at = rng() % uint32_t(p.ref.population);
                Point a{}, b{};
                if (!p.ref.LiveCellAt(at, a) || !p.other.LiveCellAt(at, b) || !(a == b))
                  d = "live cell " + std::to_string(at) + ": reference " + Str(a) + ", other " + Str(b);
              }
              if (d.empty() && rng() % 97 == 0) d = CompareWorlds(p.ref, p.other, p.windows, p.countsExact, p.state);
              p.state.liveSet.clear();
              life::ForEachLive(p.ref, [&](const Point& c) { p.state.liveSet.insert(Key(c)); });
              if (!d.empty()) return "generation " + std::to_string(p.ref.generation) + ": " + d;
              if (p.ref.population == 0) break;
            }
            return CompareWorlds(p.ref, p.other, p.windows, p.countsExact, p.state);
          }};
}

void SetAllowance(Pair& p, uint64_t smallStore, uint64_t perNode, uint32_t recheckEvery) {
  life::SetTilesAllowance(const_cast<life::Engine&>(p.other.Impl()), smallStore, perNode, recheckEvery);
}

// Generations for a host that watches nothing (the batch program's): an
// engine may leave out what it would draw and poll, so only the counters are
// compared at each, everything after the last. Then, before anyone asks for
// the order, perhaps the store handed to the list (it catches up there).
Op StepQuietly(int n, bool handOver = false) {
  return {"step x" + std::to_string(n) + " quietly" + (handOver ? ", then to the list" : ""),
          [n, handOver](Pair& p) -> std::string {
            struct Silent final : life::StepHost {
              bool Quiet() const override { return true; }
              life::SurvivorReports SurvivorsWanted(life::CellWindow&) const override {
                return life::SurvivorReports::None;
              }
              void OutOfMemory() override { failed = true; }
              bool failed = false;
            };
            for (int g = 0; g < n && p.countsExact; ++g) {
              Silent a, b;
              p.ref.Step(a);
              p.other.Step(b);
              if (a.failed) p.countsExact = false;
              if (a.failed != b.failed || p.ref.population != p.other.population ||
                  p.ref.generation != p.other.generation || p.ref.changeCount != p.other.changeCount)
                return "generation " + std::to_string(p.ref.generation) + ": counters or out of memory differ";
              if (p.ref.population == 0) break;
            }
            if (handOver) SetAllowance(p, 0, 0, 1000);
            return CompareWorlds(p.ref, p.other, p.windows, p.countsExact, p.state);
          }};
}

// Loading as the program does it: cells appended, the live part walked (the
// field is drawn) before the counts are built, then changeCount = population.
struct LoadResult {
  std::vector<bool> added;
  bool finished = false;
  bool operator==(const LoadResult&) const = default;
};

// The counts built; out of memory leaves them incomplete, as the program reports it.
std::string Finish(Pair& p) {
  bool refOk = true;
  std::string d = OnBoth(p, [&](World& w, Probe& h) {
    const bool ok = w.FinishLoad(h);
    if (ok) w.changeCount = w.population;
    if (&w == &p.ref) refOk = ok;
    return ok;
  });
  if (!refOk) p.countsExact = false;
  return d;
}

// generation: what the caller sets before the counts are built (undo brings
// back a pattern of a later generation).
Op LoadCells(std::string what, std::vector<Point> cells, int32_t generation = 0) {
  return {"load " + what, [cells = std::move(cells), generation](Pair& p) -> std::string {
            std::vector<LoadResult> results(2);
            int k = 0;
            std::string d = OnBoth(p, [&](World& w, Probe&) {
              w.BeginLoad();
              LoadResult& r = results[k++];
              for (const Point& c : cells) {
                r.added.push_back(w.AddLoaded(c.x, c.y));
                if (!r.added.back()) break;
              }
              w.generation = generation;
              return r;
            });
            p.countsExact = results[0].added.empty() || results[0].added.back();
            if (d.empty()) d = CompareWorlds(p.ref, p.other, p.windows, false, p.state);
            if (!d.empty()) return "cells added: " + d;
            if (!p.countsExact) return {};
            return Finish(p);
          }};
}

// Reading a file or bytes with the project's readers into each world.
Op LoadWith(std::string what, std::function<formats::ReadStatus(formats::CellSink&)> read) {
  return {"load " + what, [read = std::move(read)](Pair& p) -> std::string {
            formats::StoreSink sa(p.ref), sb(p.other);
            const formats::ReadStatus a = read(sa), b = read(sb);
            if (a != b) return "read results differ";
            if (sa.outOfMemory != sb.outOfMemory) return "one world ran out of memory while reading";
            if (sa.begun == 0) return {};  // nothing changed
            p.countsExact = !sa.outOfMemory;
            std::string d = CompareWorlds(p.ref, p.other, p.windows, false, p.state);
            if (!d.empty()) return "cells read: " + d;
            // The program builds the counts of what was read, also after running out of memory.
            if (a == formats::ReadStatus::Ok) return Finish(p);
            if (a == formats::ReadStatus::Invalid || a == formats::ReadStatus::OtherRule) {
              // What was read before the fault goes.
              p.ref.Clear();
              p.other.Clear();
              p.countsExact = true;
            }
            return {};
          }};
}

Op LoadText(std::string what, std::string bytes) {
  return LoadWith(what,
                  [bytes = std::move(bytes)](formats::CellSink& s) { return formats::ReadPatternBytes(bytes, s); });
}

Op ReturnToBirth() {
  return {"return to birth", [](Pair& p) -> std::string {
            p.ref.Clear();
            p.other.Clear();
            p.countsExact = true;
            return LoadCells("of generation 0", p.birth).run(p);
          }};
}

// Undo: the live cells and generation kept at one point come back later.
Op Keep() {
  return {"keep for undo", [](Pair& p) -> std::string {
            p.kept = p.state.live;
            p.keptGeneration = p.ref.generation;
            return {};
          }};
}

Op Undo() {
  return {"undo", [](Pair& p) -> std::string {
            p.countsExact = true;
            return LoadCells("what was kept", p.kept, p.keptGeneration).run(p);
          }};
}

Op Toggle(Point c) {
  return {"toggle " + Str(c), [c](Pair& p) {
            return OnBoth(p, [c](World& w, Probe& h) {
              const life::ToggleResult r = w.Toggle(c.x, c.y, h);
              if (r == life::ToggleResult::NoMemoryForCell || r == life::ToggleResult::NoMemoryForNeighbours)
                h.OutOfMemory();  // as the program reports it: counts may be incomplete from here
              if (w.population != 0) w.name = "WORK";
              return r;
            });
          }};
}

// Toggles at cells picked from the reference's state when the operation runs.
enum class Pick { Live, Candidate, Lonely };
Op TogglePicked(Pick pick, uint32_t seed, int count) {
  static const char* names[] = {"live cells", "empty neighbours of live cells", "cells far from any"};
  return {"toggle " + std::to_string(count) + " " + names[int(pick)] + " (seed " + std::to_string(seed) + ")",
          [=](Pair& p) -> std::string {
            std::mt19937 rng(seed);
            for (int k = 0; k < count; ++k) {
              const std::vector<Point>& live = p.state.live;
              Point c{0, 0};
              if (pick == Pick::Lonely || live.empty()) {
                const Window& win = p.windows[3];
                c = {Add(win.x0, rng() % win.side), Add(win.y0, rng() % win.side)};
                if (pick == Pick::Lonely) c = {Add(c.x, 1000), Add(c.y, -1000)};
              } else {
                const Point l = live[rng() % live.size()];
                if (pick == Pick::Live) {
                  c = l;
                } else {
                  const int o = int(rng() % 8);
                  c = {Add(l.x, o % 3 - 1), Add(l.y, o / 3 - 1)};
                  if (c == l) c.x = Add(c.x, 1);
                }
              }
              std::string d = Toggle(c).run(p);
              if (d.empty()) d = CompareWorlds(p.ref, p.other, p.windows, p.countsExact, p.state);
              if (!d.empty()) return "toggle " + Str(c) + ": " + d;
            }
            return {};
          }};
}

Op Paste(std::string what, std::vector<Point> cells) {
  return {"paste " + what, [cells = std::move(cells)](Pair& p) {
            return OnBoth(p, [&](World& w, Probe& h) {
              const life::ToggleResult r = w.AddLive(cells.data(), cells.size(), h);
              if (r != life::ToggleResult::MadeLive) h.OutOfMemory();
              if (w.population != 0) w.name = "WORK";
              return r;
            });
          }};
}

Op Recentre() {
  return {"recentre", [](Pair& p) -> std::string {
            if (p.ref.population == 0) return {};
            p.ref.Recentre();
            p.other.Recentre();
            return {};
          }};
}

Op Clear() {
  return {"clear", [](Pair& p) -> std::string {
            p.ref.Clear();
            p.other.Clear();
            p.countsExact = true;
            return {};
          }};
}

// A cap on the nodes, absolute or a margin above what the list holds now (0: none).
Op Cap(uint64_t n, bool aboveNow = false) {
  return {(aboveNow ? "cap at nodes in use + " : "cap at ") + std::to_string(n), [=](Pair& p) -> std::string {
            const uint64_t cap = aboveNow ? p.ref.NodesInUse() + n : n;
            p.ref.SetNodeCap(cap);
            p.other.SetNodeCap(cap);
            return {};
          }};
}

// The tiles' allowance of the default engine (no effect on another): small
// values hand its store to the list at the next look, large ones bring it back.
Op Allow(uint64_t smallStore, uint64_t perNode, uint32_t recheckEvery) {
  return {"allowance " + std::to_string(smallStore) + " + " + std::to_string(perNode) + " a node",
          [=](Pair& p) -> std::string {
            SetAllowance(p, smallStore, perNode, recheckEvery);
            return {};
          }};
}
Op AllowDefault() { return Allow(uint64_t(1) << 20, 48, 64); }

// Room in the default engine's list for so many nodes (its pool short).
Op ListRoom(uint64_t nodes) {
  return {"room in the list for " + std::to_string(nodes) + " nodes", [=](Pair& p) -> std::string {
            life::SetListRoom(const_cast<life::Engine&>(p.other.Impl()), nodes);
            return {};
          }};
}

// Where the default engine holds the store now, so that a sequence shows it
// went both ways.
Op ExpectOnList(bool onList) {
  return {onList ? "held by the list" : "held by the tiles", [=](Pair& p) -> std::string {
            if (p.other.Kind() != life::DefaultEngineKind()) return {};
            if (life::StoreOnList(p.other.Impl()) == onList) return {};
            return onList ? "the list does not hold the store" : "the tiles do not hold the store";
          }};
}

// ---- Patterns and files ----

std::vector<Point> Soup(uint32_t seed, Point at, int side, int percent) {
  std::mt19937 rng(seed);
  std::vector<Point> v;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (int(rng() % 100) < percent) v.push_back({Add(at.x, x), Add(at.y, y)});
  return v;
}

// Rows of '.' and 'O' (any other mark counts as live) as cells from a corner.
std::vector<Point> Picture(Point at, const std::vector<std::string>& rows) {
  std::vector<Point> v;
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      if (rows[y][x] != '.') v.push_back({Add(at.x, int64_t(x)), Add(at.y, int64_t(y))});
  return v;
}

const std::vector<std::string> kGlider = {".O.", "..O", "OOO"};    // moves +x, +y
const std::vector<std::string> kGliderNW = {"OOO", "O..", ".O."};  // moves -x, -y
const std::vector<std::string> kRPentomino = {".OO", "OO.", ".O."};
const std::vector<std::string> kLwss = {".O..O", "O....", "O...O", "OOOO."};  // moves -x

std::vector<Point> ScatteredPoints(uint32_t seed, int n) {
  std::mt19937 rng(seed);
  std::vector<Point> v;
  for (int i = 0; i < n; ++i) v.push_back({int32_t(rng()), int32_t(rng())});
  return v;
}

std::vector<Point> Join(std::vector<std::vector<Point>> parts) {
  std::vector<Point> v;
  for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

std::string Records(const std::vector<Point>& cells) {
  std::string s;
  for (const Point& c : cells)
    for (uint32_t v : {uint32_t(c.x), uint32_t(c.y)})
      for (int b = 0; b < 4; ++b) s.push_back(char((v >> (8 * b)) & 0xFF));
  return s;
}

std::string Life106(const std::vector<Point>& cells) {
  std::string s = "#Life 1.06\n";
  for (const Point& c : cells) s += std::to_string(c.x) + " " + std::to_string(c.y) + "\n";
  return s;
}

std::string Rle(Point at, const std::vector<std::string>& rows) {
  std::string s = "#CXRLE Pos=" + std::to_string(at.x) + "," + std::to_string(at.y) +
                  "\nx = " + std::to_string(rows[0].size()) + ", y = " + std::to_string(rows.size()) +
                  ", rule = B3/S23\n";
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size();) {
      size_t e = x;
      while (e < rows[y].size() && (rows[y][e] == '.') == (rows[y][x] == '.')) ++e;
      if (e - x > 1) s += std::to_string(e - x);
      s += rows[y][x] == '.' ? 'b' : 'o';
      x = e;
    }
    s += y + 1 < rows.size() ? "$\n" : "!\n";
  }
  return s;
}

std::string Stars(std::string row) {
  for (char& ch : row) ch = ch == '.' ? '.' : '*';
  return row;
}

std::string Life105(Point at, const std::vector<std::string>& rows) {
  std::string s =
      "#Life 1.05\r\n#D made by the test\r\n#P " + std::to_string(at.x) + " " + std::to_string(at.y) + "\r\n";
  for (const std::string& r : rows) s += Stars(r) + "\r\n";
  return s;
}

std::string Plaintext(const std::vector<std::string>& rows) {
  std::string s = "!Name: test\n!\n";
  for (const std::string& r : rows) {
    std::string line = r;
    for (char& ch : line) ch = ch == '.' ? '.' : 'O';
    s += line + "\n";
  }
  return s;
}

std::vector<std::string> RandomRows(uint32_t seed, int w, int h, int percent) {
  std::mt19937 rng(seed);
  std::vector<std::string> rows(h, std::string(w, '.'));
  for (auto& r : rows)
    for (char& c : r)
      if (int(rng() % 100) < percent) c = 'O';
  return rows;
}

const char* kLifePatterns = "/usr/share/golly/Patterns/Life";

Op LoadFile(const std::string& relative) {
  const std::string path = std::string(kLifePatterns) + "/" + relative;
  return LoadWith(relative, [path](formats::CellSink& s) { return formats::ReadPatternFile(path, s); });
}

// ---- The table ----

struct Sequence {
  std::string name;
  Point anchor;  // where the field windows lie
  std::vector<Op> ops;
  bool needsPatterns = false;
};

std::vector<Sequence> Sequences() {
  const Point corner{kMax - 20, kMax - 20};
  const std::vector<std::string> rows = RandomRows(5, 24, 18, 40);
  // Gliders in all four directions scattered over the plane, and a cluster
  // straddling tile-sized boundaries (multiples of 64) near the origin.
  std::vector<Point> scattered;
  {
    std::mt19937 rng(40);
    const std::vector<std::string>* shapes[] = {&kGlider, &kGliderNW, &kRPentomino, &kLwss};
    for (int k = 0; k < 120; ++k) {
      const Point at =
          k < 90 ? Point{int32_t(rng()), int32_t(rng())}
                 : Point{int32_t(64 * int(rng() % 5) - 130 - int(rng() % 4)), int32_t(64 * int(rng() % 5) - 130)};
      for (const Point& c : Picture(at, *shapes[rng() % 4])) scattered.push_back(c);
    }
  }
  std::vector<Point> rowOfCells;
  for (int x = 0; x < 1500; ++x) rowOfCells.push_back({x - 750, 7});
  std::vector<Sequence> s = {
      {"soup_64_35", {0, 0}, {LoadCells("soup", Soup(1, {0, 0}, 64, 35)), Step(300)}},
      {"soup_128_20", {-64, -64}, {LoadCells("soup", Soup(2, {-64, -64}, 128, 20)), Step(120)}},
      {"soup_48_70", {10, 10}, {LoadCells("dense soup", Soup(3, {10, 10}, 48, 70)), Step(150)}},
      {"soup_96_8", {0, 0}, {LoadCells("sparse soup", Soup(4, {0, 0}, 96, 8)), Step(80)}},
      {"soup_256_35", {-128, 0}, {LoadCells("soup", Soup(11, {-128, 0}, 256, 35)), Step(25)}},
      {"order_far_behind",
       {0, 0},
       {LoadCells("soup", Soup(12, {0, 0}, 120, 35)), StepReadingAtRandom(500, 12), Toggle({1, 1}), StepUnwatched(200),
        StepReadingAtRandom(300, 13)}},
      {"scattered_gliders", {-130, -130}, {LoadCells("gliders", scattered), Step(90), Recentre(), Step(5)}},
      {"soup_across_the_corner", corner, {LoadCells("soup", Soup(6, corner, 40, 35)), Step(150), Recentre(), Step(20)}},
      {"soups_on_the_edges",
       {kMin, 0},
       {LoadCells("soups", Join({Soup(7, {Add(kMin, -10), -20}, 24, 40), Soup(8, {30, Add(kMin, -12)}, 24, 40),
                                 Soup(9, {kMax - 5, kMin + 3}, 16, 45)})),
        Step(100)}},
      {"gliders_across_the_edges",
       {kMax - 10, kMax - 10},
       {LoadCells("gliders", Join({Picture({kMax - 10, kMax - 10}, kGlider), Picture({kMin + 5, kMin + 5}, kGliderNW),
                                   Picture({kMin + 2, 40}, kLwss), Picture({kMax - 30, kMin + 2}, kGlider)})),
        Step(120), Recentre(), Step(10)}},
      // Out of the window's corner, which lies on a corner of tiles: into
      // tiles wholly outside it.
      {"glider_leaving_the_window",
       {0, 0},
       {LoadCells("a glider", Picture({6, 6}, kGliderNW)), StepWatchingOneWindow(40, 2)}},
      {"row_of_cells", {-10, 0}, {LoadCells("a row of 1500", rowOfCells), Step(30)}},
      {"unwatched_soup",
       {0, 0},
       {LoadCells("soup", Soup(21, {0, 0}, 80, 35)), StepUnwatched(150), Step(2), StepUnwatched(1), Recentre(),
        StepUnwatched(60), Toggle({3, 3}), StepUnwatched(40), Step(1)}},
      {"unwatched_across_the_edges",
       {kMax - 20, kMax - 20},
       {LoadCells("soup", Soup(22, {kMax - 20, kMax - 20}, 40, 40)), StepUnwatched(200)}},
      {"still_lifes_and_blinkers",
       {0, 0},
       {LoadCells("still lifes", Join({Picture({0, 0}, {"OO", "OO"}), Picture({10, 0}, {".O.", "O.O", ".O."}),
                                       Picture({20, 0}, {"OOO"}), Picture({0, 10}, {"OO.", "O.O", ".O."})})),
        Step(12)}},
      {"dies_out", {0, 0}, {LoadCells("a lone pair", {{0, 0}, {1, 0}}), Step(3), Step(1)}},
      // Edits where nothing has changed for generations: they must wake what is around them.
      {"edits_in_a_settled_pattern",
       {0, 0},
       {LoadCells("still lifes", Join({Picture({0, 0}, {"OO", "OO"}), Picture({10, 3}, {".O.", "O.O", ".O."}),
                                       Picture({30, 62}, {"OO", "OO"}), Picture({63, 20}, {"OO", "OO"})})),
        Step(4), TogglePicked(Pick::Live, 40, 2), Step(4), TogglePicked(Pick::Candidate, 41, 3), Step(6),
        Paste("a glider", Picture({20, 20}, kGlider)), Step(4), Toggle({40, 40}), Step(3)}},
      {"toggles_at_generation_0",
       {0, 0},
       {TogglePicked(Pick::Lonely, 1, 6), TogglePicked(Pick::Candidate, 2, 40), TogglePicked(Pick::Live, 3, 10),
        TogglePicked(Pick::Candidate, 4, 30), TogglePicked(Pick::Live, 5, 25), Toggle({kMax, kMax}),
        Toggle({kMin, kMin}), Toggle({kMax, kMin}), Toggle({kMax, kMax}), Step(60)}},
      {"toggles_on_a_loaded_soup",
       {0, 0},
       {LoadCells("soup", Soup(10, {0, 0}, 40, 35)), TogglePicked(Pick::Live, 11, 30),
        TogglePicked(Pick::Candidate, 12, 30), TogglePicked(Pick::Lonely, 13, 4), Step(60)}},
      {"toggle_everything_off",
       {0, 0},
       {LoadCells("glider", Picture({0, 0}, kGlider)), TogglePicked(Pick::Live, 14, 12), Step(2),
        TogglePicked(Pick::Candidate, 15, 5)}},
      {"formats",
       {-3, 7},
       {LoadText("cell-list records", Records(Soup(16, {-3, 7}, 20, 40))),
        Step(20),
        LoadText("Life 1.06 with repeats", Life106(Join({Soup(17, {-3, 7}, 20, 40), Soup(17, {-3, 7}, 20, 40)}))),
        Step(20),
        LoadText("Life 1.05", Life105({-3, 7}, rows)),
        Step(20),
        LoadText("overlapping Life 1.05 blocks",
                 Life105({-3, 7}, rows) + "#P 2 9\r\n" + Stars(rows[3]) + "\r\n" + Stars(rows[5])),
        Step(5),
        LoadText("run-length", Rle({-3, 7}, rows)),
        Step(20),
        LoadText("plaintext", Plaintext(rows)),
        Step(20),
        LoadText("Life 1.06 across the edges", Life106(Soup(18, {kMax - 6, kMax - 6}, 12, 50))),
        Step(20),
        LoadText("Life 1.06 broken after some cells", "#Life 1.06\n1 1\n2 1\n3 1\nx\n"),
        LoadText("records at the edges", Records({{kMin, kMin}, {kMax, kMax}, {kMin, kMax}, {kMax, kMin}, {kMax, 0}})),
        Step(3),
        LoadText("too short", "#Life"),
        LoadText("an empty pattern", "#Life 1.06\n"),
        Step(1)}},
      {"recentre_clear_return_to_birth",
       {5, 5},
       {LoadCells("r-pentomino and soup", Join({Picture({1000, 1000}, kRPentomino), Soup(19, {5, 5}, 30, 30)})),
        Step(40), Recentre(), Keep(), Step(40), ReturnToBirth(), Recentre(), Step(30), Undo(), Step(30), Clear(),
        Step(1), TogglePicked(Pick::Lonely, 20, 3), Step(5), ReturnToBirth(), Step(5), Undo(), Step(3)}},
      {"paste",
       {0, 0},
       {Paste("a soup on an empty field", Soup(21, {0, 0}, 30, 40)),
        Paste("a glider over it", Picture({5, 5}, kGlider)), Paste("an overlapping soup", Soup(22, {15, 15}, 30, 30)),
        Paste("nothing new", Soup(21, {0, 0}, 30, 40)), Paste("across the edges", Picture({kMax - 1, kMax - 1}, rows)),
        Step(40)}},
  };

  // The store handed from the tiles to the list and back, at each place where
  // that can happen: during a load, with the keyed engine generations behind
  // the plane, in a paste, at a toggle, near the cap.
  std::vector<Point> sparse = scattered;
  {
    std::mt19937 rng(50);
    for (int k = 0; k < 400; ++k) sparse.push_back({int32_t(rng()), int32_t(rng())});
  }
  s.push_back({"handed_over_during_a_load",
               {-130, -130},
               {Allow(0, 0, 1), LoadCells("gliders and lone cells", sparse), ExpectOnList(true), Step(30),
                Allow(uint64_t(1) << 30, 48, 4), Step(6), ExpectOnList(false), Step(30), Recentre(), Step(3)}});
  // Quiet generations leave the keyed engine behind: the list catches up.
  s.push_back({"handed_over_behind_the_plane",
               {0, 0},
               {LoadCells("soup", Soup(51, {0, 0}, 60, 35)), Step(2), StepQuietly(25, true), ExpectOnList(true),
                Step(20), StepUnwatched(5), Allow(uint64_t(1) << 30, 48, 1), Step(2), ExpectOnList(false),
                StepQuietly(30), Step(3), StepQuietly(7, true), ExpectOnList(true), Step(4)}});
  // Quiet generations right after a load: the plane alone ran them.
  s.push_back({"handed_over_before_the_keyed_engine_loads",
               {0, 0},
               {LoadCells("soup", Soup(60, {0, 0}, 50, 35)), StepQuietly(12, true), ExpectOnList(true), Step(10)}});
  s.push_back({"handed_over_in_a_paste",
               {0, 0},
               {LoadCells("a glider", Picture({0, 0}, kGlider)), Allow(512 << 10, 0, 1000), ExpectOnList(false),
                Paste("scattered cells", Join({ScatteredPoints(52, 600), Soup(53, {10, 10}, 30, 40)})),
                ExpectOnList(true), Step(3), Toggle({1, 1}), TogglePicked(Pick::Live, 54, 5), Step(2), Clear(),
                ExpectOnList(false), LoadCells("soup", Soup(55, {0, 0}, 40, 35)), Step(20)}});
  s.push_back({"handed_over_at_a_toggle",
               {0, 0},
               {LoadCells("soup", Soup(56, {0, 0}, 40, 35)), Step(10), Allow(1, 0, 1000),
                TogglePicked(Pick::Candidate, 57, 1), ExpectOnList(true), TogglePicked(Pick::Live, 58, 6), Step(10),
                AllowDefault(), Step(2), Clear(), LoadCells("soup", Soup(56, {0, 0}, 40, 35)), Step(3)}});
  // Where the list has no room for the store, the tiles keep it, whatever
  // would have handed it over.
  s.push_back({"kept_where_the_list_has_no_room",
               {0, 0},
               {ListRoom(0), Allow(0, 0, 1), LoadCells("soup", Soup(61, {0, 0}, 50, 35)), ExpectOnList(false), Step(15),
                StepQuietly(10), Step(3), StepQuietly(8), TogglePicked(Pick::Lonely, 62, 3),
                Paste("a glider", Picture({30, 30}, kGlider)), Recentre(), Step(5), ExpectOnList(false),
                ListRoom(UINT64_MAX), Step(1), ExpectOnList(true), Step(3)}});
  for (uint64_t margin : {0u, 5u, 150u})
    s.push_back({"handed_over_near_the_cap_" + std::to_string(margin),
                 {0, 0},
                 {LoadCells("soup", Soup(30, {0, 0}, 36, 35)), Cap(margin, true), Step(5), Allow(0, 0, 1), Step(200),
                  TogglePicked(Pick::Candidate, 59, 6), Clear(), AllowDefault(), Cap(0),
                  LoadCells("soup again", Soup(30, {0, 0}, 36, 35)), Step(2)}});

  // The node cap at many sizes: loading, toggling, pasting and stepping each
  // meet it; both engines must fail at the same operation with the same cells.
  const std::vector<Point> soup = Soup(30, {0, 0}, 36, 35);
  for (uint64_t cap : {1u, 2u, 8u, 9u, 10u, 50u, 200u, 455u, 1000u, 2000u, 3000u})
    s.push_back({"cap_" + std::to_string(cap) + "_load",
                 {0, 0},
                 {Cap(cap), LoadCells("soup", soup), TogglePicked(Pick::Live, 31, 3), Recentre(), Clear(), Cap(0),
                  LoadCells("soup", soup), Step(3)}});
  for (uint64_t margin : {0u, 1u, 5u, 40u, 150u, 600u})
    s.push_back({"cap_above_" + std::to_string(margin) + "_steps",
                 {0, 0},
                 {LoadCells("soup", soup), Cap(margin, true), Step(200), TogglePicked(Pick::Candidate, 32, 6),
                  Recentre(), Clear(), LoadCells("soup again", soup), Step(2)}});
  // A blinker's births each bring 3 new nodes, the most a birth can: with 6
  // more nodes its first generation fits, with 5 it does not.
  for (uint64_t margin : {5u, 6u})
    s.push_back({"blinker_cap_above_" + std::to_string(margin),
                 {0, 0},
                 {LoadCells("a blinker", Picture({0, 0}, {"OOO"})), Cap(margin, true), Step(3), Clear(), Cap(0),
                  LoadCells("a blinker", Picture({0, 0}, {"OOO"})), Cap(margin, true), StepUnwatched(3)}});
  for (uint64_t margin : {0u, 40u, 600u})
    s.push_back({"cap_above_" + std::to_string(margin) + "_unwatched",
                 {0, 0},
                 {LoadCells("soup", soup), Cap(margin, true), StepUnwatched(200)}});
  for (uint64_t margin : {0u, 3u, 9u, 30u})
    s.push_back(
        {"cap_above_" + std::to_string(margin) + "_edits",
         {0, 0},
         {LoadCells("glider", Picture({0, 0}, kGlider)), Cap(margin, true), TogglePicked(Pick::Candidate, 33, 8),
          TogglePicked(Pick::Lonely, 34, 4), TogglePicked(Pick::Live, 35, 4),
          Paste("a soup", Soup(36, {-5, -5}, 12, 40)), Clear(), Toggle({1, 1})}});

  // Real patterns.
  const std::vector<std::pair<std::string, int>> files = {
      {"Methuselahs/acorn.lif", 400},    {"Breeders/breeder.lif", 30},           {"Guns/period-52-glider-gun.rle", 120},
      {"Puffers/puffer-train.rle", 150}, {"Spaceships/orthogonal.rle", 40},      {"Oscillators/low-period.rle", 10},
      {"Still-Lifes/random.rle", 4},     {"Rakes/weekender-distaff.rle.gz", 12},
  };
  for (const auto& [file, gens] : files) {
    std::string name = std::filesystem::path(file).stem().string();
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    s.push_back({"file_" + name, {0, 0}, {LoadFile(file), Step(gens), Recentre(), Step(2)}, true});
  }
  return s;
}

// Each engine on one thread, and the tiles also on several, every generation
// shared out among them a few tiles at a time.
struct Case {
  std::string kind;
  size_t sequence;
  unsigned threads = 1;
};
constexpr unsigned kSharedThreads = 4;

std::vector<Case> Cases() {
  std::vector<std::string> kinds;
  for (std::string_view k : life::EngineKinds())
    if (k != "list") kinds.emplace_back(k);
  if (kinds.empty()) kinds.emplace_back("list");  // the harness against itself
  std::vector<Case> cases;
  const size_t n = Sequences().size();
  for (const std::string& k : kinds)
    for (size_t i = 0; i < n; ++i) cases.push_back({k, i});
  for (const std::string& k : kinds)
    if (k == "tiles")
      for (size_t i = 0; i < n; ++i) cases.push_back({k, i, kSharedThreads});
  return cases;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.kind << " #" << c.sequence << " on " << c.threads; }

// The threads a case runs on, and how the plane shares its generations out,
// for the case's length.
class Threads {
 public:
  explicit Threads(unsigned n) {
    life::LimitWorkThreads(n);
    if (n > 1) life::SetPlaneSharing(1, 2);
  }
  ~Threads() {
    life::LimitWorkThreads(0);
    life::SetPlaneSharing(384, 24);
  }
};

// The first difference over a whole sequence, or "".
std::string RunSequence(Pair& p, const Sequence& seq) {
  std::string d = CompareWorlds(p.ref, p.other, p.windows, true, p.state);
  if (!d.empty()) return "empty worlds: " + d;
  for (size_t i = 0; i < seq.ops.size(); ++i) {
    const Op& op = seq.ops[i];
    d = op.run(p);
    if (d.empty()) d = CompareWorlds(p.ref, p.other, p.windows, p.countsExact, p.state);
    if (!d.empty()) return "operation " + std::to_string(i) + " (" + op.what + ") of " + seq.name + ": " + d;
  }
  return {};
}

class EngineDiff : public ::testing::TestWithParam<Case> {};

TEST_P(EngineDiff, SeesWhatTheListSees) {
  const std::vector<Sequence> all = Sequences();
  const Sequence& seq = all[GetParam().sequence];
  if (seq.needsPatterns && !std::filesystem::is_directory(kLifePatterns))
    GTEST_SKIP() << "the golly package's patterns are not installed (scripts/deps.sh --test)";
  Threads threads(GetParam().threads);
  Pair p(GetParam().kind, seq.anchor);
  ASSERT_EQ(p.other.Kind(), GetParam().kind);
  EXPECT_EQ(RunSequence(p, seq), "");
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  const std::string on = info.param.threads > 1 ? "_on_" + std::to_string(info.param.threads) + "_threads" : "";
  return info.param.kind + on + "_" + Sequences()[info.param.sequence].name;
}

INSTANTIATE_TEST_SUITE_P(AgainstList, EngineDiff, ::testing::ValuesIn(Cases()), CaseName);

// The scenario tests run once more with LIFEPLANE_ENGINE=list (see
// CMakeLists.txt); this one shows that the program's World then is the list.
TEST(EngineChoice, TheEnvironmentPicksTheProgramsEngine) {
  const char* env = std::getenv("LIFEPLANE_ENGINE");
  World w;
  EXPECT_EQ(w.Kind(), env && life::IsEngineKind(env) ? std::string_view(env) : life::DefaultEngineKind());
}

// ---- The checks catch faults: engines with one planted each ----

// The list engine passed through; the planted faults override one thing.
class Passed : public life::Engine {
 public:
  explicit Passed(life::Counters& c) : Engine(c), in_(life::MakeListEngine(c)) {}
  void Clear() override { in_->Clear(); }
  void Step(life::StepHost& host) override { in_->Step(host); }
  life::ToggleResult Toggle(int32_t x, int32_t y, life::StepHost& host) override { return in_->Toggle(x, y, host); }
  bool AddLoaded(int32_t x, int32_t y) override { return in_->AddLoaded(x, y); }
  bool FinishLoad(life::StepHost& host) override { return in_->FinishLoad(host); }
  life::Centre FindCentre() const override { return in_->FindCentre(); }
  void Recentre() override { in_->Recentre(); }
  bool IsLive(int32_t x, int32_t y) const override { return in_->IsLive(x, y); }
  void VisitLive(life::LiveVisitor& v) const override { in_->VisitLive(v); }
  bool LiveCellAt(uint32_t n, Point& out) const override { return in_->LiveCellAt(n, out); }
  void MarkOccupiedBlocks(int32_t x0, int32_t y0, int shift, int w, int h, uint8_t* out) const override {
    in_->MarkOccupiedBlocks(x0, y0, shift, w, h, out);
  }
  uint64_t CountLiveIn(int32_t x0, int32_t y0, uint32_t w, uint32_t h) const override {
    return in_->CountLiveIn(x0, y0, w, h);
  }
  void SetNodeCap(uint64_t n) override { in_->SetNodeCap(n); }
  uint64_t NodeCap() const override { return in_->NodeCap(); }
  uint64_t NodesInUse() const override { return in_->NodesInUse(); }
  uint64_t StoreBytes() const override { return in_->StoreBytes(); }
  std::string SelfCheck(bool exact) const override { return in_->SelfCheck(exact); }

 protected:
  std::unique_ptr<life::Engine> in_;
};

// A host in between that changes what the engine tells.
struct Filter : life::StepHost {
  explicit Filter(life::StepHost& h) : h(h) {}
  void DrawCell(int32_t x, int32_t y, uint8_t c) override { h.DrawCell(x, y, c); }
  void BeginCellPasses() override { h.BeginCellPasses(); }
  void EndCellPasses() override { h.EndCellPasses(); }
  void RequestStop() override { h.RequestStop(); }
  void GenerationCounted() override { h.GenerationCounted(); }
  void UpdateStarted() override { h.UpdateStarted(); }
  void CellHandled() override { h.CellHandled(); }
  void UpdateFinished() override { h.UpdateFinished(); }
  void OutOfMemory() override { h.OutOfMemory(); }
  life::StepHost& h;
};

struct ReversedOrder : Passed {
  using Passed::Passed;
  void VisitLive(life::LiveVisitor& v) const override {
    std::vector<Point> all;
    struct C : life::LiveVisitor {
      std::vector<Point>* all;
      void Cells(const Point* c, size_t n) override { all->insert(all->end(), c, c + n); }
    } collect;
    collect.all = &all;
    in_->VisitLive(collect);
    if (all.size() > 2) std::swap(all[all.size() - 1], all[all.size() - 2]);
    if (!all.empty()) v.Cells(all.data(), all.size());
  }
};

struct NoSurvivorsDrawn : Passed {
  using Passed::Passed;
  void Step(life::StepHost& host) override {
    struct F : Filter {
      using Filter::Filter;
      void DrawCell(int32_t x, int32_t y, uint8_t c) override {
        if (c != 0) h.DrawCell(x, y, c);
      }
    } f(host);
    in_->Step(f);
  }
};

struct FewerPolls : Passed {
  using Passed::Passed;
  void Step(life::StepHost& host) override {
    struct F : Filter {
      using Filter::Filter;
      int n = 0;
      void CellHandled() override {
        if (++n % 100 != 0) h.CellHandled();
      }
    } f(host);
    in_->Step(f);
  }
};

struct BirthDrawnAsSurvivor : Passed {
  using Passed::Passed;
  void Step(life::StepHost& host) override {
    struct F : Filter {
      using Filter::Filter;
      bool done = false;
      void DrawCell(int32_t x, int32_t y, uint8_t c) override {
        if (c == 4 && !done) {
          done = true;
          c = 0;
        }
        h.DrawCell(x, y, c);
      }
    } f(host);
    in_->Step(f);
  }
};

struct OneNodeMore : Passed {
  using Passed::Passed;
  uint64_t NodesInUse() const override { return in_->NodesInUse() + (c_.generation > 5); }
};

struct CapOneHigher : Passed {
  using Passed::Passed;
  void SetNodeCap(uint64_t n) override { in_->SetNodeCap(n == 0 ? 0 : n + 1); }
};

struct CountIgnoresWrap : Passed {
  using Passed::Passed;
  uint64_t CountLiveIn(int32_t x0, int32_t y0, uint32_t w, uint32_t h) const override {
    struct V : life::LiveVisitor {
      int64_t x0, y0, w, h;
      uint64_t n = 0;
      void Cells(const Point* c, size_t k) override {
        for (size_t i = 0; i < k; ++i) n += c[i].x >= x0 && c[i].x < x0 + w && c[i].y >= y0 && c[i].y < y0 + h;
      }
    } v;
    v.x0 = x0;
    v.y0 = y0;
    v.w = w;
    v.h = h;
    VisitLive(v);
    return v.n;
  }
};

struct LastPageOff : Passed {
  using Passed::Passed;
  bool LiveCellAt(uint32_t n, Point& out) const override {
    if (n + 1 == uint32_t(c_.population) && n > 10) return in_->LiveCellAt(n - 1, out);
    return in_->LiveCellAt(n, out);
  }
};

struct StaleProgress : Passed {
  using Passed::Passed;
  void Step(life::StepHost& host) override {
    struct F : Filter {
      F(life::StepHost& h, life::Counters& c) : Filter(h), c(c) {}
      life::Counters& c;
      void CellHandled() override {
        const int32_t keep = c.progressCount;
        if (keep > 50) c.progressCount = keep - 1;
        h.CellHandled();
        c.progressCount = keep;
      }
    } f(host, c_);
    in_->Step(f);
  }
};

// Answers from the cells as they were before the operation while it calls the
// host: a toggle that reaches the answers only after its update, a step
// whose cells arrive only after it returns.
struct AnswersLate : Passed {
  using Passed::Passed;
  std::vector<Point> before;
  bool late = false;
  template <typename F>
  auto Late(F&& f) {
    before.clear();
    life::ForEachCell(*in_, [&](Point c) { before.push_back(c); });
    late = true;
    auto r = f();
    late = false;
    return r;
  }
  bool Was(int32_t x, int32_t y) const { return std::find(before.begin(), before.end(), Point{x, y}) != before.end(); }
};

struct ToggleReachesIsLiveLate : AnswersLate {
  using AnswersLate::AnswersLate;
  life::ToggleResult Toggle(int32_t x, int32_t y, life::StepHost& host) override {
    return Late([&] { return in_->Toggle(x, y, host); });
  }
  bool IsLive(int32_t x, int32_t y) const override { return late ? Was(x, y) : in_->IsLive(x, y); }
};

struct StepReachesVisitCellsLate : AnswersLate {
  using AnswersLate::AnswersLate;
  void Step(life::StepHost& host) override {
    Late([&] {
      in_->Step(host);
      return 0;
    });
  }
  void VisitCells(life::LiveVisitor& v) const override {
    if (!late) return in_->VisitCells(v);
    if (!before.empty()) v.Cells(before.data(), before.size());
  }
};

template <typename E>
std::unique_ptr<life::Engine> Make(life::Counters& c) {
  return std::make_unique<E>(c);
}

TEST(EngineDiffHarness, FindsEachPlantedFault) {
  const std::vector<Sequence> all = Sequences();
  auto find = [&](const std::string& name) -> const Sequence& {
    for (const Sequence& s : all)
      if (s.name == name) return s;
    throw std::runtime_error("no sequence " + name);
  };
  const struct {
    const char* fault;
    World::MakeFn make;
    const char* sequence;
    const char* expect;  // a part of the difference reported
  } planted[] = {
      {"none", &Make<Passed>, "soup_64_35", ""},
      {"none", &Make<Passed>, "cap_above_5_steps", ""},
      {"the last two live cells swapped", &Make<ReversedOrder>, "soup_96_8", "list order"},
      {"survivors not drawn", &Make<NoSurvivorsDrawn>, "soup_64_35", "survivors outside"},
      {"a poll left out now and then", &Make<FewerPolls>, "soup_64_35", "host call"},
      {"a birth drawn as a survivor", &Make<BirthDrawnAsSurvivor>, "soup_48_70", "made live or empty"},
      {"one node more", &Make<OneNodeMore>, "soup_96_8", "nodes in use"},
      {"the cap one node higher", &Make<CapOneHigher>, "cap_above_5_steps", ""},
      {"counting without wrap-around", &Make<CountIgnoresWrap>, "soup_across_the_corner", "CountLiveIn"},
      {"the last cell of a long list", &Make<LastPageOff>, "soup_96_8", "LiveCellAt"},
      {"progress seen late", &Make<StaleProgress>, "soup_64_35", "CellHandled"},
      {"a toggle's cell reaching IsLive after its update", &Make<ToggleReachesIsLiveLate>, "toggles_at_generation_0",
       "UpdateStarted"},
      {"a generation reaching VisitCells after the step", &Make<StepReachesVisitCellsLate>, "soup_64_35",
       "EndCellPasses"},
  };
  for (const auto& f : planted) {
    SCOPED_TRACE(f.fault);
    const Sequence& seq = find(f.sequence);
    Pair p(f.make, seq.anchor);
    const std::string d = RunSequence(p, seq);
    if (std::string(f.fault) == "none") {
      EXPECT_EQ(d, "");
    } else {
      EXPECT_NE(d, "");
      EXPECT_NE(d.find(f.expect), std::string::npos) << d;
    }
  }
}

// An engine whose order lags behind its cells says so, and brings it up as a
// neighbour update is heard: started, cells handled with the part done of
// the whole, finished; meanwhile the picture is the current generation's and
// the counters stay. Afterwards the order is the list's.
class BringUpHost final : public life::StepHost {
 public:
  BringUpHost(const World& w, const World& ref, std::vector<Point> probes) : w_(w), ref_(ref), probes_(probes) {}
  void UpdateStarted() override { calls.push_back("started"); }
  void CellHandled() override {
    if (w_.progressCount < last_ || w_.progressCount > w_.changeCount) faults.push_back("progress out of order");
    last_ = w_.progressCount;
    ++handled;
    if (w_.population != ref_.population || w_.generation != ref_.generation) faults.push_back("counters moved");
    for (const Point& c : probes_)
      if (w_.IsLive(c.x, c.y) != ref_.IsLive(c.x, c.y)) faults.push_back("picture at " + Str(c));
  }
  void UpdateFinished() override { calls.push_back("finished"); }
  std::vector<std::string> calls, faults;
  int handled = 0;

 private:
  const World& w_;
  const World& ref_;
  std::vector<Point> probes_;
  int32_t last_ = 0;
};

TEST(OrderBroughtUp, ALaggingOrderIsSaidAndBroughtUpWithProgress) {
  struct Watching final : life::StepHost {};  // draws nothing, but is no batch program
  struct Batch final : life::StepHost {
    bool Quiet() const override { return true; }
  };
  for (const bool watched : {false, true}) {
    SCOPED_TRACE(watched ? "watched run" : "unwatched run");
    World ref("list"), w("tiles");
    for (World* x : {&ref, &w}) {
      for (const Point& c : Soup(5, {-40, -40}, 80, 35)) x->AddLoaded(c.x, c.y);
      Batch q;
      x->FinishLoad(q);
    }
    EXPECT_TRUE(ref.OrderReady());
    for (int g = 0; g < 300; ++g) {
      Watching h;
      Batch q;
      ref.Step(q);
      watched ? w.Step(h) : w.Step(q);
    }
    ASSERT_EQ(w.generation, 300);
    EXPECT_TRUE(ref.OrderReady());
    std::vector<Point> probes = Live(ref);
    probes.resize(std::min<size_t>(probes.size(), 40));
    probes.push_back({0, 0});
    // Unwatched, the order waits for its first reader; watched, a worker may have brought it up already.
    if (!watched) {
      EXPECT_FALSE(w.OrderReady());
    }
    if (w.OrderReady()) continue;
    BringUpHost host(w, ref, probes);
    w.changeCount = 7;
    w.BringOrderUp(host);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"started", "finished"}));
    EXPECT_GT(host.handled, 0);
    EXPECT_EQ(host.faults, std::vector<std::string>{});
    EXPECT_TRUE(w.OrderReady());
    EXPECT_EQ(w.changeCount, 7);
    EXPECT_EQ(w.progressCount, 0);
    EXPECT_TRUE(Live(w) == Live(ref)) << "the order differs from the list's";
  }
}

// Right after a load its order is the load's own: ready at once and read
// (walked, paged either way) as the list reads it. A run that gives cells
// again (each keeps its first place) makes the load a lag, brought up as any.
TEST(OrderBroughtUp, ALoadIsItsOwnOrderUnlessACellCameTwice) {
  for (const bool twice : {false, true}) {
    SCOPED_TRACE(twice ? "a cell loaded twice" : "every cell once");
    World w("tiles"), ref("list");
    for (World* x : {&w, &ref}) {
      for (const Point& c : Soup(9, {0, 0}, 64, 40)) x->AddLoaded(c.x, c.y);
      x->AddLoadedRun(-3, 70, 4);
      x->AddLoaded(100, 100);
      x->AddLoadedRun(int32_t(INT32_MAX) - 1, 71, 3);  // across the edge
      x->AddLoaded(0, 70);                             // again, alone: nothing to keep
      if (twice) x->AddLoadedRun(-1, 70, 3);           // two again, one new
      life::StepHost none;
      x->FinishLoad(none);
    }
    EXPECT_EQ(w.OrderReady(), !twice);
    if (twice) {
      BringUpHost host(w, ref, {});
      w.BringOrderUp(host);
      EXPECT_EQ(host.calls, (std::vector<std::string>{"started", "finished"}));
      EXPECT_TRUE(w.OrderReady());
    }
    const std::vector<Point> live = Live(ref);
    EXPECT_EQ(Live(w), live);
    const uint32_t size = uint32_t(live.size());
    std::vector<uint32_t> probes;
    for (uint32_t n = size + 1; n-- > 0;) probes.push_back(n);
    for (uint32_t n = 0; n <= size; n += 7) probes.push_back(n);
    probes.push_back(size / 2);
    probes.push_back(3);
    for (uint32_t n : probes) {
      Point c{};
      const bool got = w.LiveCellAt(n, c);
      ASSERT_EQ(got, n < size) << n;
      if (got) {
        ASSERT_EQ(c, live[n]) << n;
      }
    }
  }
  World w("tiles");
  w.AddLoaded(1, 1);
  w.Clear();
  EXPECT_TRUE(w.OrderReady());
}

}  // namespace
