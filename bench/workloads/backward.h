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

#include <vector>

namespace bench {

template <class P>
Built<P> backward(P &p, const std::vector<Move> &moves, const std::vector<int> &target) {
  return search<true>(p, moves, target);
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
