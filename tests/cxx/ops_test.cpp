// The Boolean operations of quorl::Bdd, quantification over sets, the
// relational product and substitution, each against brute-force truth tables
// of random functions over twelve variables.
#include "cxxTestSupport.h"

#include <functional>
#include <sstream>
#include <stdexcept>

namespace {

using cxx_test::TwelveVariablesTinyPool;
using cxx_test::TwelveVariables;
using cxx_test::kRows;
using cxx_test::kVars;
using cxx_test::Table;
using cxx_test::thrownMessage;
using quorl::Bdd;

using CxxOps = TwelveVariables;

TEST_F(CxxOps, OperatorsAreTheFunctionsOfTheirTruthTables) {
  std::mt19937 rng(1);
  for (int round = 0; round < 20; ++round) {
    Table tf = randomTable(rng), tg = randomTable(rng), th = randomTable(rng);
    Bdd f = fromTable(tf), g = fromTable(tg), h = fromTable(th);
    ASSERT_EQ(tableOf(f), tf);
    // Canonical: equal functions are equal edges.
    EXPECT_EQ(f & g, fromTable(tf & tg));
    EXPECT_EQ(f | g, fromTable(tf | tg));
    EXPECT_EQ(f ^ g, fromTable(tf ^ tg));
    EXPECT_EQ(f - g, fromTable(tf & ~tg));
    EXPECT_EQ(~f, fromTable(~tf));
    EXPECT_EQ(f.implies(g), fromTable(~tf | tg));
    EXPECT_EQ(quorl::implies(f, g), f.implies(g));
    EXPECT_EQ(f.iff(g), fromTable(~(tf ^ tg)));
    EXPECT_EQ(quorl::ite(f, g, h), fromTable((tf & tg) | (~tf & th)));
    EXPECT_EQ((f & g) == (g & f), true);
    EXPECT_NE(f, ~f);
    Bdd a = f;
    a &= g;
    a |= h;
    a ^= f;
    a -= g;
    EXPECT_EQ(tableOf(a), (((tf & tg) | th) ^ tf) & ~tg);
  }
  EXPECT_TRUE(quorl::bdd_true().is_true());
  EXPECT_TRUE(quorl::bdd_false().is_false());
  EXPECT_EQ(~quorl::bdd_true(), quorl::bdd_false());
  EXPECT_TRUE(quorl::bdd_true().is_const());
  EXPECT_FALSE(x[0].is_const());
  EXPECT_QUORL_INVARIANTS();
}

// The operators have a recursion and a table of their own: with the table
// at its smallest and a pool of seven records (so that entries are pushed
// out and collections run while the work goes on), every result must still
// be the very edge that Quorl_ITE gives for the same connective.
class CxxTinyTable : public TwelveVariables {
protected:
  quorl::ManagerOptions options() const override {
    quorl::ManagerOptions o;
    o.blockSize = 7;
    o.tableBytes = 1;
    o.collectMinimum = 64;
    return o;
  }
  static Bdd ite(const Bdd &f, const Bdd &g, const Bdd &h) {
    return Bdd(Quorl_ITE(f.edge(), g.edge(), h.edge()));
  }
};

TEST_F(CxxTinyTable, OperatorsGiveTheEdgesOfQuorlIte) {
  std::mt19937 rng(2);
  const Bdd t = quorl::bdd_true(), f0 = quorl::bdd_false();
  std::vector<Bdd> pool(x.begin(), x.end());
  const int32_t collections = Quorl_NodeTableGarbage();
  for (int round = 0; round < 400; ++round) {
    const Bdd f = pool[rng() % pool.size()], g = pool[rng() % pool.size()];
    SCOPED_TRACE(round);
    const Bdd results[] = {f & g, f | g, f ^ g, f - g, f.implies(g), f.iff(g)};
    const Bdd expected[] = {ite(f, g, f0), ite(f, t, g),      ite(f, ~g, g),
                            ite(f, ~g, f0), ite(f, g, t), ite(f, g, ~g)};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(results[k], expected[k]) << k;
    pool.push_back(results[rng() % 6]);
    if (pool.size() > 60) pool.erase(pool.begin() + kVars + static_cast<long>(rng() % 40));
  }
  EXPECT_GT(Quorl_NodeTableGarbage() - collections, 5);
  EXPECT_QUORL_INVARIANTS();
}

TEST_F(CxxOps, TopVariableCofactorsAndEdge) {
  Bdd f = ~(x[2] & x[5]) | x[7];
  EXPECT_EQ(f.top_var(), 3);
  EXPECT_EQ(f.top_var_name(), "x3");
  EXPECT_EQ(f.top_order(), 2);
  // The cofactors carry the root's mark.
  EXPECT_EQ(f.high(), ~x[5] | x[7]);
  EXPECT_EQ(f.low(), quorl::bdd_true());
  EXPECT_EQ(quorl::bdd_false().high(), quorl::bdd_false());
  EXPECT_EQ(quorl::bdd_true().top_var(), 0);
  Quorl_Edge e = f.edge();
  EXPECT_EQ(Bdd(e), f);
  EXPECT_TRUE(quorl_test::sameEdge(quorl::var("x4").edge(), x[3].edge()));
  EXPECT_EQ(quorl::var(4), x[3]);
  EXPECT_EQ(quorl::var_index("x4"), 4);
  EXPECT_EQ(quorl::var_index("nope"), -1);
  EXPECT_EQ(quorl::var_name(12), "x12");
  EXPECT_EQ(quorl::var_order(12), 11);
  EXPECT_EQ(quorl::num_vars(), kVars);
  EXPECT_EQ(quorl::vars_in_order().front(), 1);
  EXPECT_EQ(f.node_count(), static_cast<std::size_t>(Quorl_NodeNumber(f.edge())));
}

TEST_F(CxxOps, RestrictComposeAndOneVariableQuantifiersAgreeWithTablesAndTheCLayer) {
  std::mt19937 rng(2);
  for (int round = 0; round < 15; ++round) {
    Table tf = randomTable(rng), tg = randomTable(rng);
    Bdd f = fromTable(tf), g = fromTable(tg);
    int v = 1 + static_cast<int>(rng() % kVars);
    unsigned bit = 1u << (v - 1);
    Table lo, hi, comp;
    for (unsigned a = 0; a < kRows; ++a) {
      lo[a] = tf[a & ~bit];
      hi[a] = tf[a | bit];
      comp[a] = tg[a] ? hi[a] : lo[a];
    }
    EXPECT_EQ(tableOf(f.restrict(v, false)), lo);
    EXPECT_EQ(tableOf(f.restrict(v, true)), hi);
    EXPECT_EQ(f.restrict(v, true), Bdd(Quorl_Restrict(f.edge(), v, 1)));
    EXPECT_EQ(tableOf(f.compose(v, g)), comp);
    EXPECT_EQ(f.compose(v, g), Bdd(Quorl_Compose(f.edge(), v, g.edge())));
    EXPECT_EQ(f.exists(v), fromTable(lo | hi));
    EXPECT_EQ(f.forall(v), fromTable(lo & hi));
    EXPECT_EQ(f.exists(v), Bdd(Quorl_E(f.edge(), v)));
    EXPECT_EQ(f.forall(v), Bdd(Quorl_A(f.edge(), v)));
  }
  EXPECT_QUORL_INVARIANTS();
}

TEST_F(CxxOps, QuantificationOverSetsMatchesTruthTables) {
  std::mt19937 rng(3);
  std::vector<std::vector<int>> sets = {{}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {12}, {1}, {5, 5, 2}};
  for (int round = 0; round < 25; ++round) sets.push_back(randomVars(rng));
  for (const auto &vs : sets) {
    Table tf = randomTable(rng);
    Bdd f = fromTable(tf);
    Bdd set = quorl::cube(vs);
    SCOPED_TRACE(::testing::PrintToString(vs));
    EXPECT_EQ(quorl::exists(f, vs), fromTable(existsTable(tf, vs)));
    EXPECT_EQ(quorl::forall(f, vs), fromTable(forallTable(tf, vs)));
    EXPECT_EQ(quorl::exists(f, set), quorl::exists(f, vs));
    EXPECT_EQ(quorl::forall(f, set), quorl::forall(f, vs));
  }
  EXPECT_EQ(quorl::exists(quorl::bdd_false(), std::vector<int>{1}), quorl::bdd_false());
  EXPECT_QUORL_INVARIANTS();
}

TEST_F(CxxOps, RelationalProductMatchesExistsOfTheConjunction) {
  std::mt19937 rng(4);
  for (int round = 0; round < 30; ++round) {
    Table tf = randomTable(rng, 0.5), tg = randomTable(rng, 0.5);
    if (round % 5 == 0) tg = tf;  // f AND f
    if (round % 5 == 1) tg = ~tf; // f AND NOT f
    Bdd f = fromTable(tf), g = fromTable(tg);
    std::vector<int> vs = round == 2 ? std::vector<int>{} : randomVars(rng);
    SCOPED_TRACE(::testing::PrintToString(vs));
    Bdd expected = fromTable(existsTable(tf & tg, vs));
    EXPECT_EQ(quorl::and_exists(f, g, vs), expected);
    EXPECT_EQ(quorl::and_exists(g, f, quorl::cube(vs)), expected);
  }
  EXPECT_EQ(quorl::and_exists(quorl::bdd_true(), x[3], std::vector<int>{4}), quorl::bdd_true());
  EXPECT_QUORL_INVARIANTS();
}

TEST_F(CxxOps, SubstitutionReplacesAllVariablesAtOnce) {
  // A swap needs a simultaneous substitution.
  Bdd f = x[0] & ~x[1];
  EXPECT_EQ(quorl::substitute(f, {{1, x[1]}, {2, x[0]}}), x[1] & ~x[0]);
  std::mt19937 rng(5);
  for (int round = 0; round < 10; ++round) {
    Table tf = randomTable(rng);
    std::vector<int> vs = randomVars(rng, 0.3);
    std::vector<Table> tg;
    std::vector<std::pair<int, Bdd>> map;
    for (int v : vs) {
      tg.push_back(randomTable(rng, 0.3));
      map.emplace_back(v, fromTable(tg.back()));
    }
    Table expected;
    for (unsigned a = 0; a < kRows; ++a) {
      unsigned b = a;
      for (std::size_t i = 0; i < vs.size(); ++i) {
        unsigned bit = 1u << (vs[i] - 1);
        b = tg[i][a] ? (b | bit) : (b & ~bit);
      }
      expected[a] = tf[b];
    }
    EXPECT_EQ(tableOf(quorl::substitute(fromTable(tf), map)), expected);
  }
}

// f with each variable of the map (variable index to variable index) read
// from its new variable.
Table renamedTable(const Table &f, const std::vector<std::pair<int, int>> &map) {
  Table r;
  for (unsigned a = 0; a < kRows; ++a) {
    unsigned b = a;
    for (auto [from, to] : map) {
      const unsigned bit = 1u << (from - 1);
      b = (a >> (to - 1)) & 1u ? (b | bit) : (b & ~bit);
    }
    r[a] = f[b];
  }
  return r;
}

// The image step: a few states over x1, x3, ..., x11 and a relation that
// gives each even variable a function of the odd ones (a random transition
// function, so that the image is neither empty nor everything), the odd
// variables quantified and the even ones renamed to them (one recursion),
// or renamed across (x2 to x3, x4 to x1: the order is not kept, so the
// product and the substitution run one after the other), or with a function
// that is not a variable; then under an order that keeps the renaming down,
// and under one that breaks it (and keeps the renaming across).
TEST_F(CxxOps, AndExistsSubstituteIsTheRenamedImage) {
  std::mt19937 rng(7);
  std::vector<int> odd, even;
  std::vector<std::pair<int, int>> down, across = {{2, 3}, {4, 1}};
  for (int v = 1; v <= kVars; v += 2) {
    odd.push_back(v);
    even.push_back(v + 1);
    down.emplace_back(v + 1, v);
  }
  auto mapOf = [&](const std::vector<std::pair<int, int>> &pairs) {
    std::vector<std::pair<int, Bdd>> m;
    for (auto [from, to] : pairs) m.emplace_back(from, x[to - 1]);
    return m;
  };
  std::bernoulli_distribution sparse(0.1);
  for (int round = 0; round < 24; ++round) {
    if (round == 8) quorl::set_order({2, 1, 4, 3, 6, 5, 8, 7, 10, 9, 12, 11}); // kept
    if (round == 16) quorl::set_order({4, 1, 2, 3}); // x4 above x2, x3 below x1
    SCOPED_TRACE(round);
    std::vector<Table> next;
    for (std::size_t i = 0; i < even.size(); ++i) next.push_back(existsTable(randomTable(rng), even));
    Table states = existsTable(randomTable(rng), even), rel;
    for (unsigned a = 0; a < kRows; ++a) {
      states[a] = states[a] && sparse(rng);
      bool ok = true;
      for (std::size_t i = 0; i < even.size(); ++i)
        ok = ok && (((a >> (even[i] - 1)) & 1u) != 0) == next[i][a];
      rel[a] = ok;
    }
    states = existsTable(states, even);
    const Bdd f = fromTable(states), g = fromTable(rel);
    const Table image = existsTable(states & rel, odd);
    ASSERT_FALSE(image.none() || image.all());
    for (const auto *pairs : {&down, &across}) {
      const Bdd r = quorl::and_exists_substitute(f, g, odd, mapOf(*pairs));
      EXPECT_EQ(r, fromTable(renamedTable(image, *pairs)));
      EXPECT_EQ(r, quorl::substitute(quorl::and_exists(f, g, odd), mapOf(*pairs)));
    }
    std::vector<std::pair<Bdd, Bdd>> withFunction = {{x[1], ~x[0]}, {x[3], x[2]}};
    EXPECT_EQ(quorl::and_exists_substitute(f, g, quorl::cube(odd), withFunction),
              quorl::substitute(quorl::and_exists(f, g, odd), withFunction));
  }
  EXPECT_THROW(quorl::and_exists_substitute(x[0], x[1], odd, {{2, x[0]}, {2, x[2]}}),
               std::invalid_argument);
  EXPECT_QUORL_INVARIANTS();
}

// The pre-image step, the image's mirror: states over x1, x3, ..., x11
// renamed to x2, x4, ..., x12, conjoined with a random relation and the
// even variables quantified, in one recursion (the renaming keeps the order
// of the states' support), against the truth table and the two steps; then
// states that also depend on an even variable (x1 to x2 would meet x2: two
// steps), a renaming across (x1 to x4, x3 to x2: the order is not kept), a
// function that is not a variable, and the order that interleaves the other
// way (x2 above x1), under which the renaming down still keeps the order.
TEST_F(CxxOps, SubstituteAndExistsIsTheRenamedPreImage) {
  std::mt19937 rng(17);
  std::vector<int> odd, even;
  std::vector<std::pair<int, int>> down, across = {{1, 4}, {3, 2}};
  for (int v = 1; v <= kVars; v += 2) {
    odd.push_back(v);
    even.push_back(v + 1);
    down.emplace_back(v, v + 1);
  }
  auto mapOf = [&](const std::vector<std::pair<int, int>> &pairs) {
    std::vector<std::pair<int, Bdd>> m;
    for (auto [from, to] : pairs) m.emplace_back(from, x[to - 1]);
    return m;
  };
  std::bernoulli_distribution sparse(1.0 / 3 / 64), third(1.0 / 3);
  for (int round = 0; round < 24; ++round) {
    if (round == 12) quorl::set_order({2, 1, 4, 3, 6, 5, 8, 7, 10, 9, 12, 11});
    SCOPED_TRACE(round);
    // A random transition function: each even variable a function of the
    // odd ones; about a third of the assignments of the odd variables as
    // the states (or of all variables).
    std::vector<Table> next;
    unsigned oddBits = 0;
    for (int v : odd) oddBits |= 1u << (v - 1);
    for (std::size_t i = 0; i < even.size(); ++i) {
      const Table t = randomTable(rng);
      next.emplace_back();
      for (unsigned a = 0; a < kRows; ++a) next.back()[a] = t[a & oddBits];
    }
    Table states = randomTable(rng, 1.0), rel;
    for (unsigned a = 0; a < kRows; ++a) {
      states[a] = states[a] && (round % 3 == 2 ? third(rng) : sparse(rng));
      bool ok = true;
      for (std::size_t i = 0; i < even.size(); ++i)
        ok = ok && (((a >> (even[i] - 1)) & 1u) != 0) == next[i][a];
      rel[a] = ok;
    }
    if (round % 3 != 2) states = existsTable(states, even);
    const Bdd f = fromTable(states), g = fromTable(rel);
    ASSERT_FALSE(states.none() || states.all());
    for (const auto *pairs : {&down, &across}) {
      const Table pre = existsTable(renamedTable(states, *pairs) & rel, even);
      ASSERT_FALSE(pre.none() || pre.all());
      const Bdd r = quorl::substitute_and_exists(f, mapOf(*pairs), g, even);
      EXPECT_EQ(r, fromTable(pre));
      EXPECT_EQ(r, quorl::and_exists(quorl::substitute(f, mapOf(*pairs)), g, even));
    }
    std::vector<std::pair<Bdd, Bdd>> withFunction = {{x[0], ~x[1]}, {x[2], x[3]}};
    EXPECT_EQ(quorl::substitute_and_exists(f, withFunction, g, quorl::cube(even)),
              quorl::and_exists(quorl::substitute(f, withFunction), g, even));
  }
  // Products whose entries were stored under an order that keeps the
  // renaming, then products of states that share their nodes under orders
  // that break it on some paths (x4 above x2 while x1 is above x3, ...).
  quorl::set_order({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  std::vector<Bdd> states, rels;
  for (int i = 0; i < 12; ++i) {
    states.push_back(fromTable(existsTable(randomTable(rng, 0.5), even)));
    rels.push_back(fromTable(randomTable(rng)));
    (void)quorl::substitute_and_exists(states.back(), mapOf(down), rels.back(), even);
  }
  for (const std::vector<int> &order : std::vector<std::vector<int>>{{4, 2, 1, 3}, {12, 10, 8, 6, 4, 2}}) {
    quorl::set_order(order);
    for (std::size_t i = 0; i < states.size(); ++i) {
      const Bdd f = states[i] ^ x[10], g = rels[(i + 1) % rels.size()];
      EXPECT_EQ(quorl::substitute_and_exists(f, mapOf(down), g, even),
                quorl::and_exists(quorl::substitute(f, mapOf(down)), g, even));
    }
  }
  try {
    (void)quorl::substitute_and_exists(x[0], {{1, x[1]}, {1, x[3]}}, x[1], even);
    ADD_FAILURE() << "a variable twice in the map is accepted";
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "quorl::substitute_and_exists: variable index 1 appears twice in the map");
  }
  EXPECT_QUORL_INVARIANTS();
}

// Building a diagram from the bottom, one node at a time, gives the
// diagram of its truth table, complemented children included; a child that
// is not below the variable in the current order is refused.
TEST_F(CxxOps, MakeNodeBuildsTheDiagramOfItsChildren) {
  std::mt19937 rng(19);
  std::function<Bdd(const Table &, int, unsigned)> build = [&](const Table &t, int v, unsigned base) {
    if (v > kVars) return quorl::constant(t[base]);
    const Bdd lo = build(t, v + 1, base), hi = build(t, v + 1, base | (1u << (v - 1)));
    return v % 2 ? quorl::make_node(v, lo, hi) : quorl::make_node(x[v - 1], lo, hi);
  };
  for (int round = 0; round < 10; ++round) {
    const Table t = randomTable(rng);
    EXPECT_EQ(build(t, 1, 0), fromTable(t));
  }
  EXPECT_EQ(quorl::make_node(1, x[1], x[1]), x[1]);
  EXPECT_EQ(quorl::make_node(1, x[1], ~x[2]), quorl::ite(x[0], ~x[2], x[1]));
  quorl::set_order({3, 1, 2});
  EXPECT_EQ(quorl::make_node(3, x[0], ~x[1]), quorl::ite(x[2], ~x[1], x[0]));
  struct Case {
    const char *message;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"quorl::make_node: the low child's top variable x3 is not below variable x1",
       [&] { (void)quorl::make_node(1, x[2] | x[3], quorl::bdd_true()); }},
      {"quorl::make_node: the high child's top variable x1 is not below variable x1",
       [&] { (void)quorl::make_node(x[0], quorl::bdd_false(), ~x[0]); }},
      {"quorl::make_node: no variable of index 13", [&] { (void)quorl::make_node(13, x[0], x[1]); }},
      {"quorl::make_node: no variable of index 0", [&] { (void)quorl::make_node(0, x[0], x[1]); }},
      {"quorl::make_node: a Bdd given as a variable is not a variable",
       [&] { (void)quorl::make_node(~x[0], x[3], x[4]); }},
      {"quorl::make_node: low child is null", [&] { (void)quorl::make_node(5, Bdd(), x[6]); }},
  };
  for (const Case &c : cases)
    EXPECT_EQ(thrownMessage(c.call), c.message);
  EXPECT_QUORL_INVARIANTS();
}

TEST_F(TwelveVariablesTinyPool, MemoisedOperationsStayCorrectWhileTheyCollect) {
  std::mt19937 rng(6);
  Table tf = randomTable(rng), tg = randomTable(rng);
  Bdd f = fromTable(tf), g = fromTable(tg);
  for (int round = 0; round < 8; ++round) {
    // Garbage of the old generation, which the operations below collect.
    fromTable(randomTable(rng));
    quorl::new_generation({f, g});
    std::vector<int> vs = randomVars(rng);
    EXPECT_EQ(tableOf(quorl::and_exists(f, g, vs)), existsTable(tf & tg, vs));
    EXPECT_EQ(tableOf(quorl::forall(f, vs)), forallTable(tf, vs));
    EXPECT_EQ(tableOf(f.restrict(vs.empty() ? 1 : vs[0], true)),
              tableOf(Bdd(Quorl_Restrict(f.edge(), vs.empty() ? 1 : vs[0], 1))));
    // Swapping x1 and x2 twice, and a save-load round trip, give f back.
    Bdd swapped = quorl::substitute(f, {{1, x[1]}, {2, x[0]}});
    EXPECT_EQ(quorl::substitute(swapped, {{1, x[1]}, {2, x[0]}}), f);
    std::stringstream file;
    quorl::save(file, {{"f", f}, {"g", g}});
    EXPECT_EQ(quorl::load(file), (std::vector<quorl::NamedBdd>{{"f", f}, {"g", g}}));
    EXPECT_QUORL_INVARIANTS();
  }
  EXPECT_GT(Quorl_NodeTableGarbage(), 0);
  // A fortified diagram survives generations without being kept.
  quorl::fortify(f);
  quorl::new_generation();
  quorl::collect();
  EXPECT_TRUE(f.is_valid());
  EXPECT_EQ(tableOf(f), tf);
  EXPECT_QUORL_INVARIANTS();
}

TEST_F(CxxOps, MisuseThrowsInvalidArgumentWithTheFault) {
  Bdd f = x[0] & x[1];
  // A Bdd is never obsolete, but C code may select its root, which is then
  // not Quorl_isOK (and Quorl_ITE would end the process for it).
  Bdd stale = x[2] | x[3], staleCube = x[4] & x[5];
  Quorl_SelectNode(stale.edge());
  Quorl_SelectNode(staleCube.edge());
  const std::string selected = " is selected (Quorl_NodeSelect; repair it with Quorl_NodeRepair first)";
  struct Case {
    std::string message;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"quorl::operator&: right operand is null", [&] { (void)(f & Bdd()); }},
      {"quorl::operator|: left operand" + selected, [&] { (void)(stale | f); }},
      {"quorl::ite: else operand" + selected, [&] { (void)quorl::ite(f, f, stale); }},
      {"quorl::Bdd::restrict: no variable of index 13", [&] { (void)f.restrict(13, true); }},
      {"quorl::Bdd::exists: no variable of index 0", [&] { (void)f.exists(0); }},
      {"quorl::exists: the variable set is not a conjunction of variables",
       [&] { (void)quorl::exists(f, x[0] | x[1]); }},
      {"quorl::and_exists: the variable set is not a conjunction of variables",
       [&] { (void)quorl::and_exists(f, f, ~x[0]); }},
      {"quorl::and_exists: second operand" + selected,
       [&] { (void)quorl::and_exists(f, stale, std::vector<int>{1}); }},
      {"quorl::var: the name \"1\" belongs to the constant", [] { (void)quorl::var("1"); }},
      {"quorl::var: no variable of index 13", [] { (void)quorl::var(13); }},
      {"quorl::substitute: substituted function" + selected,
       [&] { (void)quorl::substitute(f, {{1, stale}}); }},
      {"quorl::operator~: operand is null", [] { (void)~Bdd(); }},
      {"quorl::operator~: operand" + selected, [&] { (void)~stale; }},
      {"quorl::exists: variable cube" + selected, [&] { (void)quorl::exists(f, staleCube); }},
      {"quorl::and_exists: variable cube" + selected,
       [&] { (void)quorl::and_exists(f, f, staleCube); }},
      {"quorl::Bdd::node_count: operand is null", [] { (void)Bdd().node_count(); }},
      {"quorl::substitute: variable index 3 appears twice in the map",
       [&] { (void)quorl::substitute(f, {{3, x[0]}, {2, x[1]}, {3, x[1]}}); }},
  };
  for (const Case &c : cases)
    EXPECT_EQ(thrownMessage(c.call), c.message);
  EXPECT_EQ(quorl::num_vars(), kVars);
  Quorl_DeselectNode(stale.edge());
  Quorl_DeselectNode(staleCube.edge());
  EXPECT_EQ(stale | f, x[2] | x[3] | (x[0] & x[1]));
  EXPECT_EQ(quorl::exists(stale, staleCube), x[2] | x[3]);
}

} // namespace

