// The libquorl adapter through the C++ layer (quorl.hpp): diagrams are
// quorl::Bdd values, kept by the layer's root set; quantification and
// renaming use the layer's and_exists, exists, substitute and
// and_exists_substitute with its computed table. The manager has the
// layer's default options but for the table sizes that the budgets buy, the
// node blocks they come in, and the collection policy of the budget
// (--grow-table, --auto-collect).
#ifndef QUORL_BENCH_ADAPTERS_QUORL_CXX_H
#define QUORL_BENCH_ADAPTERS_QUORL_CXX_H

#include "adapters/quorl_common.h"

#include <quorl.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class QuorlCxxPackage {
 public:
  using Bdd = quorl::Bdd;
  using VarSet = quorl::Bdd; // the positive cube of the variables
  static constexpr const char *name = "quorl";

  QuorlCxxPackage(const Budget &b, int nvars)
      : tableBytes_(layerTableBytes(b)), sizes_(iteBudget(b, tableBytes_)) {
    quorl::ManagerOptions o;
    o.tableBytes = tableBytes_;
    o.blockSize = sizes_.blockSize;
    // As many buckets as the budget has records, from the start: growing
    // eightfold from a few thousand overshoots the budget's sizes.
    o.buckets = sizes_.blockSize;
    // Large budgets in blocks of a quarter (at least 2^20 records, 72 MiB),
    // added as the work needs them: start-up writes the first block only.
    o.blockRecords = std::max<int32_t>(sizes_.blockSize / 4, 1 << 20);
    o.iteCacheSize = sizes_.iteCacheSize;
    o.eaxCacheSize = sizes_.eaxCacheSize;
    o.growTable = b.growTable;
    o.autoCollect = b.autoCollect;
    start(o, nvars);
  }

 protected:
  // A manager with the given options (the budget's sizes are only reported).
  QuorlCxxPackage(const quorl::ManagerOptions &o, const Budget &b, int nvars)
      : tableBytes_(o.tableBytes), sizes_(b) {
    start(o, nvars);
  }

 private:
  void start(const quorl::ManagerOptions &o, int nvars) {
    manager_ = std::make_unique<quorl::Manager>(o);
    char name[32];
    for (int k = 0; k < nvars; ++k) {
      snprintf(name, sizeof name, "v%d", k);
      vars_.push_back(quorl::var(name));
    }
  }

 public:
  Bdd top() const { return quorl::bdd_true(); }
  Bdd bot() const { return quorl::bdd_false(); }
  Bdd var(int k) const { return vars_[static_cast<size_t>(k)]; }
  Bdd not1(const Bdd &a) const { return ~a; }
  Bdd and2(const Bdd &a, const Bdd &b) const { return a & b; }
  Bdd or2(const Bdd &a, const Bdd &b) const { return a | b; }
  Bdd xor2(const Bdd &a, const Bdd &b) const { return a ^ b; }
  Bdd nand2(const Bdd &a, const Bdd &b) const { return ~(a & b); }
  Bdd nor2(const Bdd &a, const Bdd &b) const { return ~(a | b); }
  Bdd xnor2(const Bdd &a, const Bdd &b) const { return a.iff(b); }
  Bdd imp2(const Bdd &a, const Bdd &b) const { return a.implies(b); }
  Bdd diff2(const Bdd &a, const Bdd &b) const { return a - b; }
  Bdd ite(const Bdd &f, const Bdd &g, const Bdd &h) const { return quorl::ite(f, g, h); }
  bool same(const Bdd &a, const Bdd &b) const { return a == b; }
  bool isFalse(const Bdd &a) const { return a.is_false(); }

  VarSet varSet(const std::vector<int> &vars) const {
    std::vector<int> indices;
    for (int k : vars) indices.push_back(vars_[static_cast<size_t>(k)].top_var());
    Bdd cube = quorl::cube(indices);
    quorl::fortify(cube);
    return cube;
  }
  int renaming(const std::vector<std::pair<int, int>> &pairs) {
    std::vector<std::pair<int, Bdd>> map;
    for (const auto &[from, to] : pairs)
      map.emplace_back(vars_[static_cast<size_t>(from)].top_var(), vars_[static_cast<size_t>(to)]);
    maps_.push_back(std::move(map));
    return static_cast<int>(maps_.size()) - 1;
  }
  Bdd exists(const Bdd &f, const VarSet &s) const { return quorl::exists(f, s); }
  Bdd andExists(const Bdd &f, const Bdd &g, const VarSet &s) const {
    return quorl::and_exists(f, g, s);
  }
  Bdd rename(const Bdd &f, int renaming) const {
    return quorl::substitute(f, maps_[static_cast<size_t>(renaming)]);
  }
  // The image in one call: the layer renames the next-state variables while
  // it quantifies the current-state ones, in the same recursion, where the
  // order allows it (here each next-state variable lies just below its
  // current-state one).
  Bdd image(const Bdd &states, const Bdd &relation, const VarSet &current, int toCurrent) const {
    return quorl::and_exists_substitute(states, relation, current,
                                        maps_[static_cast<size_t>(toCurrent)]);
  }
  // The pre-image in one call: the layer reads the states at their
  // next-state variables while it quantifies those, in the same recursion.
  Bdd preimage(const Bdd &states, const Bdd &relation, const VarSet &next, int toNext) const {
    return quorl::substitute_and_exists(states, maps_[static_cast<size_t>(toNext)], relation, next);
  }

  // Lifetime: the layer keeps every diagram a Bdd holds (its root set) and
  // collects by itself at its safe points, so the workload's safe points have
  // nothing to do; diagrams kept to the end are fortified, which spares the
  // layer refreshing them at every collection.
  void keepForever(const Bdd &f) const { quorl::fortify(f); }
  template <class... Roots>
  void safePoint(const Roots &...) const {}

  uint64_t key(const Bdd &a) const { return QuorlEdges::key(a.edge()); }
  bool isConst(const Bdd &a) const { return a.is_const(); }
  bool isTrue(const Bdd &a) const { return a.is_true(); }
  int level(const Bdd &a) const { return QuorlEdges::level(a.edge()); }
  Bdd low(const Bdd &a) const { return Bdd(QuorlEdges::low(a.edge())); }
  Bdd high(const Bdd &a) const { return Bdd(QuorlEdges::high(a.edge())); }
  // libquorl's own count: nodes with complement edges, the constant included.
  long ownNodes(const std::vector<Bdd> &roots) const {
    std::vector<Quorl_Edge> edges;
    for (const Bdd &f : roots) edges.push_back(f.edge());
    return QuorlEdges::sharedNodes(edges);
  }
  long peakNodes() const { return quorlNodeTable.max; }

  // The sifting workload: automatic sifting from now on, the figures of
  // the automatic reorderings, and a final reordering to convergence.
  void startSifting() const { quorl::set_auto_reorder(quorl::ReorderMethod::Sift); }
  std::string siftingText() const {
    const quorl::ReorderStats s = quorl::reorder_stats();
    return field("reorderings", s.reorderings) + fieldMs("reorder_ms", 1000 * s.seconds) +
           field("swaps", static_cast<long>(s.swaps));
  }
  void finalSifting() const {
    quorl::set_auto_reorder(quorl::ReorderMethod::None);
    quorl::reorder(quorl::ReorderMethod::Converge);
  }
  // The library's counters and the layer's computed table, which does the
  // work of the operators, quantifiers and products (the ITE table's
  // counters stay at 0 but for ite and compose).
  std::string countersText() const {
    const quorl::TableStats t = quorl::table_stats();
    return QuorlSizes::countersText() + field("table_entries", static_cast<long>(t.entries)) +
           field("table_lookups", static_cast<long>(t.lookups)) + field("table_hits", static_cast<long>(t.hits));
  }
  std::string setupText() const { return sizes_.usedText() + field("table_bytes", tableBytes_); }

 private:
  // The cache budget is shared: the layer's table, which the operators,
  // quantification and substitution use, takes the largest power of two of
  // bytes not above three quarters of it, and the ITE table (ite and
  // compose) the rest.
  static long layerTableBytes(const Budget &b) {
    long bytes = 1 << 13;
    while (4 * (2 * bytes) <= 3 * b.cacheBytes) bytes *= 2;
    return bytes;
  }
  static Budget iteBudget(const Budget &b, long tableBytes) {
    const long rest = b.cacheBytes - tableBytes, least = 2 * static_cast<long>(sizeof(Quorl_IteEntry));
    return {b.nodeBytes, std::max(rest, least)};
  }

  long tableBytes_;
  QuorlSizes sizes_;
  std::unique_ptr<quorl::Manager> manager_;
  std::vector<Bdd> vars_;
  std::vector<std::vector<std::pair<int, Bdd>>> maps_;
};

} // namespace bench

#endif
