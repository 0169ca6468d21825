// Combinatorial puzzles:
//
//   tictactoe N: the draws of 3-D 4 x 4 x 4 tic-tac-toe with N crosses on a
//     full board (the other cells noughts): no line of four holds only
//     crosses or only noughts. 64 variables, cell (i, j, k) at 16i + 4j + k,
//     true for a cross. The constraint "exactly N crosses" first, then each of
//     the 76 lines conjoined, the shortest lines in the order first.
//   hamiltonian W H ENCODING: the Hamiltonian cycles of the W x H grid that
//     start in corner 0, as their sequences of cells at times 0 .. W*H - 1.
//     ENCODING onehot: a variable per time and cell (time-major); binary: the
//     cell's number in ceil(log2(W*H)) bits per time, most significant first.
//     Built as the closed walks of that length (one cell a time, each the
//     next a neighbour of the last, the last a neighbour of the first), then
//     for every cell the constraint that the walk visits it exactly once.
#ifndef QUORL_BENCH_WORKLOADS_PUZZLES_H
#define QUORL_BENCH_WORKLOADS_PUZZLES_H

#include "driver.h"

#include <algorithm>
#include <string>
#include <vector>

namespace bench {

// The 76 lines of the 4 x 4 x 4 cube, as four cells each: for each of the 13
// directions whose first non-zero step is positive, every start cell whose
// line of four stays inside the cube and does not continue backwards.
inline std::vector<std::vector<int>> cubeLines() {
  std::vector<std::vector<int>> lines;
  auto inside = [](int x, int y, int z) { return x >= 0 && x < 4 && y >= 0 && y < 4 && z >= 0 && z < 4; };
  for (int a = -1; a <= 1; ++a)
    for (int b = -1; b <= 1; ++b)
      for (int c = -1; c <= 1; ++c) {
        const int first = a ? a : (b ? b : c);
        if (first <= 0) continue;
        for (int i = 0; i < 4; ++i)
          for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) {
              if (inside(i - a, j - b, k - c) || !inside(i + 3 * a, j + 3 * b, k + 3 * c)) continue;
              std::vector<int> line;
              for (int s = 0; s < 4; ++s) line.push_back(16 * (i + s * a) + 4 * (j + s * b) + (k + s * c));
              std::sort(line.begin(), line.end());
              lines.push_back(line);
            }
      }
  // Short lines first (they tie nearby variables), then by their last cell.
  std::stable_sort(lines.begin(), lines.end(), [](const std::vector<int> &x, const std::vector<int> &y) {
    const int sx = x.back() - x.front(), sy = y.back() - y.front();
    return sx != sy ? sx < sy : x.back() < y.back();
  });
  return lines;
}

// Exactly n of the variables first .. first + count - 1 true, built from the
// bottom up: at[c] is "exactly c of the variables below".
template <class P>
typename P::Bdd exactly(P &p, int first, int count, int n) {
  using Bdd = typename P::Bdd;
  std::vector<Bdd> at(static_cast<size_t>(n) + 1, p.bot());
  at[0] = p.top();
  for (int v = first + count - 1; v >= first; --v)
    for (int c = n; c >= 0; --c)
      at[static_cast<size_t>(c)] = p.ite(p.var(v), c ? at[static_cast<size_t>(c) - 1] : p.bot(), at[static_cast<size_t>(c)]);
  return at[static_cast<size_t>(n)];
}

template <class P>
Built<P> tictactoe(P &p, int crosses) {
  using Bdd = typename P::Bdd;
  Bdd board = exactly(p, 0, 64, crosses);
  for (const std::vector<int> &line : cubeLines()) {
    Bdd any = p.var(line[0]), all = p.var(line[0]);
    for (size_t s = 1; s < line.size(); ++s) {
      any = p.or2(any, p.var(line[s]));
      all = p.and2(all, p.var(line[s]));
    }
    board = p.and2(board, p.diff2(any, all));
    p.safePoint(board);
  }
  Built<P> b;
  b.roots = {board};
  b.countVars = 64;
  return b;
}

