// The layer's operations on diagrams a million levels deep, on a thread of
// the default stack (8 MiB, which holds some tens of thousands of levels of
// a recursion): each recursion goes on on stacks of the library's own when
// its thread's stack runs low, and exceptions come back across them.
#include "quorl.hpp"
#include "deepTestSupport.h"
#include "quorlTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using quorl::Bdd;

using quorl_test::onThread;
constexpr int kLevels = quorl_test::kDeepLevels;

// A manager with the variables x0, x1, ... at levels 0, 1, ..., and diagrams
// over them built bottom-up by Quorl_FoaNode, without recursion.
class DeepDiagrams : public ::testing::Test {
protected:
  static constexpr int n = kLevels;

  void SetUp() override {
    quorl::ManagerOptions o;
    o.blockSize = 4 * n; // short chains for millions of nodes
    o.blockRecords = 1 << 17;
    manager_ = std::make_unique<quorl::Manager>(o);
    for (int i = 0; i < n; ++i) var.push_back(quorl::var("x" + std::to_string(i)).top_var());
    any = disjunction(0, n);
    odd = parity(0, n);
    all = cube(0, 1);
  }
  void TearDown() override {
    any = odd = all = Bdd();
    manager_.reset();
  }

  // The disjunction of the variables first .. last - 1: deep on the else
  // side, with a constant on every then side.
  Bdd disjunction(int first, int last) const {
    Quorl_Edge e = quorl_termFalse;
    for (int i = last; i-- > first;) e = Quorl_FoaNode(var[i], e, quorl_termTrue);
    return Bdd(e);
  }
  // Their exclusive or: one node a level, both sides deep.
  Bdd parity(int first, int last) const {
    Quorl_Edge e = quorl_termFalse;
    for (int i = last; i-- > first;) e = Quorl_FoaNode(var[i], e, Quorl_NOT(e));
    return Bdd(e);
  }
  // The conjunction of every step-th variable from first on, up to last.
  Bdd cube(int first, int step, int last = n) const {
    std::vector<int> vs;
    for (int i = first; i < last; i += step) vs.push_back(var[i]);
    return quorl::cube(vs);
  }

  std::unique_ptr<quorl::Manager> manager_;
  std::vector<int> var;
  Bdd any, odd, all;
};

using DeepCxx = DeepDiagrams;

TEST_F(DeepCxx, TheOperatorsQuantifiersAndSubstitutionsWorkAMillionLevelsDownOnAThread) {
  const int last = var[n - 1];
  const Bdd allButLast = cube(0, 1, n - 1), anyButLast = disjunction(0, n - 1);
  onThread([&] {
    EXPECT_EQ(cube(0, 2) & cube(1, 2), all);
    EXPECT_EQ((odd ^ any) ^ any, odd);
    EXPECT_EQ(odd | any, any); // odd implies any
    EXPECT_EQ((any - odd) | odd, any);
    EXPECT_EQ(quorl::ite(odd, any, ~any), (odd & any) | (~odd & ~any));
    EXPECT_EQ(quorl::exists(all, std::vector<int>{last}), allButLast);
    EXPECT_EQ(quorl::forall(any, std::vector<int>{last}), anyButLast);
    EXPECT_EQ(quorl::and_exists(cube(0, 2), cube(1, 2), std::vector<int>{last}), allButLast);
    // The pre-image step: the even variables read at the odd ones below them.
    std::vector<std::pair<int, Bdd>> down;
    for (int i = 0; i + 1 < n; i += 2) down.emplace_back(var[i], quorl::var(var[i + 1]));
    EXPECT_EQ(quorl::substitute_and_exists(cube(0, 2), down, cube(1, 2), std::vector<int>{last}),
              cube(1, 2, n - 1));
    EXPECT_EQ(quorl::count_density(odd, 10), 512.0);
    EXPECT_EQ(quorl::substitute(all, {{last, quorl::bdd_true()}}), allButLast);
    EXPECT_EQ(all.restrict(last, true), allButLast);
    EXPECT_EQ(any.compose(last, quorl::var(var[n - 2])), anyButLast);
    // The cofactors by a care set agree with the function on it.
    EXPECT_EQ(quorl::constrain(any, odd) & odd, odd);
    EXPECT_EQ(quorl::restrict(any, ~odd) & ~odd, any & ~odd);
    EXPECT_TRUE(odd <= any);
    EXPECT_FALSE(any <= odd);
  });
}

