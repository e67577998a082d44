#include "life/world.h"

#include <climits>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "life/lazy_order_engine.h"
#include "life/list_engine.h"

namespace life {

namespace {

constexpr std::string_view kKinds[] = {"tiles", "list"};

std::string_view ChosenKind(std::string_view kind) {
  if (kind.empty()) {
    const char* env = std::getenv("LIFEPLANE_ENGINE");
    if (env && IsEngineKind(env)) kind = env;
  }
  return IsEngineKind(kind) ? kind : DefaultEngineKind();
}

uint64_t Key(int32_t x, int32_t y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }

}  // namespace

std::string_view DefaultEngineKind() { return kKinds[0]; }

std::span<const std::string_view> EngineKinds() { return kKinds; }

bool IsEngineKind(std::string_view kind) {
  for (std::string_view k : kKinds)
    if (k == kind) return true;
  return false;
}

std::unique_ptr<Engine> MakeEngine(std::string_view kind, Counters& counters) {
  if (kind == "list") return MakeListEngine(counters);
  return MakeLazyOrderEngine(counters);
}

void Engine::MarkOccupiedBlocks(int32_t x0, int32_t y0, int shift, int w, int h, uint8_t* out) const {
  std::fill(out, out + size_t(w) * size_t(h), uint8_t(0));
  ForEachLive(*this, [&](Point c) {
    const uint64_t i = (uint32_t(c.x) - uint32_t(x0)) >> shift, j = (uint32_t(c.y) - uint32_t(y0)) >> shift;
    if (i < uint64_t(w) && j < uint64_t(h)) out[j * w + i] = 1;
  });
}

uint64_t Engine::CountLiveIn(int32_t x0, int32_t y0, uint32_t w, uint32_t h) const {
  uint64_t n = 0;
  ForEachLive(*this, [&](Point c) { n += uint32_t(c.x) - uint32_t(x0) < w && uint32_t(c.y) - uint32_t(y0) < h; });
  return n;
}

bool Engine::FitsLoadedRun(uint32_t n) const {
  const uint64_t need = 3 * uint64_t{n} + 6;
  const uint64_t used = NodesInUse(), cap = NodeCap();
  // The population is a signed 32-bit count.
  return used <= cap && need <= cap - used && uint64_t(uint32_t(c_.population)) + n <= uint64_t(INT32_MAX);
}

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
    if (!live.insert(Key(cells[k].x, cells[k].y)).second) continue;
    const ToggleResult r = Toggle(cells[k].x, cells[k].y, host);
    if (r != ToggleResult::MadeLive) return r;
  }
  return ToggleResult::MadeLive;
}

bool Engine::HandOverNodes(NodeVisitor& v) {
  if (!ListNodes(v)) return false;
  Clear();
  return true;
}

World::World(std::string_view kind) { Reset(kind); }

World::World(std::string_view kind, MakeFn make) : make_(make) { Reset(kind); }

World::~World() = default;

void World::Reset(std::string_view kind) {
  e_.reset();
  static_cast<Counters&>(*this) = Counters{};
  if (make_) {
    kind_ = std::string(kind);
    e_ = make_(*this);
    return;
  }
  kind_ = std::string(ChosenKind(kind));
  e_ = MakeEngine(kind_, *this);
}

}  // namespace life
