// What the two libquorl adapters share: the sizes bought with the byte
// budgets, the client's policy for generations, and reading edges.
#ifndef QUORL_BENCH_ADAPTERS_QUORL_COMMON_H
#define QUORL_BENCH_ADAPTERS_QUORL_COMMON_H

#include "common.h"
#include "quorl.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace bench {

// The node budget buys quorlBlockSize records and as many buckets (a
// record and its bucket slot together); the cache budget buys ITE entries.
// The EAx table, which the library never fills, is left empty.
struct QuorlSizes {
  int32_t blockSize;
  int32_t iteCacheSize;
  int32_t eaxCacheSize;
  explicit QuorlSizes(const Budget &b)
      : blockSize(static_cast<int32_t>(primeAtMost(b.nodeBytes / (sizeof(Quorl_Node) + sizeof(Quorl_Node *))))),
        iteCacheSize(static_cast<int32_t>(primeAtMost(b.cacheBytes / sizeof(Quorl_IteEntry)))),
        eaxCacheSize(0) {}
  std::string text() const {
    return field("node_records", blockSize) +
           field("node_bytes", static_cast<long>(blockSize * sizeof(Quorl_Node))) +
           field("cache_entries", iteCacheSize) +
           field("cache_bytes", static_cast<long>(iteCacheSize * sizeof(Quorl_IteEntry)));
  }
  // The manager's counters, for profiling (--stats).
  static std::string countersText() {
    return field("foa", Quorl_NodeTableFOA()) + field("added", Quorl_NodeTableAdd()) +
           field("chain_steps", Quorl_NodeTableCompare()) + field("ite_lookups", quorlIteCache.search) +
           field("ite_hits", Quorl_IteCacheFind()) + field("ite_overwrites", Quorl_IteCacheOverwrite()) +
           field("collections", Quorl_NodeTableGarbage()) + field("buckets", Quorl_NodeTableSize()) +
           field("chains", Quorl_ListUsed()) + field("longest_chain", Quorl_ListMaxLength()) +
           fieldMs("average_chain", Quorl_ListAvgLength());
  }
  // The same with what the manager did with them.
  std::string usedText() const {
    return text() + field("blocks", quorlNodeTable.blocknumber) + field("collections", quorlNodeTable.garbage);
  }
};

// Reading edges: a key per function (node and mark), the level, and the
// cofactors with the edge's mark carried down, so that a walk over them sees
// the diagram without complement edges.
struct QuorlEdges {
  static uint64_t key(Quorl_Edge a) { return reinterpret_cast<uintptr_t>(a.p) | a.mark; }
  static bool isConst(Quorl_Edge a) { return a.p == quorl_termTrue.p; }
  static bool isTrue(Quorl_Edge a) { return a.p == quorl_termTrue.p && a.mark == 0; }
  static int level(Quorl_Edge a) { return quorlVariableTable.table[a.p->v].order; }
  static Quorl_Edge low(Quorl_Edge a) { return Quorl_TransferMark(a.p->elseEdge, a.mark); }
  static Quorl_Edge high(Quorl_Edge a) { return Quorl_TransferMark(a.p->thenEdge, a.mark); }
  // libquorl's own size of several diagrams: distinct nodes with complement
  // edges, the constant node included.
  static long sharedNodes(const std::vector<Quorl_Edge> &roots) {
    std::unordered_set<const Quorl_Node *> seen;
    std::vector<const Quorl_Node *> stack;
    for (const Quorl_Edge &e : roots) stack.push_back(e.p);
    while (!stack.empty()) {
      const Quorl_Node *p = stack.back();
      stack.pop_back();
      if (!seen.insert(p).second || p == quorl_termTrue.p) continue;
      stack.push_back(p->elseEdge.p);
      stack.push_back(p->thenEdge.p);
    }
    return static_cast<long>(seen.size());
  }
};

} // namespace bench

#endif
