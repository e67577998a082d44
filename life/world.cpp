/*
 * Keeps a World's cells in one engine at a time and moves them between the chosen engine and the
 * far-in-time engine. The engine in use is always e_; the far engine waits in far_ until the cells
 * go to it, and when it keeps them the two swap places and the chosen one waits, emptied, in
 * parked_. The engines write the same counters, the World's own, so code that clears or loads one
 * of them saves the counters first and puts them back after. The Engine methods here are plain
 * versions built on a walk over the live cells.
 */
#include "life/world.h"

#include <bit>
#include <climits>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "life/hash/hash_engine.h"
#include "life/hash/tree.h"
#include "life/list/list_engine.h"
#include "life/tiles/tiles_engine.h"

namespace life {

namespace {

constexpr std::string_view kKinds[] = {"tiles", "list"};
constexpr std::string_view kFarKind = "hash";

// The environment is asked only when kind is empty, and an unknown name from either source ends as
// the default kind.
std::string_view ChosenKind(std::string_view kind) {
  if (kind.empty()) {
    const char* env = std::getenv("LIFEPLANE_ENGINE");
    if (env && IsEngineKind(env)) kind = env;
  }
  return IsEngineKind(kind) ? kind : DefaultEngineKind();
}

// The cast of y to unsigned keeps a negative y from filling the upper half with ones: (1, -1)
// gives 0x00000001FFFFFFFF.
uint64_t Key(int32_t x, int32_t y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }

}  // namespace

std::string_view DefaultEngineKind() { return kKinds[0]; }

std::span<const std::string_view> EngineKinds() { return kKinds; }

bool IsEngineKind(std::string_view kind) {
  for (std::string_view k : kKinds)
    if (k == kind) return true;
  return kind == kFarKind;
}

std::unique_ptr<Engine> MakeEngine(std::string_view kind, Counters& counters) {
  if (kind == "list") return MakeListEngine(counters);
  if (kind == kFarKind) return hash::MakeHashEngine(counters);
  return MakeTilesEngine(counters);
}

void Engine::MarkOccupiedBlocks(int32_t x0, int32_t y0, int shift, int w, int h, uint8_t* out) const {
  std::fill(out, out + size_t(w) * size_t(h), uint8_t(0));
  ForEachLive(*this, [&](Point c) {
    // Unsigned differences wrap, so a cell left of x0 gets a huge index and fails the test below.
    // With x0 = 10 and shift 3, x = 27 gives block 2 and x = 9 gives 536870911.
    const uint64_t i = (uint32_t(c.x) - uint32_t(x0)) >> shift, j = (uint32_t(c.y) - uint32_t(y0)) >> shift;
    if (i < uint64_t(w) && j < uint64_t(h)) out[j * w + i] = 1;
  });
}

uint64_t Engine::CountLiveIn(int32_t x0, int32_t y0, uint32_t w, uint32_t h) const {
  uint64_t n = 0;
  // One unsigned comparison tests both ends of a side, also across the coordinate edge: x0 =
  // INT32_MAX with w = 2 takes INT32_MAX and INT32_MIN.
  ForEachLive(*this, [&](Point c) { n += uint32_t(c.x) - uint32_t(x0) < w && uint32_t(c.y) - uint32_t(y0) < h; });
  return n;
}

bool Engine::LiveIndexOf(int32_t x, int32_t y, uint64_t& index) const {
  if (!IsLive(x, y)) return false;
  uint64_t n = 0;
  bool found = false;
  ForEachLive(*this, [&](Point c) {
    // The walk is not stopped from here, so the cells after the match are passed over and n stays
    // the number of cells before it.
    if (found) return;
    if (c.x == x && c.y == y)
      found = true;
    else
      ++n;
  });
  index = n;
  return found;
}

bool Engine::FitsLoadedRun(uint32_t n) const {
  // A lone row of n cells with its neighbours fills 3 rows of n + 2, which is 3 n + 6 nodes: 9 for
  // one cell. It is worked out in 64 bits so that a large n cannot wrap.
  const uint64_t need = 3 * uint64_t{n} + 6;
  const uint64_t used = NodesInUse(), cap = NodeCap();
  // The population is a signed 32-bit count.
  return used <= cap && need <= cap - used && uint64_t(uint32_t(c_.population)) + n <= uint64_t(INT32_MAX);
}

// On failure the cells of the run added so far are not taken out again.
bool Engine::AddLoadedRun(int32_t x, int32_t y, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (!AddLoaded(int32_t(uint32_t(x) + i), y)) return false;
  return true;
}

ToggleResult Engine::AddLive(const Point* cells, size_t count, StepHost& host) {
  // One look at the live cells, not one walk a cell.
  std::unordered_set<uint64_t> live;
  ForEachLive(*this, [&](Point c) { live.insert(Key(c.x, c.y)); });
  for (size_t k = 0; k < count; ++k) {
    // The insert also catches a cell given twice in the list; a second Toggle would make it dead
    // again.
    if (!live.insert(Key(cells[k].x, cells[k].y)).second) continue;
    const ToggleResult r = Toggle(cells[k].x, cells[k].y, host);
    if (r != ToggleResult::MadeLive) return r;
  }
  return ToggleResult::MadeLive;
}

// The store is cleared only after the whole listing succeeded; on false the engine is not cleared.
bool Engine::HandOverNodes(NodeVisitor& v) {
  if (!ListNodes(v)) return false;
  Clear();
  return true;
}

World::World(std::string_view kind) { Reset(kind); }

World::World(std::string_view kind, MakeFn make) : make_(make) { Reset(kind); }

World::~World() = default;

void World::Reset(std::string_view kind) {
  ++cellsStamp_;
  e_.reset();
  parked_.reset();
  far_.reset();
  genBase_ = 0;
  genLow_ = 0;
  // Assigns the Counters part alone, so cellsStamp_ keeps rising. The new engine is made after
  // this, on counters already at zero.
  static_cast<Counters&>(*this) = Counters{};
  if (make_) {
    kind_ = std::string(kind);
    e_ = make_(*this);
    return;
  }
  kind_ = std::string(ChosenKind(kind));
  e_ = MakeEngine(kind_, *this);
}

namespace {

// A host that hears nothing: for the far engine's own loads.
class QuietHost final : public StepHost {
 public:
  SurvivorReports SurvivorsWanted(CellWindow&) const override { return SurvivorReports::None; }
  bool Quiet() const override { return true; }
};

// Hands every call on and notes whether memory ran out.
class NotingHost final : public StepHost {
 public:
  explicit NotingHost(StepHost& h) : h_(h) {}
  SurvivorReports SurvivorsWanted(CellWindow& w) const override { return h_.SurvivorsWanted(w); }
  bool Quiet() const override { return h_.Quiet(); }
  void DrawCell(int32_t x, int32_t y, uint8_t c) override { h_.DrawCell(x, y, c); }
  void BeginCellPasses() override { h_.BeginCellPasses(); }
  void EndCellPasses() override { h_.EndCellPasses(); }
  void RequestStop() override { h_.RequestStop(); }
  void GenerationCounted() override { h_.GenerationCounted(); }
  void UpdateStarted() override { h_.UpdateStarted(); }
  void CellHandled() override { h_.CellHandled(); }
  uint64_t CallsWithoutEffect() const override { return h_.CallsWithoutEffect(); }
  void CellsPassed(uint64_t n) override { h_.CellsPassed(n); }
  void StretchHandled() override { h_.StretchHandled(); }
  void UpdateFinished() override { h_.UpdateFinished(); }
  void OutOfMemory() override {
    // Callers read this flag so that the host is not told a second time about the same failure.
    failed = true;
    h_.OutOfMemory();
  }
  bool failed = false;

