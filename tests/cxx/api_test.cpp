// Variables as Bdd values, look-ups that never create, counting over an
// explicit set, and cardinality constraints.
#include "cxxTestSupport.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using cxx_test::TwelveVariables;
using cxx_test::kRows;
using cxx_test::kVars;
using cxx_test::Table;
using cxx_test::thrownMessage;
using quorl::Bdd;

using CxxApi = TwelveVariables;

// Each operation runs twice, once with a list of Bdd variables and once with the same variables as
// indices, and both results must be the same.
TEST_F(CxxApi, VariablesAsBddValuesMeanTheirIndices) {
  std::mt19937 rng(41);
  for (int round = 0; round < 10; ++round) {
    const Table tf = randomTable(rng), tg = randomTable(rng);
    const Bdd f = fromTable(tf), g = fromTable(tg);
    std::vector<int> vs = randomVars(rng);
    std::vector<Bdd> bs;
    // Indices start at 1 and x at 0, so variable 3 is x[2].
    for (int v : vs) bs.push_back(x[static_cast<std::size_t>(v - 1)]);
    EXPECT_EQ(quorl::exists(f, bs), quorl::exists(f, vs));
    EXPECT_EQ(quorl::forall(f, bs), quorl::forall(f, vs));
    EXPECT_EQ(quorl::and_exists(f, g, bs), quorl::and_exists(f, g, vs));
    EXPECT_EQ(quorl::cube(bs), quorl::cube(vs));
    // The support is the smallest list that count accepts here: leaving out a variable that f
    // depends on makes it throw.
    const std::vector<int> sup = quorl::support(f);
    std::vector<Bdd> supBdds;
    for (int v : sup) supBdds.push_back(x[static_cast<std::size_t>(v - 1)]);
    EXPECT_EQ(quorl::count(f, supBdds), quorl::count(f, sup));
    EXPECT_EQ(quorl::count(f, x), quorl::count(f, kVars));
  }
  const Bdd f = x[0] & ~x[1];
  EXPECT_EQ(quorl::exists(f, {x[0], x[1]}), quorl::bdd_true());
  // The replacements happen at once. Applied one after the other, x1 := x2 would first give x2 &
  // ~x2, which is false, and the swap would be lost.
  EXPECT_EQ(quorl::substitute(f, {{x[0], x[1]}, {x[1], x[0]}}), x[1] & ~x[0]);
  struct Case {
    const char *message;
    std::function<void()> call;
  };
  // An entry must be a plain variable: a conjunction, a complement, a constant and a null Bdd are
  // all refused, and so is a repeated key in the map.
  const Case cases[] = {
      {"quorl::exists: a Bdd given as a variable is not a variable",
       [&] { (void)quorl::exists(f, {x[0], x[1] & x[2]}); }},
      {"quorl::and_exists: a Bdd given as a variable is not a variable",
       [&] { (void)quorl::and_exists(f, f, {~x[0], x[1]}); }},
      {"quorl::substitute: a Bdd given as a variable is not a variable",
       [&] { (void)quorl::substitute(f, {{quorl::bdd_true(), x[1]}}); }},
      {"quorl::substitute: variable index 1 appears twice in the map",
       [&] { (void)quorl::substitute(f, {{x[0], x[1]}, {x[0], x[2]}}); }},
      {"quorl::count: variable is null", [&] { (void)quorl::count(f, {x[0], Bdd()}); }},
  };
  for (const Case &c : cases) EXPECT_EQ(thrownMessage(c.call), c.message);
}

TEST_F(CxxApi, LookUpsNeverCreateAVariable) {
  EXPECT_EQ(quorl::find_var("x3"), x[2]);
  EXPECT_FALSE(quorl::find_var("x13").has_value());
  EXPECT_FALSE(quorl::find_var("1").has_value());
  EXPECT_EQ(quorl::existing_var("x12"), x[11]);
  EXPECT_EQ(thrownMessage([] { (void)quorl::existing_var("x_12"); }),
            "quorl::existing_var: no variable named \"x_12\"");
  // The failed look-ups of x13 and x_12 would show here as extra variables.
  EXPECT_EQ(quorl::num_vars(), kVars);
}