TEST_F(DeepCxx, CountsTraversalsAndFilesWorkAMillionLevelsDownOnAThread) {
  onThread([&] {
    EXPECT_EQ(quorl::count(all), quorl::BigUint(1));
    EXPECT_EQ(quorl::node_count({odd, any}), std::size_t(2 * n));
    EXPECT_EQ(odd.node_count(), std::size_t(n + 1));
    EXPECT_EQ(quorl::support(odd).size(), std::size_t(n));
    std::size_t literals = 0;
    EXPECT_EQ(quorl::for_each_cube(all, [&](const quorl::Cube &c) {
                literals = c.size();
                return true;
              }),
              std::size_t(1));
    EXPECT_EQ(literals, std::size_t(n));

    std::ostringstream dot;
    quorl::write_dot(dot, odd);
    EXPECT_EQ(dot.str().rfind("}\n"), dot.str().size() - 2);
    std::ostringstream saved;
    quorl::save(saved, {{"odd", odd}, {"any", ~any}});
    std::istringstream in(saved.str());
    const std::vector<quorl::NamedBdd> loaded = quorl::load(in);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].second, odd);
    EXPECT_EQ(loaded[1].second, ~any);

    // A collection refreshes every diagram the layer holds.
    quorl::new_generation({odd, any});
    quorl::collect();
    EXPECT_TRUE(odd.is_valid());
    EXPECT_EQ(odd.node_count(), std::size_t(n + 1));
  });
}

// An exception thrown a million levels down, by a client's visitor or by a
// spent budget, comes back across the stacks to the thread's own, and the
// manager goes on.
TEST_F(DeepCxx, ExceptionsComeBackFromAMillionLevelsDown) {
  // Each level's else side is the chain below, its then side a node of its
  // own that leads into that chain: the restriction makes every node of
  // the else chain first and meets each then side afterwards, on the way
  // back up, where a node budget half spent stops it.
  Quorl_Edge chain = quorl_termTrue, side = quorl_termFalse;
  for (int i = n; i-- > 0;) {
    const Quorl_Edge c = Quorl_FoaNode(var[i], chain, side);
    side = Quorl_FoaNode(var[i], quorl_termFalse, chain);
    chain = c;
  }
  const Bdd f(chain);
  onThread([&] {
    EXPECT_THROW(quorl::for_each_cube(all, [](const quorl::Cube &) -> bool {
                   throw std::runtime_error("visited");
                 }),
                 std::runtime_error);
    quorl::set_budgets(quorlNodeTable.num + n / 2, 0);
    EXPECT_THROW(f.restrict(var[n - 1], false), quorl::ResourceExhausted);
    quorl::set_budgets(0, 0);
    const Bdd r = f.restrict(var[n - 1], false);
    EXPECT_EQ(r.restrict(var[n - 1], true), r);
  });
}

