// The classic uses of a BDD package, written with quorl.hpp: n-queens,
// reachability by image computation, and an equivalence check with a
// counterexample.
#include "cxxTestSupport.h"

namespace {

using cxx_test::queensBoard;
using quorl::Bdd;

class CxxExamples : public ::testing::Test {
protected:
  void SetUp() override { manager_ = std::make_unique<quorl::Manager>(); }
  void TearDown() override { manager_.reset(); }
  std::unique_ptr<quorl::Manager> manager_;
};

quorl::BigUint queens(int n) {
  std::vector<Bdd> q;
  for (int i = 0; i < n * n; ++i) q.push_back(quorl::var("q" + std::to_string(i)));
  return quorl::count(queensBoard(q, n), n * n);
}

TEST_F(CxxExamples, QueensCountsTheKnownSolutions) {
  EXPECT_EQ(queens(6), quorl::BigUint(4));
  EXPECT_EQ(queens(8), quorl::BigUint(92));
  EXPECT_QUORL_INVARIANTS();
}

// A 3-bit counter that counts 0..5 and wraps: the reachable states from 0
// are the six values, found by repeated images through and_exists.
TEST_F(CxxExamples, ReachabilityByImageComputation) {
  std::vector<Bdd> s, t; // present and next state, interleaved in the order
  for (int i = 0; i < 3; ++i) {
    s.push_back(quorl::var("s" + std::to_string(i)));
    t.push_back(quorl::var("t" + std::to_string(i)));
  }
  auto value = [](const std::vector<Bdd> &bits, int v) {
    Bdd r = quorl::bdd_true();
    for (int i = 0; i < 3; ++i) r &= (v >> i) & 1 ? bits[i] : ~bits[i];
    return r;
  };
  Bdd trans = quorl::bdd_false();
  for (int v = 0; v < 6; ++v) trans |= value(s, v) & value(t, (v + 1) % 6);
  std::vector<int> present;
  std::vector<std::pair<int, Bdd>> nextToPresent;
  for (int i = 0; i < 3; ++i) {
    present.push_back(s[i].top_var());
    nextToPresent.emplace_back(t[i].top_var(), s[i]);
  }
  Bdd reached = value(s, 0), frontier = reached;
  int steps = 0;
  while (!frontier.is_false()) {
    Bdd image = quorl::substitute(quorl::and_exists(frontier, trans, present), nextToPresent);
    frontier = image - reached;
    reached |= image;
    ++steps;
    quorl::new_generation({trans, reached, frontier});
  }
  EXPECT_EQ(steps, 6);
  EXPECT_EQ(quorl::count(reached, present), quorl::BigUint(6));
  EXPECT_EQ(reached, ~(s[2] & s[1]));
}

// A ripple-carry adder against one with a wrong carry: the counterexample
// from sat_one tells the two apart.
TEST_F(CxxExamples, EquivalenceWithACounterexample) {
  const int n = 6;
  std::vector<Bdd> a, b;
  for (int i = 0; i < n; ++i) {
    a.push_back(quorl::var("a" + std::to_string(i)));
    b.push_back(quorl::var("b" + std::to_string(i)));
  }
  auto adder = [&](bool buggy) {
    std::vector<Bdd> sum;
    Bdd carry = quorl::bdd_false();
    for (int i = 0; i < n; ++i) {
      sum.push_back(a[i] ^ b[i] ^ carry);
      carry = (a[i] & b[i]) | (carry & (a[i] ^ b[i]));
      if (buggy && i == 3) carry = a[i] & b[i];
    }
    sum.push_back(carry);
    return sum;
  };
  std::vector<Bdd> good = adder(false), again = adder(false), bad = adder(true);
  EXPECT_EQ(good, again);
  Bdd differ = quorl::bdd_false();
  for (std::size_t i = 0; i < good.size(); ++i) differ |= good[i] ^ bad[i];
  std::optional<quorl::Cube> cex = quorl::sat_one(differ, quorl::vars_in_order());
  ASSERT_TRUE(cex);
  // Evaluate both adders on the counterexample: their outputs differ.
  unsigned x = 0, y = 0;
  for (const auto &[v, val] : *cex) {
    std::string name = quorl::var_name(v);
    unsigned bit = val ? 1u << std::stoi(name.substr(1)) : 0;
    (name[0] == 'a' ? x : y) |= bit;
  }
  unsigned goodSum = 0, badSum = 0;
  for (std::size_t i = 0; i < good.size(); ++i) {
    Bdd g = good[i], h = bad[i];
    for (const auto &[v, val] : *cex) {
      g = g.restrict(v, val);
      h = h.restrict(v, val);
    }
    goodSum |= g.is_true() ? 1u << i : 0;
    badSum |= h.is_true() ? 1u << i : 0;
  }
  EXPECT_EQ(goodSum, x + y);
  EXPECT_NE(badSum, goodSum);
}

} // namespace
