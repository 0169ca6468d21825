// N-queens with libquorl: N*N variables in row-major order; every row's
// disjunction conjoined into the board, then for every square the
// conjunction of NOT(x AND y) over the squares it attacks.
#include "quorlClient.h"

using namespace bench;

// Conjoins row and attack constraints into one board diagram, then checks both its size and its
// model count. No references are counted here: board and acc survive because the generation policy
// refreshes them when the node table fills. Timing covers start-up and construction but not the
// counting.
int main(int argc, char **argv) {
  Options opt{argc, argv};
  const int n = static_cast<int>(opt.get("--n", 8));
  Budget budget = Budget::from(opt);

  Timer timer;
  QuorlSetup setup = quorlStart(budget);
  std::vector<Quorl_Edge> x(static_cast<size_t>(n) * n);
  char name[32];
  // Creation order matters: square (i, j) becomes variable i*n + j, and the node counts checked
  // below depend on the variable order.
  for (int i = 0; i < n * n; ++i) {
    snprintf(name, sizeof name, "x%d", i);
    x[i] = Quorl_FoaTerminal(name);
  }
  auto X = [&](int i, int j) { return x[static_cast<size_t>(i) * n + j]; };

  Quorl_Edge board = quorl_termTrue, acc = quorl_termTrue;
  Generations gen;
  // Pointers are registered, not values, so a refresh sees whatever board and acc hold at that
  // moment.
  gen.kept = {&board, &acc};
  for (int i = 0; i < n; ++i) {
    Quorl_Edge row = quorl_termFalse;
    for (int j = 0; j < n; ++j) row = qOr(row, X(i, j));
    gen.maybeStart();
    board = qAnd(board, row);
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      acc = quorl_termTrue;
      auto attack = [&](int k, int l) {
        // Attacking pairs are met from both of their squares; the repeated clause leaves the
        // function unchanged.
        acc = qAnd(acc, Quorl_NOT(qAnd(X(i, j), X(k, l))));
      };
      for (int l = 0; l < n; ++l)
        if (l != j) attack(i, l);
      for (int k = 0; k < n; ++k)
        if (k != i) attack(k, j);
      for (int k = 0; k < n; ++k) {
        int l = k - i + j;
        if (k != i && l >= 0 && l < n) attack(k, l);
      }
      for (int k = 0; k < n; ++k) {
        // The other diagonal keeps k + l constant: from i=2, j=5, row k=0 gives l=7.
        int l = i + j - k;
        if (k != i && l >= 0 && l < n) attack(k, l);
      }
      // This runs once acc is complete, so a new generation refreshes both operands of the
      // conjunction below.
      gen.maybeStart();
      board = qAnd(board, acc);
    }
  }
  double ms = timer.ms();

  long nodes = Quorl_NodeNumber(board);
  // For n=12 there are 144 variables, beyond 128 bits, yet the result is exact because the final
  // count, 14200, fits.
  std::string solutions = u128Text(ModelCounter(n * n).count(board));
  // The known sizes with complement edges and solution counts for N = 8..12.
  static const long kNodes[] = {2451, 9557, 25945, 94822, 435170};
  static const char *kSolutions[] = {"92", "352", "724", "2680", "14200"};
  const char *check = "none";
  if (n >= 8 && n <= 12)
    check = nodes == kNodes[n - 8] && solutions == kSolutions[n - 8] ? "ok" : "FAILED";
  char extra[400];
  snprintf(extra, sizeof extra,
           "check=%s solutions=%s peak_nodes=%d blocks=%d collections=%d generations=%ld %s",
           check, solutions.c_str(), quorlNodeTable.max, quorlNodeTable.blocknumber,
           quorlNodeTable.garbage, gen.started, quorlBudgetText(setup).c_str());
  snprintf(name, sizeof name, "queens%d", n);
  report(name, "libquorl", ms, nodes, extra);
  if (opt.get("--stats", 0))
    fprintf(stderr, "foa=%d compare=%d add=%d search=%d find=%d overwrite=%d used=%d maxlen=%d avg=%.2f\n",
            Quorl_NodeTableFOA(), Quorl_NodeTableCompare(), Quorl_NodeTableAdd(),
            quorlIteCache.search, Quorl_IteCacheFind(), Quorl_IteCacheOverwrite(),
            Quorl_ListUsed(), Quorl_ListMaxLength(), Quorl_ListAvgLength());
  Quorl_Exit();
  return 0;
}
