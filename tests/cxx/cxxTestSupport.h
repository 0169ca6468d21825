// Shared pieces of the tests of the C++ layer: a fixture with one manager
// and twelve variables per test, over which the truth tables of the test
// support (truthTables.h) check every operation against brute force.
#ifndef QUORL_CXX_TEST_SUPPORT_H
#define QUORL_CXX_TEST_SUPPORT_H

#include "quorl.hpp"
#include "quorlTestSupport.h"
#include "truthTables.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace cxx_test {

// Truth tables over the variable indices 1 to 12 (truthTables.h).
constexpr int kVars = quorl_test::kTableVariables;
constexpr unsigned kRows = quorl_test::kTableRows;
using Table = quorl_test::TruthTable;
using quorl_test::bitOf;

// One manager per test (Quorl_Init in SetUp, Quorl_Exit in TearDown, the
// configuration restored by Manager), with the variables x1..x12 created in
// that order, so variable index i has order i - 1.
class TwelveVariables : public ::testing::Test {
protected:
  virtual int32_t blockSize() const { return 50021; }
  virtual quorl::ManagerOptions options() const {
    quorl::ManagerOptions o;
    o.blockSize = blockSize();
    return o;
  }

  void SetUp() override {
    manager_ = std::make_unique<quorl::Manager>(options());
    for (int i = 1; i <= kVars; ++i) x.push_back(quorl::var("x" + std::to_string(i)));
  }
  void TearDown() override {
    x.clear();
    manager_.reset();
  }

  // Ends the manager and starts a new one with the same variables: through
  // a new quorl::Manager, or (cLevel) by Quorl_Exit and Quorl_Init alone,
  // as a C client sharing the manager would.
  void restart(bool cLevel) {
    x.clear();
    if (cLevel) {
      Quorl_Exit();
      Quorl_Init();
    } else {
      manager_.reset();
      manager_ = std::make_unique<quorl::Manager>(options());
    }
    for (int i = 1; i <= kVars; ++i) x.push_back(quorl::var("x" + std::to_string(i)));
  }

  // The diagram of a truth table, by Shannon expansion from x1 down.
  quorl::Bdd fromTable(const Table &t) const { return build(t, 1, 0); }

  static Table tableOf(const quorl::Bdd &f) { return quorl_test::tableOf(f.edge()); }

  // A random function whose support lies in a random subset of the
  // variables; a random set of variables; quantification of a table.
  static Table randomTable(std::mt19937 &rng, double keep = 0.7) {
    return quorl_test::randomTable(rng, keep);
  }
  static std::vector<int> randomVars(std::mt19937 &rng, double p = 0.4) {
    return quorl_test::randomVars(rng, p);
  }
  static Table existsTable(const Table &t, const std::vector<int> &vars) {
    return quorl_test::existsTable(t, vars);
  }
  static Table forallTable(const Table &t, const std::vector<int> &vars) {
    return quorl_test::forallTable(t, vars);
  }

  std::vector<quorl::Bdd> x; // x[i - 1] is the variable of index i

private:
  quorl::Bdd build(const Table &t, int v, unsigned base) const {
    if (v > kVars) return quorl::constant(t[base]);
    quorl::Bdd lo = build(t, v + 1, base);
    quorl::Bdd hi = build(t, v + 1, base | (1u << (v - 1)));
    return quorl::ite(x[v - 1], hi, lo);
  }

  std::unique_ptr<quorl::Manager> manager_;
};

// The same with a tiny node pool, so that the operations collect often.
class TwelveVariablesTinyPool : public TwelveVariables {
protected:
  int32_t blockSize() const override { return 7; }
};

// The N-queens board over the n * n variables q (square (r, c) is
// q[r * n + c]), by the C++ operators one at a time: row by row from the
// top, a queen in the row and none that another attacks along its row, its
// column or its diagonals. 4 solutions for n = 6, 92 for 8, 724 for 10.
inline quorl::Bdd queensBoard(const std::vector<quorl::Bdd> &q, int n) {
  auto at = [&](int r, int c) { return q[static_cast<std::size_t>(r * n + c)]; };
  quorl::Bdd board = quorl::bdd_true();
  for (int r = 0; r < n; ++r) {
    quorl::Bdd row = quorl::bdd_false();
    for (int c = 0; c < n; ++c) row |= at(r, c);
    for (int c = 0; c < n; ++c) {
      quorl::Bdd free = quorl::bdd_true();
      auto attacks = [&](int r2, int c2) {
        if ((r2 != r || c2 != c) && c2 >= 0 && c2 < n) free &= ~(at(r, c) & at(r2, c2));
      };
      for (int k = 0; k < n; ++k) attacks(r, k);
      for (int k = 0; k < n; ++k) attacks(k, c);
      for (int k = 0; k < n; ++k) attacks(k, k - r + c);
      for (int k = 0; k < n; ++k) attacks(k, r + c - k);
      row &= free;
    }
    board &= row;
  }
  return board;
}

// What call throws as std::invalid_argument, or "no exception".
inline std::string thrownMessage(const std::function<void()> &call) {
  try {
    call();
  } catch (const std::invalid_argument &e) {
    return e.what();
  }
  return "no exception";
}

} // namespace cxx_test

#endif
