// The BuDDy adapter: the workloads' operations on BuDDy's C interface, each
// diagram held by a reference-counted handle.
#ifndef QUORL_BENCH_ADAPTERS_BUDDY_H
#define QUORL_BENCH_ADAPTERS_BUDDY_H

#include "common.h"

#include <bdd.h>
#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

// The C++ part of bdd.h maps these names to its own wrapper class, which the
// adapter does not use.
#undef bdd_ithvar
#undef bdd_nithvar
#undef bdd_makeset
#undef bdd_anodecount

namespace bench {

// One BuDDy diagram with its reference: copies add one, the destructor drops
// it, so a diagram lives exactly as long as a handle holds it.
class BuddyBdd {
 public:
  BuddyBdd() : r_(0) {}
  explicit BuddyBdd(BDD r) : r_(bdd_addref(r)) {}
  BuddyBdd(const BuddyBdd &o) : r_(bdd_addref(o.r_)) {}
  BuddyBdd &operator=(const BuddyBdd &o) {
    bdd_addref(o.r_);
    bdd_delref(r_);
    r_ = o.r_;
    return *this;
  }
  ~BuddyBdd() { bdd_delref(r_); }
  BDD get() const { return r_; }

 private:
  BDD r_;
};

class BuddyPackage {
 public:
  using Bdd = BuddyBdd;
  using VarSet = BuddyBdd;
  static constexpr const char *name = "buddy";

  // BuDDy's node record is 20 bytes (reference count and level, low, high,
  // hash and next links; the hash chains live inside the records). A cache
  // entry is 24 bytes (a result that may be a double, three operands); BuDDy
  // keeps one cache of the given size per family of operations.
  static constexpr long kNodeBytes = 20;
  static constexpr long kCacheEntryBytes = 24;

  BuddyPackage(const Budget &b, int nvars) {
    nodes_ = static_cast<int>(primeAtMost(b.nodeBytes / kNodeBytes));
    cacheEntries_ = static_cast<int>(primeAtMost(b.cacheBytes / kCacheEntryBytes));
    if (bdd_init(nodes_, cacheEntries_) != 0) fail("bdd_init failed");
    peak_ = 0;
    bdd_gbc_hook(onCollection);
    bdd_disable_reorder();
    bdd_setvarnum(nvars);
  }
  ~BuddyPackage() {
    for (bddPair *p : pairs_) bdd_freepair(p);
    bdd_done();
  }
  BuddyPackage(const BuddyPackage &) = delete;
  BuddyPackage &operator=(const BuddyPackage &) = delete;

  // Constants, variables (index k is at level k) and the operations.
  Bdd top() const { return Bdd(1); }
  Bdd bot() const { return Bdd(0); }
  Bdd var(int k) const { return Bdd(bdd_ithvar(k)); }
  Bdd not1(const Bdd &a) const { return Bdd(bdd_not(a.get())); }
  Bdd and2(const Bdd &a, const Bdd &b) const { return apply(a, b, bddop_and); }
  Bdd or2(const Bdd &a, const Bdd &b) const { return apply(a, b, bddop_or); }
  Bdd xor2(const Bdd &a, const Bdd &b) const { return apply(a, b, bddop_xor); }
  Bdd nand2(const Bdd &a, const Bdd &b) const { return apply(a, b, bddop_nand); }
  Bdd nor2(const Bdd &a, const Bdd &b) const { return apply(a, b, bddop_nor); }
  Bdd xnor2(const Bdd &a, const Bdd &b) const { return apply(a, b, bddop_biimp); }
  Bdd imp2(const Bdd &a, const Bdd &b) const { return apply(a, b, bddop_imp); }
  Bdd diff2(const Bdd &a, const Bdd &b) const { return apply(a, b, bddop_diff); }
  Bdd ite(const Bdd &f, const Bdd &g, const Bdd &h) const {
    return Bdd(bdd_ite(f.get(), g.get(), h.get()));
  }
  bool same(const Bdd &a, const Bdd &b) const { return a.get() == b.get(); }
  bool isFalse(const Bdd &a) const { return a.get() == 0; }

