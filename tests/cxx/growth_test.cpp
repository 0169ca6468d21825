// The Manager's unique table grows with the work: chains stay short, every
// rebuild keeps the chain rules, and sizes are rounded to primes.
#include "cxxTestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using quorl::Bdd;

// A token ring of n cells with k tokens: the transition relation over
// interleaved present (x) and next (y) variables, and the states reachable
// from the first k cells holding the tokens, by image computation.
struct Ring {
  int n;
  std::vector<Bdd> x, y;

  explicit Ring(int cells) : n(cells) {
    for (int i = 0; i < n; ++i) {
      x.push_back(quorl::var("x" + std::to_string(i)));
      y.push_back(quorl::var("y" + std::to_string(i)));
    }
  }
  // Runs every operation through visit, so a test can look at the table
  // between any two.
  Bdd reachable(int k, const std::function<void()> &visit) const {
    Bdd trans = quorl::bdd_false();
    for (int i = 0; i < n; ++i) {
      const int j = (i + 1) % n;
      Bdd move = x[i] & ~x[j] & ~y[i] & y[j];
      for (int m = 0; m < n; ++m)
        if (m != i && m != j) {
          move &= x[m].iff(y[m]);
          visit();
        }
      trans |= move;
      visit();
    }
    std::vector<int> present;
    std::vector<std::pair<int, Bdd>> rename;
    for (int i = 0; i < n; ++i) {
      present.push_back(x[i].top_var());
      rename.emplace_back(y[i].top_var(), x[i]);
    }
    Bdd reached = quorl::bdd_true();
    for (int i = 0; i < n; ++i) reached &= i < k ? x[i] : ~x[i];
    for (Bdd frontier = reached; !frontier.is_false();) {
      frontier = quorl::substitute(quorl::and_exists(frontier, trans, present), rename) - reached;
      reached |= frontier;
      visit();
    }
    return reached;
  }
};

std::unique_ptr<quorl::Manager> start(int32_t buckets, bool grow) {
  quorl::ManagerOptions o;
  o.blockSize = buckets;
  o.iteCacheSize = 4093;
  o.growTable = grow;
  return std::make_unique<quorl::Manager>(o);
}

TEST(TableGrowth, ChainsStayShortAndKeepTheirRulesThroughEveryRebuild) {
  auto m = start(101, true);
  Ring ring(20);
  int32_t size = Quorl_NodeTableSize();
  int rebuilds = 0;
  const Bdd reached = ring.reachable(10, [&] {
    if (Quorl_NodeTableSize() == size) return;
    // Grown by the operation just done: about twice at least, to a prime.
    EXPECT_GE(Quorl_NodeTableSize(), 2 * size);
    EXPECT_EQ(Quorl_NextPrime(Quorl_NodeTableSize()), Quorl_NodeTableSize());
    size = Quorl_NodeTableSize();
    ++rebuilds;
    EXPECT_QUORL_INVARIANTS();
  });
  // C(20, 10) states over the present variables.
  EXPECT_EQ(quorl::count(reached, ring.n), quorl::BigUint(184756));
  EXPECT_GE(rebuilds, 2);
  EXPECT_LE(Quorl_NodeTableNum(), 2 * Quorl_NodeTableSize());
  EXPECT_LE(Quorl_ListAvgLength(), 2.0f);
  EXPECT_QUORL_INVARIANTS();
}

// The buckets a client gives are kept until twice as many nodes are in
// use; a table the layer sized itself grows once they pass its buckets.
TEST(TableGrowth, BucketsTheClientGaveHoldUntilTwiceAsManyNodesAreInUse) {
  for (const bool given : {true, false}) {
    SCOPED_TRACE(given ? "buckets given" : "buckets of the layer");
    quorl::ManagerOptions o;
    o.blockSize = 1 << 16;
    if (given) o.buckets = 1009;
    quorl::Manager m(o);
    const int32_t buckets = Quorl_NodeTableSize();
    ASSERT_EQ(buckets, given ? 1009 : 4093);
    std::vector<Bdd> v;
    auto grow = [&](int32_t nodes) {
      while (Quorl_NodeTableNum() < nodes) v.push_back(quorl::var("v" + std::to_string(v.size())));
      const Bdd f = v[0] & v[1]; // an operation: a safe point
      EXPECT_TRUE(f.is_valid());
    };
    grow(buckets + buckets / 2);
    if (given) {
      EXPECT_EQ(Quorl_NodeTableSize(), buckets);
    } else {
      EXPECT_GT(Quorl_NodeTableSize(), buckets);
    }
    grow(2 * buckets + 10);
    EXPECT_GT(Quorl_NodeTableSize(), buckets);
    EXPECT_QUORL_INVARIANTS();
  }
}

