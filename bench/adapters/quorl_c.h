// The libquorl adapter through the C interface (quorl.h) alone: every
// operation is one Quorl_ITE call, and quantification and renaming are the
// client's own recursions on Quorl_FoaNode and Quorl_ITE, with computed
// tables that live across calls and are purged by every collection through
// Quorl_AddCache, as the ITE table is.
#ifndef QUORL_BENCH_ADAPTERS_QUORL_C_H
#define QUORL_BENCH_ADAPTERS_QUORL_C_H

#include "adapters/quorl_common.h"

#include <string>
#include <utility>
#include <vector>

namespace bench {

// The client's relational product and renaming. Only one manager exists at
// a time, so the tables are the process's own.
namespace quorl_c {

inline bool same(Quorl_Edge a, Quorl_Edge b) { return a.p == b.p && a.mark == b.mark; }
inline bool isTrue(Quorl_Edge a) { return same(a, quorl_termTrue); }
inline bool isFalse(Quorl_Edge a) { return same(a, quorl_termFalse); }
inline int32_t orderOf(Quorl_Edge a) { return quorlVariableTable.table[a.p->v].order; }
inline uintptr_t key(Quorl_Edge a) { return reinterpret_cast<uintptr_t>(a.p) | a.mark; }
inline Quorl_Edge cofactor(Quorl_Edge a, int32_t v, bool value) {
  if (a.p == quorl_termTrue.p || a.p->v != v) return a;
  return Quorl_TransferMark(value ? a.p->thenEdge : a.p->elseEdge, a.mark);
}

// "exists S . f AND g" for the variable set S, one recursion; exists S . f
// is the product with true. Entries are keyed by both operands and the set.
struct ProductEntry {
  Quorl_Node *f, *g;
  Quorl_Edge result;
  int32_t set;
  unsigned char fmark, gmark, ok;
};

// Renaming by a map that keeps the order of the variables it meets, so that
// the diagram keeps its shape; one table per map, keyed by the node.
struct RenameEntry {
  Quorl_Node *from;
  Quorl_Edge to;
};

struct Tables {
  std::vector<ProductEntry> product;
  std::vector<std::vector<char>> sets;       // per set, by variable index
  std::vector<std::vector<int32_t>> maps;    // per map, the new variable index
  std::vector<std::vector<RenameEntry>> renamed;
  size_t renameEntries = 0;
};

inline Tables tables;

inline bool isOK(Quorl_Node *p) { return Quorl_isOK({p, 0}); }

inline void purge() {
  for (ProductEntry &e : tables.product)
    if (e.ok && !(isOK(e.f) && isOK(e.g) && Quorl_isOK(e.result))) e.ok = 0;
  for (std::vector<RenameEntry> &t : tables.renamed)
    for (RenameEntry &e : t)
      if (e.from && !(isOK(e.from) && Quorl_isOK(e.to))) e.from = nullptr;
}

inline Quorl_Edge product(Quorl_Edge f, Quorl_Edge g, int32_t set) {
  if (isFalse(f) || isFalse(g)) return quorl_termFalse;
  if (f.p == g.p && f.mark != g.mark) return quorl_termFalse;
  if (isTrue(f) && isTrue(g)) return quorl_termTrue;
  if (key(g) < key(f)) std::swap(f, g);
  size_t h = ((key(f) * 0x9E3779B97F4A7C15ull) ^ (key(g) * 0xC2B2AE3D27D4EB4Full) ^
              (static_cast<size_t>(set) * 0x165667B19E3779F9ull)) >> 20;
  size_t slot = h % tables.product.size();
  const ProductEntry &e = tables.product[slot];
  if (e.ok && e.f == f.p && e.g == g.p && e.fmark == f.mark && e.gmark == g.mark && e.set == set) {
    Quorl_Fresh(e.result);
    return e.result;
  }
  // The constant's order is the largest, so a constant operand never wins.
  int32_t v = orderOf(f) <= orderOf(g) ? f.p->v : g.p->v;
  Quorl_Edge r;
  Quorl_Edge lo = product(cofactor(f, v, false), cofactor(g, v, false), set);
  if (tables.sets[static_cast<size_t>(set)][static_cast<size_t>(v)]) {
    r = isTrue(lo) ? lo
                   : Quorl_ITE(lo, quorl_termTrue,
                               product(cofactor(f, v, true), cofactor(g, v, true), set));
  } else {
    Quorl_Edge hi = product(cofactor(f, v, true), cofactor(g, v, true), set);
    r = Quorl_FoaNode(v, lo, hi);
  }
  tables.product[slot] = {f.p, g.p, r, set, f.mark, g.mark, 1};
  return r;
}

inline Quorl_Edge rename(Quorl_Edge f, int32_t map) {
  if (f.p == quorl_termTrue.p) return f;
  std::vector<RenameEntry> &table = tables.renamed[static_cast<size_t>(map)];
  size_t slot = ((reinterpret_cast<uintptr_t>(f.p) * 0x9E3779B97F4A7C15ull) >> 24) % table.size();
  if (table[slot].from == f.p) {
    Quorl_Fresh(table[slot].to);
    return Quorl_TransferMark(table[slot].to, f.mark);
  }
  Quorl_Edge lo = rename(f.p->elseEdge, map), hi = rename(f.p->thenEdge, map);
  int32_t v = tables.maps[static_cast<size_t>(map)][static_cast<size_t>(f.p->v)];
  Quorl_Edge top = quorlVariableTable.table[v].variable;
  if ((lo.p != quorl_termTrue.p && orderOf(lo) <= orderOf(top)) ||
      (hi.p != quorl_termTrue.p && orderOf(hi) <= orderOf(top)))
    fail("the C adapter renames only by maps that keep the order of the variables");
  Quorl_Edge r = Quorl_FoaNode(v, lo, hi);
  table[slot] = {f.p, r};
  return Quorl_TransferMark(r, f.mark);
}

} // namespace quorl_c

// Generations: the client starts a new one only when the free records are
// nearly used up, and keeps the diagrams it still needs by refreshing them.
// Refreshing walks every kept node, so doing it at every safe point would cost
// more than the collection saves; and a generation already started waits for
// its collection before the next one starts.
class QuorlGenerations {
 public:
  bool due() {
    const Quorl_NodeTable &nt = quorlNodeTable;
    if (nt.num < 0.8 * nt.generated || nt.garbage == collectionsAtStart_) return false;
    collectionsAtStart_ = nt.garbage;
    ++started_;
    return true;
  }
  long started() const { return started_; }

