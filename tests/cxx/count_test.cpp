// Exact model counting, its big-integer type, and the double estimate.
#include "cxxTestSupport.h"

#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

namespace {

using cxx_test::TwelveVariables;
using cxx_test::kRows;
using cxx_test::kVars;
using cxx_test::Table;
using cxx_test::thrownMessage;
using quorl::Bdd;
using quorl::BigUint;

using CxxCount = TwelveVariables;

unsigned __int128 toU128(const BigUint &n) {
  unsigned __int128 v = 0;
  for (char c : n.to_string()) v = v * 10 + static_cast<unsigned>(c - '0');
  return v;
}

TEST_F(CxxCount, BigUintAgreesWith128BitIntegers) {
  std::mt19937_64 rng(7);
  for (int round = 0; round < 500; ++round) {
    uint64_t a = rng() >> (rng() % 64), b = rng() >> (rng() % 64);
    unsigned s = static_cast<unsigned>(rng() % 64);
    unsigned __int128 A = a, B = b;
    EXPECT_TRUE(toU128(BigUint(a) * BigUint(b)) == A * B);
    EXPECT_TRUE(toU128(BigUint(a) + BigUint(b)) == A + B);
    EXPECT_TRUE(toU128(BigUint(a) << s) == (A << s));
    EXPECT_TRUE(toU128((BigUint(a) << 64) >> (64 + s)) == (A >> s));
    if (a >= b) {
      EXPECT_TRUE(toU128(BigUint(a) - BigUint(b)) == A - B);
    }
    EXPECT_EQ(BigUint(a) < BigUint(b), a < b);
    EXPECT_EQ(BigUint(a) == BigUint(b), a == b);
    EXPECT_EQ(BigUint(a).to_uint64(), a);
    EXPECT_EQ(BigUint(a).to_double(), static_cast<double>(a));
    EXPECT_EQ(BigUint::from_string(std::to_string(a)), BigUint(a));
  }
}

TEST_F(CxxCount, BigUintDecimalsAcrossChunkBoundaries) {
  // Decimals are written nineteen digits a step: values at and around each
  // step, zeros inside a step, and long values written back as read.
  std::vector<std::string> cases = {"9999999999999999999", "10000000000000000000",
                                    "10000000000000000001", "99999999999999999999999999999999999999",
                                    "100000000000000000000000000000000000000",
                                    "1" + std::string(37, '0') + "5", "18446744073709551616"};
  std::mt19937_64 rng(11);
  for (int round = 0; round < 20; ++round) {
    std::string d(1, static_cast<char>('1' + rng() % 9));
    const std::size_t length = 1 + rng() % 400;
    for (std::size_t i = 0; i < length; ++i)
      d.push_back(rng() % 4 == 0 ? '0' : static_cast<char>('0' + rng() % 10));
    cases.push_back(d);
  }
  for (const std::string &d : cases) EXPECT_EQ(BigUint::from_string(d).to_string(), d);
  EXPECT_EQ((BigUint::pow2(64) - BigUint(1)).to_string(), "18446744073709551615");
}

TEST_F(CxxCount, BigUintLargeValuesAndFaults) {
  BigUint p = BigUint::pow2(200);
  EXPECT_EQ(p.to_string(),
            "1606938044258990275541962092341162602522202993782792835301376");
  EXPECT_EQ(p.bit_length(), 201u);
  EXPECT_EQ(BigUint::from_string(p.to_string()), p);
  EXPECT_EQ((p - BigUint(1)).to_string(),
            "1606938044258990275541962092341162602522202993782792835301375");
  EXPECT_EQ(p.to_double(), std::ldexp(1.0, 200));
  // 2^64 + 2^11 + 1 rounds up past the halfway point thanks to the sticky bit.
  BigUint q = BigUint::pow2(64) + BigUint(2049);
  EXPECT_EQ(q.to_double(), std::ldexp(1.0, 64) + 4096.0);
  EXPECT_EQ(BigUint::pow2(2000).to_double(), HUGE_VAL);
  EXPECT_EQ(BigUint(0).to_string(), "0");
  EXPECT_EQ(BigUint::from_string("000").to_string(), "0");
  EXPECT_EQ((BigUint(1000000000) * BigUint(1000000000)).to_string(), "1000000000000000000");
  EXPECT_FALSE(p.fits_uint64());
  EXPECT_THROW((void)p.to_uint64(), std::overflow_error);
  EXPECT_THROW(BigUint(1) -= BigUint(2), std::underflow_error);
  try {
    (void)BigUint::from_string("12x");
    ADD_FAILURE();
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "quorl::BigUint: not an unsigned decimal: \"12x\"");
  }
  std::ostringstream os;
  os << BigUint(42);
  EXPECT_EQ(os.str(), "42");
}

