// The program's exact model count by path weights (tools/quorl/build/
// modelcount.cpp) against the C++ layer's count, on random functions with
// complement edges and skipped levels, and on a long clause and cube.
#include "build/modelcount.h"

#include <quorl.hpp>

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using quorl::BigUint;
using quorl::Bdd;

TEST(ModelCountTest, AgreesWithTheLayersCountOnRandomFunctions) {
  quorl::Manager manager;
  std::vector<Bdd> x;
  for (int k = 0; k < 14; ++k)
    x.push_back(quorl::var("x" + std::to_string(k)));
  std::mt19937 rng(7);
  auto literal = [&]() {
    const Bdd &v = x[rng() % x.size()];
    return rng() % 2 ? v : ~v;
  };
  std::vector<Bdd> fs = {quorl::bdd_true(), quorl::bdd_false(), x[13], ~x[0]};
  for (int k = 0; k < 60; ++k) {
    Bdd f = literal();
    for (int step = 0; step < 12; ++step) {
      switch (rng() % 3) {
      case 0: f = f & literal(); break;
      case 1: f = f | literal(); break;
      default: f = f ^ (literal() & literal()); break;
      }
    }
    fs.push_back(f);
    fs.push_back(~f);
  }
  for (const Bdd &f : fs) {
    const quorl_cli::ModelCount c = quorl_cli::countModels(f, nullptr);
    EXPECT_EQ(c.models, quorl::count(f, quorl::num_vars()));
    EXPECT_EQ(c.nodes, f.node_count());
  }
}

TEST(ModelCountTest, CountsALongClauseAndALongCubeExactly) {
  quorl::Manager manager;
  const int n = 10000;
  std::vector<Bdd> x;
  for (int k = 0; k < n; ++k)
    x.push_back(quorl::var("x" + std::to_string(k)));
  Bdd clause = quorl::bdd_false(), cube = quorl::bdd_true();
  for (int k = n - 1; k >= 0; --k) {
    clause = (k % 3 ? x[k] : ~x[k]) | clause;
    cube = (k % 2 ? x[k] : ~x[k]) & cube;
  }
  int polled = 0;
  const quorl_cli::ModelCount c = quorl_cli::countModels(clause, [&]() { ++polled; });
  EXPECT_EQ(c.models, BigUint::pow2(n) - 1);
  EXPECT_EQ(c.nodes, static_cast<size_t>(n) + 1);
  EXPECT_GT(polled, 0);
  EXPECT_EQ(quorl_cli::countModels(cube, nullptr).models, BigUint(1));
  EXPECT_EQ(quorl_cli::countModels(~cube, nullptr).models, BigUint::pow2(n) - 1);
}

TEST(ModelCountTest, APollThatThrowsAbandonsTheCount) {
  quorl::Manager manager;
  std::vector<Bdd> x;
  for (int k = 0; k < 5000; ++k)
    x.push_back(quorl::var("x" + std::to_string(k)));
  Bdd clause = quorl::bdd_false();
  for (int k = 4999; k >= 0; --k)
    clause = x[k] | clause; // from the bottom up: one node a step
  EXPECT_THROW(quorl_cli::countModels(clause, []() { throw std::runtime_error("stop"); }),
               std::runtime_error);
}

} // namespace