TEST_F(CxxApi, CountsSayOverWhichVariables) {
  const Bdd f = x[0] | x[1];
  EXPECT_EQ(quorl::count(f), quorl::BigUint(3));
  // Each of the ten variables outside the support doubles the 3 models, giving 3 * 1024 = 3072.
  EXPECT_EQ(quorl::count(f, 12), quorl::BigUint(3u << 10));
  EXPECT_EQ(quorl::count(f, {x[0], x[1], x[5]}), quorl::BigUint(6));
  // The number says how many variables there are, not the highest index: x5 alone fits into 1.
  EXPECT_EQ(quorl::count(x[4], 1), quorl::BigUint(1));
  EXPECT_EQ(thrownMessage([&] { (void)quorl::count(f, 1); }),
            "quorl::count: 1 variables cannot hold the support of 2");
  EXPECT_EQ(thrownMessage([&] { (void)quorl::count(f, {x[1], x[2]}); }),
            "quorl::count: f depends on variable x1, which is not in the list");
}

// [lo <= popcount over vars <= hi] as a truth table.
Table countTable(const std::vector<int> &vars, int lo, int hi) {
  Table t;
  for (unsigned a = 0; a < kRows; ++a) {
    int ones = 0;
    for (int v : vars) ones += cxx_test::bitOf(a, v);
    // The bounds may lie outside 0 to n: hi = -1 gives an empty table, and lo = -1 excludes no
    // row.
    t[a] = lo <= ones && ones <= hi;
  }
  return t;
}

TEST_F(CxxApi, CardinalityConstraintsAreTheirTruthTablesInAtMostKPlusOneNodesALevel) {
  std::mt19937 rng(42);
  for (int round = 0; round < 12; ++round) {
    std::vector<int> vs = randomVars(rng, 0.6);
    std::vector<Bdd> bs;
    for (int v : vs) bs.push_back(x[static_cast<std::size_t>(v - 1)]);
    const int n = static_cast<int>(vs.size());
    // The range goes one step past both ends, so that constraints that always hold or never hold
    // are covered too.
    for (int k = -1; k <= n + 1; ++k) {
      SCOPED_TRACE(std::to_string(n) + " variables, k = " + std::to_string(k));
      const Bdd most = quorl::at_most(k, bs), least = quorl::at_least(k, vs), one = quorl::exactly(k, bs);
      EXPECT_EQ(tableOf(most), countTable(vs, 0, k));
      EXPECT_EQ(tableOf(least), countTable(vs, k, n));
      EXPECT_EQ(tableOf(one), countTable(vs, k, k));
      // A level needs one node for each number of ones seen so far, 0 to k, and the last 1 leaves
      // room for the constant. For n = 7 and k = 2 that is 7 * 3 + 1 = 22.
      const std::size_t bound = static_cast<std::size_t>(n) * static_cast<std::size_t>(std::max(k, 0) + 1) + 1;
      EXPECT_LE(most.node_count(), bound);
      EXPECT_LE(one.node_count(), bound);
    }
  }
  EXPECT_EQ(thrownMessage([&] { (void)quorl::at_most(1, {x[0], x[3], x[0]}); }),
            "quorl::at_most: variable index 1 appears twice in the list");
  EXPECT_EQ(thrownMessage([&] { (void)quorl::exactly(1, std::vector<int>{2, 13}); }),
            "quorl::exactly: no variable of index 13");
  EXPECT_QUORL_INVARIANTS();
}

TEST_F(CxxApi, CardinalityOverAThousandVariablesIsLinearInThem) {
  std::vector<Bdd> vs;
  for (int i = 0; i < 1000; ++i) vs.push_back(quorl::var("c" + std::to_string(i)));
  // Read after the variables exist, so that their own nodes do not count against the bound.
  const int32_t made = Quorl_NodeTableAdd();
  const Bdd two = quorl::at_most(2, vs);
  EXPECT_LE(Quorl_NodeTableAdd() - made, 3 * 1000);
  // No ones, one or two: 1 + 1000 + 1000 * 999 / 2 = 500501 models.
  EXPECT_EQ(quorl::count(two, 1000), quorl::BigUint(1 + 1000 + 499500));
  EXPECT_EQ(quorl::count(quorl::exactly(1, vs), 1000), quorl::BigUint(1000));
  // One variable false in 1000 ways, or none false: 1001.
  EXPECT_EQ(quorl::count(quorl::at_least(999, vs), 1000), quorl::BigUint(1001));
}

} // namespace