TEST_F(CxxCount, CountsMatchTruthTables) {
  std::mt19937 rng(8);
  for (int round = 0; round < 30; ++round) {
    Table tf = randomTable(rng, round % 3 == 0 ? 0.3 : 0.8);
    if (round == 0) tf.reset();
    if (round == 1) tf.set();
    Bdd f = fromTable(tf);
    std::vector<int> sup = quorl::support(f);
    uint64_t over12 = tf.count();
    EXPECT_EQ(quorl::count(f, kVars), BigUint(over12));
    EXPECT_EQ(quorl::count(f), BigUint(over12 >> (kVars - sup.size())));
    EXPECT_EQ(quorl::count(f, kVars + 3), BigUint(over12 << 3));
    std::vector<int> list = sup;
    list.push_back(kVars);
    list.push_back(kVars); // repeats are ignored
    std::size_t distinct = quorl::support(std::vector<Bdd>{f, x[kVars - 1]}).size();
    EXPECT_EQ(quorl::count(f, list), BigUint(over12 >> (kVars - distinct)));
    EXPECT_DOUBLE_EQ(quorl::count_estimate(f, kVars), static_cast<double>(over12));
    // Complement edges: f and NOT f share every node.
    EXPECT_EQ(quorl::count(f, kVars) + quorl::count(~f, kVars), BigUint(kRows));
  }
}

TEST_F(CxxCount, CountsAbove64BitsAreExact) {
  std::vector<Bdd> v;
  for (int i = 0; i < 70; ++i) v.push_back(quorl::var("y" + std::to_string(i)));
  Bdd any = quorl::bdd_false(), parity = quorl::bdd_false();
  for (const Bdd &b : v) {
    any |= b;
    parity ^= b;
  }
  // 2^70 - 1 and 2^69.
  EXPECT_EQ(quorl::count(any).to_string(), "1180591620717411303423");
  EXPECT_EQ(quorl::count(parity).to_string(), "590295810358705651712");
  // (y0 OR y1) over 70 variables: 3 * 2^68.
  EXPECT_EQ(quorl::count(v[0] | v[1], 70).to_string(), "885443715538058477568");
  EXPECT_EQ(quorl::count(~any, 82), BigUint::pow2(12));
  EXPECT_DOUBLE_EQ(quorl::count_estimate(parity, 70), std::ldexp(1.0, 69));
}

TEST_F(CxxCount, TooFewVariablesThrow) {
  Bdd f = x[0] & x[4];
  struct Case {
    const char *message;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"quorl::count: 1 variables cannot hold the support of 2", [&] { (void)quorl::count(f, 1); }},
      {"quorl::count: f depends on variable x5, which is not in the list",
       [&] { (void)quorl::count(f, std::vector<int>{1, 2}); }},
      {"quorl::count: no variable of index 40",
       [&] { (void)quorl::count(f, std::vector<int>{1, 5, 40}); }},
      {"quorl::count_estimate: -1 variables cannot hold the support of 2",
       [&] { (void)quorl::count_estimate(f, -1); }},
      {"quorl::count_density: -1 variables", [&] { (void)quorl::count_density(f, -1); }},
      {"quorl::count_density: operand is null", [] { (void)quorl::count_density(Bdd(), 3); }},
      {"quorl::count: operand is null", [] { (void)quorl::count(Bdd()); }},
      {"quorl::counts: 1 variables cannot hold the support of 2",
       [&] { (void)quorl::counts({x[0], x[0] & x[3]}, 1); }},
      {"quorl::count: 2 variables cannot hold the support of 3",
       [&] { (void)quorl::count(std::vector<Bdd>{x[0] | x[1], x[2]}, 2); }},
      {"quorl::counts: operand is null", [&] { (void)quorl::counts({x[0], Bdd()}, 12); }},
      {"quorl::count: operand is null", [&] { (void)quorl::count(std::vector<Bdd>{Bdd()}, 12); }},
  };
  for (const Case &c : cases)
    EXPECT_EQ(thrownMessage(c.call), c.message);
}

