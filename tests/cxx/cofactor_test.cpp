// The implication order and the container order, the generalised cofactors
// (constrain, restrict by a care set), evaluation at a point, printing, and
// the members that take Bdd variables: all against truth tables of random
// functions.
#include "cxxTestSupport.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using cxx_test::kRows;
using cxx_test::kVars;
using cxx_test::Table;
using cxx_test::thrownMessage;
using cxx_test::TwelveVariables;
using cxx_test::TwelveVariablesTinyPool;
using quorl::Bdd;

// Variable index i has order i - 1, so a point that differs from a in the
// variables of mask is as far from a as the mask read with x1 as its
// highest bit: the XOR of the two points so read.
unsigned reversed(unsigned a) {
  unsigned r = 0;
  for (int v = 1; v <= kVars; ++v)
    if (a & (1u << (v - 1))) r |= 1u << (kVars - v);
  return r;
}

// constrain(f, c) by its meaning: f at the point of c nearest to each
// point. The points of c, read reversed and sorted, are searched bit by bit
// from the top: those that agree with a on the higher bits form a range.
Table constrainTable(const Table &f, const Table &c) {
  std::vector<unsigned> points;
  for (unsigned b = 0; b < kRows; ++b)
    if (c[b]) points.push_back(reversed(b));
  std::sort(points.begin(), points.end());
  Table t;
  for (unsigned a = 0; a < kRows; ++a) {
    const unsigned ra = reversed(a);
    auto lo = points.begin(), hi = points.end();
    for (int k = kVars - 1; k >= 0; --k) {
      auto mid = std::partition_point(lo, hi, [k](unsigned p) { return !(p >> k & 1u); });
      if (ra >> k & 1u) {
        if (mid != hi) lo = mid;
      } else if (mid != lo) {
        hi = mid;
      }
    }
    t[a] = f[reversed(*lo)];
  }
  return t;
}

// A random care set that is not false.
Table randomCare(std::mt19937 &rng) {
  for (;;) {
    Table c = quorl_test::randomTable(rng, 0.5);
    if (c.any()) return c;
  }
}

using Comparisons = TwelveVariables;

TEST_F(Comparisons, OrderOperatorsMeanImplication) {
  std::mt19937 rng(3);
  std::vector<Bdd> fs{quorl::bdd_true(), quorl::bdd_false(), x[0], ~x[0], x[0] & x[1]};
  for (int i = 0; i < 12; ++i) {
    const Table t = randomTable(rng, 0.5);
    fs.push_back(fromTable(t));
    // A function that implies the last one, and one implied by it.
    fs.push_back(fs.back() & fromTable(randomTable(rng, 0.5)));
    fs.push_back(fs[fs.size() - 2] | fromTable(randomTable(rng, 0.5)));
  }
  for (const Bdd &f : fs)
    for (const Bdd &g : fs) {
      const Table tf = tableOf(f), tg = tableOf(g);
      const bool implies = (tf & ~tg).none();
      const bool implied = (tg & ~tf).none();
      EXPECT_EQ(f <= g, implies);
      EXPECT_EQ(f < g, implies && tf != tg);
      EXPECT_EQ(f >= g, implied);
      EXPECT_EQ(f > g, implied && tf != tg);
    }
  // Neither way: a partial order.
  EXPECT_FALSE(x[0] <= x[1]);
  EXPECT_FALSE(x[1] <= x[0]);
  // Each operator names itself and the operand as written.
  const struct {
    std::function<bool()> compare;
    const char *message;
  } nulls[] = {
      {[&] { return Bdd() <= x[0]; }, "quorl::operator<=: left operand is null"},
      {[&] { return x[0] > Bdd(); }, "quorl::operator>: right operand is null"},
      {[&] { return Bdd() >= x[0]; }, "quorl::operator>=: left operand is null"},
      {[&] { return x[0] < Bdd(); }, "quorl::operator<: right operand is null"},
      {[&] { return Bdd() < Bdd(); }, "quorl::operator<: left operand is null"},
      {[&] { return Bdd() > Bdd(); }, "quorl::operator>: left operand is null"},
  };
  for (const auto &c : nulls) EXPECT_EQ(thrownMessage([&] { (void)c.compare(); }), c.message);
}