 private:
  int32_t collectionsAtStart_ = -1;
  long started_ = 0;
};

class QuorlCPackage {
 public:
  using Bdd = Quorl_Edge;
  using VarSet = int32_t; // a set of quorl_c::tables
  static constexpr const char *name = "quorlc";

  // The relational product's table takes half of the cache budget and each
  // renaming table an eighth, besides the ITE table's whole budget (which
  // serves the disjunctions of the quantified variables).
  QuorlCPackage(const Budget &b, int nvars) : sizes_(b) {
    quorlBlockSize = sizes_.blockSize;
    quorlIteCacheSize = sizes_.iteCacheSize;
    quorlEAxCacheSize = sizes_.eaxCacheSize;
    Quorl_Init();
    quorl_c::tables = {};
    quorl_c::tables.product.assign(static_cast<size_t>(b.cacheBytes / 2) / sizeof(quorl_c::ProductEntry),
                                   quorl_c::ProductEntry{});
    quorl_c::tables.renameEntries = static_cast<size_t>(b.cacheBytes / 8) / sizeof(quorl_c::RenameEntry);
    Quorl_AddCache(quorl_c::purge);
    char name[32];
    for (int k = 0; k < nvars; ++k) {
      snprintf(name, sizeof name, "v%d", k);
      vars_.push_back(Quorl_FoaTerminal(name));
    }
  }
  ~QuorlCPackage() {
    Quorl_Exit();
    quorl_c::tables = {};
  }
  QuorlCPackage(const QuorlCPackage &) = delete;
  QuorlCPackage &operator=(const QuorlCPackage &) = delete;

