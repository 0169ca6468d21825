// Conway's game of life: whether an N x M board (the cells outside it dead)
// has a state with no predecessor, a "Garden of Eden".
//
// Cell c = row * M + column has the present-state variable 2c and the
// next-state variable 2c + 1. A cell lives in the next state when it has
// three live neighbours, or two and lives now. The transition relation is
// the conjunction over the cells of "next(c) = rule(present neighbourhood of
// c)"; the next states that have a predecessor are exists present . relation,
// built cell by cell in row-major order by relational products, each
// present-state variable quantified in the product of the last cell that
// reads it (early quantification, so the whole relation is never built).
// The Gardens of Eden are the complement, counted over the next-state
// variables; the result line says eden=yes when there is one.
#ifndef QUORL_BENCH_WORKLOADS_LIFE_H
#define QUORL_BENCH_WORKLOADS_LIFE_H

#include "driver.h"

#include <algorithm>
#include <vector>

namespace bench {

// Exactly k of the variables (sorted by level, top first), built from the
// bottom up: at[c] is "exactly c of the variables below".
template <class P>
typename P::Bdd exactlyOf(P &p, const std::vector<int> &vars, int k) {
  using Bdd = typename P::Bdd;
  std::vector<Bdd> at(static_cast<size_t>(k) + 1, p.bot());
  at[0] = p.top();
  for (auto v = vars.rbegin(); v != vars.rend(); ++v)
    for (int c = k; c >= 0; --c)
      at[static_cast<size_t>(c)] = p.ite(p.var(*v), c ? at[static_cast<size_t>(c) - 1] : p.bot(), at[static_cast<size_t>(c)]);
  return at[static_cast<size_t>(k)];
}

template <class P>
Built<P> gardenOfEden(P &p, int rows, int columns) {
  using Bdd = typename P::Bdd;
  const int cells = rows * columns;
  auto present = [&](int r, int c) { return 2 * (r * columns + c); };
  // The cell whose product quantifies the present state of (r, c): the last
  // cell, in row-major order, of its closed neighbourhood.
  std::vector<std::vector<int>> quantifiedAt(static_cast<size_t>(cells));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      quantifiedAt[static_cast<size_t>(std::min(r + 1, rows - 1) * columns + std::min(c + 1, columns - 1))]
          .push_back(present(r, c));
  Bdd reachable = p.top();
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      std::vector<int> around;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int nr = r + dr, nc = c + dc;
          if ((dr || dc) && nr >= 0 && nr < rows && nc >= 0 && nc < columns) around.push_back(present(nr, nc));
        }
      std::sort(around.begin(), around.end());
      const Bdd rule = p.or2(exactlyOf(p, around, 3), p.and2(p.var(present(r, c)), exactlyOf(p, around, 2)));
      const Bdd cell = p.xnor2(p.var(present(r, c) + 1), rule);
      const std::vector<int> &done = quantifiedAt[static_cast<size_t>(r * columns + c)];
      reachable = done.empty() ? p.and2(reachable, cell) : p.andExists(reachable, cell, p.varSet(done));
      p.safePoint(reachable);
    }
  Built<P> b;
  b.roots = {p.not1(reachable)};
  b.countVars = 2 * cells;
  b.counted.assign(static_cast<size_t>(2 * cells), 0);
  for (int k = 0; k < cells; ++k) b.counted[static_cast<size_t>(2 * k + 1)] = 1;
  b.extra = field("eden", p.isFalse(b.roots[0]) ? "no" : "yes");
  return b;
}

template <class P>
void runLife(const Options &o) {
  const int rows = static_cast<int>(o.get("--rows", 4)), columns = static_cast<int>(o.get("--columns", 4));
  if (rows < 1 || columns < 1) fail("life needs --rows and --columns of at least 1");
  measure<P>(o, 2 * rows * columns, [&](P &p) { return gardenOfEden(p, rows, columns); });
}

} // namespace bench

#endif
