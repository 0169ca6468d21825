// How far the budgets are passed: long operations that blow up run under a
// node budget and under a time budget, and the program prints, for each,
// the most nodes in use (against the node budget) and the seconds until
// ResourceExhausted came (against the time budget), as the rows of the
// tables in bench/results/budgets_layer.md.
//
//   budgets            every case
//   budgets NAME...    the cases named
//
// The workloads:
//   equality-and   the two halves of a = b for two 26-bit words, every a
//                  above every b (2^13 nodes each), conjoined by one
//                  operator (the layer's recursion): about 2^26 nodes;
//   equality-ite   the same conjunction by ite (the library's Quorl_ITE);
//   equality-relprod the same through and_exists over one variable (the
//                  relational product);
//   multiplier     the middle output bit of a 16 x 16 array multiplier,
//                  gate by gate: many operations, each larger than the last.
#include "quorl.hpp"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using quorl::Bdd;
using Clock = std::chrono::steady_clock;

struct Halves {
  Bdd lower, upper;
  int firstB;
};

Halves equalityHalves(int bits) {
  std::vector<Bdd> a, b;
  for (int i = 0; i < bits; ++i) a.push_back(quorl::var("a" + std::to_string(i)));
  for (int i = 0; i < bits; ++i) b.push_back(quorl::var("b" + std::to_string(i)));
  Halves h{quorl::bdd_true(), quorl::bdd_true(), b[0].top_var()};
  for (int i = 0; i < bits; ++i)
    (i < bits / 2 ? h.lower : h.upper) &= a[static_cast<size_t>(i)].iff(b[static_cast<size_t>(i)]);
  return h;
}

// Bit `bit` of the product of two n-bit words, by an array of full adders.
Bdd multiplierBit(int n, int bit) {
  std::vector<Bdd> x, y;
  for (int i = 0; i < n; ++i) x.push_back(quorl::var("x" + std::to_string(i)));
  for (int i = 0; i < n; ++i) y.push_back(quorl::var("y" + std::to_string(i)));
  std::vector<Bdd> sum(static_cast<size_t>(2 * n), quorl::bdd_false());
  for (int i = 0; i < n; ++i) {
    Bdd carry = quorl::bdd_false();
    for (int j = 0; j < n; ++j) {
      const size_t k = static_cast<size_t>(i + j);
      if (static_cast<int>(k) > bit) break;
      const Bdd p = x[static_cast<size_t>(j)] & y[static_cast<size_t>(i)];
      const Bdd s = sum[k] ^ p ^ carry;
      carry = (sum[k] & p) | (carry & (sum[k] ^ p));
      sum[k] = s;
    }
    if (i + n <= bit) sum[static_cast<size_t>(i + n)] = carry;
  }
  return sum[static_cast<size_t>(bit)];
}

struct Case {
  const char *name;
  std::function<void()> prepare; // before the budget
  std::function<void()> work;    // under it
};

Halves halves;

std::vector<Case> cases() {
  auto prepare = [] { halves = equalityHalves(26); };
  return {
      {"equality-and", prepare, [] { (void)(halves.lower & halves.upper); }},
      {"equality-ite", prepare,
       [] { (void)quorl::ite(halves.lower, halves.upper, quorl::bdd_false()); }},
      {"equality-relprod", prepare,
       [] { (void)quorl::and_exists(halves.lower, halves.upper, std::vector<int>{halves.firstB}); }},
      {"multiplier", [] {}, [] { (void)multiplierBit(16, 15); }},
  };
}

// One run: a new manager, the preparation, then the work under the budget.
void run(const Case &c, int64_t maxNodes, double maxSeconds) {
  quorl::Manager manager;
  c.prepare();
  quorl::new_generation();
  quorl::collect();
  const int64_t start = Quorl_NodeTableNum();
  quorlNodeTable.max = quorlNodeTable.num;
  const Clock::time_point t0 = Clock::now();
  quorl::set_budgets(maxNodes == 0 ? 0 : start + maxNodes, maxSeconds);
  std::string outcome = "finished";
  try {
    c.work();
  } catch (const quorl::ResourceExhausted &e) {
    outcome = e.budget() == quorl::ResourceExhausted::Budget::Nodes ? "node budget" : "time budget";
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  quorl::set_budgets(0, 0);
  halves = Halves{};
  if (maxNodes > 0) {
    const int64_t peak = Quorl_NodeTableMax() - start;
    std::printf("| %s | %lld | %lld | %+.4f %% | %s | %.2f s |\n", c.name,
                static_cast<long long>(maxNodes), static_cast<long long>(peak),
                100.0 * double(peak - maxNodes) / double(maxNodes), outcome.c_str(), seconds);
  } else {
    std::printf("| %s | %g s | %.3f s | %+.3f s | %s | %lld |\n", c.name, maxSeconds, seconds,
                seconds - maxSeconds, outcome.c_str(),
                static_cast<long long>(Quorl_NodeTableMax() - start));
  }
  std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
  std::vector<Case> chosen;
  for (const Case &c : cases()) {
    bool wanted = argc == 1;
    for (int i = 1; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], c.name) == 0;
    if (wanted) chosen.push_back(c);
  }
  std::printf("Node budgets (nodes beyond those the preparation left):\n\n"
              "| case | budget | most in use | over | ended by | time |\n"
              "|---|---:|---:|---:|---|---:|\n");
  for (const Case &c : chosen)
    for (int64_t nodes : {100000, 1000000, 5000000}) run(c, nodes, 0);
  std::printf("\nTime budgets:\n\n"
              "| case | budget | ended after | over | ended by | most nodes in use |\n"
              "|---|---:|---:|---:|---|---:|\n");
  for (const Case &c : chosen)
    for (double seconds : {0.5, 2.0, 5.0}) run(c, 0, seconds);
  return 0;
}
