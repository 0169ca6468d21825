// Transition systems: the reachable states by breadth-first image
// computation. State bit b is current-state variable 2b and next-state
// variable 2b + 1; the transition relation is the disjunction of one move per
// process, each move the conjunction of its conditions on the current bits,
// the new values of the bits it changes and "unchanged" for every other bit.
//
//   ring N K: N cells in a ring, K of them holding a token; a token moves to
//     the next cell when that cell is empty. Reachable: C(N, K) states.
//   philosophers N: N philosophers round a table, fork i between philosopher
//     i - 1 and i. Each thinks, gets hungry, takes the left fork (i) when it
//     is free, then the right one (i + 1), eats, and puts both back. Bits
//     per philosopher: two for the state (thinking, hungry, holding the left
//     fork, eating) and one for fork i being taken.
#ifndef QUORL_BENCH_WORKLOADS_TRANSITION_H
#define QUORL_BENCH_WORKLOADS_TRANSITION_H

#include "driver.h"

#include <array>
#include <utility>
#include <vector>

namespace bench {

// A move: per state bit, the value it must have (-1: any) and the value it
// gets (-1: unchanged).
struct Move {
  std::vector<signed char> from, to;
  explicit Move(int bits) : from(static_cast<size_t>(bits), -1), to(static_cast<size_t>(bits), -1) {}
  void set(int bit, int before, int after) {
    from[static_cast<size_t>(bit)] = static_cast<signed char>(before);
    to[static_cast<size_t>(bit)] = static_cast<signed char>(after);
  }
};

// One move's relation, built from the last bit up, so that every
// conjunction puts a new variable on top.
template <class P>
typename P::Bdd moveRelation(P &p, const Move &m) {
  using Bdd = typename P::Bdd;
  Bdd r = p.top();
  auto literal = [&](int var, int value) { return value ? p.var(var) : p.not1(p.var(var)); };
  for (int b = static_cast<int>(m.from.size()) - 1; b >= 0; --b) {
    const int x = 2 * b, y = 2 * b + 1;
    const int after = m.to[static_cast<size_t>(b)];
    r = p.and2(after < 0 ? p.xnor2(p.var(x), p.var(y)) : literal(y, after), r);
    if (m.from[static_cast<size_t>(b)] >= 0) r = p.and2(literal(x, m.from[static_cast<size_t>(b)]), r);
  }
  return r;
}

// The transition relation: the disjunction of the moves, kept to the end.
template <class P>
typename P::Bdd transitionRelation(P &p, const std::vector<Move> &moves) {
  typename P::Bdd trans = p.bot();
  for (const Move &m : moves) {
    typename P::Bdd r = moveRelation(p, m);
    trans = p.or2(trans, r);
  }
  p.keepForever(trans);
  return trans;
}

// The one state of the given values (one per bit), over the current-state
// variables.
template <class P>
typename P::Bdd stateOf(P &p, const std::vector<int> &values) {
  typename P::Bdd s = p.top();
  for (int b = static_cast<int>(values.size()) - 1; b >= 0; --b)
    s = p.and2(values[static_cast<size_t>(b)] ? p.var(2 * b) : p.not1(p.var(2 * b)), s);
  return s;
}

// The states a breadth-first search reaches from start (one value per bit):
// forwards by images, the states start leads to, or backwards by
// pre-images, the states that lead to start. Each step quantifies one side
// of the relation (the current-state variables forwards, the next-state
// ones backwards) and renames the other side onto it. The result's models
// are counted over the current-state variables only.
template <bool Backwards, class P>
Built<P> search(P &p, const std::vector<Move> &moves, const std::vector<int> &start) {
  using Bdd = typename P::Bdd;
  const int bits = static_cast<int>(start.size());
  const Bdd trans = transitionRelation(p, moves);
  const Bdd first = stateOf(p, start);

  constexpr int side = Backwards ? 1 : 0; // the quantified variable of a bit is 2b + side
  std::vector<int> quantified;
  std::vector<std::pair<int, int>> onto;
  for (int b = 0; b < bits; ++b) {
    quantified.push_back(2 * b + side);
    onto.emplace_back(2 * b + 1 - side, 2 * b + side);
  }
  const typename P::VarSet quantifiedSet = p.varSet(quantified);
  const int rename = p.renaming(onto);

  Bdd reached = first, frontier = first;
  long steps = 0;
  while (!p.isFalse(frontier)) {
    const Bdd step = [&] {
      if constexpr (Backwards)
        return p.preimage(frontier, trans, quantifiedSet, rename);
      else
        return p.image(frontier, trans, quantifiedSet, rename);
    }();
    frontier = p.diff2(step, reached);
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

// The reachable states from the initial state.
template <class P>
Built<P> reachable(P &p, const std::vector<Move> &moves, const std::vector<int> &initial) {
  return search<false>(p, moves, initial);
}

// The ring's moves, its initial state (the first k cells hold a token) and
// its reachable states, C(n, k).
inline std::vector<Move> ringMoves(int n) {
  std::vector<Move> moves;
  for (int i = 0; i < n; ++i) {
    Move m(n);
    m.set(i, 1, 0);
    m.set((i + 1) % n, 0, 1);
    moves.push_back(m);
  }
  return moves;
}

inline std::vector<int> ringStart(int n, int k) {
  std::vector<int> initial(static_cast<size_t>(n), 0);
  for (int i = 0; i < k; ++i) initial[static_cast<size_t>(i)] = 1;
  return initial;
}

inline Count binomial(int n, int k) {
  Count c = 1;
  for (int i = 0; i < k; ++i) c = c * static_cast<unsigned>(n - i) / static_cast<unsigned>(i + 1);
  return c;
}

template <class P>
Built<P> ring(P &p, int n, int k) {
  Built<P> b = reachable(p, ringMoves(n), ringStart(n, k));
  b.expected = countText(binomial(n, k));
  return b;
}

// Philosopher i's bits: 3i and 3i + 1 its state (00 thinking, 01 hungry, 10
// holding the left fork, 11 eating), 3i + 2 fork i taken.
inline std::vector<Move> philosopherMoves(int n) {
  std::vector<Move> moves;
  auto state = [](int i) { return 3 * i; };
  auto fork = [](int i) { return 3 * i + 2; };
  for (int i = 0; i < n; ++i) {
    const int s = state(i), left = fork(i), right = fork((i + 1) % n);
    Move hungry(3 * n), takeLeft(3 * n), eat(3 * n), done(3 * n);
    hungry.set(s, 0, 0), hungry.set(s + 1, 0, 1);
    takeLeft.set(s, 0, 1), takeLeft.set(s + 1, 1, 0), takeLeft.set(left, 0, 1);
    eat.set(s, 1, 1), eat.set(s + 1, 0, 1), eat.set(right, 0, 1);
    done.set(s, 1, 0), done.set(s + 1, 1, 0), done.set(left, -1, 0), done.set(right, -1, 0);
    for (const Move &m : {hungry, takeLeft, eat, done}) moves.push_back(m);
  }
  return moves;
}

template <class P>
Built<P> philosophers(P &p, int n) {
  Built<P> b = reachable(p, philosopherMoves(n), std::vector<int>(static_cast<size_t>(3 * n), 0));
  // A placement of states is reachable exactly when no eating philosopher
  // sits left of one holding its left fork or eating: the trace of the n-th
  // power of that 4 x 4 compatibility matrix (thinking, hungry, left, eating).
  using Matrix = std::array<std::array<Count, 4>, 4>;
  Matrix m{}, power{};
  for (int a = 0; a < 4; ++a)
    for (int c = 0; c < 4; ++c) m[a][c] = (a == 3 && c >= 2) ? 0 : 1;
  for (int a = 0; a < 4; ++a) power[a][a] = 1;
  for (int step = 0; step < n; ++step) {
    Matrix next{};
    for (int a = 0; a < 4; ++a)
      for (int c = 0; c < 4; ++c)
        for (int j = 0; j < 4; ++j) next[a][c] += power[a][j] * m[j][c];
    power = next;
  }
  b.expected = countText(power[0][0] + power[1][1] + power[2][2] + power[3][3]);
  return b;
}

template <class P>
void runRing(const Options &o) {
  const int n = static_cast<int>(o.get("--n", 36)), k = static_cast<int>(o.get("--k", n / 2));
  measure<P>(o, 2 * n, [&](P &p) { return ring(p, n, k); });
}

template <class P>
void runPhilosophers(const Options &o) {
  const int n = static_cast<int>(o.get("--n", 16));
  measure<P>(o, 6 * n, [&](P &p) { return philosophers(p, n); });
}

} // namespace bench

#endif
