// Variable reordering: swaps of adjacent levels, sifting and given orders
// keep every kept diagram's function and the manager's invariants, leave the
// diagrams canonical, keep permanent nodes permanent, and clean up after
// themselves through the purge registry.
#include "reorderTestSupport.h"
#include "quorlInternal.h"
#include "quorlTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <unordered_map>
#include <vector>

using namespace reorder_test;
using quorl_test::sameEdge;

namespace {

// A manager with the given pool and table sizes per test.
class Reorder : public ::testing::Test {
protected:
  void start(int32_t block, int32_t ite, int32_t eax = 3) {
    quorlBlockSize = block;
    quorlIteCacheSize = ite;
    quorlEAxCacheSize = eax;
    Quorl_Init();
    started_ = true;
  }
  void TearDown() override {
    if (started_) Quorl_Exit();
    quorlBlockSize = 50021;
    quorlIteCacheSize = 500057;
    quorlEAxCacheSize = 100043;
  }

  // Kept functions with their truth tables; fortified ones are kept for good
  // by the manager, so they need not be passed as kept edges.
  struct Kept {
    std::vector<Quorl_Edge> edges;
    std::vector<WideTable> tables;
    std::vector<Quorl_Edge> fortified;
  };

  // Starts a manager with n variables and builds count random functions,
  // fortifying every fifth if asked; all are kept.
  Kept prepare(int n, int count, unsigned seed, int32_t block, int32_t ite, bool fortify) {
    start(block, ite);
    makeVariables(n);
    tables_ = std::make_unique<WideTables>(n);
    functions_ = std::make_unique<RandomFunctions>(n, count, seed);
    Kept k;
    std::vector<Quorl_Edge> made = functions_->build();
    std::vector<WideTable> expected = functions_->tables(*tables_);
    for (size_t i = 0; i < made.size(); ++i) {
      if (fortify && i % 5 == 4) {
        Quorl_Fortify(made[i]);
        k.fortified.push_back(made[i]);
      }
      k.edges.push_back(made[i]);
      k.tables.push_back(expected[i]);
    }
    return k;
  }

  // Every kept edge still denotes its function and is OK, fortified
  // diagrams are permanent throughout, and the invariants hold.
  void expectIntact(const Kept &k) {
    const WideTables &tables = *tables_;
    EXPECT_QUORL_INVARIANTS();
    std::unordered_map<const Quorl_Node *, WideTable> memo;
    for (size_t i = 0; i < k.edges.size(); ++i) {
      ASSERT_TRUE(Quorl_isOK(k.edges[i])) << "kept edge " << i;
      ASSERT_EQ(tables.of(k.edges[i], memo), k.tables[i]) << "kept edge " << i;
    }
    for (Quorl_Edge f : k.fortified) {
      bool allPermanent = true;
      std::vector<const Quorl_Node *> work{f.p};
      std::set<const Quorl_Node *> seen;
      while (!work.empty()) {
        const Quorl_Node *p = work.back();
        work.pop_back();
        if (!seen.insert(p).second) continue;
        allPermanent = allPermanent && p->count == 0;
        if (p != quorl_termTrue.p) {
          work.push_back(p->elseEdge.p);
          work.push_back(p->thenEdge.p);
        }
      }
      EXPECT_TRUE(allPermanent) << "a fortified diagram has a node that is not permanent";
    }
  }

  // Building the functions again gives the very same edges.
  void expectCanonical(const Kept &k) {
    std::vector<Quorl_Edge> again = functions_->build();
    for (size_t i = 0; i < again.size(); ++i)
      ASSERT_TRUE(sameEdge(again[i], k.edges[i])) << "function " << i << " built again";
  }

