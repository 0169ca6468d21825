// Reordering through the C++ layer: every registered Bdd keeps its function
// and its edge, the order can be read and set, variables can be made at a
// level, the layer's computed tables stay right under a new order, and
// automatic reordering sifts when the diagrams grow (also in the middle of
// an operation), and never when it is off; groups of variables stay together.
#include "cxxTestSupport.h"

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>

using namespace cxx_test;

namespace {

class CxxReorder : public TwelveVariables {
protected:
  // Random functions kept in containers of every kind, with their tables.
  void makeFunctions(unsigned seed, int count) {
    std::mt19937 rng(seed);
    for (int k = 0; k < count; ++k) {
      Table t = randomTable(rng, 0.6);
      quorl::Bdd f = fromTable(t);
      if (k % 3 == 0)
        byName["f" + std::to_string(k)] = f;
      else
        kept.push_back(f);
      tables.push_back(t);
      all.push_back(f);
    }
  }

  // Every function as it was, the same edge, canonical, and the manager's
  // invariants.
  void expectUnchanged() {
    EXPECT_QUORL_INVARIANTS();
    for (size_t k = 0; k < all.size(); ++k) {
      EXPECT_EQ(tableOf(all[k]), tables[k]) << "function " << k;
      EXPECT_EQ(fromTable(tables[k]), all[k]) << "function " << k << " built again";
    }
    for (const auto &[name, f] : byName) EXPECT_TRUE(f.is_valid()) << name;
  }

