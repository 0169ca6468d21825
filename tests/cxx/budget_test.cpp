// Budgets: a spent node or time budget throws quorl::ResourceExhausted at a
// safe point, the manager stays usable and every Bdd keeps its diagram; a
// recursion that passes the node budget is run again after a collection.
#include "cxxTestSupport.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

using quorl::Bdd;
using quorl::ResourceExhausted;
using cxx_test::TwelveVariables;
using cxx_test::queensBoard;
using cxx_test::Table;

std::string nodeMessage(double used, double limit) {
  char text[160];
  snprintf(text, sizeof text,
           "quorl: node budget exhausted: %.0f nodes in use, budget %.0f", used,
           limit);
  return text;
}

// The exception of call, which must throw ResourceExhausted.
ResourceExhausted thrownBy(const std::function<void()> &call) {
  try {
    call();
  } catch (const ResourceExhausted &e) {
    return e;
  }
  ADD_FAILURE() << "no ResourceExhausted";
  return ResourceExhausted(ResourceExhausted::Budget::Nodes, 0, 0);
}

class Budgets : public TwelveVariables {
protected:
  quorl::ManagerOptions options() const override {
    quorl::ManagerOptions o = TwelveVariables::options();
    o.collectMinimum = 1 << 20; // no automatic collection unless a budget asks for it
    return o;
  }
  void TearDown() override {
    quorl::set_budgets(0, 0);
    TwelveVariables::TearDown();
  }

  // [sum of w(i) v_i = 0 (mod 13)] over the variables, by Shannon expansion
  // from the bottom.
  static Bdd weightedSum(const std::vector<Bdd> &v, bool reversed) {
    const int n = static_cast<int>(v.size()), mod = 13;
    std::vector<Bdd> level(mod);
    for (int r = 0; r < mod; ++r) level[static_cast<std::size_t>(r)] = quorl::constant(r == 0);
    for (int i = n - 1; i >= 0; --i) {
      const int w = 1 + (reversed ? n - 1 - i : i) % (mod - 1);
      std::vector<Bdd> above(mod);
      for (int r = 0; r < mod; ++r)
        above[static_cast<std::size_t>(r)] =
            quorl::ite(v[static_cast<std::size_t>(i)], level[static_cast<std::size_t>((r + w) % mod)],
                       level[static_cast<std::size_t>(r)]);
      level = above;
    }
    return level[0];
  }
};

TEST_F(Budgets, ANodeBudgetStopsAWorkloadAndTheManagerGoesOn) {
  std::mt19937 rng(31);
  const Table tf = randomTable(rng);
  const Bdd f = fromTable(tf);
  std::vector<Bdd> q;
  for (int i = 0; i < 64; ++i) q.push_back(quorl::var("q" + std::to_string(i)));
  const int32_t limit = Quorl_NodeTableNum() + 3000;
  quorl::set_budgets(limit, 0);
  const ResourceExhausted e = thrownBy([&] { queensBoard(q, 8); });
  EXPECT_EQ(e.budget(), ResourceExhausted::Budget::Nodes);
  EXPECT_EQ(e.limit(), limit);
  EXPECT_GT(e.used(), limit);
  EXPECT_EQ(e.what(), nodeMessage(e.used(), limit));
  // Small work goes on within the budget, and every Bdd kept its diagram.
  EXPECT_EQ(tableOf(f), tf);
  EXPECT_EQ(tableOf(x[0] ^ f), tableOf(x[0]) ^ tf);
  EXPECT_LE(Quorl_NodeTableNum(), limit);
  EXPECT_QUORL_INVARIANTS();
  quorl::set_budgets(0, 0);
  EXPECT_EQ(quorl::count(queensBoard(q, 6)), quorl::BigUint(4));
}