  std::unique_ptr<WideTables> tables_;
  std::unique_ptr<RandomFunctions> functions_;

private:
  bool started_ = false;
};

TEST_F(Reorder, RandomSwapsKeepEveryFunctionAndInvariant) {
  constexpr int n = 10;
  Kept k = prepare(n, 40, 7, 13, 31, true);
  std::mt19937 random(11);
  int64_t swapsBefore = quorlReorderStats.swaps;
  for (int i = 0; i < 150; ++i) {
    int32_t level = static_cast<int32_t>(random() % (n - 1));
    std::vector<int32_t> before = currentOrder();
    Quorl_SwapLevels(level, k.edges.data(), static_cast<int32_t>(k.edges.size()));
    std::vector<int32_t> after = currentOrder();
    std::swap(before[static_cast<size_t>(level)], before[static_cast<size_t>(level) + 1]);
    ASSERT_EQ(after, before) << "swap " << i << " of level " << level;
    expectIntact(k);
    if (HasFatalFailure()) return;
    if (i % 25 == 0) expectCanonical(k);
  }
  expectCanonical(k);
  EXPECT_EQ(quorlReorderStats.swaps - swapsBefore, 150);
  EXPECT_EQ(quorlReorderStats.reorderings, 150);
  EXPECT_EQ(quorlReorderStats.sizeAfter, quorlNodeTable.num);
}

// After a swap only the kept and the permanent nodes are left, and the
// manager's operations work on the new order.
TEST_F(Reorder, OnlyKeptAndPermanentNodesRemainAndOperationsFollowTheOrder) {
  constexpr int n = 8;
  Kept all = prepare(n, 30, 3, 101, 257, false);
  const std::vector<WideTable> &expected = all.tables;
  const WideTables &tables = *tables_;
  std::vector<Quorl_Edge> &made = all.edges;
  std::vector<Quorl_Edge> keep(made.begin(), made.begin() + 10);
  Quorl_SwapLevels(2, keep.data(), static_cast<int32_t>(keep.size()));
  Quorl_SwapLevels(5, keep.data(), static_cast<int32_t>(keep.size()));
  EXPECT_QUORL_INVARIANTS();
  std::vector<Quorl_Edge> roots = keep;
  for (int32_t v = 1; v <= n; ++v) roots.push_back(quorlVariableTable.table[v].variable);
  EXPECT_EQ(quorlNodeTable.num, sharedSize(roots));
  EXPECT_EQ(quorlReorderStats.sizeAfter, quorlNodeTable.num);
  EXPECT_EQ(quorlFirstNewNode, quorlFreshNodes) << "a collection would have something to examine";

  for (size_t i = 0; i < keep.size(); ++i) {
    for (int32_t v = 1; v <= n; ++v) {
      Quorl_Edge x = quorlVariableTable.table[v].variable;
      WideTable tx = tables.variable(v);
      WideTable hi = tables.of(Quorl_Restrict(keep[i], v, 1));
      WideTable lo = tables.of(Quorl_Restrict(keep[i], v, 0));
      EXPECT_EQ(tables.ite(tx, hi, lo), expected[i]) << "restriction of " << i << " on " << v;
      EXPECT_EQ(tables.of(Quorl_E(keep[i], v)), tables.ite(hi, hi, lo));
      EXPECT_EQ(tables.of(Quorl_A(keep[i], v)), tables.ite(hi, lo, hi));
      EXPECT_EQ(tables.of(Quorl_Compose(keep[i], v, Quorl_NOT(x))), tables.ite(tx, lo, hi));
    }
  }
  EXPECT_QUORL_INVARIANTS();
}

struct SiftCase {
  const char *name;
  int32_t block, ite;
  Quorl_Bool converge;
  double maxGrowth;
  bool fortify;
  Quorl_Bool symmetry = 1;
};

void PrintTo(const SiftCase &c, std::ostream *os) { *os << c.name; }

class Sifting : public Reorder, public ::testing::WithParamInterface<SiftCase> {};

TEST_P(Sifting, MakesNoDiagramLargerAndKeepsEveryFunction) {
  const SiftCase &c = GetParam();
  constexpr int n = 14;
  Kept k = prepare(n, 90, 5, c.block, c.ite, c.fortify);
  // A first swap leaves only the kept nodes, so that sizes compare.
  Quorl_SwapLevels(0, k.edges.data(), static_cast<int32_t>(k.edges.size()));
  int32_t size = quorlNodeTable.num;
  int32_t garbage = quorlNodeTable.garbage, blocks = quorlNodeTable.blocknumber;
  Quorl_SiftOptions options;
  Quorl_SiftDefaults(&options);
  options.converge = c.converge;
  options.maxGrowth = c.maxGrowth;
  options.symmetry = c.symmetry;
  Quorl_Sift(k.edges.data(), static_cast<int32_t>(k.edges.size()), &options);
  expectIntact(k);
  expectCanonical(k);
  // Without fortified diagrams the size depends only on the order, and
  // sifting ends at the best order it saw. A fortified diagram's nodes stay
  // permanent even when its root no longer reaches them.
  if (!c.fortify) {
    EXPECT_LE(quorlNodeTable.num, size);
  }
  EXPECT_EQ(quorlReorderStats.sizeBefore, size);
  EXPECT_EQ(quorlReorderStats.sizeAfter, quorlNodeTable.num);
  if (c.block < 50) {
    // Small pools: the reclaimed nodes were recycled while sifting, not only
    // by the collection at the start and the purge at the end, and the pool
    // grew.
    EXPECT_GT(quorlNodeTable.garbage - garbage, 2);
    EXPECT_GT(quorlNodeTable.blocknumber, blocks);
  }
  // A new variable goes below all others.
  Quorl_Edge y = Quorl_FoaTerminal("y");
  EXPECT_EQ(Quorl_GetVariableOrder(y), n);
  EXPECT_QUORL_INVARIANTS();
}

INSTANTIATE_TEST_SUITE_P(
    Pools, Sifting,
    ::testing::Values(SiftCase{"SmallPool", 5, 7, 0, 1.2, false},
                      SiftCase{"Roomy", 4099, 8191, 0, 1.2, false},
                      SiftCase{"Converging", 17, 61, 1, 1.2, false},
                      SiftCase{"NoGrowthAllowed", 257, 509, 0, 1.0, false},
                      SiftCase{"Fortified", 5, 7, 1, 1.2, true},
                      SiftCase{"WithoutGroups", 17, 61, 1, 1.2, false, 0}),
    [](const ::testing::TestParamInfo<SiftCase> &info) { return info.param.name; });

// Sifting never ends worse than it began, and the order it leaves has the
// size of the diagrams built from scratch in that order.
TEST_F(Reorder, SizesDependOnlyOnTheOrder) {
  constexpr int n = 12;
  RandomFunctions functions(n, 60, 17);
  std::vector<int32_t> order;
  int64_t reordered = 0;
  {
    start(211, 1021);
    makeVariables(n);
    std::vector<Quorl_Edge> made = functions.build();
    Quorl_Sift(made.data(), static_cast<int32_t>(made.size()), nullptr);
    order = currentOrder();
    reordered = quorlNodeTable.num;
    Quorl_Exit();
  }
  Quorl_Init();
  // The same variables, made in the sifted order (so their indices differ),
  // then the same functions over them.
  std::vector<Quorl_Edge> vars(n + 1, quorl_termNull);
  for (int32_t v : order)
    vars[static_cast<size_t>(v)] = Quorl_FoaTerminal(("x" + std::to_string(v)).c_str());
  std::vector<Quorl_Edge> roots = functions.build(vars);
  roots.insert(roots.end(), vars.begin() + 1, vars.end());
  EXPECT_EQ(sharedSize(roots), reordered);
}

// A time limit ends sifting before a move or the end of the call would pass
// it, as foreseen from the moves so far; one that is far off changes
// nothing.
TEST_F(Reorder, ATimeLimitFarOffChangesNothing) {
  constexpr int n = 14;
  RandomFunctions functions(n, 90, 5);
  std::vector<int32_t> orders[2];
  int64_t swaps[2] = {0, 0};
  start(211, 1021);
  for (int k = 0; k < 2; ++k) {
    if (k > 0) Quorl_Init();
    makeVariables(n);
    std::vector<Quorl_Edge> made = functions.build();
    Quorl_SiftOptions options;
    Quorl_SiftDefaults(&options);
    options.converge = 1;
    options.maxSeconds = k == 0 ? 0 : 600;
    Quorl_Sift(made.data(), static_cast<int32_t>(made.size()), &options);
    orders[k] = currentOrder();
    swaps[k] = quorlReorderStats.swaps;
    if (k == 0) Quorl_Exit();
  }
  EXPECT_EQ(orders[1], orders[0]);
  EXPECT_EQ(swaps[1], swaps[0]);
  EXPECT_GT(swaps[1], 0);
}

// Functions symmetric in x1, x2, x3 and in x7, x8: with symmetry (the
// default) each of these sets starts as a group of adjacent levels and moves
// as one block, so after one pass its variables are adjacent, in their
// order. Converging, plain passes alternate with grouped ones. Either way
// every function is kept, and sizes never grow. A small pool makes the
// block moves collect and grow the pool on the way.
TEST_F(Reorder, SymmetricVariablesMoveAsBlocks) {
  constexpr int n = 12;
  for (Quorl_Bool converge : {0, 1}) {
    SCOPED_TRACE(converge ? "converging" : "one pass");
    if (converge) Quorl_Exit();
    start(7, 13);
    makeVariables(n);
    WideTables t(n);
    struct F {
      Quorl_Edge e;
      WideTable table;
    };
    auto var = [&](int32_t v) { return F{quorlVariableTable.table[v].variable, t.variable(v)}; };
    auto ite = [&](const F &f, const F &g, const F &h) {
      return F{Quorl_ITE(f.e, g.e, h.e), t.ite(f.table, g.table, h.table)};
    };
    auto negate = [&](const F &f) { return F{Quorl_NOT(f.e), t.negate(f.table)}; };
    auto exclusiveOr = [&](const F &f, const F &g) { return ite(f, negate(g), g); };
    const F one{quorl_termTrue, t.constant(true)}, zero{quorl_termFalse, t.constant(false)};
    F x1 = var(1), x2 = var(2), x3 = var(3);
    F majority = ite(x1, ite(x2, one, x3), ite(x2, x3, zero));
    F parity = exclusiveOr(var(7), var(8));
    std::mt19937 random(41);
    const int32_t others[] = {4, 5, 6, 9, 10, 11, 12};
    auto other = [&] { return var(others[random() % 7]); };
    std::vector<F> kept;
    for (int i = 0; i < 24; ++i) {
      F a = ite(other(), other(), negate(other()));
      F b = ite(other(), a, other());
      kept.push_back(i % 3 == 0   ? ite(majority, b, parity)
                     : i % 3 == 1 ? ite(b, parity, negate(majority))
                                  : exclusiveOr(majority, ite(parity, a, b)));
    }
    std::vector<Quorl_Edge> edges;
    for (const F &f : kept) edges.push_back(f.e);
    // Two swaps of the same levels leave the order and only the kept nodes.
    Quorl_SwapLevels(4, edges.data(), static_cast<int32_t>(edges.size()));
    Quorl_SwapLevels(4, edges.data(), static_cast<int32_t>(edges.size()));
    const int32_t size = quorlNodeTable.num, blocks = quorlNodeTable.blocknumber;
    const int64_t swaps = quorlReorderStats.swaps;
    Quorl_SiftOptions options;
    Quorl_SiftDefaults(&options);
    EXPECT_TRUE(options.symmetry);
    options.converge = converge;
    Quorl_Sift(edges.data(), static_cast<int32_t>(edges.size()), &options);
    EXPECT_LE(quorlNodeTable.num, size);
    EXPECT_GT(quorlReorderStats.swaps - swaps, 3 * n);
    EXPECT_GT(quorlNodeTable.blocknumber, blocks);
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(t.of(kept[i].e), kept[i].table) << i;
    auto level = [](int32_t v) { return quorlVariableTable.table[v].order; };
    if (!converge) {
      EXPECT_EQ(level(2), level(1) + 1);
      EXPECT_EQ(level(3), level(1) + 2);
      EXPECT_EQ(level(8), level(7) + 1);
    }
    EXPECT_QUORL_INVARIANTS();
  }
}

// The members of each group lie at adjacent levels in the given order, top
// first.
bool together(const std::vector<std::vector<int32_t>> &groups) {
  for (const std::vector<int32_t> &g : groups)
    for (size_t i = 1; i < g.size(); ++i)
      if (quorlVariableTable.table[g[i]].order != quorlVariableTable.table[g[0]].order + int32_t(i))
        return false;
  return true;
}

TEST_F(Reorder, SiftingMovesGroupsAsBlocksInTheirOrder) {
  constexpr int n = 14;
  Kept k = prepare(n, 90, 5, 17, 61, true);
  const int32_t nkeep = static_cast<int32_t>(k.edges.size());
  const std::vector<std::vector<int32_t>> groups = {{2, 3}, {6, 7, 8}, {11, 12}};
  std::vector<int32_t> creation(n);
  std::iota(creation.begin(), creation.end(), 1);
  // Without the groups, sifting parts at least one of them.
  Quorl_Sift(k.edges.data(), nkeep, nullptr);
  ASSERT_FALSE(together(groups));
  for (Quorl_Bool converge : {0, 1})
    for (Quorl_Bool symmetry : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "converge " << int(converge) << ", symmetry " << int(symmetry));
      Quorl_SetOrder(creation.data(), n, k.edges.data(), nkeep);
      Quorl_UngroupVariables();
      // Listed in any order; the group keeps the order of the levels.
      for (const std::vector<int32_t> &g : groups) {
        std::vector<int32_t> listed(g.rbegin(), g.rend());
        Quorl_GroupVariables(listed.data(), static_cast<int32_t>(listed.size()));
      }
      const int64_t swaps = quorlReorderStats.swaps;
      Quorl_SiftOptions options;
      Quorl_SiftDefaults(&options);
      options.converge = converge;
      options.symmetry = symmetry;
      Quorl_Sift(k.edges.data(), nkeep, &options);
      EXPECT_GT(quorlReorderStats.swaps - swaps, 3 * n);
      EXPECT_NE(currentOrder(), creation);
      EXPECT_TRUE(together(groups)) << testing::PrintToString(currentOrder());
      for (const std::vector<int32_t> &g : groups)
        for (int32_t v : g) EXPECT_EQ(Quorl_VariableGroup(v), Quorl_VariableGroup(g[0]));
      EXPECT_NE(Quorl_VariableGroup(2), Quorl_VariableGroup(6));
      EXPECT_EQ(Quorl_VariableGroup(1), 0);
      expectIntact(k);
      expectCanonical(k);
    }
}