  std::vector<quorl::Bdd> kept, all;
  std::map<std::string, quorl::Bdd> byName;
  std::vector<Table> tables;
};

TEST_F(CxxReorder, SiftingKeepsEveryBddAndItsEdge) {
  makeFunctions(3, 24);
  std::vector<Quorl_Edge> edges;
  for (const quorl::Bdd &f : all) edges.push_back(f.edge());
  for (quorl::ReorderMethod m : {quorl::ReorderMethod::Sift, quorl::ReorderMethod::Converge}) {
    quorl::reorder(m);
    EXPECT_EQ(quorl::reorder_stats().sizeAfter, Quorl_NodeTableNum());
    for (size_t k = 0; k < all.size(); ++k)
      EXPECT_TRUE(quorl_test::sameEdge(all[k].edge(), edges[k])) << "function " << k;
    expectUnchanged();
  }
  EXPECT_EQ(quorl::reorder_stats().reorderings, 2);
}

TEST_F(CxxReorder, TheOrderCanBeSetAndRead) {
  makeFunctions(5, 12);
  std::vector<int> reversed(kVars);
  std::iota(reversed.rbegin(), reversed.rend(), 1);
  quorl::set_order(reversed);
  EXPECT_EQ(quorl::vars_in_order(), reversed);
  for (int level = 0; level < kVars; ++level) {
    EXPECT_EQ(quorl::var_at_level(level), reversed[static_cast<size_t>(level)]);
    EXPECT_EQ(quorl::var_order(quorl::var_at_level(level)), level);
  }
  expectUnchanged();
  // A partial list goes on top; the rest keeps its order.
  quorl::set_order({5, 2});
  std::vector<int> expected{5, 2};
  for (int v : reversed)
    if (v != 5 && v != 2) expected.push_back(v);
  EXPECT_EQ(quorl::vars_in_order(), expected);
  expectUnchanged();

  EXPECT_THROW(quorl::set_order({1, 1}), std::invalid_argument);
  EXPECT_THROW(quorl::set_order({0}), std::invalid_argument);
  EXPECT_THROW(quorl::set_order({kVars + 1}), std::invalid_argument);
  EXPECT_THROW(quorl::var_at_level(-1), std::invalid_argument);
  EXPECT_THROW(quorl::var_at_level(kVars), std::invalid_argument);
  EXPECT_EQ(quorl::vars_in_order(), expected);
}

TEST_F(CxxReorder, NewVariablesGoToTheirLevel) {
  makeFunctions(7, 6);
  quorl::Bdd y = quorl::new_var("y", 0), z = quorl::new_var("z", 5);
  EXPECT_EQ(quorl::var_order(y.top_var()), 0);
  EXPECT_EQ(quorl::var_order(z.top_var()), 5);
  EXPECT_EQ(quorl::var_order(x[0].top_var()), 1);
  EXPECT_EQ(quorl::var_order(x[4].top_var()), 6);
  EXPECT_EQ(quorl::num_vars(), kVars + 2);
  quorl::Bdd f = (y & x[0]) | (z ^ x[11]);
  EXPECT_EQ(f.top_var(), y.top_var());
  // (y and x1) or (z xor x12) holds in 5 of 8 assignments of its four variables.
  EXPECT_EQ(quorl::count(f, kVars + 2), quorl::BigUint(5u << 11));
  EXPECT_THROW(quorl::new_var("y", 0), std::invalid_argument);
  EXPECT_THROW(quorl::new_var("w", -1), std::invalid_argument);
  EXPECT_THROW(quorl::new_var("w", kVars + 3), std::invalid_argument);
  EXPECT_THROW(quorl::new_var("1", 0), std::invalid_argument);
  expectUnchanged();
}

// Quantification and substitution keep what they know about a variable set
// or a map: its lowest level, which a new order changes.
TEST_F(CxxReorder, ComputedTablesStayRightUnderANewOrder) {
  makeFunctions(11, 10);
  std::vector<int> vars{1, 2, 3};
  std::vector<std::pair<int, quorl::Bdd>> map{{1, x[11]}, {2, ~x[10]}};
  auto substituted = [&](const Table &t) {
    Table r;
    for (unsigned a = 0; a < kRows; ++a) {
      unsigned b = a & ~3u;
      if (bitOf(a, 12)) b |= 1u;
      if (!bitOf(a, 11)) b |= 2u;
      r[a] = t[b];
    }
    return r;
  };
  for (size_t k = 0; k < all.size(); ++k) {
    EXPECT_EQ(tableOf(quorl::exists(all[k], vars)), existsTable(tables[k], vars));
    EXPECT_EQ(tableOf(quorl::substitute(all[k], map)), substituted(tables[k]));
  }
  // Variables 1..3 go to the bottom: the set's lowest level moves.
  std::vector<int> order;
  for (int v = 4; v <= kVars; ++v) order.push_back(v);
  quorl::set_order(order);
  for (size_t k = 0; k < all.size(); ++k) {
    quorl::Bdd g = all[k] ^ x[5];
    Table tg;
    for (unsigned a = 0; a < kRows; ++a) tg[a] = tables[k][a] != bitOf(a, 6);
    EXPECT_EQ(tableOf(quorl::exists(g, vars)), existsTable(tg, vars)) << k;
    EXPECT_EQ(tableOf(quorl::exists(all[k], vars)), existsTable(tables[k], vars)) << k;
    EXPECT_EQ(tableOf(quorl::substitute(g, map)), substituted(tg)) << k;
  }
  expectUnchanged();
}

// C code that changes the order or makes a variable at a level, after the
// layer has registered a variable set or a substitution: the lowest level
// the layer keeps for them must follow.
TEST_F(CxxReorder, OrderChangesByCCodeAreSeenByTheLayer) {
  struct Row {
    const char *what;
    std::function<void()> change;
  } rows[] = {
      {"Quorl_SetOrder, x1 to the bottom",
       [] {
         std::vector<int32_t> rest;
         for (int32_t v = 2; v <= kVars; ++v) rest.push_back(v);
         std::vector<Quorl_Edge> keep = quorl::root_edges();
         Quorl_SetOrder(rest.data(), static_cast<int32_t>(rest.size()), keep.data(),
                        static_cast<int32_t>(keep.size()));
       }},
      {"Quorl_SwapLevels of levels 0 and 1",
       [] {
         std::vector<Quorl_Edge> keep = quorl::root_edges();
         Quorl_SwapLevels(0, keep.data(), static_cast<int32_t>(keep.size()));
       }},
      {"Quorl_FoaTerminalAt at level 0", [] { Quorl_FoaTerminalAt("w", 0); }},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    restart(false);
    const std::vector<std::pair<int, quorl::Bdd>> map{{1, x[11]}};
    ASSERT_EQ(quorl::exists(x[0] & x[1], {1}), x[1]);
    ASSERT_EQ(quorl::substitute(x[0] & x[1], map), x[11] & x[1]);
    r.change();
    const quorl::Bdd w = quorl::var("w");
    EXPECT_EQ(quorl::exists(x[0] & x[2], {1}), x[2]);
    EXPECT_EQ(quorl::exists(w & x[0], {1}), w);
    EXPECT_EQ(quorl::substitute(x[0] & x[2], map), x[11] & x[2]);
    EXPECT_EQ(quorl::substitute(w & x[0], map), w & x[11]);
    EXPECT_QUORL_INVARIANTS();
  }
}

// f = x1 x7 + x2 x8 + ... + x6 x12 needs about 2^6 nodes in the order of
// creation and 12 with each pair together.
quorl::Bdd pairs(const std::vector<quorl::Bdd> &x) {
  quorl::Bdd f = quorl::bdd_false();
  for (int i = 0; i < kVars / 2; ++i) f |= x[static_cast<size_t>(i)] & x[static_cast<size_t>(i + kVars / 2)];
  return f;
}

Table pairsTable() {
  Table t;
  for (unsigned a = 0; a < kRows; ++a)
    for (int i = 1; i <= kVars / 2; ++i) t[a] = t[a] || (bitOf(a, i) && bitOf(a, i + kVars / 2));
  return t;
}

class CxxAutoReorder : public CxxReorder {
protected:
  quorl::ManagerOptions options() const override {
    quorl::ManagerOptions o = CxxReorder::options();
    o.autoReorder = quorl::ReorderMethod::Sift;
    o.reorderFirst = 40;
    o.collectMinimum = 64;
    return o;
  }
};

TEST_F(CxxAutoReorder, SiftsWhenTheDiagramsGrow) {
  quorl::Bdd f = pairs(x);
  EXPECT_GT(quorl::reorder_stats().reorderings, 0);
  EXPECT_EQ(tableOf(f), pairsTable());
  quorl::reorder(quorl::ReorderMethod::Converge);
  EXPECT_LE(f.node_count(), 2u * kVars);
  EXPECT_QUORL_INVARIANTS();
}

// One operation that would make many nodes by itself is abandoned, the
// diagrams are sifted, and the operation is made again.
TEST_F(CxxAutoReorder, AnOperationThatGrowsTooLargeIsMadeAgainAfterSifting) {
  quorl::set_auto_reorder(quorl::ReorderMethod::None);
  quorl::Bdd low = quorl::bdd_false(), high = quorl::bdd_false();
  for (int i = 0; i < 3; ++i) low |= x[static_cast<size_t>(i)] & x[static_cast<size_t>(i + 6)];
  for (int i = 3; i < 6; ++i) high |= x[static_cast<size_t>(i)] & x[static_cast<size_t>(i + 6)];
  quorl::set_auto_reorder(quorl::ReorderMethod::Sift);
  int before = quorl::reorder_stats().reorderings;
  quorl::Bdd f = low | high;
  EXPECT_GT(quorl::reorder_stats().reorderings, before);
  EXPECT_EQ(tableOf(f), pairsTable());
  EXPECT_QUORL_INVARIANTS();
}

// Groups, sorted by their first variable, each with its variables top
// first; and whether each lies at adjacent levels.
std::vector<std::vector<int>> groupsByFirst() {
  std::vector<std::vector<int>> g = quorl::var_groups();
  std::sort(g.begin(), g.end());
  return g;
}

bool adjacent(const std::vector<int> &group) {
  for (size_t i = 1; i < group.size(); ++i)
    if (quorl::var_order(group[i]) != quorl::var_order(group[0]) + static_cast<int>(i)) return false;
  return true;
}

TEST_F(CxxAutoReorder, GroupsStayTogetherThroughEveryReordering) {
  quorl::group_vars({x[1], x[0]});
  quorl::group_vars(std::vector<int>{9, 10, 11});
  makeFunctions(17, 12);
  const std::vector<std::vector<int>> groups{{1, 2}, {9, 10, 11}};
  EXPECT_EQ(groupsByFirst(), groups);
  quorl::Bdd f = pairs(x);
  EXPECT_GT(quorl::reorder_stats().reorderings, 0);
  EXPECT_EQ(groupsByFirst(), groups);
  quorl::reorder(quorl::ReorderMethod::Converge);
  EXPECT_EQ(groupsByFirst(), groups);
  for (const std::vector<int> &g : groups) EXPECT_TRUE(adjacent(g));
  // The level order of the groups is the order var_groups gives.
  const std::vector<std::vector<int>> listed = quorl::var_groups();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_LT(quorl::var_order(listed[0][0]), quorl::var_order(listed[1][0]));
  EXPECT_EQ(tableOf(f), pairsTable());
  expectUnchanged();
  // A given order that parts a group dissolves it, and only it.
  std::vector<int> order = quorl::vars_in_order();
  order.erase(std::find(order.begin(), order.end(), 10));
  order.push_back(10);
  quorl::set_order(order);
  EXPECT_EQ(groupsByFirst(), (std::vector<std::vector<int>>{{1, 2}}));
  quorl::ungroup_vars();
  EXPECT_TRUE(quorl::var_groups().empty());
  expectUnchanged();
}

TEST_F(CxxReorder, GroupsAreCheckedAndEndWithTheManager) {
  quorl::group_vars({3, 4});
  const struct {
    std::function<void()> call;
    const char *message;
  } cases[] = {
      {[] { quorl::group_vars(std::vector<int>{}); }, "quorl::group_vars: no variables"},
      {[] { quorl::group_vars({5, 13}); }, "quorl::group_vars: no variable of index 13"},
      {[] { quorl::group_vars({5, 5}); }, "quorl::group_vars: variable 5 is given twice"},
      {[] { quorl::group_vars({4, 5}); }, "quorl::group_vars: variable 4 is in a group already"},
      {[] { quorl::group_vars({5, 7}); }, "quorl::group_vars: the variables are not at adjacent levels"},
      {[&] { quorl::group_vars({x[5], x[5] & x[6]}); },
       "quorl::group_vars: a Bdd given as a variable is not a variable"},
  };
  for (const auto &c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no exception for " << c.message;
    } catch (const std::invalid_argument &e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_EQ(quorl::var_groups(), (std::vector<std::vector<int>>{{3, 4}}));
  restart(false);
  EXPECT_TRUE(quorl::var_groups().empty());
}

// A pause and its resumption keep the threshold that automatic reordering
// had reached (worked out from the nodes after its latest sifting), instead
// of going back to the first one.
TEST_F(CxxAutoReorder, APauseKeepsTheThresholdReached) {
  makeFunctions(17, 30);
  // Results that are dropped at once, made again each time (a collection
  // first forgets them), with the collections automatic reordering asks for.
  auto smallWork = [&] {
    quorl::new_generation();
    quorl::collect();
    for (int k = 0; k < 200; ++k) (void)(all[static_cast<size_t>(k % 30)] ^ x[static_cast<size_t>(k % kVars)]);
  };
  smallWork();
  const int reorderings = quorl::reorder_stats().reorderings;
  ASSERT_GT(reorderings, 0);
  smallWork();
  ASSERT_EQ(quorl::reorder_stats().reorderings, reorderings);
  quorl::pause_auto_reorder(true);
  quorl::pause_auto_reorder(true);
  const quorl::Bdd f = pairs(x);
  quorl::pause_auto_reorder(false);
  EXPECT_EQ(quorl::reorder_stats().reorderings, reorderings);
  quorl::pause_auto_reorder(false);
  smallWork();
  EXPECT_EQ(quorl::reorder_stats().reorderings, reorderings);
  EXPECT_EQ(tableOf(f), pairsTable());
  expectUnchanged();
}

TEST_F(CxxReorder, NothingIsReorderedWhenAutomaticReorderingIsOff) {
  makeFunctions(13, 20);
  quorl::Bdd f = pairs(x);
  quorl::set_auto_reorder(quorl::ReorderMethod::Sift);
  quorl::set_auto_reorder(quorl::ReorderMethod::None);
  f = f ^ pairs(x) ^ all[0];
  EXPECT_EQ(quorl::reorder_stats().reorderings, 0);
  for (int v = 1; v <= kVars; ++v) EXPECT_EQ(quorl::var_order(v), v - 1);
}

TEST_F(CxxReorder, AWatcherHearsOfNodesMadeAndOfReorderings) {
  std::vector<quorl::WorkEvent> seen;
  quorl::watch_work([&](const quorl::WorkEvent &e) { seen.push_back(e); }, 16);
  quorl::Bdd f = pairs(x);
  ASSERT_FALSE(seen.empty());
  for (const quorl::WorkEvent &e : seen) EXPECT_EQ(e.kind, quorl::WorkEvent::Kind::Nodes);
  seen.clear();
  quorl::reorder(quorl::ReorderMethod::Sift);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].kind, quorl::WorkEvent::Kind::ReorderStart);
  EXPECT_EQ(seen[1].kind, quorl::WorkEvent::Kind::ReorderEnd);
  EXPECT_EQ(seen[1].before, quorl::reorder_stats().sizeBefore);
  EXPECT_EQ(seen[1].after, quorl::reorder_stats().sizeAfter);
  EXPECT_EQ(seen[1].nodesInUse, Quorl_NodeTableNum());
  quorl::watch_work({});
  seen.clear();
  quorl::Bdd g = f ^ pairs(x);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(tableOf(f), pairsTable());
  EXPECT_QUORL_INVARIANTS();
}

