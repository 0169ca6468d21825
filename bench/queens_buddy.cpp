// N-queens with BuDDy, the same construction and operation sequence as
// queens_quorl.cpp.
#include "buddyClient.h"

#include <cmath>
#include <vector>

using namespace bench;

// Builds one decision diagram over n*n square variables whose satisfying assignments are the
// n-queens placements, and times that. The row clauses demand at least one queen per row and the
// attack clauses forbid two on a line, so together they leave exactly one per row. Afterwards the
// model count is compared with the known values and reported.
int main(int argc, char **argv) {
  Options opt{argc, argv};
  const int n = static_cast<int>(opt.get("--n", 8));
  Budget budget = Budget::from(opt);

  Timer timer;
  BuddySetup setup = buddyStart(budget, n * n);
  auto X = [&](int i, int j) { return bdd_ithvar(i * n + j); };

  BDD board = bdd_addref(kTrue), acc = bdd_addref(kTrue);
  for (int i = 0; i < n; ++i) {
    BDD row = bdd_addref(kFalse);
    for (int j = 0; j < n; ++j) assign(row, bdd_or(row, X(i, j)));
    assign(board, bdd_and(board, row));
    bdd_delref(row);
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      assign(acc, kTrue);
      auto attack = [&](int k, int l) {
        // The nand is referenced because a collection inside the following bdd_and could otherwise
        // reclaim it; variables from bdd_ithvar need no reference.
        BDD nand = bdd_addref(bdd_apply(X(i, j), X(k, l), bddop_nand));
        assign(acc, bdd_and(acc, nand));
        bdd_delref(nand);
      };
      for (int l = 0; l < n; ++l)
        if (l != j) attack(i, l);
      for (int k = 0; k < n; ++k)
        if (k != i) attack(k, j);
      for (int k = 0; k < n; ++k) {
        // Squares on this diagonal share l - k: from i=2, j=5, row k=0 gives l=3, while k=5 gives
        // 8, off an 8-wide board.
        int l = k - i + j;
        if (k != i && l >= 0 && l < n) attack(k, l);
      }
      for (int k = 0; k < n; ++k) {
        int l = i + j - k;
        if (k != i && l >= 0 && l < n) attack(k, l);
      }
      assign(board, bdd_and(board, acc));
    }
  }
  double ms = timer.ms();

  long nodes = bdd_nodecount(board);
  double solutions = bdd_satcount(board);
  static const double kSolutions[] = {92, 352, 724, 2680, 14200};
  const char *check = "none";
  // Sizes outside 8 to 12 index no table entry and report "none".
  if (n >= 8 && n <= 12) check = std::round(solutions) == kSolutions[n - 8] ? "ok" : "FAILED";
  bddStat stat;
  bdd_stats(&stat);
  char extra[400], name[32];
  snprintf(extra, sizeof extra, "check=%s solutions=%.0f node_table=%d collections=%d %s",
           check, std::round(solutions), bdd_getallocnum(), stat.gbcnum,
           buddyBudgetText(setup).c_str());
  snprintf(name, sizeof name, "queens%d", n);
  report(name, "BuDDy", ms, nodes, extra);
  bdd_delref(acc);
  bdd_delref(board);
  bdd_done();
  return 0;
}
