// Backward reachability: the states from which a target can be reached, by
// pre-images to a fixpoint, on the transition systems of transition.h (state
// bit b is current-state variable 2b and next-state variable 2b + 1). Each
// step renames the frontier to the next-state variables, conjoins it with
// the relation and quantifies the next-state variables: the relational
// product backwards, as the forward search takes it forwards.
//
//   ring-back N K: the states that reach the initial state of the ring (its
//     first K cells hold a token): every placement of K tokens, C(N, K).
//   philosophers-back N: the states that reach the initial state of the
//     philosophers (all thinking, every fork free): those that are not
//     deadlocked on the way, counted over the current-state variables.
//
// An adapter offers preimage(states, relation, nextSet, toNext): exists
// nextSet . states[toNext] AND relation.
#ifndef QUORL_BENCH_WORKLOADS_BACKWARD_H
#define QUORL_BENCH_WORKLOADS_BACKWARD_H

#include "workloads/transition.h"

#include <utility>
#include <vector>

namespace bench {

template <class P>
Built<P> backward(P &p, const std::vector<Move> &moves, const std::vector<int> &target) {
  using Bdd = typename P::Bdd;
  const int bits = static_cast<int>(target.size());
  const Bdd trans = transitionRelation(p, moves);
  const Bdd goal = stateOf(p, target);
  std::vector<int> next;
  std::vector<std::pair<int, int>> toNext;
  for (int b = 0; b < bits; ++b) {
    next.push_back(2 * b + 1);
    toNext.emplace_back(2 * b, 2 * b + 1);
  }
  const typename P::VarSet nextSet = p.varSet(next);
  const int rename = p.renaming(toNext);

  Bdd reached = goal, frontier = goal;
  long steps = 0;
  while (!p.isFalse(frontier)) {
    Bdd before = p.preimage(frontier, trans, nextSet, rename);
    frontier = p.diff2(before, reached);
    reached = p.or2(reached, frontier);
    ++steps;
    p.safePoint(trans, reached, frontier);
  }
  Built<P> b;
  b.roots = {reached};
  b.countVars = 2 * bits;
  b.counted.assign(static_cast<size_t>(2 * bits), 0);
  for (int k = 0; k < bits; ++k) b.counted[static_cast<size_t>(2 * k)] = 1;
  b.extra = field("steps", steps);
  return b;
}

template <class P>
void runRingBack(const Options &o) {
  const int n = static_cast<int>(o.get("--n", 36)), k = static_cast<int>(o.get("--k", n / 2));
  measure<P>(o, 2 * n, [&](P &p) {
    Built<P> b = backward(p, ringMoves(n), ringStart(n, k));
    b.expected = countText(binomial(n, k));
    return b;
  });
}

template <class P>
void runPhilosophersBack(const Options &o) {
  const int n = static_cast<int>(o.get("--n", 16));
  measure<P>(o, 6 * n, [&](P &p) {
    return backward(p, philosopherMoves(n), std::vector<int>(static_cast<size_t>(3 * n), 0));
  });
}

} // namespace bench

#endif