// Automatic sifting from the given threshold.
quorl::ManagerOptions siftingFrom(int32_t threshold) {
  quorl::ManagerOptions o;
  o.autoReorder = quorl::ReorderMethod::Sift;
  o.reorderFirst = threshold;
  return o;
}

// Variables v0 .. v(n - 1) of the current manager.
std::vector<quorl::Bdd> freshVars(int n) {
  std::vector<quorl::Bdd> x;
  for (int i = 0; i < n; ++i) x.push_back(quorl::var("v" + std::to_string(i)));
  return x;
}

// Automatic reordering counts the live nodes: many small results dropped at
// once pass a low threshold in nodes made over and over, yet never in live
// nodes, and looking costs a collection each time. Those collections stay
// few, and diagrams that grow after such work are still sifted soon, while
// their live nodes are not many times the threshold.
TEST(CxxAutoReorderTrigger, LiveNodesStartIt) {
  constexpr int kThreshold = 100, kNumVars = 40;
  quorl::Manager m(siftingFrom(kThreshold));
  const std::vector<quorl::Bdd> x = freshVars(kNumVars);
  std::mt19937 rng(5);
  auto small = [&] {
    auto pick = [&]() -> const quorl::Bdd & { return x[rng() % kNumVars]; };
    return (pick() & pick()) | (pick() ^ pick());
  };
  std::vector<int32_t> liveAtReordering;
  quorl::watch_work([&](const quorl::WorkEvent &e) {
    if (e.kind == quorl::WorkEvent::Kind::ReorderStart) liveAtReordering.push_back(int32_t(e.nodesInUse));
  }, INT32_MAX);

  const int32_t made = quorlNodeTable.add, collections = quorlNodeTable.garbage;
  for (int k = 0; k < 50000; ++k) (void)small();
  const int32_t madeThen = quorlNodeTable.add - made;
  ASSERT_GT(madeThen, 500 * kThreshold);
  EXPECT_LT(quorlNodeTable.garbage - collections, madeThen / (20 * kThreshold));
  EXPECT_TRUE(liveAtReordering.empty());

  std::vector<quorl::Bdd> kept;
  for (int k = 0; k < 25000 && liveAtReordering.empty(); ++k) kept.push_back(small());
  ASSERT_FALSE(liveAtReordering.empty());
  EXPECT_LT(liveAtReordering[0], 100 * kThreshold);
  quorl::watch_work({});
}