 private:
  StepHost& h_;
};

}  // namespace

void World::Clear() {
  ++cellsStamp_;
  if (parked_) {
    far_ = std::move(e_);
    e_ = std::move(parked_);
    far_->Clear();
  } else if (far_) {
    far_->Clear();
  }
  e_->Clear();
  genBase_ = 0;
  genLow_ = 0;
}

void World::SetNodeCap(uint64_t maxNodes) {
  ++cellsStamp_;
  e_->SetNodeCap(maxNodes);
  // The parked engine needs the new cap too, because SettleFar measures against the chosen
  // engine's cap when the cells try to come back.
  if (parked_) parked_->SetNodeCap(maxNodes);
}

uint64_t World::Population64() const {
  if (const hash::FarEngine* f = hash::AsFar(*e_)) return f->Population64();
  return uint32_t(population);
}

// The counter takes the low 32 bits and Generation64 adds its later changes to genBase_. For g =
// 2^32 + 5 the counter is 5; three steps later it is 8 and Generation64 gives 2^32 + 8.
void World::SetGeneration64(uint64_t g) {
  ++cellsStamp_;
  generation = int32_t(uint32_t(g));
  genBase_ = g;
  genLow_ = uint32_t(generation);
}

const hash::FarEngine* World::Far() const { return hash::AsFar(*e_); }

void World::PrepareFar() {
  if (!far_) far_ = hash::MakeHashEngine(*this);
  // What the chosen engine holds leaves the rest of the cap.
  const uint64_t cap = e_->NodeCap(), used = e_->NodesInUse();
  // Both engines hold cells during the move, so they share one cap: with a cap of 1000 and 300
  // nodes in use, the far engine gets 700.
  far_->SetNodeCap(cap > used ? cap - used : 0);
}

bool World::LoadFromFar() {
  const hash::FarEngine& far = *hash::AsFar(*far_);
  e_->Clear();
  // Pieces of rows into runs.
  struct Runs final : hash::FarEngine::Runs {
    explicit Runs(Engine& e) : e(e) {}
    bool Piece(int32_t x, int32_t y, uint16_t bits) override {
      // Takes the groups of set bits from the lowest up: 0b1101110 gives a run of 3 from x + 1,
      // then one of 2 from x + 5.
      for (uint32_t b = bits; b != 0;) {
        const int start = std::countr_zero(b);
        const int length = std::countr_one(b >> start);
        const int32_t rx = int32_t(uint32_t(x) + uint32_t(start));
        // A group that starts where the pending run ends extends it, so a run may span several
        // pieces: x0 = 10 with n = 6 goes on at 16.
        if (n != 0 && y == ry && uint32_t(rx) == uint32_t(x0) + n) {
          n += uint32_t(length);
        } else {
          if (!Put()) return false;
          x0 = rx;
          ry = y;
          n = uint32_t(length);
        }
        b &= ~((1u << (start + length)) - 1);
      }
      return true;
    }
    bool Put() {
      if (n == 0) return true;
      if (!e.AddLoadedRun(x0, ry, n)) return ok = false;
      n = 0;
      return true;
    }
    Engine& e;
    int32_t x0 = 0, ry = 0;
    uint32_t n = 0;
    bool ok = true;
  } runs(*e_);
  far.VisitPieces(runs);
  // The last run is still pending here, as Put is otherwise called only when another run starts.
  // After a failure ok keeps it from being tried again.
  return runs.ok && runs.Put();
}

// Expects the cells in far_ and the chosen engine in e_. Returns true also when the cells stay
// far; parked_ tells the two cases apart.
bool World::SettleFar(StepHost* host, bool keepFar) {
  const hash::FarEngine& far = *hash::AsFar(*far_);
  const uint64_t pop = far.Population64();
  const uint64_t cap = e_->NodeCap(), used = far_->NodesInUse();
  // The chosen engine needs a node for each cell and its candidates (3 n + 6, as a load counts them).
  const bool fits = !keepFar && pop <= uint64_t(INT32_MAX) && used <= cap && 3 * pop + 6 <= cap - used;
  // Both engines write the World's counters; what they say now is what stays.
  const Counters now = *this;
  if (!fits) {
    parked_ = std::move(e_);
    e_ = std::move(far_);
    parked_->Clear();
    static_cast<Counters&>(*this) = now;
    return true;
  }
  bool ok = LoadFromFar();
  // The number of cells that went in, which is less than the far engine's when the load fails on
  // the way; it must outlast the two writes below.
  const int32_t loaded = population;
  far_->Clear();
  static_cast<Counters&>(*this) = now;
  population = loaded;
  // Without a host the neighbour counts are left to the caller's own FinishLoad, as after
  // LoadTree.
  if (ok && host != nullptr) ok = e_->FinishLoad(*host);
  return ok;
}

bool World::Advance(uint64_t n, StepHost& host, bool settle) {
  ++cellsStamp_;
  if (n == 0) return true;
  const uint64_t start = Generation64();
  NotingHost noting(host);
  if (n == 1) {
    e_->Step(noting);
    return !noting.failed;
  }
  if (hash::FarEngine* far = hash::AsFar(*e_)) {
    uint64_t done = 0;
    const bool ok = far->Advance(n, noting, done);
    // Counts the generations done, not n, since a run that fails may have got part of the way.
    SetGeneration64(start + done);
    if (ok && settle && parked_) Settle(host);
    return ok;
  }
  // The cells go to the far engine, which takes the generation and the name along.
  const std::string nameNow = name;
  const int32_t populationNow = population;
  PrepareFar();
  far_->Clear();
  QuietHost quiet;
  bool ok = true;
  ForEachCell(*e_, [&](Point c) { ok = ok && far_->AddLoaded(c.x, c.y); });
  ok = ok && far_->FinishLoad(quiet);
  name = nameNow;
  SetGeneration64(start);
  // The chosen engine still has its cells, so restoring the name, population and generation is
  // enough to match them. QuietHost passed nothing on, so the caller's host is told here.
  if (!ok) {
    far_->Clear();
    name = nameNow;
    population = populationNow;
    SetGeneration64(start);
    host.OutOfMemory();
    return false;
  }
  uint64_t done = 0;
  const bool advanced = hash::AsFar(*far_)->Advance(n, noting, done);
  // Runs after a failed advance too: the far engine then holds the last state it reached, which
  // goes with done.
  const bool settled = SettleFar(&noting, !settle);
  name = nameNow;
  SetGeneration64(start + done);
  if (!settled && !noting.failed) host.OutOfMemory();
  return advanced && settled;
}

bool World::Settle(StepHost& host) {
  ++cellsStamp_;
  if (!parked_) return true;
  const uint64_t g = Generation64();
  // Puts the engines in the places SettleFar expects; if the cells do not fit, it swaps them again
  // and parked_ is set once more.
  far_ = std::move(e_);
  e_ = std::move(parked_);
  NotingHost noting(host);
  const bool ok = SettleFar(&noting, false);
  SetGeneration64(g);
  if (!ok && !noting.failed) host.OutOfMemory();
  return ok && !parked_;
}

bool World::LoadTree(hash::Tree& tree) {
  ++cellsStamp_;
  Clear();
  if (hash::FarEngine* far = hash::AsFar(*e_)) return far->Adopt(tree);
  PrepareFar();
  if (!hash::AsFar(*far_)->Adopt(tree)) {
    Clear();
    return false;
  }
  if (!SettleFar(nullptr, false)) return false;
  // Makes Generation64 start from 0 whatever the 32-bit counter says after the load.
  genBase_ = 0;
  genLow_ = uint32_t(generation);
  return true;
}

}  // namespace life