  Bdd top() const { return quorl_termTrue; }
  Bdd bot() const { return quorl_termFalse; }
  Bdd var(int k) const { return vars_[static_cast<size_t>(k)]; }
  Bdd not1(const Bdd &a) const { return Quorl_NOT(a); }
  Bdd and2(const Bdd &a, const Bdd &b) const { return Quorl_ITE(a, b, quorl_termFalse); }
  Bdd or2(const Bdd &a, const Bdd &b) const { return Quorl_ITE(a, quorl_termTrue, b); }
  Bdd xor2(const Bdd &a, const Bdd &b) const { return Quorl_ITE(a, Quorl_NOT(b), b); }
  Bdd nand2(const Bdd &a, const Bdd &b) const { return Quorl_ITE(a, Quorl_NOT(b), quorl_termTrue); }
  Bdd nor2(const Bdd &a, const Bdd &b) const { return Quorl_ITE(a, quorl_termFalse, Quorl_NOT(b)); }
  Bdd xnor2(const Bdd &a, const Bdd &b) const { return Quorl_ITE(a, b, Quorl_NOT(b)); }
  Bdd imp2(const Bdd &a, const Bdd &b) const { return Quorl_ITE(a, b, quorl_termTrue); }
  Bdd diff2(const Bdd &a, const Bdd &b) const { return Quorl_ITE(a, Quorl_NOT(b), quorl_termFalse); }
  Bdd ite(const Bdd &f, const Bdd &g, const Bdd &h) const { return Quorl_ITE(f, g, h); }
  bool same(const Bdd &a, const Bdd &b) const { return quorl_c::same(a, b); }
  bool isFalse(const Bdd &a) const { return quorl_c::isFalse(a); }

  VarSet varSet(const std::vector<int> &vars) const {
    std::vector<char> member(static_cast<size_t>(quorlVariableTable.size), 0);
    for (int k : vars) member[static_cast<size_t>(vars_[static_cast<size_t>(k)].p->v)] = 1;
    quorl_c::tables.sets.push_back(std::move(member));
    return static_cast<VarSet>(quorl_c::tables.sets.size()) - 1;
  }
  int renaming(const std::vector<std::pair<int, int>> &pairs) const {
    std::vector<int32_t> map(static_cast<size_t>(quorlVariableTable.size));
    for (size_t v = 0; v < map.size(); ++v) map[v] = static_cast<int32_t>(v);
    for (const auto &[from, to] : pairs)
      map[static_cast<size_t>(vars_[static_cast<size_t>(from)].p->v)] = vars_[static_cast<size_t>(to)].p->v;
    quorl_c::tables.maps.push_back(std::move(map));
    quorl_c::tables.renamed.emplace_back(quorl_c::tables.renameEntries, quorl_c::RenameEntry{});
    return static_cast<int>(quorl_c::tables.maps.size()) - 1;
  }
  Bdd exists(const Bdd &f, VarSet s) const { return quorl_c::product(f, quorl_termTrue, s); }
  Bdd andExists(const Bdd &f, const Bdd &g, VarSet s) const { return quorl_c::product(f, g, s); }
  Bdd rename(const Bdd &f, int renaming) const { return quorl_c::rename(f, renaming); }
  Bdd image(const Bdd &states, const Bdd &relation, VarSet current, int toCurrent) const {
    return rename(andExists(states, relation, current), toCurrent);
  }
  Bdd preimage(const Bdd &states, const Bdd &relation, VarSet next, int toNext) const {
    return andExists(rename(states, toNext), relation, next);
  }

  void keepForever(const Bdd &f) const { Quorl_Fortify(f); }
  template <class... Roots>
  void safePoint(const Roots &...roots) {
    if (!generations_.due()) return;
    Quorl_IncCounter();
    (refresh(roots), ...);
  }

  uint64_t key(const Bdd &a) const { return QuorlEdges::key(a); }
  bool isConst(const Bdd &a) const { return QuorlEdges::isConst(a); }
  bool isTrue(const Bdd &a) const { return QuorlEdges::isTrue(a); }
  int level(const Bdd &a) const { return QuorlEdges::level(a); }
  Bdd low(const Bdd &a) const { return QuorlEdges::low(a); }
  Bdd high(const Bdd &a) const { return QuorlEdges::high(a); }
  long ownNodes(const std::vector<Bdd> &roots) const { return QuorlEdges::sharedNodes(roots); }
  long peakNodes() const { return quorlNodeTable.max; }
  std::string countersText() const { return QuorlSizes::countersText(); }
  std::string setupText() const { return sizes_.usedText() + field("generations", generations_.started()); }

 private:
  static void refresh(Bdd f) { Quorl_Fresh(f); }
  static void refresh(const std::vector<Bdd> &fs) {
    for (Bdd f : fs) Quorl_Fresh(f);
  }

  QuorlSizes sizes_;
  std::vector<Bdd> vars_;
  QuorlGenerations generations_;
};

} // namespace bench

#endif
