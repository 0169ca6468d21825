// The persistent computed tables of the memoised operations: results kept
// across calls must never outlive the nodes they mention, a hit must bring an
// obsolete result back into the current generation, and a new manager must
// not meet the entries of the last one.
#include "cxxTestSupport.h"

#include "../../src/cxx/computedTable.hpp"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using cxx_test::TwelveVariablesTinyPool;
using cxx_test::TwelveVariables;
using cxx_test::kRows;
using cxx_test::kVars;
using cxx_test::Table;
using quorl::Bdd;
using quorl_test::restrictTable;

// Truth tables of the operations checked here, with fixed sets and maps so
// that every call uses the same numbers in the tables.
const std::vector<int> kSet = {2, 5, 7, 11};

// f with h in the place of x3 and x1 in the place of x5.
Table substituteTable(const Table &tf, const Table &th) {
  Table r;
  for (unsigned a = 0; a < kRows; ++a) {
    unsigned b = th[a] ? a | 4u : a & ~4u;
    b = (a & 1u) ? b | 16u : b & ~16u;
    r[a] = tf[b];
  }
  return r;
}

class MemoSmallPool : public TwelveVariablesTinyPool {
protected:
  // Runs every operation on f, g, h and compares it with its truth table.
  void check(const Bdd &f, const Bdd &g, const Bdd &h, const Table &tf, const Table &tg,
             const Table &th) {
    EXPECT_EQ(tableOf(quorl::and_exists(f, g, kSet)), existsTable(tf & tg, kSet));
    EXPECT_EQ(tableOf(quorl::and_exists(g, f, quorl::cube(kSet))), existsTable(tf & tg, kSet));
    EXPECT_EQ(tableOf(quorl::exists(f, kSet)), existsTable(tf, kSet));
    EXPECT_EQ(tableOf(quorl::forall(g, kSet)), forallTable(tg, kSet));
    EXPECT_EQ(tableOf(quorl::substitute(f, {{3, h}, {5, x[0]}})), substituteTable(tf, th));
    EXPECT_EQ(tableOf(f.restrict(7, true)), restrictTable(tf, 7, true));
    EXPECT_EQ(tableOf(g.restrict(7, false)), restrictTable(tg, 7, false));
    Table hi = restrictTable(tf, 4, true), lo = restrictTable(tf, 4, false), composed;
    for (unsigned a = 0; a < kRows; ++a) composed[a] = th[a] ? hi[a] : lo[a];
    EXPECT_EQ(tableOf(f.compose(4, h)), composed);
    const Bdd care = g | h;
    const Table tc = tg | th;
    EXPECT_EQ(tableOf(quorl::constrain(f, care)) & tc, tf & tc);
    EXPECT_EQ(tableOf(quorl::restrict(f, care)) & tc, tf & tc);
  }
};

// Each round's diagrams are dropped and collected, so the next round's nodes
// take their addresses: an entry that survived the collection would be hit
// with operands that are other functions.
TEST_F(MemoSmallPool, EntriesNeverOutliveACollectionThatFreesTheirNodes) {
  std::mt19937 rng(11);
  const int32_t collections = Quorl_NodeTableGarbage();
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    Table tf = randomTable(rng), tg = randomTable(rng), th = randomTable(rng, 0.3);
    Bdd f = fromTable(tf), g = fromTable(tg), h = fromTable(th);
    check(f, g, h, tf, tg, th);
    // The same calls again, now answered from the tables.
    check(f, g, h, tf, tg, th);
    EXPECT_QUORL_INVARIANTS();
    quorl::new_generation();
    quorl::collect();
  }
  EXPECT_GE(Quorl_NodeTableGarbage() - collections, 30);
}