// The equality of two words whose bits are declared word by word (all of
// a, then all of b): about 2^(bits+1) nodes in that order, 3 a bit
// interleaved. Built bit by bit, as a client would.
quorl::Bdd wordsEqual(int bits) {
  std::vector<quorl::Bdd> a, b;
  for (int i = 0; i < bits; ++i) a.push_back(quorl::var("a" + std::to_string(i)));
  for (int i = 0; i < bits; ++i) b.push_back(quorl::var("b" + std::to_string(i)));
  quorl::Bdd eq = quorl::bdd_true();
  for (size_t i = 0; i < a.size(); ++i) eq &= ~(a[i] ^ b[i]);
  return eq;
}

// At the defaults, automatic sifting reorders diagrams of a few thousand
// nodes: a client that never calls reorder ends with the comparator far
// below the 2^14 nodes of the order it declared.
TEST(CxxAutoReorderTrigger, TheDefaultsReorderSmallDiagrams) {
  quorl::ManagerOptions o;
  o.autoReorder = quorl::ReorderMethod::Sift;
  quorl::Manager m(o);
  const quorl::Bdd eq = wordsEqual(13);
  EXPECT_GT(quorl::reorder_stats().reorderings, 0);
  EXPECT_LT(eq.node_count(), 1000u);
  EXPECT_QUORL_INVARIANTS();
}

