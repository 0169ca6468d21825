// The C++ twin of bench/python_bench.py: the same workloads, written on the
// C++ interface (quorl.hpp) with the same manager options, so that the
// difference is the cost of going through Python.
//
//   python_twin overhead CALLS     ns per call of a few one-operation calls
//   python_twin queens N           N-queens, the solutions counted
//   python_twin ring N K           reachable states of a token ring
//
// Each prints "RESULT case=... package=C++ ms=... ..." lines, as the Python
// side does.
#include <quorl.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void report(const std::string &name, double ms, const std::string &extra) {
  std::printf("RESULT case=%s package=C++ ms=%.3f %s\n", name.c_str(), ms, extra.c_str());
}

// Nanoseconds per call of op: the best of five loops of calls calls.
void timeCalls(const char *name, long calls, const std::function<void()> &op) {
  // The placeholder 0 is never compared, since round 0 always overwrites it.
  double best = 0;
  for (int round = 0; round < 5; ++round) {
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) op();
    double ms = msSince(start);
    if (round == 0 || ms < best) best = ms;
  }
  // The ms field is the fastest round's whole loop, while ns_per_call divides it by the calls: 20
  // ms over 1,000,000 calls gives 20 ns. The call through std::function is part of that figure.
  report(std::string("call_") + name, best, "ns_per_call=" + std::to_string(best * 1e6 / double(calls)));
}

void overhead(long calls) {
  // Declared before the handles, so that it is destroyed after them.
  quorl::Manager m;
  quorl::Bdd x = quorl::var("x"), y = quorl::var("y"), z = quorl::var("z");
  quorl::Bdd u = x & y, r;
  std::vector<int> ys{y.top_var()};
  timeCalls("and", calls, [&] { r = x & y; });
  timeCalls("not", calls, [&] { r = ~u; });
  timeCalls("ite", calls, [&] { r = quorl::ite(x, y, z); });
  timeCalls("var", calls, [&] { r = quorl::var("y"); });
  timeCalls("exist", calls, [&] { r = quorl::exists(u, ys); });
  // r still holds the result of the last exist call here, so this timing depends on the order of
  // the calls above. The volatile store keeps the comparison from being optimised away.
  timeCalls("eq", calls, [&] {
    volatile bool same = (r == u);
    (void)same;
  });
}

void queens(int n) {
  auto start = std::chrono::steady_clock::now();
  quorl::Manager m;
  std::vector<quorl::Bdd> x(static_cast<std::size_t>(n) * n);
  for (int i = 0; i < n * n; ++i) x[i] = quorl::var("x" + std::to_string(i));
  auto X = [&](int i, int j) -> const quorl::Bdd & { return x[static_cast<std::size_t>(i) * n + j]; };
  quorl::Bdd board = quorl::bdd_true();
  for (int i = 0; i < n; ++i) {
    quorl::Bdd row = quorl::bdd_false();
    for (int j = 0; j < n; ++j) row |= X(i, j);
    board &= row;
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      quorl::Bdd acc = quorl::bdd_true();
      for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) {
          // The first test holds for the same row or column but not for the square itself, where
          // both sides are true; k != i keeps that square out of the diagonal test too. For (1,2),
          // the square (1,0) shares the row, (2,3) has the same difference -1 and (0,3) the same
          // sum 3.
          bool attacked = (k == i) != (l == j) || (k != i && (k - l == i - j || k + l == i + j));
          if (attacked) acc &= ~(X(i, j) & X(k, l));
        }
      board &= acc;
    }
  // The count lies inside the timed span, the node count below outside it.
  std::string solutions = quorl::count(board, n * n).to_string();
  double ms = msSince(start);
  report("queens" + std::to_string(n), ms,
         "solutions=" + solutions + " nodes=" + std::to_string(board.node_count()));
}

void ring(int n, int k) {
  auto start = std::chrono::steady_clock::now();
  quorl::Manager m;
  std::vector<quorl::Bdd> x(n), y(n);
  // Present and next variables are created in pairs, x0, y0, x1, y1 and so on.
  for (int i = 0; i < n; ++i) {
    x[i] = quorl::var("x" + std::to_string(i));
    y[i] = quorl::var("y" + std::to_string(i));
  }
  quorl::Bdd trans = quorl::bdd_false();
  for (int i = 0; i < n; ++i) {
    int j = (i + 1) % n;
    quorl::Bdd move = x[i] & ~x[j] & ~y[i] & y[j];
    // Every cell outside the move keeps its value; without this the next state would leave those
    // cells free.
    for (int l = 0; l < n; ++l)
      if (l != i && l != j) move &= x[l].iff(y[l]);
    trans |= move;
  }
  quorl::Bdd init = quorl::bdd_true();
  for (int i = 0; i < n; ++i) init &= i < k ? x[i] : ~x[i];
  std::vector<int> current;
  std::vector<std::pair<int, quorl::Bdd>> rename;
  for (int i = 0; i < n; ++i) {
    current.push_back(x[i].top_var());
    rename.emplace_back(y[i].top_var(), x[i]);
  }
  quorl::Bdd reached = init, frontier = init;
  int steps = 0;
  while (!frontier.is_false()) {
    // The present variables are quantified away first, so renaming y to x cannot clash with the
    // old state.
    quorl::Bdd image = quorl::substitute(quorl::and_exists(frontier, trans, current), rename);
    // Only states not seen before go on, which ends the loop. The last, empty round counts as a
    // step: with n = 2 and k = 1, 10 leads to 01, which leads back to 10, giving 2 steps.
    frontier = image - reached;
    reached |= frontier;
    ++steps;
  }
  // Counted over the present variables alone, as reached contains no next ones; n = 4 and k = 2
  // give 6 states.
  std::string states = quorl::count(reached, current).to_string();
  double ms = msSince(start);
  report("ring" + std::to_string(n) + "_" + std::to_string(k), ms,
         "states=" + states + " steps=" + std::to_string(steps) +
             " nodes=" + std::to_string(reached.node_count()));
}

[[noreturn]] void usage() {
  std::fprintf(stderr, "usage: python_twin overhead CALLS | queens N | ring N K\n");
  std::exit(2);
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 3) usage();
  if (std::strcmp(argv[1], "overhead") == 0) overhead(std::atol(argv[2]));
  else if (std::strcmp(argv[1], "queens") == 0) queens(std::atoi(argv[2]));
  else if (std::strcmp(argv[1], "ring") == 0 && argc == 4) ring(std::atoi(argv[2]), std::atoi(argv[3]));
  else usage();
  return 0;
}
