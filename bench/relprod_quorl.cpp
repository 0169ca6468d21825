// Reachable states by repeated image computation with libquorl's C++
// interface: and_exists for the image, substitute for the renaming. The same
// system, order and operation sequence as relprod_buddy.cpp.
#include "quorlClient.h"

#include <quorl.hpp>

using namespace bench;

// Explores the ring's states breadth first: the frontier is pushed through the transition
// relation, renamed back to current-state variables and stripped of states already reached, until
// nothing new appears. The C++ handles carry the diagrams, while raw edge copies of the two loop
// sets feed the generation policy. The state count is then checked against C(n, k).
int main(int argc, char **argv) {
  Options opt{argc, argv};
  const int n = static_cast<int>(opt.get("--n", 48));
  const int k = static_cast<int>(opt.get("--k", n / 2));
  const char *caseName = opt.str("--name", nullptr);
  Budget budget = Budget::from(opt);

  Timer timer;
  QuorlSetup setup = quorlStart(budget);
  std::vector<quorl::Bdd> x(n), y(n);
  char name[40];
  // Creating x_i and y_i in turn interleaves them, keeping both copies of a cell adjacent in the
  // order.
  for (int i = 0; i < n; ++i) {
    snprintf(name, sizeof name, "x%d", i);
    x[i] = quorl::var(name);
    snprintf(name, sizeof name, "y%d", i);
    y[i] = quorl::var(name);
  }

  quorl::Bdd trans = quorl::bdd_false();
  for (int i = 0; i < n; ++i) {
    int j = (i + 1) % n;
    quorl::Bdd move = quorl::bdd_true();
    move &= x[i];
    move &= ~x[j];
    move &= ~y[i];
    move &= y[j];
    for (int m = 0; m < n; ++m) {
      if (m == i || m == j) continue;
      // Cells not involved in the move must keep their value; without this they could change
      // freely.
      move &= x[m].iff(y[m]);
    }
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
  quorl::Bdd cube = quorl::cube(current);
  // The loop reads trans and cube at each step, but gen.kept does not list them, so maybeStart
  // does not refresh them.
  quorl::fortify(trans);
  quorl::fortify(cube);
  quorl::fortify(init);

  quorl::Bdd reached = init, frontier = init;
  Quorl_Edge reachedEdge, frontierEdge;
  Generations gen;
  gen.kept = {&reachedEdge, &frontierEdge};
  int steps = 0;
  while (!frontier.is_false()) {
    quorl::Bdd image = quorl::and_exists(frontier, trans, cube);
    // The image is over y variables; it must return to x before it can be compared with reached.
    image = quorl::substitute(image, rename);
    frontier = image - reached;
    reached |= frontier;
    ++steps;
    // These copies must be updated before maybeStart, or it would refresh the previous step's
    // diagrams.
    reachedEdge = reached.edge();
    frontierEdge = frontier.edge();
    gen.maybeStart();
  }
  double ms = timer.ms();

  long nodes = Quorl_NodeNumber(reached.edge());
  // The y variables are free in reached, so each state is counted 2^n times; the shift removes
  // that factor.
  unsigned __int128 states = ModelCounter(2 * n).count(reached.edge()) >> n;
  unsigned __int128 binomial = 1;
  // Multiplying first keeps each division exact: n=5, k=2 gives 5/1 = 5, then 5*4/2 = 10.
  for (int i = 0; i < k; ++i) binomial = binomial * static_cast<unsigned>(n - i) / static_cast<unsigned>(i + 1);
  const char *check = states == binomial ? "ok" : "FAILED";
  char extra[400];
  snprintf(extra, sizeof extra,
           "check=%s states=%s steps=%d trans_nodes=%d peak_nodes=%d collections=%d %s",
           check, u128Text(states).c_str(), steps, Quorl_NodeNumber(trans.edge()) - 1,
           quorlNodeTable.max, quorlNodeTable.garbage, quorlBudgetText(setup).c_str());
  snprintf(name, sizeof name, "ring%d_%d", n, k);
  report(caseName ? caseName : name, "libquorl", ms, nodes, extra);
  Quorl_Exit();
  return 0;
}