// The grid's cells row by row, and the neighbours of each.
struct Grid {
  int width, height;
  std::vector<std::vector<int>> next;
  Grid(int w, int h) : width(w), height(h), next(static_cast<size_t>(w * h)) {
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        const int v = r * w + c;
        if (c + 1 < w) link(v, v + 1);
        if (r + 1 < h) link(v, v + w);
      }
  }
  int cells() const { return width * height; }
  void link(int u, int v) {
    next[static_cast<size_t>(u)].push_back(v);
    next[static_cast<size_t>(v)].push_back(u);
  }
};

// "The cell at time t is v" in either encoding.
template <class P>
class Positions {
 public:
  using Bdd = typename P::Bdd;
  Positions(P &p, int cells, bool binary) : p_(p), cells_(cells), binary_(binary), bits_(0) {
    while ((1 << bits_) < cells) ++bits_;
  }
  int vars() const { return cells_ * (binary_ ? bits_ : cells_); }
  Bdd at(int t, int v) const {
    if (!binary_) return p_.var(t * cells_ + v);
    Bdd r = p_.top();
    for (int b = bits_ - 1; b >= 0; --b) {
      Bdd bit = p_.var(t * bits_ + b);
      r = p_.and2((v >> (bits_ - 1 - b)) & 1 ? bit : p_.not1(bit), r);
    }
    return r;
  }
  // One cell at time t: exactly one variable (one-hot), a number below the
  // number of cells (binary).
  Bdd oneCell(int t) const {
    if (binary_) {
      Bdd any = p_.bot();
      for (int v = 0; v < cells_; ++v) any = p_.or2(any, at(t, v));
      return any;
    }
    return exactly(p_, t * cells_, cells_, 1);
  }

 private:
  P &p_;
  int cells_;
  bool binary_;
  int bits_;
};

template <class P>
Built<P> hamiltonian(P &p, const Grid &g, bool binary) {
  using Bdd = typename P::Bdd;
  const Positions<P> pos(p, g.cells(), binary);
  const int n = g.cells();
  Bdd walks = p.and2(pos.at(0, 0), pos.oneCell(0));
  // The cell at time t is a neighbour of the cell at time t - 1.
  auto step = [&](int t) {
    const int before = (t + n - 1) % n;
    for (int v = 0; v < n; ++v) {
      Bdd to = p.bot();
      for (int u : g.next[static_cast<size_t>(v)]) to = p.or2(to, pos.at(t, u));
      walks = p.and2(walks, p.imp2(pos.at(before, v), to));
      p.safePoint(walks);
    }
  };
  for (int t = 1; t < n; ++t) {
    walks = p.and2(walks, pos.oneCell(t));
    step(t);
  }
  step(0);
  for (int v = 0; v < n; ++v) {
    Bdd once = p.bot(), never = p.top();
    for (int t = n - 1; t >= 0; --t) {
      Bdd here = pos.at(t, v);
      once = p.ite(here, never, once);
      never = p.diff2(never, here);
    }
    walks = p.and2(walks, once);
    p.safePoint(walks);
  }
  Built<P> b;
  b.roots = {walks};
  b.countVars = pos.vars();
  if (g.width * g.height == 30 && std::min(g.width, g.height) == 5) b.expected = "308";
  return b;
}

template <class P>
void runTictactoe(const Options &o) {
  const int n = static_cast<int>(o.get("--n", 20));
  measure<P>(o, 64, [&](P &p) { return tictactoe(p, n); });
}

template <class P>
void runHamiltonian(const Options &o) {
  const Grid g(static_cast<int>(o.get("--width", 6)), static_cast<int>(o.get("--height", 5)));
  const std::string encoding = o.str("--encoding", "onehot");
  if (encoding != "onehot" && encoding != "binary") fail("--encoding is onehot or binary");
  const bool binary = encoding == "binary";
  int bits = 0;
  while ((1 << bits) < g.cells()) ++bits;
  const int vars = g.cells() * (binary ? bits : g.cells());
  measure<P>(o, vars, [&](P &p) { return hamiltonian(p, g, binary); });
}

} // namespace bench

#endif