TEST(TableGrowth, WithGrowthOffTheTableKeepsItsSize) {
  auto m = start(101, false);
  Ring ring(12);
  ring.reachable(6, [] {});
  EXPECT_EQ(Quorl_NodeTableSize(), 101);
  EXPECT_GT(Quorl_NodeTableNum(), 4 * 101);
  EXPECT_QUORL_INVARIANTS();
}

// One call that makes many nodes grows the table inside its own recursion.
TEST(TableGrowth, OneLargeCallGrowsTheTableWhileItRuns) {
  auto m = start(101, true);
  // [sum of w(i) v_i = 0 (mod 13)] for distinct weights over 60 variables,
  // by Shannon expansion from the bottom: 13 nodes a level at most.
  const int n = 60, mod = 13;
  std::vector<Bdd> v;
  for (int i = 0; i < n; ++i) v.push_back(quorl::var("v" + std::to_string(i)));
  std::vector<Bdd> level(mod);
  for (int r = 0; r < mod; ++r) level[static_cast<std::size_t>(r)] = quorl::constant(r == 0);
  for (int i = n - 1; i >= 0; --i) {
    std::vector<Bdd> above(mod);
    for (int r = 0; r < mod; ++r)
      above[static_cast<std::size_t>(r)] =
          quorl::ite(v[static_cast<std::size_t>(i)],
                     level[static_cast<std::size_t>((r + 1 + i % (mod - 1)) % mod)],
                     level[static_cast<std::size_t>(r)]);
    level = above;
  }
  const Bdd f = level[0];
  level.clear();
  // Reversing the order of the variables changes every weight's place: the
  // result is made in one substitution.
  std::vector<std::pair<int, Bdd>> reverse;
  for (int i = 0; i < n; ++i)
    reverse.emplace_back(v[static_cast<std::size_t>(i)].top_var(), v[static_cast<std::size_t>(n - 1 - i)]);
  quorl::new_generation();
  quorl::collect();
  const int32_t before = Quorl_NodeTableSize();
  ASSERT_LE(Quorl_NodeTableNum(), 2 * before);
  const Bdd g = quorl::substitute(f, reverse);
  EXPECT_GT(Quorl_NodeTableSize(), before) << Quorl_NodeTableNum();
  EXPECT_EQ(quorl::substitute(g, reverse), f);
  EXPECT_QUORL_INVARIANTS();
}

TEST(TableGrowth, EverySizeAManagerIsGivenIsRoundedToAPrime) {
  quorl::ManagerOptions o;
  o.blockSize = 1000;
  o.iteCacheSize = 34952;
  o.eaxCacheSize = 0;
  quorl::Manager m(o);
  EXPECT_EQ(Quorl_NodeTableSize(), 1009);
  EXPECT_EQ(quorlBlockSize, 1009);
  EXPECT_EQ(quorlIteCache.size, 34961);
  EXPECT_EQ(quorlEAxCache.size, 0);
}

// With smaller node blocks the manager starts with one block of blockRecords
// records and the buckets asked for, and adds blocks of blockRecords
// records as the work needs them.
TEST(TableGrowth, SmallBlocksStartSmallAndAddBlocksAsTheWorkNeedsThem) {
  quorl::ManagerOptions o;
  o.blockSize = 20000;
  o.buckets = 20000;
  o.blockRecords = 500;
  o.iteCacheSize = 4093;
  o.growTable = false;
  quorl::Manager m(o);
  EXPECT_EQ(Quorl_NodeTableSize(), 20011);
  EXPECT_EQ(Quorl_NodeTableGenerated(), 503);
  EXPECT_EQ(Quorl_NodeTableBlockNumber(), 1);
  EXPECT_EQ(Quorl_NodeTableNum(), 1);
  Ring ring(12);
  const Bdd reached = ring.reachable(6, [] {});
  EXPECT_EQ(quorl::count(reached, ring.n), quorl::BigUint(924)); // C(12, 6)
  EXPECT_GT(Quorl_NodeTableBlockNumber(), 2);
  EXPECT_EQ(Quorl_NodeTableGenerated(), 503 * Quorl_NodeTableBlockNumber());
  EXPECT_EQ(Quorl_NodeTableSize(), 20011);
  EXPECT_QUORL_INVARIANTS();
}

