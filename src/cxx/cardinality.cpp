// Cardinality constraints: at most, at least or exactly k of a list of
// variables are true, built directly level by level.
#include "session.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorl {

using namespace detail;

namespace {

// [lo <= number of true variables <= hi] over distinct variable indices.
//
// The variables are taken in the order of the manager, from the bottom up.
// At the level of the i-th variable from the top (i variables above it, r
// from it down), the function of c, the number of true variables above, is
// false when c > hi or c + r < lo, true when lo <= c and c + r <= hi, and
// otherwise the node "if the variable then the function of c + 1 below else
// that of c". So a level has a node for each c in 0 .. min(i, hi) at most:
// (k + 1) nodes a level, each one Quorl_FoaNode call.
Bdd between(long lo, long hi, std::vector<int> vars, const char *op) {
  std::sort(vars.begin(), vars.end(), [](int a, int b) { return orderOf(a) < orderOf(b); });
  for (std::size_t i = 1; i < vars.size(); ++i)
    if (vars[i] == vars[i - 1])
      throw std::invalid_argument(std::string("quorl::") + op + ": variable index " +
                                  std::to_string(vars[i]) + " appears twice in the list");
  safePoint();
  const long n = static_cast<long>(vars.size());
  if (hi < 0 || lo > n || lo > hi) return bdd_false();
  return budgeted([&] {
    // below[c]: the function of the levels below the current one with c
    // true variables above them (only the indices that a node can reach).
    auto constant = [&](long c, long r) -> Quorl_Edge {
      if (c > hi || c + r < lo) return quorl_termFalse;
      if (lo <= c && c + r <= hi) return quorl_termTrue;
      return quorl_termNull;
    };
    std::vector<Quorl_Edge> below, here;
    for (long c = 0; c <= std::min(n, hi + 1); ++c) below.push_back(constant(c, 0));
    for (long i = n - 1; i >= 0; --i) {
      innerPoint();
      here.clear();
      for (long c = 0; c <= std::min(i, hi + 1); ++c) {
        Quorl_Edge e = constant(c, n - i);
        if (!e.p)
          e = Quorl_FoaNode(vars[static_cast<std::size_t>(i)], below[static_cast<std::size_t>(c)],
                            below[static_cast<std::size_t>(c + 1)]);
        here.push_back(e);
      }
      std::swap(below, here);
    }
    return Roots::adopt(below[0]);
  });
}

std::vector<int> checked(const std::vector<int> &vars, const char *op) {
  for (int v : vars) requireIndex(v, op);
  return vars;
}

} // namespace

Bdd at_most(int k, const VarList &vars) { return between(0, k, indicesOf(vars.vars(), "at_most"), "at_most"); }
Bdd at_most(int k, const std::vector<int> &vars) { return between(0, k, checked(vars, "at_most"), "at_most"); }

Bdd at_least(int k, const VarList &vars) {
  return between(k, static_cast<long>(vars.vars().size()), indicesOf(vars.vars(), "at_least"),
                 "at_least");
}
Bdd at_least(int k, const std::vector<int> &vars) {
  return between(k, static_cast<long>(vars.size()), checked(vars, "at_least"), "at_least");
}

Bdd exactly(int k, const VarList &vars) { return between(k, k, indicesOf(vars.vars(), "exactly"), "exactly"); }
Bdd exactly(int k, const std::vector<int> &vars) { return between(k, k, checked(vars, "exactly"), "exactly"); }

} // namespace quorl