TEST_F(Reorder, GivenOrdersKeepTheGroupsTheyLeaveTogether) {
  constexpr int n = 8;
  Kept k = prepare(n, 30, 9, 61, 127, false);
  const int32_t nkeep = static_cast<int32_t>(k.edges.size());
  const int32_t pair[] = {3, 4}, word[] = {6, 7, 8};
  Quorl_GroupVariables(pair, 2);
  Quorl_GroupVariables(word, 3);
  const int32_t p = Quorl_VariableGroup(3), w = Quorl_VariableGroup(6);
  ASSERT_TRUE(p > 0 && w > 0 && p != w);
  // The pair moves up whole, and exchanges its members: still a group.
  const int32_t upside[] = {4, 3};
  Quorl_SetOrder(upside, 2, k.edges.data(), nkeep);
  EXPECT_EQ(Quorl_VariableGroup(3), p);
  EXPECT_EQ(Quorl_VariableGroup(4), p);
  // A swap inside the word keeps it; one that takes a member out parts it.
  const int32_t wordTop = quorlVariableTable.table[6].order;
  Quorl_SwapLevels(wordTop, k.edges.data(), nkeep);
  EXPECT_EQ(Quorl_VariableGroup(6), w);
  Quorl_SwapLevels(wordTop - 1, k.edges.data(), nkeep);
  for (int32_t v : word) EXPECT_EQ(Quorl_VariableGroup(v), 0);
  // A variable made between the members of the pair parts it too.
  Quorl_FoaTerminalAt("between", quorlVariableTable.table[3].order);
  EXPECT_EQ(Quorl_VariableGroup(3), 0);
  EXPECT_EQ(Quorl_VariableGroup(4), 0);
  // Below a group, it leaves it.
  const int32_t again[] = {1, 2};
  Quorl_GroupVariables(again, 2);
  Quorl_FoaTerminalAt("below", 2);
  EXPECT_NE(Quorl_VariableGroup(1), 0);
  EXPECT_EQ(Quorl_VariableGroup(n + 2), 0);
  expectIntact(k);
}