TEST(TableGrowth, SizesOutOfRangeAreRefusedNamingTheOption) {
  struct Row {
    const char *what;
    std::function<void(quorl::ManagerOptions &)> set;
    const char *message; // after "quorl::<op>: "
  } rows[] = {
      {"blockSize 0", [](auto &o) { o.blockSize = 0; }, "blockSize is 0, must be from 2 to 1073741824"},
      {"blockSize negative", [](auto &o) { o.blockSize = -7; }, "blockSize is -7, must be from 2 to 1073741824"},
      {"blockSize 2^31 - 1", [](auto &o) { o.blockSize = INT32_MAX; },
       "blockSize is 2147483647, must be from 2 to 1073741824"},
      {"blockRecords 1", [](auto &o) { o.blockRecords = 1; }, "blockRecords is 1, must be from 2 to 1073741824"},
      {"blockRecords negative", [](auto &o) { o.blockRecords = -1; },
       "blockRecords is -1, must be from 2 to 1073741824"},
      {"iteCacheSize 0", [](auto &o) { o.iteCacheSize = 0; }, "iteCacheSize is 0, must be from 1 to 1073741824"},
      {"eaxCacheSize -1", [](auto &o) { o.eaxCacheSize = -1; }, "eaxCacheSize is -1, must be from 0 to 1073741824"},
      {"tableBytes negative", [](auto &o) { o.tableBytes = -1; }, "tableBytes cannot be negative"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    quorl::ManagerOptions o;
    r.set(o);
    for (const char *op : {"Manager", "startup_bytes"}) {
      try {
        if (op[0] == 'M')
          quorl::Manager m(o);
        else
          (void)quorl::startup_bytes(o);
        ADD_FAILURE() << "no exception from " << op;
      } catch (const std::invalid_argument &e) {
        EXPECT_EQ(e.what(), std::string("quorl::") + op + ": " + r.message);
      }
    }
  }
  // The library's settings were not touched.
  EXPECT_EQ(quorlBlockSize, 50021);
}

// What a Manager takes at its start, and the tables that cannot fit.
TEST(TableGrowth, StartupBytesAreWhatTheManagerTakesAndTablesThatCannotFitThrow) {
  quorl::ManagerOptions o;
  o.blockSize = 1000;
  o.iteCacheSize = 5000;
  o.tableBytes = 1 << 16;
  const int64_t small = quorl::startup_bytes(o);
  // 1009 buckets and records, 5003 ITE entries, one EAx entry, 2^11 entries
  // of the layer's table, and less than a kilobyte besides.
  const int64_t tables = 1010 * int64_t(sizeof(Quorl_Node *)) + 1009 * int64_t(sizeof(Quorl_Node)) +
                         5003 * int64_t(sizeof(Quorl_IteEntry)) + int64_t(sizeof(Quorl_EAxEntry)) +
                         (1 << 16);
  EXPECT_GE(small, tables);
  EXPECT_LT(small, tables + 1024);
  o.iteCacheSize = 1 << 30;
  EXPECT_GT(quorl::startup_bytes(o), int64_t(48) << 30);
#ifndef QUORL_TEST_ASAN // AddressSanitizer's shadow memory needs an unlimited address space
  const quorl_test::ChildResult r = quorl_test::runInChild(
      [] {
        quorl::ManagerOptions big;
        big.iteCacheSize = 1 << 28; // 12 GB, beyond the limit below
        try {
          quorl::Manager m(big);
          _exit(3);
        } catch (const std::bad_alloc &) {
        }
        quorl::Manager m; // the defaults fit
        if (quorl::count(quorl::var("a") | quorl::var("b")) != quorl::BigUint(3)) _exit(4);
      },
      1ull << 30);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, 0) << r.err;
#endif
}

} // namespace