TEST_F(Comparisons, ContainersAndSortingUseAFixedTotalOrder) {
  std::vector<Bdd> fs{Bdd()};
  for (int i = 0; i < 6; ++i) {
    fs.push_back(x[static_cast<std::size_t>(i)]);
    fs.push_back(~x[static_cast<std::size_t>(i)]);
    fs.push_back(x[static_cast<std::size_t>(i)] ^ x[static_cast<std::size_t>(i + 1)]);
  }
  const quorl::BddOrder less;
  for (const Bdd &f : fs) {
    EXPECT_FALSE(less(f, f));
    for (const Bdd &g : fs) {
      if (f != g) {
        EXPECT_NE(less(f, g), less(g, f));
      }
      for (const Bdd &h : fs) {
        if (less(f, g) && less(g, h)) {
          EXPECT_TRUE(less(f, h));
        }
      }
    }
  }
  EXPECT_TRUE(less(Bdd(), x[0]));
  std::vector<Bdd> sorted = fs;
  std::reverse(sorted.begin(), sorted.end());
  std::sort(sorted.begin(), sorted.end(), less);
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), std::less<Bdd>()));
  // Functions that the implication order cannot tell apart are all kept.
  std::set<Bdd> set(fs.begin() + 1, fs.end());
  EXPECT_EQ(set.size(), fs.size() - 1);
  std::map<Bdd, int> map;
  for (std::size_t i = 1; i < fs.size(); ++i) map[fs[i]] = static_cast<int>(i);
  for (std::size_t i = 1; i < fs.size(); ++i) EXPECT_EQ(map.at(fs[i]), static_cast<int>(i));
}

using Cofactors = TwelveVariablesTinyPool;

TEST_F(Cofactors, ConstrainIsTheCofactorByTheNearestPointOfTheCareSet) {
  std::mt19937 rng(5);
  for (int round = 0; round < 12; ++round) {
    const Table tf = randomTable(rng), tc = randomCare(rng);
    const Bdd f = fromTable(tf), c = fromTable(tc);
    const Bdd r = quorl::constrain(f, c);
    EXPECT_EQ(tableOf(r), constrainTable(tf, tc)) << "round " << round;
    EXPECT_EQ(r & c, f & c);
    EXPECT_EQ(f.constrain(c), r);
    EXPECT_EQ(quorl::constrain(~f, c), ~r);
  }
  const Bdd f = (x[0] & x[1]) | x[2];
  EXPECT_EQ(quorl::constrain(f, quorl::bdd_true()), f);
  EXPECT_EQ(quorl::constrain(f, quorl::bdd_false()), quorl::bdd_false());
  EXPECT_EQ(quorl::constrain(f, f), quorl::bdd_true());
  EXPECT_EQ(quorl::constrain(f, ~f), quorl::bdd_false());
  // The cofactor by a cube is the restriction to its literals.
  EXPECT_EQ(quorl::constrain(f, x[0] & ~x[2]), x[1]);
}