// The density count over as many variables as asked, fewer than the
// support too, against the truth table's fraction of satisfying rows; and
// a single assignment over 1,100 variables, whose density a double cannot
// hold, counted over all of them.
TEST_F(CxxCount, DensityCountIsTheFractionTimesTwoToTheVariables) {
  std::mt19937 rng(11);
  for (int round = 0; round < 20; ++round) {
    const Table t = randomTable(rng);
    const Bdd f = fromTable(t);
    const double density = static_cast<double>(t.count()) / kRows;
    for (int nvars : {0, 1, 5, kVars, 40}) {
      SCOPED_TRACE(nvars);
      EXPECT_DOUBLE_EQ(quorl::count_density(f, nvars), std::ldexp(density, nvars));
      EXPECT_DOUBLE_EQ(quorl::count_density(~f, nvars), std::ldexp(1 - density, nvars));
    }
    EXPECT_DOUBLE_EQ(quorl::count_density(f, kVars), quorl::count_estimate(f, kVars));
  }
  EXPECT_EQ(quorl::count_density(x[0] & x[4], 1), 0.5);
  EXPECT_EQ(quorl::count_density(quorl::bdd_true(), 3), 8.0);
  EXPECT_EQ(quorl::count_density(quorl::bdd_false(), 3), 0.0);
  Bdd one = quorl::bdd_true();
  for (int i = 0; i < 1100; ++i) one &= quorl::var("d" + std::to_string(i));
  EXPECT_EQ(quorl::count_density(one, 1100), 1.0);
  EXPECT_EQ(quorl::count_density(one, 1000), std::ldexp(1.0, -100));
  EXPECT_EQ(quorl::count_density(~one, 1000), std::ldexp(1.0, 1000));
  EXPECT_EQ(quorl::count_density(~one, 1100), HUGE_VAL);
}