// "At least k of xs", for every k up to `most`, built bottom-up: row[j]
// is "at least j of the variables below". Every one is symmetric in all of
// xs, so no order makes any of them, or all of them together, smaller.
std::vector<quorl::Bdd> atLeast(const std::vector<quorl::Bdd> &xs, int most) {
  std::vector<quorl::Bdd> row(static_cast<size_t>(most) + 1, quorl::bdd_false());
  row[0] = quorl::bdd_true();
  for (size_t i = xs.size(); i-- > 0;)
    for (size_t j = static_cast<size_t>(most); j >= 1; --j) row[j] = quorl::ite(xs[i], row[j - 1], row[j]);
  return row;
}

// While the diagrams are small, the next automatic reordering comes once
// they have grown by a quarter since the last one, not doubled. Words
// compared bit by bit, each pair of words on variables of its own declared
// word by word at the bottom of the order, double at each bit until
// sifting interleaves them (a reordering that gains much): with a quarter's
// growth every comparator is caught while it is built, even when those
// already built are four times its largest size, so that every one ends
// interleaved.
TEST(CxxAutoReorderTrigger, SmallDiagramsAreReorderedAgainAfterGrowingByAQuarter) {
  constexpr int kWords = 24, kBits = 6;
  quorl::Manager m(siftingFrom(50));
  std::vector<quorl::Bdd> kept;
  for (int w = 0; w < kWords; ++w) {
    std::vector<quorl::Bdd> a, b;
    for (int i = 0; i < kBits; ++i) a.push_back(quorl::var("a" + std::to_string(w) + "_" + std::to_string(i)));
    for (int i = 0; i < kBits; ++i) b.push_back(quorl::var("b" + std::to_string(w) + "_" + std::to_string(i)));
    quorl::Bdd eq = quorl::bdd_true();
    for (int i = 0; i < kBits; ++i) eq &= ~(a[static_cast<size_t>(i)] ^ b[static_cast<size_t>(i)]);
    kept.push_back(eq);
  }
  // Interleaved, a comparator has 3 nodes a bit; in the declared order 2^7.
  EXPECT_LE(quorl::node_count(kept), static_cast<std::size_t>(kWords * (3 * kBits + 4)));
  EXPECT_GE(quorl::reorder_stats().reorderings, kWords / 2);
  EXPECT_QUORL_INVARIANTS();
}