TEST_F(Cofactors, RestrictAgreesOnTheCareSetAndNeverGrows) {
  std::mt19937 rng(7);
  int smaller = 0;
  for (int round = 0; round < 40; ++round) {
    const Table tf = randomTable(rng), tc = randomCare(rng);
    const Bdd f = fromTable(tf), c = fromTable(tc);
    const Bdd r = quorl::restrict(f, c);
    EXPECT_EQ(tableOf(r) & tc, tf & tc) << "round " << round;
    EXPECT_LE(r.node_count(), f.node_count());
    const std::vector<int> sf = quorl::support(f), sr = quorl::support(r);
    EXPECT_TRUE(std::includes(sf.begin(), sf.end(), sr.begin(), sr.end(),
                              [](int a, int b) { return quorl::var_order(a) < quorl::var_order(b); }));
    EXPECT_EQ(f.restrict(c), r);
    smaller += r.node_count() < f.node_count();
  }
  EXPECT_GT(smaller, 0);
  const Bdd f = (x[0] & x[1]) | x[2];
  EXPECT_EQ(quorl::restrict(f, quorl::bdd_true()), f);
  EXPECT_EQ(quorl::restrict(f, quorl::bdd_false()), quorl::bdd_false());
  EXPECT_EQ(quorl::restrict(f, f), quorl::bdd_true());
  EXPECT_EQ(quorl::restrict(f, ~f), quorl::bdd_false());
  // A care set over other variables only says nothing about f.
  EXPECT_EQ(quorl::restrict(f, x[5] & ~x[6]), f);
  EXPECT_EQ(quorl::restrict(f, x[0] & ~x[2] & x[7]), x[1]);
  // Where constrain would add a variable of the care set, restrict does not.
  EXPECT_EQ(quorl::constrain(x[1], x[0].iff(x[1])), x[0]);
  EXPECT_EQ(quorl::restrict(x[1], x[0].iff(x[1])), x[1]);
}

// Both cofactors depend on the order (constrain(x2, x1 iff x2) is x1 with
// x1 on top, x2 with x2 on top): results found under one order are not
// answers under the next.
TEST_F(Cofactors, FollowTheOrderAfterAReordering) {
  std::mt19937 rng(17);
  std::vector<int> order(kVars);
  for (int round = 0; round < 6; ++round) {
    const Table tf = randomTable(rng), tc = randomCare(rng);
    for (int v = 1; v <= kVars; ++v) order[static_cast<std::size_t>(v - 1)] = v;
    std::shuffle(order.begin(), order.end(), rng);
    quorl::set_order(order);
    const Table constrained = tableOf(quorl::constrain(fromTable(tf), fromTable(tc)));
    const Table restricted = tableOf(quorl::restrict(fromTable(tf), fromTable(tc)));
    restart(false);
    const Bdd f = fromTable(tf), c = fromTable(tc);
    const Bdd before[] = {quorl::constrain(f, c), quorl::restrict(f, c)};
    quorl::set_order(order);
    EXPECT_TRUE(tableOf(quorl::constrain(f, c)) == constrained) << "constrain, round " << round;
    EXPECT_TRUE(tableOf(quorl::restrict(f, c)) == restricted) << "restrict, round " << round;
    restart(false);
  }
  const Bdd same = x[0].iff(x[1]);
  EXPECT_EQ(quorl::constrain(x[1], same), x[0]);
  quorl::set_order({2, 1});
  EXPECT_EQ(quorl::constrain(x[1], same), x[1]);
}

TEST_F(Cofactors, OperandsAreChecked) {
  const Bdd f = x[0];
  EXPECT_EQ(thrownMessage([&] { (void)quorl::constrain(Bdd(), f); }),
            "quorl::constrain: function is null");
  EXPECT_EQ(thrownMessage([&] { (void)quorl::restrict(f, Bdd()); }),
            "quorl::restrict: care set is null");
}

using Members = TwelveVariables;