TEST_F(Reorder, SetOrderPlacesTheListedVariablesOnTopInTheirOrder) {
  constexpr int n = 14;
  Kept k = prepare(n, 70, 23, 61, 127, true);
  std::mt19937 random(29);
  std::vector<int32_t> all(n);
  std::iota(all.begin(), all.end(), 1);
  for (int round = 0; round < 4; ++round) {
    std::vector<int32_t> wanted = all;
    std::shuffle(wanted.begin(), wanted.end(), random);
    size_t listed = round == 0 ? wanted.size() : 1 + random() % wanted.size();
    std::vector<int32_t> before = currentOrder();
    Quorl_SetOrder(wanted.data(), static_cast<int32_t>(listed), k.edges.data(),
                   static_cast<int32_t>(k.edges.size()));
    std::vector<int32_t> expected(wanted.begin(), wanted.begin() + static_cast<long>(listed));
    for (int32_t v : before)
      if (std::find(expected.begin(), expected.end(), v) == expected.end()) expected.push_back(v);
    EXPECT_EQ(currentOrder(), expected) << "round " << round;
    expectIntact(k);
    expectCanonical(k);
  }
  // Back to the order of creation: the same size as before any reordering.
  Quorl_SetOrder(all.data(), n, k.edges.data(), static_cast<int32_t>(k.edges.size()));
  EXPECT_EQ(currentOrder(), all);
  for (int32_t v = 1; v <= n; ++v) EXPECT_EQ(quorlVariableTable.table[v].order, v - 1);
  expectIntact(k);
}

