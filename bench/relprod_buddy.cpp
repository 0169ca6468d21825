// Reachable states by repeated image computation with BuDDy's bdd_appex; the
// same system, order and operation sequence as relprod_quorl.cpp.
//
// The system: a ring of n cells, k of them holding a token; a token moves to
// the next cell when that cell is empty. Current-state variable x_i has index
// 2i, next-state variable x'_i index 2i + 1. The reachable states are all
// placements of k tokens, C(n, k) states.
#include "buddyClient.h"

#include <cmath>
#include <vector>

using namespace bench;

int main(int argc, char **argv) {
  Options opt{argc, argv};
  const int n = static_cast<int>(opt.get("--n", 48));
  const int k = static_cast<int>(opt.get("--k", n / 2));
  const char *caseName = opt.str("--name", nullptr);
  Budget budget = Budget::from(opt);

  Timer timer;
  BuddySetup setup = buddyStart(budget, 2 * n);
  auto x = [](int i) { return bdd_ithvar(2 * i); };
  auto y = [](int i) { return bdd_ithvar(2 * i + 1); };

  // The transition relation, one disjunct per cell whose token moves.
  BDD trans = bdd_addref(kFalse);
  for (int i = 0; i < n; ++i) {
    int j = (i + 1) % n;
    BDD move = bdd_addref(kTrue);
    assign(move, bdd_apply(move, x(i), bddop_and));
    assign(move, bdd_apply(move, bdd_not(x(j)), bddop_and));
    assign(move, bdd_apply(move, bdd_not(y(i)), bddop_and));
    assign(move, bdd_apply(move, y(j), bddop_and));
    for (int m = 0; m < n; ++m) {
      if (m == i || m == j) continue;
      BDD same = bdd_addref(bdd_apply(x(m), y(m), bddop_biimp));
      assign(move, bdd_apply(move, same, bddop_and));
      bdd_delref(same);
    }
    assign(trans, bdd_apply(trans, move, bddop_or));
    bdd_delref(move);
  }

  // The initial state: tokens in cells 0 to k - 1.
  BDD init = bdd_addref(kTrue);
  for (int i = 0; i < n; ++i)
    assign(init, bdd_apply(init, i < k ? x(i) : bdd_not(x(i)), bddop_and));

  std::vector<int> current(n);
  for (int i = 0; i < n; ++i) current[i] = 2 * i;
  BDD cube = bdd_addref(bdd_makeset(current.data(), n));
  bddPair *rename = bdd_newpair();
  for (int i = 0; i < n; ++i) bdd_setpair(rename, 2 * i + 1, 2 * i);

  BDD reached = bdd_addref(init), frontier = bdd_addref(init);
  int steps = 0;
  while (frontier != kFalse) {
    BDD image = bdd_addref(bdd_appex(frontier, trans, bddop_and, cube));
    assign(image, bdd_replace(image, rename));
    assign(frontier, bdd_apply(image, reached, bddop_diff));
    assign(reached, bdd_apply(reached, frontier, bddop_or));
    bdd_delref(image);
    ++steps;
  }
  double ms = timer.ms();

  long nodes = bdd_nodecount(reached);
  // satcount counts over all 2n variables; the next-state ones are free.
  double states = bdd_satcount(reached) / std::ldexp(1.0, n);
  // C(n, k) as a double, for the same rounding as satcount's.
  double binomial = 1;
  for (int i = 0; i < k; ++i) binomial = binomial * (n - i) / (i + 1);
  const char *check = std::fabs(states - binomial) <= 1e-9 * binomial ? "ok" : "FAILED";
  char extra[400], name[40];
  snprintf(extra, sizeof extra, "check=%s states=%.0f steps=%d trans_nodes=%d %s", check, std::round(states),
           steps, bdd_nodecount(trans), buddyBudgetText(setup).c_str());
  snprintf(name, sizeof name, "ring%d_%d", n, k);
  report(caseName ? caseName : name, "BuDDy", ms, nodes, extra);
  if (opt.get("--stats", 0)) {
    // Counted only when BuDDy was built with its cache statistics.
    bddCacheStat cs;
    bdd_cachestats(&cs);
    bddStat st;
    bdd_stats(&st);
    fprintf(stderr, "unique access=%lu chain=%lu hit=%lu miss=%lu op hit=%lu miss=%lu produced=%ld gc=%d\n",
            cs.uniqueAccess, cs.uniqueChain, cs.uniqueHit, cs.uniqueMiss, cs.opHit, cs.opMiss,
            st.produced, st.gbcnum);
  }
  bdd_freepair(rename);
  bdd_done();
  return 0;
}