// A reordering that finds (almost) nothing to remove leaves the next one
// for when the diagrams have grown fourfold: diagrams that grow in a way no
// order undoes are sifted a few times, not at every quarter's growth.
TEST(CxxAutoReorderTrigger, ReorderingsThatFindLittleComeAgainAtFourTimesTheNodes) {
  constexpr int kNumVars = 120, kFirst = 80;
  quorl::Manager m(siftingFrom(kFirst));
  const std::vector<quorl::Bdd> x = freshVars(kNumVars);
  std::vector<int64_t> before, after;
  quorl::watch_work([&](const quorl::WorkEvent &e) {
    if (e.kind == quorl::WorkEvent::Kind::ReorderEnd) {
      before.push_back(e.before - kNumVars);
      after.push_back(e.after - kNumVars);
    }
  }, INT32_MAX);
  std::vector<quorl::Bdd> kept;
  for (int k = 1; k <= 60; ++k) kept.push_back(atLeast(x, k)[static_cast<size_t>(k)]);
  quorl::watch_work({});
  ASSERT_GT(static_cast<int64_t>(quorl::node_count(kept)), 50 * kFirst);
  ASSERT_GE(after.size(), 2u);
  EXPECT_LE(after.size(), 4u);
  for (size_t r = 0; r < after.size(); ++r) EXPECT_EQ(after[r], before[r]) << "reordering " << r;
  for (size_t r = 1; r < after.size(); ++r) {
    EXPECT_GT(before[r], 4 * after[r - 1]) << "reordering " << r;
    EXPECT_LE(before[r], 4 * after[r - 1] + after[r - 1] / 4) << "reordering " << r;
  }
  EXPECT_QUORL_INVARIANTS();
}

TEST(CxxReorderOptions, OutOfRangeSettingsThrow) {
  quorl::ManagerOptions o;
  o.reorderFirst = 0;
  EXPECT_THROW(quorl::Manager m(o), std::invalid_argument);
  o.reorderFirst = 10;
  o.maxGrowth = 0.9;
  EXPECT_THROW(quorl::Manager m(o), std::invalid_argument);
}

} // namespace