// A client's computed table, purged by its own function, never holds a node
// whose record was reused: every entry left is still the function recorded.
// A sifting reuses the records of the nodes it made itself at once; the
// functions are built again after a first sifting, so that the nodes the
// client's table sees include records that an earlier sifting's nodes had.
TEST_F(Reorder, ClientComputedTablesArePurgedBeforeRecordsAreReused) {
  Kept all = prepare(14, 200, 31, 7, 13, false);
  const std::vector<WideTable> &expected = all.tables;
  const WideTables &tables = *tables_;
  std::vector<Quorl_Edge> firstKept(all.edges.begin() + 100, all.edges.end());
  Quorl_Sift(firstKept.data(), static_cast<int32_t>(firstKept.size()), nullptr);
  std::vector<Quorl_Edge> made = functions_->build();

  static std::unordered_map<Quorl_Node *, WideTable> *clientTable;
  static int purges;
  std::unordered_map<Quorl_Node *, WideTable> entries;
  clientTable = &entries;
  purges = 0;
  std::unordered_map<const Quorl_Node *, WideTable> memo;
  for (Quorl_Edge e : made) {
    // Every node of every function, with its function.
    std::vector<Quorl_Node *> work{e.p};
    while (!work.empty()) {
      Quorl_Node *p = work.back();
      work.pop_back();
      if (p == quorl_termTrue.p || entries.count(p)) continue;
      entries.emplace(p, tables.of(Quorl_Edge{p, 0}, memo));
      work.push_back(p->elseEdge.p);
      work.push_back(p->thenEdge.p);
    }
  }
  Quorl_AddCache([] {
    ++purges;
    for (auto it = clientTable->begin(); it != clientTable->end();)
      it = Quorl_isOK(Quorl_Edge{it->first, 0}) ? std::next(it) : clientTable->erase(it);
  });
  std::vector<Quorl_Edge> keep(made.begin() + 30, made.end());
  Quorl_Sift(keep.data(), static_cast<int32_t>(keep.size()), nullptr);
  EXPECT_GT(purges, 2);
  for (const auto &[node, table] : entries) {
    ASSERT_TRUE(Quorl_isOK(Quorl_Edge{node, 0}));
    ASSERT_EQ(tables.of(Quorl_Edge{node, 0}), table) << "an entry on a reused record";
  }
  for (size_t i = 30; i < made.size(); ++i) EXPECT_EQ(tables.of(made[i]), expected[i]);
  // The ITE computed table too: the same calls give the same edges.
  std::vector<Quorl_Edge> again = functions_->build();
  for (size_t i = 30; i < made.size(); ++i) EXPECT_TRUE(sameEdge(again[i], made[i]));
  EXPECT_QUORL_INVARIANTS();
}

// Reordering with nothing kept leaves the variables and the constant only;
// with fewer than two variables there is nothing to swap, but sifting and
// setting an order still collect.
TEST_F(Reorder, EdgeCases) {
  start(11, 17);
  Quorl_Sift(nullptr, 0, nullptr);
  EXPECT_EQ(quorlNodeTable.num, 1);
  Quorl_SetOrder(nullptr, 0, nullptr, 0);
  makeVariables(1);
  Quorl_Sift(nullptr, 0, nullptr);
  int32_t one = 1;
  Quorl_SetOrder(&one, 1, nullptr, 0);
  makeVariables(4);
  Quorl_Edge f = Quorl_ITE(quorlVariableTable.table[1].variable,
                           quorlVariableTable.table[4].variable, quorl_termFalse);
  Quorl_Edge keep[2] = {f, quorl_termNull};
  Quorl_SwapLevels(2, keep, 2);
  EXPECT_EQ(quorlVariableTable.table[4].order, 2);
  EXPECT_EQ(quorlNodeTable.num, 6);
  Quorl_Sift(nullptr, 0, nullptr);
  EXPECT_EQ(quorlNodeTable.num, 5);
  EXPECT_QUORL_INVARIANTS();
}

// The value of e under an assignment (values[v] for variable index v).
bool evaluate(Quorl_Edge e, const std::vector<char> &values) {
  bool negated = e.mark;
  for (const Quorl_Node *n = e.p; n != quorl_termTrue.p;) {
    const Quorl_Edge next = values[static_cast<size_t>(n->v)] ? n->thenEdge : n->elseEdge;
    negated ^= next.mark;
    n = next.p;
  }
  return !negated;
}