// Counts in each width of the arithmetic: 64-bit words up to 64 support
// variables, 128-bit words up to 128, and several words beyond; the tests
// take supports at each side of each boundary, against counts known in
// closed form. Or (and its complement) shifts across every level, parity
// subtracts at every node, exactly(n / 2) gives the largest counts that fit.
TEST_F(CxxCount, CountsAreExactOnBothSidesOfEachWordWidth) {
  // Binomial coefficients C(n, k), row by row.
  std::vector<BigUint> row{BigUint(1)};
  for (int n : {1, 2, 63, 64, 65, 127, 128, 129, 192, 193}) {
    std::vector<Bdd> v;
    for (int i = 0; i < n; ++i) v.push_back(quorl::var("w" + std::to_string(n) + "_" + std::to_string(i)));
    Bdd any = quorl::bdd_false(), all = quorl::bdd_true(), parity = quorl::bdd_false();
    for (const Bdd &b : v) {
      any |= b;
      all &= b;
      parity ^= b;
    }
    while (row.size() <= static_cast<std::size_t>(n)) {
      std::vector<BigUint> next{BigUint(1)};
      for (std::size_t k = 1; k < row.size(); ++k) next.push_back(row[k - 1] + row[k]);
      next.push_back(BigUint(1));
      row = std::move(next);
    }
    const BigUint full = BigUint::pow2(static_cast<unsigned>(n));
    SCOPED_TRACE("support of " + std::to_string(n));
    EXPECT_EQ(quorl::count(any, n), full - BigUint(1));
    EXPECT_EQ(quorl::count(~any, n), BigUint(1));
    EXPECT_EQ(quorl::count(all, n), BigUint(1));
    EXPECT_EQ(quorl::count(~all, n + 3), (full - BigUint(1)) << 3);
    EXPECT_EQ(quorl::count(parity), full >> 1);
    EXPECT_EQ(quorl::count(~parity, n), full >> 1);
    EXPECT_EQ(quorl::count(quorl::exactly(n / 2, v), n), row[static_cast<std::size_t>(n / 2)]);
    EXPECT_EQ(quorl::count(v.front() | v.back(), n), n == 1 ? BigUint(1) : BigUint(3) << (n - 2));
    if (n > 1) {
      // A complement edge to a node of one model right below the root: a
      // borrow through every word; all but one model beside that node: a
      // carry through every word.
      Bdd rest = quorl::bdd_true(), anyRest = quorl::bdd_false();
      for (std::size_t i = 1; i < v.size(); ++i) {
        rest &= v[i];
        anyRest |= v[i];
      }
      EXPECT_EQ(quorl::count(quorl::ite(v[0], v[1], ~rest), n),
                (full >> 1) - BigUint(1) + (full >> 2));
      EXPECT_EQ(quorl::count(quorl::ite(v[0], rest, anyRest), n), full >> 1);
    }
    EXPECT_EQ(quorl::count(quorl::bdd_true(), n), full);
    EXPECT_EQ(quorl::count(quorl::bdd_false(), n), BigUint(0));
  }
  EXPECT_EQ(quorl::count(quorl::bdd_true()), BigUint(1));
  EXPECT_EQ(quorl::count(quorl::bdd_false()), BigUint(0));
}

// Beyond 128 variables each node keeps its number in a compact form (M 2^e,
// or its complement 2^k - M 2^e); random functions of up to 300 variables,
// with many complement edges, must keep the identities every exact count
// obeys, whatever form each node took.
TEST_F(CxxCount, WideCountsKeepTheIdentitiesOfExactCounts) {
  std::mt19937 rng(11);
  std::vector<Bdd> v;
  for (int i = 0; i < 300; ++i) v.push_back(quorl::var("u" + std::to_string(i)));
  const int n = 300;
  const BigUint full = BigUint::pow2(n);
  // Wide chains (each a support of 140 to 300 variables, in the order, so
  // that each stays small) of AND, OR and XOR with complemented operands.
  std::vector<Bdd> chains;
  for (unsigned c = 0; c < 10; ++c) {
    Bdd f = quorl::bdd_true();
    for (int i = n - 1; i >= 0; --i) {
      if (rng() % 300 > 140 + 16 * c) continue;
      const Bdd x = rng() % 2 ? v[i] : ~v[i];
      switch (rng() % 3) {
      case 0: f &= x; break;
      case 1: f |= x; break;
      default: f ^= x;
      }
    }
    chains.push_back(f);
  }
  for (int round = 0; round < 40; ++round) {
    auto pick = [&] { return chains[rng() % chains.size()]; };
    const Bdd f = rng() % 2 ? pick() ^ ~pick() : pick() & (pick() | ~v[rng() % v.size()]);
    const Bdd g = pick(), x = v[rng() % v.size()];
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(quorl::count(f, n) + quorl::count(~f, n), full);
    EXPECT_EQ(quorl::count(f & x, n) + quorl::count(f & ~x, n), quorl::count(f, n));
    EXPECT_EQ(quorl::count(f & g, n) + quorl::count(f | g, n),
              quorl::count(f, n) + quorl::count(g, n));
  }
}

