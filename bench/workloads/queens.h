// N-queens: N*N variables row by row. Every row's disjunction is conjoined
// into the board, then for every square the conjunction of NOT(x AND y) over
// the squares it attacks.
#ifndef QUORL_BENCH_WORKLOADS_QUEENS_H
#define QUORL_BENCH_WORKLOADS_QUEENS_H

#include "driver.h"

namespace bench {

template <class P>
Built<P> queens(P &p, int n) {
  using Bdd = typename P::Bdd;
  auto X = [&](int i, int j) { return p.var(i * n + j); };
  Bdd board = p.top(), acc = p.top();
  for (int i = 0; i < n; ++i) {
    Bdd row = p.bot();
    for (int j = 0; j < n; ++j) row = p.or2(row, X(i, j));
    p.safePoint(board, row);
    board = p.and2(board, row);
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      acc = p.top();
      auto attack = [&](int k, int l) { acc = p.and2(acc, p.nand2(X(i, j), X(k, l))); };
      for (int l = 0; l < n; ++l)
        if (l != j) attack(i, l);
      for (int k = 0; k < n; ++k)
        if (k != i) attack(k, j);
      for (int k = 0; k < n; ++k) {
        int l = k - i + j;
        if (k != i && l >= 0 && l < n) attack(k, l);
      }
      for (int k = 0; k < n; ++k) {
        int l = i + j - k;
        if (k != i && l >= 0 && l < n) attack(k, l);
      }
      p.safePoint(board, acc);
      board = p.and2(board, acc);
    }
  }
  // The number of solutions for N = 1 .. 14.
  static const char *kSolutions[] = {"1",   "0",    "0",     "2",     "10",     "4",     "40",
                                     "92", "352", "724", "2680", "14200", "73712", "365596"};
  Built<P> b;
  b.roots = {board};
  b.countVars = n * n;
  if (n >= 1 && n <= 14) b.expected = kSolutions[n - 1];
  return b;
}

template <class P>
void runQueens(const Options &o) {
  const int n = static_cast<int>(o.get("--n", 8));
  measure<P>(o, n * n, [&](P &p) { return queens(p, n); });
}

} // namespace bench

#endif
