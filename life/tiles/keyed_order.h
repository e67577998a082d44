// The fast engine: the plane in 64 x 64 bit tiles, each generation computed
// bit-parallel for the tiles near a change only. The order of the cell list
// is kept as a sequence number (key) per node, touched only when a cell
// changes, so every visible result is the list engine's.
#pragma once
#include <atomic>

#include "life/byte_budget.h"
#include "life/engine.h"

namespace life {

std::unique_ptr<Engine> MakeKeyedOrder(Counters& counters);
// With every byte it holds charged to a budget that its owner shares, and its
// scratch (what only a step or the order needs, kept from one to the next) to
// a part of it; while refusal is on (false: another engine), memory past the
// budget's limit is memory not had.
std::unique_ptr<Engine> MakeKeyedOrder(Counters& counters, ByteBudget* budget, ByteBudget* scratch);
bool SetKeyedBudgetRefusal(Engine& e, bool on);
// A step spreads its work over the pool only while *when holds (null:
// always); false for another engine.
bool SetKeyedSpread(Engine& e, const std::atomic<bool>* when);
// Live cells of a keyed engine put in the order of its live part, the first
// `most` of them kept; false for another engine, or a cell that is not live
// there. May throw std::bad_alloc (cells as they were).
bool FirstInLiveOrder(const Engine& e, CountedVector<Point>& cells, size_t most);
// The bytes of one tile of the keyed engine.
uint64_t KeyedOrderTileBytes();
// Tests: keys below range only (2^32 normally), so that their renumbering runs
// often; false for another engine.
bool SetOrderKeyRange(const Engine& e, uint64_t range);

}  // namespace life