// The entry for f under the map {x3 -> h} holds a result that stays alive
// while h is freed; the next node made takes h's address (and h2 has h's
// mark), but it is another function and so another map.
TEST_F(MemoSmallPool, ASubstitutionForgetsAFunctionThatACollectionFrees) {
  struct Case {
    const char *name;
    std::function<Bdd()> first, second;
  };
  const Case cases[] = {
      {"x1 AND x2, then x1 OR x2", [&] { return x[0] & x[1]; }, [&] { return x[0] | x[1]; }},
      {"x1 XOR x2, then x1 NAND x2", [&] { return x[0] ^ x[1]; }, [&] { return ~(x[0] & x[1]); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bdd f = x[2] & x[11];
    Bdd h = c.first();
    Bdd r = quorl::substitute(f, {{3, h}});
    EXPECT_EQ(r, h & x[11]);
    quorl::new_generation({f, r});
    quorl::collect();
    Bdd h2 = c.second();
    EXPECT_EQ(quorl::substitute(f, {{3, h2}}), h2 & x[11]);
    EXPECT_EQ(quorl::substitute(r, {{12, x[0]}}), r.restrict(12, true) & x[0]);
    EXPECT_QUORL_INVARIANTS();
  }
}

// A hit may find a result of an earlier generation that no collection has
// freed yet: it must come back alive, or the next collection frees it.
TEST_F(TwelveVariables, AHitRefreshesAnObsoleteResult) {
  std::mt19937 rng(12);
  // Below and above the parity of x1, x3 and x9, so that no result is a
  // constant or a variable (those are permanent).
  Table parity;
  for (unsigned a = 0; a < kRows; ++a) parity[a] = ((a >> 0) ^ (a >> 2) ^ (a >> 8)) & 1u;
  Table tf = randomTable(rng) & parity, tg = randomTable(rng) | parity;
  Table th = randomTable(rng, 0.3);
  Bdd f = fromTable(tf), g = fromTable(tg), h = fromTable(th);
  struct Case {
    const char *name;
    std::function<Bdd()> op;
    Table expected;
  };
  const Case cases[] = {
      {"and_exists", [&] { return quorl::and_exists(f, g, kSet); }, existsTable(tf & tg, kSet)},
      {"exists", [&] { return quorl::exists(f, kSet); }, existsTable(tf, kSet)},
      {"forall", [&] { return quorl::forall(g, kSet); }, forallTable(tg, kSet)},
      {"substitute", [&] { return quorl::substitute(f, {{3, h}, {5, x[0]}}); },
       substituteTable(tf, th)},
      {"restrict", [&] { return f.restrict(7, true); }, restrictTable(tf, 7, true)},
      {"constrain", [&] { return quorl::constrain(f, x[6]); }, restrictTable(tf, 7, true)},
      {"restrict by a care set", [&] { return quorl::restrict(f, ~x[6]); },
       restrictTable(tf, 7, false)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Only a raw edge keeps the first result, so the new generation makes it
    // obsolete (every Bdd would be refreshed).
    const Quorl_Edge first = c.op().edge();
    quorl::new_generation();
    EXPECT_FALSE(Quorl_isOK(first));
    Bdd again = c.op();
    EXPECT_TRUE(quorl_test::sameEdge(again.edge(), first));
    EXPECT_TRUE(again.is_valid());
    EXPECT_QUORL_INVARIANTS();
    quorl::new_generation();
    fromTable(randomTable(rng)); // garbage for the collection
    quorl::collect();
    EXPECT_EQ(tableOf(again), c.expected);
    EXPECT_QUORL_INVARIANTS();
  }
}

// table_stats counts the look-ups of the layer's table, which does the
// operators' work while the ITE table stays idle; a repeated call is a hit.
TEST_F(TwelveVariables, TableStatsCountTheLookUpsAndHitsOfTheLayersTable) {
  const quorl::TableStats start = quorl::table_stats();
  const int32_t iteLookups = quorlIteCache.search;
  EXPECT_GT(start.entries, 0u);
  EXPECT_EQ(start.bytes, start.entries * 32);
  Bdd f = (x[0] & x[1]) | (x[2] ^ x[3]);
  const quorl::TableStats built = quorl::table_stats();
  EXPECT_GT(built.lookups, start.lookups);
  Bdd again = (x[0] & x[1]) | (x[2] ^ x[3]);
  const quorl::TableStats after = quorl::table_stats();
  EXPECT_EQ(again, f);
  EXPECT_EQ(after.lookups - built.lookups, 3u); // one per operator, each a hit
  EXPECT_EQ(after.hits - built.hits, 3u);
  EXPECT_EQ(quorlIteCache.search, iteLookups);
  EXPECT_EQ(tableOf(quorl::exists(f, kSet)), existsTable(tableOf(f), kSet));
  EXPECT_GT(quorl::table_stats().lookups, after.lookups);
}

// --- Growth -------------------------------------------------------------------

// Misses that make no node are results the table had to build again: after
// as many of them as it has entries it doubles. Returns when it has grown
// to the given entries.
void missUntilTheTableHas(std::size_t entries, Quorl_Edge a, Quorl_Edge b) {
  quorl::detail::Cache &c = quorl::detail::cache();
  Quorl_Edge r;
  for (uint32_t key = 1u << 23; c.entries() < entries; ++key) {
    ASSERT_FALSE(c.find(a, b, key, quorl::detail::kOpXor, r));
    ASSERT_LT(key, 1u << 24) << "the table stayed at " << c.entries() << " entries";
  }
}

// Doubling moves every entry into the larger table: each one the table held
// before is found after, with its result.
TEST_F(TwelveVariables, GrowingTheTableKeepsEveryEntry) {
  quorl::detail::Cache &c = quorl::detail::cache();
  const std::size_t start = c.entries();
  ASSERT_LT(8 * start, c.cap());
  struct Stored {
    Quorl_Edge a, b, r;
    uint32_t key;
  };
  // Operands over distinct nodes, so that the entries spread over the buckets.
  std::vector<Bdd> nodes;
  for (int i = 0; i < kVars; ++i)
    for (int j = i + 1; j < kVars; ++j) nodes.push_back(x[static_cast<std::size_t>(i)] & ~x[static_cast<std::size_t>(j)]);
  std::vector<Stored> held;
  for (std::size_t k = 0; k < start / 2; ++k) {
    const Stored s{nodes[k % nodes.size()].edge(), (~nodes[(k / nodes.size()) % nodes.size()]).edge(),
                   x[k % kVars].edge(), 0};
    c.store(s.a, s.b, s.key, quorl::detail::kOpAnd, s.r);
    held.push_back(s);
  }
  // Those that three others of the same bucket pushed out are gone already.
  Quorl_Edge r;
  std::erase_if(held, [&](const Stored &s) { return !c.find(s.a, s.b, s.key, quorl::detail::kOpAnd, r); });
  ASSERT_GT(held.size(), start / 4);
  missUntilTheTableHas(8 * start, x[0].edge(), x[1].edge());
  for (const Stored &s : held) {
    ASSERT_TRUE(c.find(s.a, s.b, s.key, quorl::detail::kOpAnd, r)) << "key " << s.key;
    EXPECT_TRUE(quorl_test::sameEdge(r, s.r)) << "key " << s.key;
  }
}

// The generalised cofactors depend on the order, and their entries are
// keyed by it: through doublings before and after a reordering, the table
// answers each call as a fresh manager under the running order does, and a
// doubling under one order loses none of its answers.
TEST_F(TwelveVariables, NoResultOfAnEarlierOrderSurvivesTheTablesGrowth) {
  std::mt19937 rng(23);
  std::vector<std::pair<Table, Table>> pairs;
  for (int i = 0; i < 12; ++i) {
    Table c = randomTable(rng, 0.5);
    c[static_cast<std::size_t>(i)] = true; // not false
    pairs.emplace_back(randomTable(rng, 0.5), c);
  }
  std::vector<Bdd> fs, cs;
  for (const auto &[tf, tc] : pairs) {
    fs.push_back(fromTable(tf));
    cs.push_back(fromTable(tc));
  }
  auto cofactors = [&] {
    std::vector<Table> t;
    for (std::size_t i = 0; i < fs.size(); ++i) {
      t.push_back(tableOf(quorl::constrain(fs[i], cs[i])));
      t.push_back(tableOf(quorl::restrict(fs[i], cs[i])));
    }
    return t;
  };
  std::vector<int> order(kVars);
  for (int v = 1; v <= kVars; ++v) order[static_cast<std::size_t>(v - 1)] = kVars + 1 - v;
  // A table large enough for the calls' entries. The answers of the first
  // round are in it (but for the few that a bucket had no room for): a
  // round after three doublings finds them all again, with no more
  // look-ups and misses than the round before them.
  missUntilTheTableHas(16 * quorl::table_stats().entries, x[0].edge(), x[1].edge());
  const std::size_t start = quorl::table_stats().entries;
  const std::vector<Table> first = cofactors();
  auto round = [&](const char *when) {
    const quorl::TableStats before = quorl::table_stats();
    EXPECT_EQ(cofactors(), first) << when;
    const quorl::TableStats after = quorl::table_stats();
    return std::make_pair(after.lookups - before.lookups, after.lookups - after.hits - (before.lookups - before.hits));
  };
  const auto [lookups, misses] = round("before the doublings");
  EXPECT_LE(misses, lookups / 8);
  missUntilTheTableHas(8 * start, x[0].edge(), x[1].edge());
  const auto [lookupsAfter, missesAfter] = round("after them");
  EXPECT_LE(lookupsAfter, lookups);
  EXPECT_LE(missesAfter, misses);

  quorl::set_order(order);
  const std::vector<Table> reordered = cofactors();
  missUntilTheTableHas(16 * start, x[0].edge(), x[1].edge());
  EXPECT_EQ(cofactors(), reordered);

  fs.clear();
  cs.clear();
  restart(false);
  quorl::set_order(order);
  for (const auto &[tf, tc] : pairs) {
    fs.push_back(fromTable(tf));
    cs.push_back(fromTable(tc));
  }
  const std::vector<Table> fresh = cofactors();
  EXPECT_NE(fresh, first); // the order changes some cofactors
  EXPECT_EQ(reordered, fresh);
}

// Without generations nothing is ever freed, so the tables keep every entry
// until the manager ends; the next manager puts other functions at the same
// addresses.
TEST_F(MemoSmallPool, ANewManagerDoesNotUseTheEntriesOfTheLastOne) {
  for (bool cLevel : {false, true}) {
    SCOPED_TRACE(cLevel ? "Quorl_Exit and Quorl_Init" : "a new quorl::Manager");
    std::mt19937 rng(cLevel ? 13 : 14);
    for (int manager = 0; manager < 2; ++manager) {
      for (int round = 0; round < 4; ++round) {
        Table tf = randomTable(rng), tg = randomTable(rng), th = randomTable(rng, 0.3);
        check(fromTable(tf), fromTable(tg), fromTable(th), tf, tg, th);
      }
      EXPECT_QUORL_INVARIANTS();
      if (manager == 0) restart(cLevel);
    }
  }
}

// --- The exact memo of one call --------------------------------------------------

// Weighted sums modulo kMod over 64 variables: [sum of w(v) x_v = r (mod kMod)]
// has up to kMod nodes a level (about two thousand in all) and 2^64 paths.
// The layer's table is at its smallest (2^8 entries), far below the nodes a
// call visits, so nearly every entry is pushed out before it is met again:
// only the call's exact memo (which takes the entries of the call that leave
// the table) keeps the recursion from following every path. Each expected
// result is itself a weighted sum, built directly.
class CallMemoTest : public ::testing::Test {
protected:
  static constexpr int kN = 64;
  static constexpr int kMod = 37;
  using Weights = std::vector<int>; // by variable index 1..kN; 0: not in the sum

  void SetUp() override {
    // The layer's table at its smallest (2^8 entries), while Quorl_ITE keeps
    // its large table (a small one would make ITE itself follow the paths).
    quorl::ManagerOptions o;
    o.tableBytes = 1;
    manager_ = std::make_unique<quorl::Manager>(o);
    for (int i = 1; i <= kN; ++i) x.push_back(quorl::var("v" + std::to_string(i)));
    w.assign(kN + 1, 0);
    for (int v = 1; v <= kN; ++v) w[v] = 1 + (v * 11) % (kMod - 1);
  }
  void TearDown() override {
    x.clear();
    manager_.reset();
  }

  // [sum of ws(v) x_v (mod kMod) is in accept], by Shannon expansion, the
  // variables in index (and order) sequence.
  Bdd weightedSum(const Weights &ws, const std::vector<bool> &accept) const {
    std::vector<std::vector<Bdd>> level(kN + 2, std::vector<Bdd>(kMod));
    for (int r = 0; r < kMod; ++r) level[kN + 1][r] = quorl::constant(accept[r]);
    for (int v = kN; v >= 1; --v)
      for (int r = 0; r < kMod; ++r)
        level[v][r] = ws[v] == 0 ? level[v + 1][r]
                                 : quorl::ite(x[v - 1], level[v + 1][(r + ws[v]) % kMod],
                                              level[v + 1][r]);
    return level[1][0];
  }
  static std::vector<bool> zeroOnly() {
    std::vector<bool> a(kMod, false);
    a[0] = true;
    return a;
  }
  // The residues r for which r plus the weights of some subset of vars is 0.
  std::vector<bool> completable(const std::vector<int> &vars) const {
    std::vector<bool> sums(kMod, false);
    sums[0] = true;
    for (int v : vars) {
      std::vector<bool> next = sums;
      for (int r = 0; r < kMod; ++r)
        if (sums[r]) next[(r + w[v]) % kMod] = true;
      sums = next;
    }
    std::vector<bool> a(kMod, false);
    for (int r = 0; r < kMod; ++r) a[r] = sums[(kMod - r) % kMod];
    return a;
  }
  Weights without(std::vector<int> vars) const {
    Weights ws = w;
    for (int v : vars) ws[v] = 0;
    return ws;
  }

  std::vector<Bdd> x; // x[i - 1] is the variable of index i
  Weights w;

private:
  std::unique_ptr<quorl::Manager> manager_;
};

TEST_F(CallMemoTest, EachCallIsLinearInTheNodesEvenWithTheSmallestTables) {
  const Bdd f = weightedSum(w, zeroOnly());
  ASSERT_GT(quorl::node_count({f}), std::size_t(1500));
  const std::vector<int> set = {5, 13, 21, 29, 37, 45, 53, 63};
  // Pairs of variables exchanged: the sum with their weights exchanged.
  const std::vector<std::pair<int, int>> swaps = {{1, 2}, {20, 22}, {40, 41}, {60, 64}};
  std::vector<std::pair<int, Bdd>> swapMap;
  Weights swapped = w;
  for (auto [a, b] : swaps) {
    swapMap.emplace_back(a, x[b - 1]);
    swapMap.emplace_back(b, x[a - 1]);
    std::swap(swapped[a], swapped[b]);
  }
  std::vector<bool> shifted(kMod, false); // r + w(64) = 0
  shifted[(kMod - w[kN]) % kMod] = true;
  const Bdd quantified = weightedSum(without(set), completable(set));
  struct Case {
    const char *name;
    std::function<Bdd()> op;
    std::function<Bdd()> expected;
  };
  const Case cases[] = {
      {"exists", [&] { return quorl::exists(f, set); }, [&] { return quantified; }},
      {"forall", [&] { return quorl::forall(~f, quorl::cube(set)); },
       [&] { return ~quantified; }},
      // f AND NOT v64, so every pair of the recursion holds a node of f.
      {"and_exists", [&] { return quorl::and_exists(f, ~x[kN - 1], set); },
       [&] {
         std::vector<int> gone = set;
         gone.push_back(kN);
         // Through Quorl_ITE and its large table: the operators outside
         // such a call keep no memo, and the layer's table is tiny here.
         return quorl::ite(x[kN - 1], quorl::bdd_false(),
                           weightedSum(without(gone), completable(set)));
       }},
      {"substitute", [&] { return quorl::substitute(f, swapMap); },
       [&] { return weightedSum(swapped, zeroOnly()); }},
      {"restrict", [&] { return f.restrict(kN, true); },
       [&] { return weightedSum(without({kN}), shifted); }},
      // By the care set v64, both cofactors are that restriction.
      {"constrain", [&] { return quorl::constrain(f, x[kN - 1]); },
       [&] { return weightedSum(without({kN}), shifted); }},
      {"restrict by a care set", [&] { return quorl::restrict(f, x[kN - 1]); },
       [&] { return weightedSum(without({kN}), shifted); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.op(), c.expected());
    EXPECT_QUORL_INVARIANTS();
  }
}

} // namespace
