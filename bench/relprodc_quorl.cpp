// The ring of relprod_quorl.cpp with the client's own relational product on
// the C interface: one recursion for "exists current-state variables of
// f AND g", with a computed table that lives across the image steps and is
// purged by every collection through Quorl_AddCache, as the ITE table is.
// It shows what the relational product costs when its results are kept from
// one step to the next, as BuDDy's bdd_appex does.
#include "quorlClient.h"


using namespace bench;

namespace {

struct Entry {
  Quorl_Node *f, *g;
  Quorl_Edge result;
  unsigned char fmark, gmark, ok;
};

std::vector<Entry> table;
std::vector<char> quantified; // by variable index

void purge() {
  for (Entry &e : table)
    if (e.ok && !(Quorl_isOK({e.f, 0}) && Quorl_isOK({e.g, 0}) && Quorl_isOK(e.result))) e.ok = 0;
}

inline bool same(Quorl_Edge a, Quorl_Edge b) { return a.p == b.p && a.mark == b.mark; }
inline bool isTrue(Quorl_Edge a) { return same(a, quorl_termTrue); }
inline bool isFalse(Quorl_Edge a) { return same(a, quorl_termFalse); }
inline int32_t orderOf(Quorl_Edge a) {
  return a.p == quorl_termTrue.p ? INT32_MAX : quorlVariableTable.table[a.p->v].order;
}
inline Quorl_Edge cof(Quorl_Edge a, int32_t v, bool value) {
  if (a.p == quorl_termTrue.p || a.p->v != v) return a;
  return Quorl_TransferMark(value ? a.p->thenEdge : a.p->elseEdge, a.mark);
}
inline uintptr_t key(Quorl_Edge a) { return reinterpret_cast<uintptr_t>(a.p) | a.mark; }

Quorl_Edge relprod(Quorl_Edge f, Quorl_Edge g) {
  if (isFalse(f) || isFalse(g)) return quorl_termFalse;
  if (f.p == g.p && f.mark != g.mark) return quorl_termFalse;
  if (isTrue(f) && isTrue(g)) return quorl_termTrue;
  if (key(g) < key(f)) std::swap(f, g);
  size_t h = ((key(f) * 0x9E3779B97F4A7C15ull) ^ (key(g) * 0xC2B2AE3D27D4EB4Full)) >> 20;
  Entry &e = table[h % table.size()];
  if (e.ok && e.f == f.p && e.g == g.p && e.fmark == f.mark && e.gmark == g.mark) {
    Quorl_Fresh(e.result);
    return e.result;
  }
  int32_t of = orderOf(f), og = orderOf(g);
  int32_t v = of <= og ? f.p->v : g.p->v;
  Quorl_Edge r;
  Quorl_Edge lo = relprod(cof(f, v, false), cof(g, v, false));
  if (quantified[v]) {
    r = isTrue(lo) ? lo : Quorl_ITE(lo, quorl_termTrue, relprod(cof(f, v, true), cof(g, v, true)));
  } else {
    Quorl_Edge hi = relprod(cof(f, v, true), cof(g, v, true));
    r = Quorl_FoaNode(v, lo, hi);
  }
  Entry &slot = table[h % table.size()];
  slot = {f.p, g.p, r, f.mark, g.mark, 1};
  return r;
}

// Renames next-state variable index 2i+2 to current-state index 2i+1: the
// variables are adjacent in the order and the image holds next-state ones
// only, so the diagram keeps its shape. Its table, like the relational
// product's, lives across the steps: the images of consecutive steps share
// most of their nodes.
struct RenameEntry {
  Quorl_Node *from;
  Quorl_Edge to;
};
std::vector<RenameEntry> renamed;

void purgeRenamed() {
  for (RenameEntry &e : renamed)
    if (e.from && !(Quorl_isOK({e.from, 0}) && Quorl_isOK(e.to))) e.from = nullptr;
}

Quorl_Edge rename(Quorl_Edge f) {
  if (f.p == quorl_termTrue.p) return f;
  size_t h = (reinterpret_cast<uintptr_t>(f.p) * 0x9E3779B97F4A7C15ull) >> 24;
  RenameEntry &e = renamed[h % renamed.size()];
  if (e.from == f.p) {
    Quorl_Fresh(e.to);
    return Quorl_TransferMark(e.to, f.mark);
  }
  Quorl_Edge lo = rename(f.p->elseEdge), hi = rename(f.p->thenEdge);
  Quorl_Edge r = Quorl_FoaNode(f.p->v - 1, lo, hi);
  RenameEntry &slot = renamed[h % renamed.size()];
  slot = {f.p, r};
  return Quorl_TransferMark(r, f.mark);
}

} // namespace