// A long clause and a long cube, literals of both signs, alone and below a
// node whose other side reaches the constant: their nodes' numbers are
// 2^k minus a little or a power of two, which must come out exact however
// wide the level (and without a run of borrows through every word).
TEST_F(CxxCount, LongClausesAndCubesCountExactly) {
  const int n = 20000;
  std::vector<Bdd> v;
  for (int i = 0; i < n; ++i) v.push_back(quorl::var("c" + std::to_string(i)));
  Bdd clause = quorl::bdd_false(), cube = quorl::bdd_true();
  for (int i = n - 1; i >= 0; --i) {
    clause = (i % 3 ? v[i] : ~v[i]) | clause;
    cube = (i % 2 ? v[i] : ~v[i]) & cube;
  }
  const BigUint full = BigUint::pow2(n);
  EXPECT_TRUE(quorl::count(clause, n) == full - 1);
  EXPECT_EQ(quorl::count(~clause, n), BigUint(1));
  EXPECT_EQ(quorl::count(cube, n), BigUint(1));
  EXPECT_TRUE(quorl::count(~cube, n + 5) == (full << 5) - 32);
  // Clause and cube side by side below a new top variable.
  const Bdd top = quorl::var("c_top");
  EXPECT_TRUE(quorl::count(quorl::ite(top, clause, cube), n + 1) == full);
  EXPECT_TRUE(quorl::count(quorl::ite(top, ~clause, clause), n + 1) == full);
  EXPECT_TRUE(quorl::count(quorl::ite(top, clause, ~cube), n + 1) == (full << 1) - 2);
  // The clause without its first literal (which is negated), beside the
  // whole clause.
  EXPECT_TRUE(clause.restrict(v[0].top_var(), false).is_true());
  const Bdd rest = clause.restrict(v[0].top_var(), true);
  EXPECT_TRUE(quorl::count(rest, n) == full - 2);
  const quorl::Counts c = quorl::counts({clause, cube, rest}, n);
  EXPECT_TRUE(c.models == (std::vector<BigUint>{full - 1, BigUint(1), full - 2}));
}

// A count is a long operation too: the poll's exception abandons it.
TEST_F(CxxCount, APollThatThrowsAbandonsACount) {
  struct Stop : std::exception {};
  std::vector<Bdd> v;
  for (int i = 0; i < 5000; ++i) v.push_back(quorl::var("p" + std::to_string(i)));
  Bdd parity = quorl::bdd_false();
  for (int i = 4999; i >= 0; --i) parity ^= v[i];
  quorl::set_poll([] { throw Stop(); });
  quorl::set_budgets(0, 3600); // so that the safe points look at the clock
  EXPECT_THROW(quorl::count(parity, 5000), Stop);
  quorl::set_poll({});
  quorl::set_budgets(0, 0);
  EXPECT_EQ(quorl::count(parity, 5000), BigUint::pow2(4999));
}

// Several diagrams at once (more than 64, so that the node counts take
// several passes; constants and complements among them) agree with each
// one counted alone.
TEST_F(CxxCount, SeveralDiagramsAtOnceAgreeWithEachAlone) {
  std::mt19937 rng(9);
  std::vector<Bdd> fs{quorl::bdd_true(), quorl::bdd_false()};
  while (fs.size() < 140) {
    Bdd f = fromTable(randomTable(rng, fs.size() % 3 ? 0.6 : 0.9));
    fs.push_back(f);
    fs.push_back(~f);
  }
  const quorl::Counts c = quorl::counts(fs, kVars + 2);
  ASSERT_EQ(c.models.size(), fs.size());
  ASSERT_EQ(c.nodes.size(), fs.size());
  for (std::size_t k = 0; k < fs.size(); ++k) {
    EXPECT_EQ(c.models[k], quorl::count(fs[k], kVars + 2)) << k;
    EXPECT_EQ(c.nodes[k], fs[k].node_count()) << k;
  }
  EXPECT_EQ(c.shared, quorl::node_count(fs));
  EXPECT_EQ(quorl::count(fs, kVars + 2), c.models);
  const quorl::Counts none = quorl::counts({}, 0);
  EXPECT_TRUE(none.models.empty() && none.nodes.empty());
  EXPECT_EQ(none.shared, 0u);
}

