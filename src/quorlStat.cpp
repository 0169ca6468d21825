// Statistics of libquorl: the counters of the unique table and of the ITE
// computed table, the shape of the hash chains, and measures of one diagram.

#include "quorlInternal.h"
#include "quorlStack.h"

using quorl_detail::onFreshStack;
using quorl_detail::stackLow;

// ---------------------------------------------------------------------------
// Table counters
// ---------------------------------------------------------------------------

int32_t Quorl_NodeTableSize(void) { return quorlNodeTable.size; }
int32_t Quorl_NodeTableMax(void) { return quorlNodeTable.max; }
int32_t Quorl_NodeTableNum(void) { return quorlNodeTable.num; }
// Fortifying a diagram raises this once for each node that becomes permanent; fortifying it again
// adds nothing.
int32_t Quorl_NodeTableNumF(void) { return quorlNodeTable.numf; }
int32_t Quorl_NodeTableFOA(void) { return quorlNodeTable.foa; }
int32_t Quorl_NodeTableCompare(void) { return quorlNodeTable.compare; }
int32_t Quorl_NodeTableAdd(void) { return quorlNodeTable.add; }
// Counts collections, not freed nodes: one that frees three nodes adds 1.
int32_t Quorl_NodeTableGarbage(void) { return quorlNodeTable.garbage; }
int32_t Quorl_NodeTableGenerated(void) { return quorlNodeTable.generated; }
int32_t Quorl_NodeTableBlockNumber(void) { return quorlNodeTable.blocknumber; }

int32_t Quorl_IteCacheFind(void) { return quorlIteCache.find; }
int32_t Quorl_IteCacheOverwrite(void) { return quorlIteCache.overwrite; }

// ---------------------------------------------------------------------------
// Hash chains: buckets 0 to size - 1; the constant node's slot is never seen.
// ---------------------------------------------------------------------------

namespace {

int32_t chainLength(const Quorl_Node *n) {
  int32_t length = 0;
  for (; n; n = n->next) ++length;
  return length;
}

} // namespace

int32_t Quorl_ListUsed(void) {
  if (quorlNodeTable.size <= 0) return 0;
  int32_t used = 0;
  for (int32_t i = 0; i < quorlNodeTable.size; ++i)
    if (quorlNodeTable.table[i]) ++used;
  return used;
}

int32_t Quorl_ListMaxLength(void) {
  int32_t longest = 0;
  if (quorlNodeTable.size <= 0) return longest;
  for (int32_t i = 0; i < quorlNodeTable.size; ++i) {
    if (!quorlNodeTable.table[i]) continue;
    int32_t length = chainLength(quorlNodeTable.table[i]);
    if (length > longest) longest = length;
  }
  return longest;
}

// The average is over the buckets that hold at least one node; empty ones are left out of the
// divisor. Chains of 3 and 1 nodes among five buckets give 4 / 2 = 2, not 4 / 5.
float Quorl_ListAvgLength(void) {
  float sum = 0.0f;
  int32_t used = 0;
  for (int32_t i = 0; i < quorlNodeTable.size; ++i) {
    const Quorl_Node *n = quorlNodeTable.table[i];
    if (!n) continue;
    ++used;
    for (; n; n = n->next) sum += 1.0f;
  }
  return sum / static_cast<float>(used);
}

// The three figures above in one pass: lanes walk several chains at a time,
// so that the waits for their nodes overlap; a lane that comes to the end of
// its chain takes the next chain that is not empty.
Quorl_ListFigures Quorl_ListStats(void) {
  Quorl_ListFigures f = {0, 0, 0.0f};
  const int32_t size = quorlNodeTable.size;
  Quorl_Node *const *const table = quorlNodeTable.table;
  constexpr int kLanes = 8;
  const Quorl_Node *lane[kLanes];
  int32_t length[kLanes];
  int32_t next = 0;
  int64_t nodes = 0;
  auto take = [&](int k) {
    while (next < size && !table[next]) ++next;
    lane[k] = next < size ? table[next++] : nullptr;
    length[k] = 0;
    if (lane[k]) ++f.used;
  };
  int walking = 0;
  for (int k = 0; k < kLanes; ++k) {
    take(k);
    walking += lane[k] != nullptr;
  }
  while (walking) {
    for (int k = 0; k < kLanes; ++k) {
      if (!lane[k]) continue;
      ++length[k];
      ++nodes;
      lane[k] = lane[k]->next;
      if (lane[k]) continue;
      if (length[k] > f.longest) f.longest = length[k];
      take(k);
      walking -= lane[k] == nullptr;
    }
  }
  // Quorl_ListAvgLength adds 1.0f per node, a sum that stays exact up to
  // 2^24 and stays at 2^24 from there on.
  constexpr int64_t exactUpTo = int64_t{1} << 24;
  const float sum = static_cast<float>(nodes < exactUpTo ? nodes : exactUpTo);
  f.average = sum / static_cast<float>(f.used);
  return f;
}

// ---------------------------------------------------------------------------
// Diagram measures. Traversals take the else side before the then side and
// stop at the null edge, so the constant node is visited like any other.
// ---------------------------------------------------------------------------

namespace {

void NodeNumber(Quorl_Edge f, int32_t &counter) {
  if (stackLow())
    return onFreshStack("Quorl_NodeNumber", [=, &counter] { NodeNumber(f, counter); });
  if (!f.p) return;
  Quorl_SelectNode(f);
  ++counter;
  Quorl_Edge e = f.p->elseEdge;
  if (e.p && !Quorl_isSelected(e)) NodeNumber(e, counter);
  Quorl_Edge t = f.p->thenEdge;
  if (t.p && !Quorl_isSelected(t)) NodeNumber(t, counter);
}

void MaxLevel(Quorl_Edge f, int32_t &maximum, int32_t depth) {
  if (stackLow())
    return onFreshStack("Quorl_NodeMaxLevel", [=, &maximum] { MaxLevel(f, maximum, depth); });
  if (!f.p) return;
  ++depth;
  if (maximum < depth) maximum = depth;
  if (f.p->elseEdge.p) MaxLevel(f.p->elseEdge, maximum, depth);
  if (f.p->thenEdge.p) MaxLevel(f.p->thenEdge, maximum, depth);
}

void AvgLevel(Quorl_Edge f, float &sum, int32_t &count, int32_t depth) {
  if (stackLow())
    return onFreshStack("Quorl_NodeAvgLevel",
                        [=, &sum, &count] { AvgLevel(f, sum, count, depth); });
  if (!f.p) return;
  ++depth;
  sum += static_cast<float>(depth);
  quorl_detail::saturatingIncrement(count);
  if (f.p->elseEdge.p) AvgLevel(f.p->elseEdge, sum, count, depth);
  if (f.p->thenEdge.p) AvgLevel(f.p->thenEdge, sum, count, depth);
}

} // namespace

int32_t Quorl_NodeNumber(Quorl_Edge f) {
  int32_t counter = 0;
  NodeNumber(f, counter);
  // Takes back the selection left by the count. Without it the stamps stay negative and a second
  // call returns 1, because the children look visited.
  Quorl_NodeRepair(f);
  return counter;
}

int32_t Quorl_NodeMaxLevel(Quorl_Edge f) {
  int32_t maximum = 0;
  MaxLevel(f, maximum, 0);
  return maximum;
}

float Quorl_NodeAvgLevel(Quorl_Edge f) {
  float sum = 0.0f;
  int32_t count = 0;
  AvgLevel(f, sum, count, 0);
  return sum / static_cast<float>(count);
}