TEST_F(Budgets, ARecursionPastTheBudgetRunsAgainAfterACollection) {
  // The same sequence in two managers makes the same numbers of nodes: the
  // first one measures, the second one runs under a budget.
  struct Work {
    std::vector<Bdd> v;
    Bdd f, expected;
    std::vector<std::pair<int, Bdd>> reverse, shift;
    Work() {
      for (int i = 0; i < 60; ++i) v.push_back(quorl::var("v" + std::to_string(i)));
      f = weightedSum(v, false);
      expected = weightedSum(v, true);
      for (int i = 0; i < 60; ++i) {
        reverse.emplace_back(v[static_cast<std::size_t>(i)].top_var(), v[static_cast<std::size_t>(59 - i)]);
        shift.emplace_back(v[static_cast<std::size_t>(i)].top_var(), v[static_cast<std::size_t>((i + 1) % 60)]);
      }
      quorl::new_generation();
      quorl::collect();
    }
  };
  int32_t kept, peak;
  {
    Work w;
    kept = Quorl_NodeTableNum();
    ASSERT_EQ(quorl::substitute(w.f, w.reverse), w.expected);
    peak = Quorl_NodeTableNum();
  }
  restart(false);
  Work w;
  ASSERT_EQ(Quorl_NodeTableNum(), kept);

  // Garbage of earlier work: the substitution passes the budget inside its
  // recursion, collects, and succeeds the second time.
  const int32_t limit = peak + 100;
  quorl::set_budgets(limit, 0);
  for (int i = 0; Quorl_NodeTableNum() < kept + (peak - kept) / 2 + 200; ++i)
    (void)(w.v[static_cast<std::size_t>(i % 60)] ^ w.f);
  ASSERT_LE(Quorl_NodeTableNum(), limit);
  const int32_t collections = Quorl_NodeTableGarbage();
  EXPECT_EQ(quorl::substitute(w.f, w.reverse), w.expected);
  EXPECT_EQ(Quorl_NodeTableGarbage(), collections + 1);

  // A budget that the substitution alone passes: it throws from inside the
  // recursion (the entry is within the budget), after the second try.
  quorl::new_generation();
  quorl::collect();
  ASSERT_EQ(Quorl_NodeTableNum(), kept);
  quorl::set_budgets(kept + 100, 0);
  const int32_t before = Quorl_NodeTableGarbage();
  const ResourceExhausted e = thrownBy([&] { quorl::substitute(w.f, w.shift); });
  EXPECT_EQ(e.limit(), kept + 100);
  EXPECT_EQ(e.what(), nodeMessage(e.used(), kept + 100));
  EXPECT_EQ(Quorl_NodeTableGarbage(), before + 1);
  EXPECT_EQ(quorl::substitute(w.f, {{w.v[0].top_var(), w.v[0]}}), w.f);
  EXPECT_QUORL_INVARIANTS();
}

TEST_F(Budgets, TheCofactorsByACareSetStopInsideTheirRecursion) {
  std::vector<Bdd> v;
  for (int i = 0; i < 40; ++i) v.push_back(quorl::var("v" + std::to_string(i)));
  const Bdd f = weightedSum(v, false), c = weightedSum(v, true) | v[0];
  const int32_t kept = Quorl_NodeTableNum();
  // Each one makes far more than a hundred nodes (restrict, to find that
  // its result would be larger than f, which it then gives).
  for (const auto &cofactor : {quorl::constrain, quorl::restrict}) {
    quorl::set_budgets(kept + 100, 0);
    const ResourceExhausted e = thrownBy([&] { (void)cofactor(f, c); });
    EXPECT_EQ(e.what(), nodeMessage(e.used(), kept + 100));
    quorl::set_budgets(0, 0);
    const Bdd r = cofactor(f, c);
    EXPECT_EQ(r & c, f & c);
    EXPECT_GT(r.node_count(), 100u);
  }
  EXPECT_QUORL_INVARIANTS();
}

TEST_F(Budgets, ASpentTimeBudgetStopsEveryOperationUntilANewOne) {
  std::vector<Bdd> q;
  for (int i = 0; i < 81; ++i) q.push_back(quorl::var("q" + std::to_string(i)));
  const Bdd f = x[0] & x[1];
  quorl::set_budgets(0, 0.02);
  const ResourceExhausted e = thrownBy([&] {
    for (;;) queensBoard(q, 9);
  });
  EXPECT_EQ(e.budget(), ResourceExhausted::Budget::Time);
  EXPECT_GE(e.used(), 0.02);
  char text[100];
  snprintf(text, sizeof text, "quorl: time budget exhausted: %.2f s used, budget 0.02 s", e.used());
  EXPECT_EQ(e.what(), std::string(text));
  // Every operation that makes nodes throws now; reading still works.
  EXPECT_THROW((void)(x[2] | x[3]), ResourceExhausted);
  EXPECT_THROW((void)quorl::exists(f, {1}), ResourceExhausted);
  EXPECT_EQ(quorl::count(f), quorl::BigUint(1));
  quorl::set_budgets(0, 0);
  EXPECT_EQ(tableOf(x[2] | f), tableOf(x[2]) | tableOf(f));
  EXPECT_QUORL_INVARIANTS();
}

// Limits the address space to what is mapped now and spare bytes more (0:
// lifts the limit again).
void limitAddressSpace(unsigned long long spare) {
  struct rlimit r;
  if (getrlimit(RLIMIT_AS, &r) != 0) _exit(7);
  r.rlim_cur = spare == 0 ? r.rlim_max : quorl_test::addressSpace() + spare;
  if (setrlimit(RLIMIT_AS, &r) != 0) _exit(7);
}