// The generation stamp of every node below f, by node.
std::map<const Quorl_Node *, int32_t> stampsBelow(const Bdd &f) {
  std::map<const Quorl_Node *, int32_t> stamps;
  std::vector<const Quorl_Node *> stack{f.edge().p};
  while (!stack.empty()) {
    const Quorl_Node *p = stack.back();
    stack.pop_back();
    if (!stamps.emplace(p, p->count).second || p == quorl_termTrue.p) continue;
    stack.push_back(p->elseEdge.p);
    stack.push_back(p->thenEdge.p);
  }
  return stamps;
}

// The counts mark the nodes they walk through their generation stamps: they
// must leave every stamp as it was, and be right, when a client has selected
// part of the diagram or C code has started a generation (obsolete nodes).
TEST_F(CxxCount, CountingLeavesEveryStampAsItWas) {
  std::mt19937 rng(10);
  Bdd f = fromTable(randomTable(rng, 0.9)) ^ (x[2] & x[7]);
  Bdd g = f.low().high(); // below f, with nodes shared with the rest of f
  const BigUint models = quorl::count(f, kVars);
  const std::size_t nodes = f.node_count(), gNodes = g.node_count();
  ASSERT_GT(gNodes, 3u);
  Quorl_NodeSelect(g.edge());
  const auto selected = stampsBelow(f);
  EXPECT_EQ(quorl::count(f, kVars), models);
  const quorl::Counts c = quorl::counts({f, g}, kVars);
  EXPECT_EQ(c.models[0], models);
  EXPECT_EQ(c.nodes[0], nodes);
  EXPECT_EQ(c.nodes[1], gNodes);
  EXPECT_EQ(stampsBelow(f), selected);
  EXPECT_TRUE(Quorl_isSelected(g.edge()));
  Quorl_NodeRepair(g.edge());

  Quorl_IncCounter(); // every node below f is obsolete now
  const auto obsolete = stampsBelow(f);
  EXPECT_EQ(quorl::count(f, kVars), models);
  EXPECT_EQ(quorl::counts({g, f}, kVars).nodes[1], nodes);
  EXPECT_EQ(stampsBelow(f), obsolete);

  // With stamps near the top of their range, a selected node's stamp reads
  // like the mark of a small number.
  quorlCount = INT32_MAX - 2;
  Bdd h = fromTable(randomTable(rng, 0.9)) | (x[1] ^ x[9]);
  Bdd k = h.high();
  const BigUint hModels = quorl::count(h, kVars);
  const std::size_t hNodes = h.node_count();
  Quorl_NodeSelect(k.edge());
  const auto high = stampsBelow(h);
  EXPECT_EQ(quorl::count(h, kVars), hModels);
  EXPECT_EQ(quorl::counts({h}, kVars).nodes[0], hNodes);
  EXPECT_EQ(stampsBelow(h), high);
  Quorl_NodeRepair(k.edge());
}

} // namespace

// How much memory the counts keep for the next one (count.cpp).
namespace quorl::detail {
extern std::size_t countMemoryKept;
}

namespace {

// With little memory kept, a count grows its memory while it walks.
TEST_F(CxxCount, CountsGrowTheirMemoryAsTheyGo) {
  std::vector<Bdd> v;
  for (int i = 0; i < 200; ++i) v.push_back(quorl::var("z" + std::to_string(i)));
  const std::vector<Bdd> fs{quorl::at_most(40, v), quorl::exactly(100, v)};
  const quorl::Counts before = quorl::counts(fs, 200);
  const std::size_t kept = quorl::detail::countMemoryKept;
  quorl::detail::countMemoryKept = 1;
  const quorl::Counts small = quorl::counts(fs, 200);
  quorl::detail::countMemoryKept = kept;
  EXPECT_GT(before.shared, 10000u);
  EXPECT_EQ(small.models, before.models);
  EXPECT_EQ(small.nodes, before.nodes);
  EXPECT_EQ(small.shared, before.shared);
}

} // namespace