namespace {

// The parity of 64 variables has 65 nodes and 2^63 paths to true: every
// operation here must visit nodes, not paths, or it would never finish.
TEST_F(CxxOps, OperationsOnAWideParityVisitNodesNotPaths) {
  std::vector<quorl::Bdd> v;
  std::vector<int> odd, all;
  quorl::Bdd parity = quorl::bdd_false(), other = quorl::bdd_false();
  for (int i = 0; i < 64; ++i) {
    v.push_back(quorl::var("p" + std::to_string(i)));
    parity ^= v.back();
    all.push_back(v.back().top_var());
    if (i % 2) {
      other ^= v.back();
      odd.push_back(v.back().top_var());
    }
  }
  EXPECT_EQ(parity.node_count(), 65u);
  EXPECT_EQ(quorl::count(parity), quorl::BigUint::pow2(63));
  EXPECT_EQ(quorl::count(parity & other).to_string(), "4611686018427387904"); // 2^62
  EXPECT_EQ(parity.restrict(all[5], true), ~quorl::substitute(parity, {{all[5], quorl::bdd_false()}}));
  EXPECT_EQ(parity.compose(all[63], v[0]), quorl::exists(parity, std::vector<int>{all[0], all[63]}) &
                                               (parity.restrict(all[0], false).restrict(all[63], false)));
  EXPECT_TRUE(quorl::exists(parity, odd).is_true());
  EXPECT_TRUE(quorl::forall(parity, std::vector<int>{all[7]}).is_false());
  // With E the parity of the even half and O = other: parity AND O is
  // NOT E AND O, and quantifying the odd half leaves NOT E.
  quorl::Bdd even = parity ^ other;
  EXPECT_EQ(quorl::and_exists(parity, other, odd), ~even);
  EXPECT_EQ(quorl::and_exists(even, other, odd), even);
  EXPECT_EQ(quorl::support(parity), all);
  EXPECT_EQ(quorl::sat_one(parity)->size(), 64u);
  std::stringstream file;
  quorl::save(file, {{"parity", parity}});
  EXPECT_EQ(quorl::load(file)[0].second, parity);
  std::size_t cubes = quorl::for_each_cube(parity, [](const quorl::Cube &) { return false; });
  EXPECT_EQ(cubes, 1u);
}

} // namespace
