// The BuDDy side of the benchmarks: start-up with the byte budgets.
#ifndef QUORL_BENCH_BUDDY_CLIENT_H
#define QUORL_BENCH_BUDDY_CLIENT_H

#include "benchCommon.h"

#include <bdd.h>
#include <string>

// The C++ part of bdd.h maps these names to its wrapper class; the benchmarks
// call BuDDy's C functions, with explicit reference counts.
#undef bdd_ithvar
#undef bdd_nithvar
#undef bdd_makeset
#undef bdd_anodecount

namespace bench {

// The constants of BuDDy's C interface (its C++ header renames bddtrue and
// bddfalse to objects of its wrapper class, which these programs do not use).
constexpr BDD kTrue = 1;
constexpr BDD kFalse = 0;

// BuDDy's node record: reference count and level, low, high, hash and next
// links, 20 bytes; the hash chains live inside the records. A cache entry is a
// result (a union with a double) and three operands, 24 bytes; BuDDy keeps one
// such cache per family of operations, each of the given size.
constexpr long kBuddyNodeBytes = 20;
constexpr long kBuddyCacheEntryBytes = 24;

// Replaces a referenced BDD by a new one.
inline void assign(BDD &target, BDD value) {
  bdd_addref(value);
  bdd_delref(target);
  target = value;
}

struct BuddySetup {
  int nodes;
  int cacheEntries;
};

inline BuddySetup buddyStart(const Budget &b, int varnum) {
  BuddySetup s;
  s.nodes = static_cast<int>(primeAtMost(b.nodeBytes / kBuddyNodeBytes));
  s.cacheEntries = static_cast<int>(primeAtMost(b.cacheBytes / kBuddyCacheEntryBytes));
  if (bdd_init(s.nodes, s.cacheEntries) != 0) fail("bdd_init failed");
  bdd_gbc_hook(nullptr);
  bdd_disable_reorder();
  bdd_setvarnum(varnum);
  return s;
}

inline std::string buddyBudgetText(const BuddySetup &s) {
  char text[200];
  snprintf(text, sizeof text, "node_records=%d node_bytes=%ld cache_entries=%d cache_bytes=%ld",
           s.nodes, s.nodes * kBuddyNodeBytes, s.cacheEntries,
           s.cacheEntries * kBuddyCacheEntryBytes);
  return text;
}

} // namespace bench

#endif