// Two halves of the equality of two 24-bit words with every a above every
// b: each half is about 2^12 nodes, their conjunction about 2^24, so that
// one operation alone runs far past any small budget.
class OneLongOperation : public Budgets {
protected:
  void SetUp() override {
    Budgets::SetUp();
    std::vector<Bdd> a, b;
    for (int i = 0; i < 24; ++i) a.push_back(quorl::var("a" + std::to_string(i)));
    for (int i = 0; i < 24; ++i) b.push_back(quorl::var("b" + std::to_string(i)));
    lower = upper = quorl::bdd_true();
    for (int i = 0; i < 24; ++i)
      (i < 12 ? lower : upper) &= a[static_cast<std::size_t>(i)].iff(b[static_cast<std::size_t>(i)]);
    first = b[0].top_var();
  }
  void TearDown() override {
    quorl::set_poll({});
    quorl::clear_interrupt();
    lower = upper = Bdd();
    Budgets::TearDown();
  }

  struct Operation {
    const char *what;
    std::function<Bdd(const Bdd &, const Bdd &, int)> run;
  };
  // The layer's recursion, Quorl_ITE, compose's Quorl_ITE and the
  // relational product.
  static std::vector<Operation> operations() {
    return {
        {"operator&", [](const Bdd &f, const Bdd &g, int) { return f & g; }},
        {"ite", [](const Bdd &f, const Bdd &g, int) { return quorl::ite(f, g, quorl::bdd_false()); }},
        {"compose", [](const Bdd &f, const Bdd &g, int v) { return f.compose(v, g); }},
        {"and_exists", [](const Bdd &f, const Bdd &g, int v) { return quorl::and_exists(f, g, std::vector<int>{v}); }},
    };
  }

  // Every Bdd kept its diagram and small work goes on.
  void expectUsable() {
    EXPECT_EQ(quorl::count(lower, 48), quorl::BigUint(uint64_t(1) << 36));
    EXPECT_EQ(tableOf(x[0] ^ x[1]), tableOf(x[0]) ^ tableOf(x[1]));
    EXPECT_QUORL_INVARIANTS();
  }

  Bdd lower, upper;
  int first = 0;
};

TEST_F(OneLongOperation, PassesTheNodeBudgetByAFewHundredNodesAtMost) {
  for (const Operation &op : operations()) {
    SCOPED_TRACE(op.what);
    quorl::new_generation();
    quorl::collect();
    const int32_t limit = Quorl_NodeTableNum() + 40000;
    quorlNodeTable.max = Quorl_NodeTableNum();
    quorl::set_budgets(limit, 0);
    const ResourceExhausted e = thrownBy([&] { op.run(lower, upper, first); });
    EXPECT_EQ(e.budget(), ResourceExhausted::Budget::Nodes);
    EXPECT_LE(Quorl_NodeTableMax(), limit + 1000);
    quorl::set_budgets(0, 0);
    expectUsable();
  }
}

TEST_F(OneLongOperation, EndsSoonAfterItsTimeBudget) {
  for (const Operation &op : operations()) {
    SCOPED_TRACE(op.what);
    quorl::new_generation();
    quorl::collect();
    quorl::set_budgets(0, 0.01);
    const ResourceExhausted e = thrownBy([&] { op.run(lower, upper, first); });
    EXPECT_EQ(e.budget(), ResourceExhausted::Budget::Time);
    EXPECT_GE(e.used(), 0.01);
    quorl::set_budgets(0, 0);
    expectUsable();
  }
}

TEST_F(OneLongOperation, AnInterruptOrThePollsExceptionEndsIt) {
  struct Stop : std::exception {};
  for (const Operation &op : operations()) {
    SCOPED_TRACE(op.what);
    for (bool throwing : {false, true}) {
      quorl::new_generation();
      quorl::collect();
      int polls = 0;
      // As a signal handler would: the request comes while the operation runs.
      quorl::set_poll([&polls, throwing] {
        if (++polls == 3) {
          if (throwing) throw Stop();
          quorl::request_interrupt();
        }
      });
      if (throwing) {
        EXPECT_THROW(op.run(lower, upper, first), Stop);
      } else {
        try {
          op.run(lower, upper, first);
          ADD_FAILURE() << "no Interrupted";
        } catch (const quorl::Interrupted &e) {
          EXPECT_STREQ(e.what(), "interrupted");
        }
      }
      EXPECT_GE(polls, 3);
      quorl::set_poll({});
      // The request was consumed.
      expectUsable();
    }
  }
}

