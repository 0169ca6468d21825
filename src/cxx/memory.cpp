// The memory the running manager takes, and the memory budget: a cap on
// the node pool and the tables, which grow as the work needs them and never
// past it.
#include "session.hpp"
#include "computedTable.hpp"

#include <algorithm>
#include <stdexcept>

namespace quorl {

namespace detail {

int64_t memoryInUse() {
  const Quorl_NodeTable &nt = quorlNodeTable;
  const int64_t node = sizeof(Quorl_Node), pointer = sizeof(Quorl_Node *);
  // The blocks and the constant node, the bucket array (with its slot for
  // the constant) and the block table.
  int64_t bytes = (int64_t(nt.generated) + 1) * node + (int64_t(nt.size) + 1 + nt.blocknumber) * pointer;
  bytes += int64_t(quorlIteCache.size) * int64_t(sizeof(Quorl_IteEntry));
  bytes += int64_t(std::max(quorlEAxCache.size, 1)) * int64_t(sizeof(Quorl_EAxEntry));
  return bytes + static_cast<int64_t>(cache().bytes());
}

bool memoryAllows(int64_t extra) {
  return session.maxBytes <= 0 || memoryInUse() + extra <= session.maxBytes;
}

// The records the budget leaves room for become the node budget's bound on
// the nodes in use (and the pool automatic collection counts): the records
// made so far and those that the bytes left would buy.
void budgetChanged() {
  if (session.maxBytes <= 0) {
    session.memoryNodes = INT32_MAX;
    session.recordLimit = INT32_MAX;
  } else {
    const int64_t room = (session.maxBytes - memoryInUse()) / int64_t(sizeof(Quorl_Node));
    const int64_t records = std::max<int64_t>(0, int64_t(quorlNodeTable.generated) + room);
    session.memoryNodes = static_cast<int32_t>(std::min<int64_t>(records, INT32_MAX));
    session.recordLimit = session.memoryNodes;
  }
  session.maxNodes = std::min(session.userMaxNodes, session.memoryNodes);
  // The next block must fit in the room left.
  if (session.maxBytes > 0)
    quorlBlockSize = static_cast<int32_t>(std::clamp<int64_t>(
        int64_t(session.memoryNodes) - quorlNodeTable.generated, 2, quorlBlockSize));
  session.innerAt = std::min(session.growAt, session.maxNodes);
  session.checkAt = std::min({session.collectAt, session.innerAt, session.reorderCheckAt});
}

} // namespace detail

using namespace detail;

void set_memory_budget(int64_t bytes) {
  if (bytes < 0) throw std::invalid_argument("quorl::set_memory_budget: a budget cannot be negative");
  attach();
  session.maxBytes = bytes;
  session.overBudget = false;
  budgetChanged();
  // A larger budget may let the tables and the pool grow again.
  growthChanged();
  budgetChanged();
}

int64_t memory_in_use() {
  attach();
  return memoryInUse();
}

} // namespace quorl