int main(int argc, char **argv) {
  Options opt{argc, argv};
  const int n = static_cast<int>(opt.get("--n", 48));
  const int k = static_cast<int>(opt.get("--k", n / 2));
  const char *caseName = opt.str("--name", nullptr);
  Budget budget = Budget::from(opt);

  Timer timer;
  QuorlSetup setup = quorlStart(budget);
  // The client's tables take half and an eighth of the cache budget; the ITE
  // table keeps the whole budget too (it serves the disjunctions and the
  // difference).
  table.assign(static_cast<size_t>(budget.cacheBytes / 2 / sizeof(Entry)), Entry{});
  renamed.assign(static_cast<size_t>(budget.cacheBytes / 8 / sizeof(RenameEntry)), RenameEntry{});
  Quorl_AddCache(purge);
  Quorl_AddCache(purgeRenamed);
  std::vector<Quorl_Edge> x(n), y(n);
  char name[40];
  for (int i = 0; i < n; ++i) {
    snprintf(name, sizeof name, "x%d", i);
    x[i] = Quorl_FoaTerminal(name);
    snprintf(name, sizeof name, "y%d", i);
    y[i] = Quorl_FoaTerminal(name);
  }
  quantified.assign(static_cast<size_t>(quorlVariableTable.size), 0);
  for (int i = 0; i < n; ++i) quantified[x[i].p->v] = 1;

  Quorl_Edge trans = quorl_termFalse;
  for (int i = 0; i < n; ++i) {
    int j = (i + 1) % n;
    Quorl_Edge move = quorl_termTrue;
    move = qAnd(move, x[i]);
    move = qAnd(move, Quorl_NOT(x[j]));
    move = qAnd(move, Quorl_NOT(y[i]));
    move = qAnd(move, y[j]);
    for (int m = 0; m < n; ++m) {
      if (m == i || m == j) continue;
      move = qAnd(move, Quorl_ITE(x[m], y[m], Quorl_NOT(y[m])));
    }
    trans = qOr(trans, move);
  }
  Quorl_Edge init = quorl_termTrue;
  for (int i = 0; i < n; ++i) init = qAnd(init, i < k ? x[i] : Quorl_NOT(x[i]));
  Quorl_Fortify(trans);
  Quorl_Fortify(init);

  Quorl_Edge reached = init, frontier = init;
  Generations gen;
  gen.kept = {&reached, &frontier};
  int steps = 0;
  while (!isFalse(frontier)) {
    Quorl_Edge image = relprod(frontier, trans);
    image = rename(image);
    frontier = qAnd(image, Quorl_NOT(reached));
    reached = qOr(reached, frontier);
    ++steps;
    gen.maybeStart();
  }
  double ms = timer.ms();

  long nodes = Quorl_NodeNumber(reached);
  unsigned __int128 states = ModelCounter(2 * n).count(reached) >> n;
  unsigned __int128 binomial = 1;
  for (int i = 0; i < k; ++i) binomial = binomial * static_cast<unsigned>(n - i) / static_cast<unsigned>(i + 1);
  const char *check = states == binomial ? "ok" : "FAILED";
  char extra[400];
  snprintf(extra, sizeof extra,
           "check=%s states=%s steps=%d trans_nodes=%d peak_nodes=%d collections=%d %s",
           check, u128Text(states).c_str(), steps, Quorl_NodeNumber(trans) - 1, quorlNodeTable.max,
           quorlNodeTable.garbage, quorlBudgetText(setup).c_str());
  snprintf(name, sizeof name, "ring%d_%d", n, k);
  report(caseName ? caseName : name, "libquorl", ms, nodes, extra);
  if (opt.get("--stats", 0))
    fprintf(stderr, "foa=%d compare=%d add=%d search=%d find=%d used=%d maxlen=%d avg=%.2f\n",
            Quorl_NodeTableFOA(), Quorl_NodeTableCompare(), Quorl_NodeTableAdd(),
            quorlIteCache.search, Quorl_IteCacheFind(), Quorl_ListUsed(),
            Quorl_ListMaxLength(), Quorl_ListAvgLength());
  Quorl_Exit();
  return 0;
}
