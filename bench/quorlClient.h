// The libquorl side of the benchmarks: start-up with the byte budgets, and the
// client's policy for generations.
#ifndef QUORL_BENCH_QUORL_CLIENT_H
#define QUORL_BENCH_QUORL_CLIENT_H

#include "benchCommon.h"
#include "quorl.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace bench {

struct QuorlSetup {
  int32_t blockSize;
  int32_t iteCacheSize;
  int32_t eaxCacheSize;
};

// The node budget buys one block of quorlBlockSize records (which is also the
// bucket count); the cache budget buys ITE entries.
inline QuorlSetup quorlStart(const Budget &b) {
  QuorlSetup s;
  s.blockSize = static_cast<int32_t>(primeAtMost(b.nodeBytes / sizeof(Quorl_Node)));
  s.iteCacheSize =
      static_cast<int32_t>(primeAtMost(b.cacheBytes / sizeof(Quorl_IteEntry)));
  s.eaxCacheSize = 1009;
  quorlBlockSize = s.blockSize;
  quorlIteCacheSize = s.iteCacheSize;
  quorlEAxCacheSize = s.eaxCacheSize;
  Quorl_Init();
  return s;
}

inline std::string quorlBudgetText(const QuorlSetup &s) {
  char text[200];
  snprintf(text, sizeof text, "node_records=%d node_bytes=%zu cache_entries=%d cache_bytes=%zu",
           s.blockSize, static_cast<size_t>(s.blockSize) * sizeof(Quorl_Node),
           s.iteCacheSize, static_cast<size_t>(s.iteCacheSize) * sizeof(Quorl_IteEntry));
  return text;
}

// Generations: the client starts a new one only when the free records are
// nearly used up, and keeps the diagrams it still needs by refreshing them.
// Refreshing costs a walk over every kept node, so doing it after every step
// would cost more than the collection saves.
struct Generations {
  double threshold = 0.8;
  std::vector<Quorl_Edge *> kept;
  long started = 0;
  int32_t collectionsAtStart = -1;
  void maybeStart() {
    const Quorl_NodeTable &nt = quorlNodeTable;
    if (nt.num < threshold * nt.generated) return;
    // A generation already started is waiting for its collection.
    if (nt.garbage == collectionsAtStart) return;
    collectionsAtStart = nt.garbage;
    Quorl_IncCounter();
    ++started;
    for (Quorl_Edge *e : kept) Quorl_Fresh(*e);
  }
};

inline Quorl_Edge qAnd(Quorl_Edge a, Quorl_Edge b) { return Quorl_ITE(a, b, quorl_termFalse); }
inline Quorl_Edge qOr(Quorl_Edge a, Quorl_Edge b) { return Quorl_ITE(a, quorl_termTrue, b); }
inline Quorl_Edge qXor(Quorl_Edge a, Quorl_Edge b) { return Quorl_ITE(a, Quorl_NOT(b), b); }

// The number of satisfying assignments over the first nvars variables, in
// arithmetic modulo 2^128: exact whenever the count itself is below 2^128,
// however large the intermediate counts grow.
class ModelCounter {
 public:
  explicit ModelCounter(int nvars) : n_(nvars) {}
  unsigned __int128 count(Quorl_Edge f) {
    unsigned __int128 c = below(f.p);
    int level = f.p == quorl_termTrue.p ? n_ : orderOf(f.p);
    if (f.mark) c = pow2(n_ - level) - c;
    return c * pow2(level);
  }

 private:
  static unsigned __int128 pow2(int k) {
    return k >= 128 ? 0 : static_cast<unsigned __int128>(1) << k;
  }
  static int orderOf(const Quorl_Node *p) { return quorlVariableTable.table[p->v].order; }
  int levelOf(const Quorl_Node *p) const {
    return p == quorl_termTrue.p ? n_ : orderOf(p);
  }
  // Models of the node's function over the variables from its level down.
  unsigned __int128 below(const Quorl_Node *p) {
    if (p == quorl_termTrue.p) return 1;
    auto it = memo_.find(p);
    if (it != memo_.end()) return it->second;
    int level = orderOf(p);
    unsigned __int128 sum = 0;
    for (const Quorl_Edge *e : {&p->elseEdge, &p->thenEdge}) {
      int l = levelOf(e->p);
      unsigned __int128 c = below(e->p);
      if (e->mark) c = pow2(n_ - l) - c;
      sum += c * pow2(l - level - 1);
    }
    memo_.emplace(p, sum);
    return sum;
  }
  int n_;
  std::unordered_map<const Quorl_Node *, unsigned __int128> memo_;
};

inline std::string u128Text(unsigned __int128 v) {
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v);
  return s;
}

} // namespace bench

#endif