TEST_F(Members, TakeVariablesAsBddValuesOrIndices) {
  std::mt19937 rng(11);
  for (int round = 0; round < 6; ++round) {
    const Bdd f = fromTable(randomTable(rng)), g = fromTable(randomTable(rng));
    for (int v = 1; v <= kVars; v += 3) {
      const Bdd &xv = x[static_cast<std::size_t>(v - 1)];
      EXPECT_EQ(f.restrict(xv, true), f.restrict(v, true));
      EXPECT_EQ(f.restrict(xv, false), f.restrict(v, false));
      EXPECT_EQ(f.compose(xv, g), f.compose(v, g));
      EXPECT_EQ(f.exists(xv), f.exists(v));
      EXPECT_EQ(f.forall(xv), f.forall(v));
    }
    EXPECT_EQ(f.exists(x[1] & x[4]), quorl::exists(f, {2, 5}));
    EXPECT_EQ(f.forall(x[1] & x[4]), quorl::forall(f, {2, 5}));
  }
  const Bdd f = x[0] & x[1];
  EXPECT_EQ(thrownMessage([&] { (void)f.restrict(x[0] & x[1], true); }),
            "quorl::Bdd::restrict: a Bdd given as a variable is not a variable");
  EXPECT_EQ(thrownMessage([&] { (void)f.compose(~x[0], x[2]); }),
            "quorl::Bdd::compose: a Bdd given as a variable is not a variable");
  EXPECT_EQ(thrownMessage([&] { (void)f.exists(x[0] | x[1]); }),
            "quorl::exists: the variable set is not a conjunction of variables");
}

using Evaluation = TwelveVariables;

TEST_F(Evaluation, FollowsThePathOfTheAssignment) {
  std::mt19937 rng(13);
  std::uniform_int_distribution<unsigned> row(0, kRows - 1);
  for (int round = 0; round < 6; ++round) {
    const Table t = randomTable(rng);
    const Bdd f = fromTable(t);
    for (int k = 0; k < 20; ++k) {
      const unsigned a = row(rng);
      std::vector<quorl::Literal> byIndex;
      std::vector<std::pair<Bdd, bool>> byVar;
      for (int v = kVars; v >= 1; --v) {
        const bool b = cxx_test::bitOf(a, v);
        byIndex.emplace_back(v, b);
        byVar.emplace_back(x[static_cast<std::size_t>(v - 1)], b);
      }
      EXPECT_EQ(quorl::eval(f, byIndex), t[a]);
      EXPECT_EQ(quorl::eval(f, byVar), t[a]);
    }
  }
  // Only the variables on the path need a value.
  const Bdd f = x[0] & x[1];
  EXPECT_FALSE(quorl::eval(f, {{1, false}}));
  EXPECT_TRUE(quorl::eval(f, {{x[0], true}, {x[1], true}, {x[5], false}}));
  EXPECT_TRUE(quorl::eval(quorl::bdd_true(), std::vector<quorl::Literal>{}));
  struct Case {
    const char *message;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"quorl::eval: no value for variable x2 (index 2)", [&] { (void)quorl::eval(f, {{1, true}}); }},
      {"quorl::eval: variable x1 (index 1) is given twice",
       [&] { (void)quorl::eval(f, {{1, true}, {1, true}}); }},
      {"quorl::eval: no variable of index 13", [&] { (void)quorl::eval(f, {{13, true}}); }},
      {"quorl::eval: a Bdd given as a variable is not a variable",
       [&] { (void)quorl::eval(f, {{f, true}}); }},
      {"quorl::eval: operand is null", [&] { (void)quorl::eval(Bdd(), {{1, true}}); }},
  };
  for (const Case &c : cases) EXPECT_EQ(thrownMessage(c.call), c.message);
}

TEST_F(Evaluation, PrintsTheCubesOrASummary) {
  Bdd parity5 = quorl::bdd_false();
  for (int i = 0; i < 5; ++i) parity5 ^= x[static_cast<std::size_t>(i)];
  const Bdd parity6 = parity5 ^ x[5];
  const struct {
    Bdd f;
    const char *text;
  } cases[] = {
      {Bdd(), "null"},
      {quorl::bdd_true(), "true"},
      {quorl::bdd_false(), "false"},
      {~x[0], "~x1"},
      {x[0] & ~x[1], "x1 & ~x2"},
      {x[0] | x[1], "~x1 & x2 | x1"},
      {parity6, "<bdd: 7 nodes, 6 variables>"},
  };
  for (const auto &c : cases) {
    std::ostringstream os;
    os << c.f;
    EXPECT_EQ(os.str(), c.text);
  }
  std::ostringstream os;
  os << parity5;
  const std::string text = os.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '|'), 15);
}

} // namespace