// As a program's SIGINT handler would: the signal comes in the middle of
// one operation, which throws Interrupted within a few milliseconds.
TEST_F(OneLongOperation, ASignalHandlerInterruptsItInTheMiddle) {
  struct sigaction action = {};
  action.sa_handler = [](int) { quorl::request_interrupt(); };
  struct sigaction before;
  ASSERT_EQ(sigaction(SIGALRM, &action, &before), 0);
  for (const Operation &op : operations()) {
    SCOPED_TRACE(op.what);
    quorl::new_generation();
    quorl::collect();
    struct itimerval soon = {{0, 0}, {0, 5000}}; // in 5 ms
    ASSERT_EQ(setitimer(ITIMER_REAL, &soon, nullptr), 0);
    EXPECT_THROW(op.run(lower, upper, first), quorl::Interrupted);
    expectUsable();
  }
  sigaction(SIGALRM, &before, nullptr);
}

TEST_F(OneLongOperation, ARequestWaitsForTheLayersNextOperation) {
  const Bdd both = x[0] & x[1];
  quorl::request_interrupt();
  // Reading does not meet it, nor does C code calling the library.
  EXPECT_EQ(lower.node_count(), upper.node_count());
  const Quorl_Edge c = Quorl_ITE(x[0].edge(), x[1].edge(), quorl_termFalse);
  EXPECT_TRUE(c.p == both.edge().p && c.mark == both.edge().mark);
  EXPECT_THROW((void)(x[2] | x[3]), quorl::Interrupted);
  EXPECT_EQ(tableOf(x[2] | x[3]), tableOf(x[2]) | tableOf(x[3]));
  // Withdrawn before any operation met it.
  quorl::request_interrupt();
  quorl::clear_interrupt();
  EXPECT_EQ(tableOf(x[4] & x[5]), tableOf(x[4]) & tableOf(x[5]));
}

TEST_F(OneLongOperation, SiftingEndsAtAnInterruptAndThrowsThePollsException) {
  struct Stop : std::exception {};
  const Bdd f = lower;
  const Table before = tableOf(x[0] | x[3]);
  const std::size_t size = f.node_count();
  quorl::set_poll([] { throw Stop(); });
  EXPECT_THROW(quorl::reorder(), Stop);
  EXPECT_EQ(f.node_count(), size); // sifting stopped at its first move
  // An interrupt ends sifting too, and reorder throws it.
  quorl::set_poll([] { quorl::request_interrupt(); });
  EXPECT_THROW(quorl::reorder(), quorl::Interrupted);
  quorl::set_poll({});
  EXPECT_EQ(quorl::count(lower, 48), quorl::BigUint(uint64_t(1) << 36));
  EXPECT_EQ(tableOf(x[0] | x[3]), before);
  EXPECT_QUORL_INVARIANTS();
}

// Memory that runs out inside the library while an operation of the layer
// runs (a new node block) throws std::bad_alloc through the layer, and the
// manager goes on; in a child with a limit on its address space.
TEST_F(OneLongOperation, MemoryThatRunsOutThrowsBadAllocAndTheManagerGoesOn) {
#ifdef QUORL_TEST_ASAN
  GTEST_SKIP() << "address-space limits do not work under AddressSanitizer";
#else
  std::vector<std::function<void()>> bodies;
  for (const Operation &op : operations())
    bodies.push_back([this, op] {
      quorl::new_generation();
      quorl::collect();
      limitAddressSpace(64ull << 20);
      try {
        op.run(lower, upper, first);
        _exit(3);
      } catch (const std::bad_alloc &) {
      }
      // Consistent: with the limit lifted, everything goes on.
      limitAddressSpace(0);
      quorl::new_generation();
      quorl::collect();
      if (quorl::count(lower, 48) != quorl::BigUint(uint64_t(1) << 36)) _exit(4);
      if (tableOf(x[0] ^ x[1]) != (tableOf(x[0]) ^ tableOf(x[1]))) _exit(5);
      if (!quorl_test::invariantViolation().empty()) _exit(6);
    });
  const std::vector<quorl_test::ChildResult> r = quorl_test::runInChildren(bodies);
  for (std::size_t k = 0; k < r.size(); ++k) {
    SCOPED_TRACE(operations()[k].what);
    EXPECT_TRUE(r[k].exited) << "signal " << r[k].signal;
    EXPECT_EQ(r[k].exitCode, 0) << r[k].err;
    EXPECT_EQ(r[k].err, "");
  }
#endif
}

TEST(BudgetOptions, NegativeBudgetsAreRefused) {
  quorl::ManagerOptions o;
  o.maxSeconds = -1;
  try {
    quorl::Manager m(o);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "quorl::Manager: a budget cannot be negative");
  }
  quorl::Manager m;
  try {
    quorl::set_budgets(-5, 0);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "quorl::set_budgets: a budget cannot be negative");
  }
}

} // namespace