#ifndef QUORL_TEST_ASAN
// Without address space for a further stack, the operation throws
// std::bad_alloc with a message of its own, and the manager goes on once
// there is memory again.
TEST_F(DeepCxx, NoMemoryForAStackThrowsBadAllocAndTheManagerGoesOn) {
  const Bdd evens = cube(0, 2);
  const quorl_test::ChildResult r = quorl_test::runInChild([&] {
    onThread([&] {
      // A shallow start: the thread's first look at its stack.
      (void)(quorl::var(var[0]) & quorl::var(var[1])).is_null();
      struct rlimit limit, before;
      getrlimit(RLIMIT_AS, &before);
      limit = before;
      limit.rlim_cur = quorl_test::addressSpace() + (2ull << 20);
      setrlimit(RLIMIT_AS, &limit);
      try {
        (void)(all & evens); // makes no node: all of them are all's
        printf("no exception\n");
      } catch (const std::bad_alloc &e) {
        printf("%s\n", e.what());
      }
      setrlimit(RLIMIT_AS, &before);
      printf("%s\n", (all & evens) == all && (odd ^ any) == ~(~odd ^ any) ? "ok" : "wrong");
    });
  });
  EXPECT_TRUE(r.exited) << "ended by signal " << r.signal;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "quorl: no memory for a further stack for a deep recursion\nok\n");
}
#endif

// On a thread of 64 KiB, less than the room kept free below a recursion,
// the first call of each recursion moves to the library's stacks: where it
// took a complement off its operands, the result gets it back.
TEST(DeepOnATinyStack, TheFirstCallMovesWithItsComplements) {
  quorl::Manager m;
  std::vector<int> vs;
  for (int i = 0; i < 2000; ++i) vs.push_back(quorl::var("x" + std::to_string(i)).top_var());
  Quorl_Edge a = quorl_termFalse, p = quorl_termFalse;
  for (int i = 2000; i-- > 0;) {
    a = Quorl_FoaNode(vs[i], a, quorl_termTrue);
    p = Quorl_FoaNode(vs[i], p, Quorl_NOT(p));
  }
  const Bdd any(a), odd(p);
  Bdd x, y, c, d;
  onThread([&] {
    x = odd ^ any;
    y = ~odd ^ any;
    d = quorl::constrain(~any, odd);
    c = quorl::constrain(any, odd);
  }, size_t{64} << 10);
  EXPECT_EQ(x, ~y);
  EXPECT_EQ(x & odd, odd & ~any);
  EXPECT_EQ(c & odd, any & odd);
  EXPECT_EQ(d & odd, ~any & odd);
}

// A client's own recursion, guarded as the layer's are, on the same stacks.
int longestPath(Quorl_Edge e) {
  if (quorl::stack_low()) return quorl::on_fresh_stack([e] { return longestPath(e); });
  if (e.p == quorl_termTrue.p) return 0;
  return 1 + std::max(longestPath(Quorl_GetElse(e)), longestPath(Quorl_GetThen(e)));
}

TEST_F(DeepCxx, AClientsOwnRecursionUsesTheSameStacks) {
  onThread([&] { EXPECT_EQ(longestPath(any.edge()), n); });
}

// Under a finite hard stack limit the manager raises the soft limit to it
// and works within it: the main thread's recursions move to the library's
// stacks when its own is spent.
TEST(DeepStackLimit, AManagerStartsUnderAFiniteHardStackLimitAndWorksWithinIt) {
  constexpr unsigned long long kHard = 16ull << 20;
  const quorl_test::ChildResult r = quorl_test::runInChild([] {
    if (!quorl_test::forbidRaisingTheStackLimit(kHard)) _exit(77);
    quorl::Manager m;
    struct rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur != kHard) _exit(3);
    std::vector<int> even, odd, all;
    for (int i = 0; i < kLevels / 2; ++i) {
      all.push_back(quorl::var("x" + std::to_string(i)).top_var());
      (i % 2 ? odd : even).push_back(all.back());
    }
    if ((quorl::cube(even) & quorl::cube(odd)) != quorl::cube(all)) _exit(4);
    printf("ok\n");
  });
  if (r.exited && r.exitCode == 77) GTEST_SKIP() << "the hard stack limit cannot be made binding here";
  EXPECT_TRUE(r.exited) << "ended by signal " << r.signal;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "ok\n");
}

} // namespace