// Thirty thousand variables, too many for the table of which variables
// interact: half of them in one long chain at the bottom of the order, a few
// small functions above it (one of them refers to a variable's own node
// only), the rest unused. Sifting must keep every function, and must not
// move the chain past the variables above it, none of which interacts with
// it: that changes no node.
TEST_F(Reorder, SiftingAmongManyVariablesSkipsTheMovesThatChangeNothing) {
  constexpr int n = 30000;
  start(1 << 16, 1009);
  makeVariables(n);
  auto x = [](int i) { return quorlVariableTable.table[i].variable; };
  Quorl_Edge chain = quorl_termTrue;
  for (int i = n; i > n / 2; --i) chain = Quorl_ITE(x(i), chain, quorl_termFalse);
  std::vector<Quorl_Edge> keep{chain,
                               Quorl_ITE(x(1), x(2), quorl_termFalse),
                               Quorl_ITE(x(3), Quorl_ITE(x(40), quorl_termFalse, x(n / 2 - 5)),
                                         x(41)),
                               Quorl_ITE(x(7), x(9), Quorl_NOT(x(8)))};
  std::mt19937 rng(5);
  std::vector<std::vector<char>> assignments;
  std::vector<std::vector<bool>> expected;
  for (int a = 0; a < 40; ++a) {
    std::vector<char> values(n + 1);
    // Every chain variable true half of the time, so the chain is true too.
    for (int i = 1; i <= n; ++i) values[i] = a % 2 && i > n / 2 ? 1 : rng() % 2;
    std::vector<bool> results;
    for (Quorl_Edge e : keep) results.push_back(evaluate(e, values));
    assignments.push_back(values);
    expected.push_back(results);
  }
  const int64_t swapsBefore = quorlReorderStats.swaps;
  Quorl_Sift(keep.data(), static_cast<int32_t>(keep.size()), nullptr);
  EXPECT_QUORL_INVARIANTS();
  // Moving the chain up past the fifteen thousand unused variables would
  // take more than 10^8 swaps.
  EXPECT_LT(quorlReorderStats.swaps - swapsBefore, 1000000);
  for (size_t a = 0; a < assignments.size(); ++a)
    for (size_t k = 0; k < keep.size(); ++k)
      EXPECT_EQ(evaluate(keep[k], assignments[a]), expected[a][k]) << "function " << k;
}

// A variable made at a level pushes the variables at and below it down one
// level and changes no diagram; a name that exists keeps its level.
TEST_F(Reorder, VariablesMadeAtALevelPushTheLowerOnesDown) {
  Kept k = prepare(8, 30, 47, 101, 257, false);
  std::vector<int32_t> before = currentOrder();
  Quorl_Edge y = Quorl_FoaTerminalAt("y", 3);
  EXPECT_EQ(Quorl_GetVariableOrder(y), 3);
  EXPECT_EQ(quorlVariableTable.table[0].order, 9);
  std::vector<int32_t> expected = before;
  expected.insert(expected.begin() + 3, Quorl_GetVariable(y));
  EXPECT_EQ(currentOrder(), expected);
  Quorl_Edge top = Quorl_FoaTerminalAt("top", 0), bottom = Quorl_FoaTerminalAt("bottom", 10);
  EXPECT_EQ(Quorl_GetVariableOrder(top), 0);
  EXPECT_EQ(Quorl_GetVariableOrder(bottom), 10);
  EXPECT_TRUE(sameEdge(Quorl_FoaTerminalAt("y", 0), y));
  EXPECT_EQ(Quorl_GetVariableOrder(y), 4);
  // The functions over the new variables are built in the new order.
  Quorl_Edge f = Quorl_ITE(k.edges[20], y, Quorl_ITE(top, bottom, k.edges[21]));
  WideTables wide(11);
  EXPECT_EQ(wide.of(f), wide.ite(wide.of(k.edges[20]), wide.variable(Quorl_GetVariable(y)),
                                 wide.ite(wide.variable(Quorl_GetVariable(top)),
                                          wide.variable(Quorl_GetVariable(bottom)),
                                          wide.of(k.edges[21]))));
  expectIntact(k);
}

// The creation counter runs out in the middle of sifting: the nodes are
// numbered again in their order, and the chains keep creation order.
TEST_F(Reorder, CreationNumbersRunningOutWhileSiftingStartAgainInOrder) {
  Kept k = prepare(12, 60, 43, 61, 127, false);
  quorl_detail::creationCounter = UINT32_MAX - 50;
  Quorl_Sift(k.edges.data(), static_cast<int32_t>(k.edges.size()), nullptr);
  EXPECT_LT(quorl_detail::creationCounter, 1u << 20) << "the numbers did not start again";
  expectIntact(k);
  expectCanonical(k);
}

// The node limit: a handler that leaves by longjmp abandons the operation
// and leaves the manager consistent; one that raises the limit and returns
// lets it finish; Quorl_Init removes the limit.
jmp_buf *limitJump;
int limitCalls;

void leaveAtLimit() {
  ++limitCalls;
  longjmp(*limitJump, 1);
}

void raiseLimit() {
  ++limitCalls;
  Quorl_SetNodeLimit(INT32_MAX, raiseLimit);
}

