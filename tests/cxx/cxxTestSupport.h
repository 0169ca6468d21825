// Shared pieces of the tests of the C++ layer: a fixture with one manager
// and twelve variables per test, truth tables over those variables, and
// random functions to check every operation against brute force.
#ifndef QUORL_CXX_TEST_SUPPORT_H
#define QUORL_CXX_TEST_SUPPORT_H

#include "quorl.hpp"
#include "quorlTestSupport.h"

#include <gtest/gtest.h>

#include <bitset>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace cxx_test {

// A truth table over variable indices 1 to 12: bit a is the value for the
// assignment in which variable index i has the value of bit i - 1 of a.
constexpr int kVars = 12;
constexpr unsigned kRows = 1u << kVars;
using Table = std::bitset<kRows>;

inline bool bitOf(unsigned a, int v) { return (a >> (v - 1)) & 1u; }

// One manager per test (Quorl_Init in SetUp, Quorl_Exit in TearDown, the
// configuration restored by Manager), with the variables x1..x12 created in
// that order, so variable index i has order i - 1.
class CxxTest : public ::testing::Test {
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

  static Table tableOf(const quorl::Bdd &f) {
    Table t;
    for (unsigned a = 0; a < kRows; ++a) {
      quorl::Bdd e = f;
      while (!e.is_const()) e = bitOf(a, e.top_var()) ? e.high() : e.low();
      t[a] = e.is_true();
    }
    return t;
  }

  // A random function whose support lies in a random subset of the
  // variables (each variable in it with probability keep).
  Table randomTable(std::mt19937 &rng, double keep = 0.7) const {
    std::bernoulli_distribution in(keep), bit(0.5);
    std::vector<bool> used(kVars + 1);
    for (int v = 1; v <= kVars; ++v) used[v] = in(rng);
    Table t;
    for (unsigned a = 0; a < kRows; ++a) {
      unsigned rep = a; // the representative: unused variables cleared
      for (int v = 1; v <= kVars; ++v)
        if (!used[v]) rep &= ~(1u << (v - 1));
      t[a] = rep == a ? bit(rng) : bool(t[rep]);
    }
    return t;
  }

  // A random set of variable indices.
  static std::vector<int> randomVars(std::mt19937 &rng, double p = 0.4) {
    std::bernoulli_distribution in(p);
    std::vector<int> vs;
    for (int v = 1; v <= kVars; ++v)
      if (in(rng)) vs.push_back(v);
    std::shuffle(vs.begin(), vs.end(), rng);
    return vs;
  }

  // Truth tables of quantification over a set of variables.
  static Table existsTable(const Table &t, const std::vector<int> &vars) {
    Table r = t;
    for (int v : vars) {
      Table s;
      for (unsigned a = 0; a < kRows; ++a) s[a] = r[a] || r[a ^ (1u << (v - 1))];
      r = s;
    }
    return r;
  }
  static Table forallTable(const Table &t, const std::vector<int> &vars) {
    return ~existsTable(~t, vars);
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
class CxxSmallPoolTest : public CxxTest {
protected:
  int32_t blockSize() const override { return 7; }
};

} // namespace cxx_test

#endif
