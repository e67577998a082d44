// The node cap: how many nodes of the cell list a store may hold, and the
// bytes a node stands for. Every engine counts what it holds against it.
#pragma once
#include <cstdint>

namespace life {

// The cap a new store starts with: LIFEPLANE_MAX_NODES when set, else what
// the machine's memory holds.
uint64_t DefaultNodeCap();
// The bytes a node of the cap stands for (its share of the index and the rest): engines that
// hold other things count their bytes against the cap at this rate.
constexpr uint64_t kNodeBudgetBytes = 64;
uint64_t BytesPerListNode();
// The least cap the machine gives: a chunk of the list's pool.
constexpr uint64_t kMinNodeCap = uint64_t(1) << 16;
// What the machine's memory holds, LIFEPLANE_MAX_NODES aside: the nodes that
// the usable memory (platform::UsableMemoryBytes) gives at kNodeBudgetBytes a
// node, kMinNodeCap at the least.
uint64_t MachineNodeCap();

}  // namespace life