TEST_F(Reorder, NodeLimitLetsItsHandlerAbandonOrResumeAnOperation) {
  Kept k = prepare(12, 60, 41, 101, 257, false);
  Quorl_Edge f = k.edges[50], g = k.edges[51];
  WideTable expected = tables_->ite(k.tables[50], tables_->negate(k.tables[51]), k.tables[51]);

  jmp_buf here;
  limitJump = &here;
  limitCalls = 0;
  int32_t num = quorlNodeTable.num;
  if (setjmp(here) == 0) {
    Quorl_SetNodeLimit(num + 2, leaveAtLimit);
    Quorl_ITE(f, Quorl_NOT(g), g);
    FAIL() << "the operation went past the node limit";
  }
  EXPECT_EQ(limitCalls, 1);
  EXPECT_GE(quorlNodeTable.num, num + 2);
  EXPECT_QUORL_INVARIANTS();
  // The abandoned nodes are reclaimed by the next reordering over the kept
  // edges, and the operation made again gives the function.
  Quorl_SetNodeLimit(0, nullptr);
  Quorl_Sift(k.edges.data(), static_cast<int32_t>(k.edges.size()), nullptr);
  std::vector<Quorl_Edge> roots = k.edges;
  for (int32_t v = 1; v <= 12; ++v) roots.push_back(quorlVariableTable.table[v].variable);
  EXPECT_EQ(quorlNodeTable.num, sharedSize(roots));
  EXPECT_EQ(tables_->of(Quorl_ITE(f, Quorl_NOT(g), g)), expected);

  limitCalls = 0;
  Quorl_SetNodeLimit(quorlNodeTable.num, raiseLimit);
  Quorl_Edge h = Quorl_ITE(k.edges[52], f, g);
  EXPECT_EQ(limitCalls, 1);
  EXPECT_EQ(tables_->of(h), tables_->ite(k.tables[52], k.tables[50], k.tables[51]));

  Quorl_SetNodeLimit(1, leaveAtLimit);
  Quorl_Exit();
  Quorl_Init();
  makeVariables(2);
  limitCalls = 0;
  Quorl_ITE(quorlVariableTable.table[1].variable, quorlVariableTable.table[2].variable,
            quorl_termFalse);
  EXPECT_EQ(limitCalls, 0);
}

// The work hook is called every `every` misses of the ITE table and may
// abandon the operation by longjmp; the stop test ends sifting; the order
// epoch moves with every swap and every new variable, and only then.
int workCalls;

void countWork() { ++workCalls; }

void leaveWork() {
  ++workCalls;
  longjmp(*limitJump, 1);
}

TEST_F(Reorder, WorkHookStopTestAndOrderEpoch) {
  Kept k = prepare(12, 60, 43, 101, 257, false);
  Quorl_Edge f = k.edges[50], g = k.edges[51];
  const int32_t misses = quorlIteCache.search - quorlIteCache.find;
  workCalls = 0;
  Quorl_SetWorkHook(3, countWork);
  Quorl_Edge h = Quorl_ITE(f, Quorl_NOT(g), g);
  const int32_t made = quorlIteCache.search - quorlIteCache.find - misses;
  EXPECT_EQ(workCalls, made / 3);
  EXPECT_EQ(tables_->of(h), tables_->ite(k.tables[50], tables_->negate(k.tables[51]), k.tables[51]));

  jmp_buf here;
  limitJump = &here;
  workCalls = 0;
  if (setjmp(here) == 0) {
    Quorl_SetWorkHook(1, leaveWork);
    Quorl_ITE(k.edges[52], f, Quorl_NOT(k.edges[53]));
    FAIL() << "the hook did not abandon the operation";
  }
  EXPECT_EQ(workCalls, 1);
  EXPECT_QUORL_INVARIANTS();
  Quorl_SetWorkHook(0, nullptr);

  uint64_t epoch = Quorl_OrderEpoch();
  Quorl_Garbage();
  Quorl_ITE(k.edges[54], f, g);
  EXPECT_EQ(Quorl_OrderEpoch(), epoch);
  Quorl_SwapLevels(3, k.edges.data(), static_cast<int32_t>(k.edges.size()));
  EXPECT_EQ(Quorl_OrderEpoch(), epoch + 1);
  Quorl_FoaTerminal("new");
  Quorl_FoaTerminal("new");
  EXPECT_EQ(Quorl_OrderEpoch(), epoch + 2);
  Quorl_FoaTerminalAt("top", 0);
  EXPECT_EQ(Quorl_OrderEpoch(), epoch + 3);

  const int64_t swaps = quorlReorderStats.swaps;
  Quorl_SetStopTest([] { return 1; });
  Quorl_Sift(k.edges.data(), static_cast<int32_t>(k.edges.size()), nullptr);
  EXPECT_EQ(quorlReorderStats.swaps, swaps);
  EXPECT_EQ(Quorl_OrderEpoch(), epoch + 3);
  Quorl_SetStopTest(nullptr);
  Quorl_Sift(k.edges.data(), static_cast<int32_t>(k.edges.size()), nullptr);
  EXPECT_EQ(Quorl_OrderEpoch(), epoch + 3 + static_cast<uint64_t>(quorlReorderStats.swaps - swaps));
  for (size_t i = 0; i < k.edges.size(); ++i) EXPECT_EQ(tables_->of(k.edges[i]), k.tables[i]);
  EXPECT_QUORL_INVARIANTS();
}

// A stop test that says stop at its n-th question, noting the levels of
// the variables then.
int stopQuestions, stopAt;
std::vector<int32_t> levelsAtStop;
std::vector<int32_t> levels() {
  std::vector<int32_t> l;
  for (int32_t v = 1; v < quorlVariableTable.size; ++v) l.push_back(quorlVariableTable.table[v].order);
  return l;
}
int stopAtQuestion() {
  if (++stopQuestions < stopAt) return 0;
  if (stopQuestions == stopAt) levelsAtStop = levels();
  return 1;
}