  // Quantification and renaming. A renaming is a list of (from, to) variable
  // pairs.
  VarSet varSet(std::vector<int> vars) const {
    return Bdd(bdd_makeset(vars.data(), static_cast<int>(vars.size())));
  }
  int renaming(const std::vector<std::pair<int, int>> &pairs) {
    bddPair *p = bdd_newpair();
    for (const auto &[from, to] : pairs) bdd_setpair(p, from, to);
    pairs_.push_back(p);
    return static_cast<int>(pairs_.size()) - 1;
  }
  Bdd exists(const Bdd &f, const VarSet &s) const { return Bdd(bdd_exist(f.get(), s.get())); }
  Bdd andExists(const Bdd &f, const Bdd &g, const VarSet &s) const {
    return Bdd(bdd_appex(f.get(), g.get(), bddop_and, s.get()));
  }
  Bdd rename(const Bdd &f, int renaming) const {
    return Bdd(bdd_replace(f.get(), pairs_[static_cast<size_t>(renaming)]));
  }
  // The image of a set of states under a relation: the relational product
  // over the current-state variables, then the renaming of next-state to
  // current-state variables.
  Bdd image(const Bdd &states, const Bdd &relation, const VarSet &current, int toCurrent) const {
    return rename(andExists(states, relation, current), toCurrent);
  }
  // The pre-image: the states renamed to the next-state variables, then the
  // relational product over them.
  Bdd preimage(const Bdd &states, const Bdd &relation, const VarSet &next, int toNext) const {
    return andExists(rename(states, toNext), relation, next);
  }

  // Lifetime: the reference counts keep every diagram that a handle holds,
  // so neither call has anything to do.
  void keepForever(const Bdd &) const {}
  template <class... Roots>
  void safePoint(const Roots &...) const {}

  // Reading diagrams, for the counts after the timed part.
  uint64_t key(const Bdd &a) const { return static_cast<uint64_t>(a.get()); }
  bool isConst(const Bdd &a) const { return a.get() < 2; }
  bool isTrue(const Bdd &a) const { return a.get() == 1; }
  int level(const Bdd &a) const { return bdd_var2level(bdd_var(a.get())); }
  Bdd low(const Bdd &a) const { return Bdd(bdd_low(a.get())); }
  Bdd high(const Bdd &a) const { return Bdd(bdd_high(a.get())); }
  // BuDDy's own count of the nodes of several diagrams (no terminals).
  long ownNodes(const std::vector<Bdd> &roots) const {
    std::vector<BDD> r;
    for (const Bdd &a : roots) r.push_back(a.get());
    return bdd_anodecount(r.data(), static_cast<int>(r.size()));
  }
  // The sifting workload: BuDDy's automatic sifting from now on, the
  // figures of the automatic reorderings (counted by its reordering hook),
  // and a final reordering to convergence.
  void startSifting() const {
    reorderings_ = 0;
    reorderMs_ = 0;
    // BuDDy reorders the blocks of its variable tree: each variable one.
    for (int k = 0; k < bdd_varnum(); ++k) bdd_intaddvarblock(k, k, BDD_REORDER_FREE);
    bdd_reorder_hook(onReorder);
    bdd_enable_reorder();
    bdd_autoreorder(BDD_REORDER_SIFT);
  }
  std::string siftingText() const {
    return field("reorderings", reorderings_) + fieldMs("reorder_ms", reorderMs_);
  }
  void finalSifting() const {
    bdd_autoreorder(BDD_REORDER_NONE);
    bdd_reorder(BDD_REORDER_SIFTITE);
  }

  // The most node records in use (live or waiting for a collection) so far.
  long peakNodes() const { return std::max<long>(peak_, bdd_getnodenum()); }
  std::string countersText() const {
    bddStat s;
    bdd_stats(&s);
    return field("produced", s.produced) + field("collections", s.gbcnum) + field("node_table", s.nodenum);
  }
  std::string setupText() const {
    bddStat s;
    bdd_stats(&s);
    return field("node_records", nodes_) + field("node_bytes", nodes_ * kNodeBytes) +
           field("cache_entries", cacheEntries_) +
           field("cache_bytes", cacheEntries_ * kCacheEntryBytes) +
           field("node_table", bdd_getallocnum()) + field("collections", s.gbcnum);
  }

 private:
  static Bdd apply(const Bdd &a, const Bdd &b, int op) {
    return Bdd(bdd_apply(a.get(), b.get(), op));
  }
  // Before a collection every record that is not free is in use.
  static void onCollection(int pre, bddGbcStat *) {
    if (pre) peak_ = std::max<long>(peak_, bdd_getnodenum());
  }
  static inline long peak_ = 0;
  // BuDDy calls the hook with 1 before a reordering and 0 after it.
  static void onReorder(int before) {
    const auto now = std::chrono::steady_clock::now();
    if (before) {
      reorderStart_ = now;
    } else {
      ++reorderings_;
      reorderMs_ += std::chrono::duration<double, std::milli>(now - reorderStart_).count();
    }
  }
  static inline std::chrono::steady_clock::time_point reorderStart_;
  static inline long reorderings_ = 0;
  static inline double reorderMs_ = 0;
  int nodes_ = 0;
  int cacheEntries_ = 0;
  std::vector<bddPair *> pairs_;
};

} // namespace bench

#endif
