// CNF formulas: the conjunction of the clauses of a DIMACS file, clause by
// clause, each clause the disjunction of its literals from the left; variable
// k of the file is variable k - 1. The clauses are taken from the bottom of
// the order up: by their topmost variable, the lowest first (in file order
// among equals). In file order the random 3-SAT formulas grow to millions of
// nodes in every package; this order keeps them below about 10^5.
#ifndef QUORL_BENCH_WORKLOADS_CNF_H
#define QUORL_BENCH_WORKLOADS_CNF_H

#include "driver.h"
#include "netlist.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

inline quorl_netlist::Cnf readCnf(const std::string &path) {
  try {
    return quorl_netlist::parseDimacs(quorl_netlist::readFile(path), path);
  } catch (const quorl_netlist::ParseError &e) {
    fail(e.what());
  }
}

inline std::vector<std::vector<int>> bottomUp(std::vector<std::vector<int>> clauses) {
  auto top = [](const std::vector<int> &clause) {
    int v = INT_MAX;
    for (int l : clause) v = std::min(v, std::abs(l));
    return v;
  };
  std::stable_sort(clauses.begin(), clauses.end(),
                   [&](const std::vector<int> &a, const std::vector<int> &b) { return top(a) > top(b); });
  return clauses;
}

template <class P>
Built<P> cnf(P &p, const quorl_netlist::Cnf &formula) {
  using Bdd = typename P::Bdd;
  auto literal = [&](int l) { return l > 0 ? p.var(l - 1) : p.not1(p.var(-l - 1)); };
  Bdd all = p.top();
  for (const std::vector<int> &clause : bottomUp(formula.clauses)) {
    Bdd any = p.bot();
    for (size_t k = 0; k < clause.size(); ++k)
      any = k == 0 ? literal(clause[k]) : p.or2(any, literal(clause[k]));
    all = p.and2(all, any);
    p.safePoint(all);
  }
  Built<P> b;
  b.roots = {all};
  b.countVars = formula.numVars;
  b.extra = field("clauses", static_cast<long>(formula.clauses.size()));
  return b;
}

template <class P>
void runCnf(const Options &o) {
  const char *path = o.str("--file", nullptr);
  if (!path) fail("cnf needs --file F.cnf");
  const quorl_netlist::Cnf formula = readCnf(path);
  measure<P>(o, formula.numVars, [&](P &p) { return cnf(p, formula); });
}

} // namespace bench

#endif