// Stopped in the middle of moving a variable (as by its time limit), sifting
// makes no swap more: the variable stays where it is, and the diagrams stay
// exact, canonical and within the invariants there.
TEST_F(Reorder, SiftingStoppedLeavesTheVariableWhereItIs) {
  bool movedAway = false;
  for (int at : {2, 3, 5, 9, 20}) {
    SCOPED_TRACE(at);
    Kept k = prepare(12, 60, 17, 257, 509, at % 2 == 1);
    Quorl_SwapLevels(0, k.edges.data(), static_cast<int32_t>(k.edges.size()));
    stopQuestions = 0;
    stopAt = at;
    levelsAtStop.clear();
    const std::vector<int32_t> before = levels();
    Quorl_SetStopTest(stopAtQuestion);
    Quorl_SiftOptions options;
    Quorl_SiftDefaults(&options);
    options.converge = 1;
    Quorl_Sift(k.edges.data(), static_cast<int32_t>(k.edges.size()), &options);
    Quorl_SetStopTest(nullptr);
    ASSERT_EQ(stopQuestions, at) << "sifting went on asking after the stop";
    EXPECT_EQ(levels(), levelsAtStop);
    movedAway = movedAway || levels() != before;
    expectIntact(k);
    expectCanonical(k);
    if (at != 20) Quorl_Exit(); // the next prepare starts a manager again
  }
  EXPECT_TRUE(movedAway) << "no stop came while a variable was away from its level";
}

TEST(ReorderErrors, InvalidArgumentsEndTheProcessWithTheirMessage) {
  auto withManager = [](std::function<void()> body) {
    return [body] {
      Quorl_Init();
      makeVariables(3);
      body();
    };
  };
  struct Case {
    std::function<void()> body;
    const char *message;
  };
  static const int32_t twice[2] = {2, 2}, outside[1] = {4}, constant[1] = {0};
  static const int32_t apart[2] = {1, 3}, adjacent[2] = {1, 2};
  std::vector<Case> cases = {
      {[] { Quorl_SwapLevels(2, nullptr, 0); }, "ERROR (Quorl_SwapLevels): Bad level\n"},
      {[] { Quorl_SwapLevels(-1, nullptr, 0); }, "ERROR (Quorl_SwapLevels): Bad level\n"},
      {[] { Quorl_SwapLevels(0, nullptr, 1); }, "ERROR (Quorl_SwapLevels): Bad keep\n"},
      {[] { Quorl_Sift(&quorl_termTrue, -1, nullptr); }, "ERROR (Quorl_Sift): Bad keep\n"},
      {[] {
         Quorl_SiftOptions o;
         Quorl_SiftDefaults(&o);
         o.maxGrowth = 0.5;
         Quorl_Sift(nullptr, 0, &o);
       },
       "ERROR (Quorl_Sift): Bad options\n"},
      {[] {
         Quorl_SiftOptions o;
         Quorl_SiftDefaults(&o);
         o.maxSwaps = -1;
         Quorl_Sift(nullptr, 0, &o);
       },
       "ERROR (Quorl_Sift): Bad options\n"},
      {[] { Quorl_SetOrder(twice, 2, nullptr, 0); }, "ERROR (Quorl_SetOrder): Bad vars\n"},
      {[] { Quorl_SetOrder(outside, 1, nullptr, 0); }, "ERROR (Quorl_SetOrder): Bad vars\n"},
      {[] { Quorl_SetOrder(constant, 1, nullptr, 0); }, "ERROR (Quorl_SetOrder): Bad vars\n"},
      {[] { Quorl_SetOrder(nullptr, 1, nullptr, 0); }, "ERROR (Quorl_SetOrder): Bad vars\n"},
      {[] { Quorl_GroupVariables(twice, 2); }, "ERROR (Quorl_GroupVariables): Bad vars\n"},
      {[] { Quorl_GroupVariables(outside, 1); }, "ERROR (Quorl_GroupVariables): Bad vars\n"},
      {[] { Quorl_GroupVariables(constant, 1); }, "ERROR (Quorl_GroupVariables): Bad vars\n"},
      {[] { Quorl_GroupVariables(nullptr, 1); }, "ERROR (Quorl_GroupVariables): Bad vars\n"},
      {[] { Quorl_GroupVariables(apart, 0); }, "ERROR (Quorl_GroupVariables): Bad vars\n"},
      {[] { Quorl_GroupVariables(apart, 2); }, "ERROR (Quorl_GroupVariables): Bad vars\n"},
      {[] {
         Quorl_GroupVariables(twice, 1);
         Quorl_GroupVariables(adjacent, 2);
       },
       "ERROR (Quorl_GroupVariables): Bad vars\n"},
      {[] { Quorl_VariableGroup(4); }, "ERROR (Quorl_VariableGroup): Bad variable\n"},
      {[] { Quorl_VariableGroup(0); }, "ERROR (Quorl_VariableGroup): Bad variable\n"},
      {[] { Quorl_FoaTerminalAt("y", 4); }, "ERROR (Quorl_FoaTerminalAt): Bad level\n"},
      {[] { Quorl_FoaTerminalAt("y", -1); }, "ERROR (Quorl_FoaTerminalAt): Bad level\n"},
      {[] {
         Quorl_Edge f = Quorl_ITE(quorlVariableTable.table[1].variable,
                                  quorlVariableTable.table[2].variable, quorl_termFalse);
         Quorl_NodeSelect(f);
         Quorl_Sift(&f, 1, nullptr);
       },
       "ERROR (Quorl_Sift): Selected node\n"},
  };
  std::vector<std::function<void()>> bodies;
  for (const Case &c : cases) bodies.push_back(withManager(c.body));
  std::vector<quorl_test::ChildResult> results = quorl_test::runInChildren(bodies);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(results[i].exited) << cases[i].message;
    EXPECT_EQ(results[i].exitCode, 1) << cases[i].message;
    EXPECT_EQ(results[i].out, cases[i].message);
    EXPECT_EQ(results[i].err, "");
    EXPECT_GE(results[i].seconds, 4.5) << cases[i].message;
  }
}

} // namespace
