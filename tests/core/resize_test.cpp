// The extensions of the unique table: Quorl_NextPrime and
// Quorl_ResizeUniqueTable, which rebuilds the bucket array.
#include "coreFixture.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>

using namespace quorl_core;

TEST(NextPrime, RoundsUpToAPrime) {
  const std::pair<int32_t, int32_t> rows[] = {
      {INT32_MIN, 2}, {-1, 2}, {0, 2},         {1, 2},          {2, 2},
      {3, 3},         {4, 5},  {34952, 34961}, {50021, 50021}, {1000000, 1000003},
      {2147483630, INT32_MAX}, {INT32_MAX, INT32_MAX}};
  for (auto [n, prime] : rows) EXPECT_EQ(Quorl_NextPrime(n), prime) << n;
}

namespace {

// Four buckets (all nodes crowd into three chains) and room for every node:
// the tests make nodes of a few variables, remembering the order in which
// each was added.
class CrowdedTable : public Manager {
protected:
  CrowdedTable() : Manager(4, 101, 3) {}

  void SetUp() override {
    Manager::SetUp();
    quorlBlockSize = 64; // later blocks: growth happens too
    for (const char *name : {"a", "b", "c", "d", "e"}) vars.push_back(Quorl_FoaTerminal(name));
    created.assign(vars.begin(), vars.end());
    for (Quorl_Edge &e : created) e.mark = 0;
  }

  // Adds n random nodes over the variables, each below the ones before in the
  // order, and records the new ones.
  void makeNodes(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<Quorl_Edge> pool = {quorl_termTrue, quorl_termFalse};
    for (int32_t v = 5; v >= 1; --v) {
      std::vector<Quorl_Edge> level;
      for (int i = 0; i < n / 5; ++i) {
        Quorl_Edge pf = pool[rng() % pool.size()], pt = pool[rng() % pool.size()];
        int32_t added = quorlNodeTable.add;
        Quorl_Edge r = Quorl_FoaNode(v, pf, pt);
        if (quorlNodeTable.add != added) created.push_back(edge(r.p));
        level.push_back(r);
      }
      pool.insert(pool.end(), level.begin(), level.end());
    }
  }

  // The chains as the rules require them: by variable index, largest first,
  // then in the order of creation.
  void expectChainsInCreationOrder() {
    std::map<const Quorl_Node *, size_t> age;
    for (size_t i = 0; i < created.size(); ++i) age[created[i].p] = i;
    size_t seen = 0;
    for (int32_t h = 1; h < quorlNodeTable.size; ++h) {
      std::vector<Quorl_Node *> c = chain(h);
      seen += c.size();
      EXPECT_TRUE(std::is_sorted(c.begin(), c.end(), [&](const Quorl_Node *m, const Quorl_Node *n) {
        return m->v != n->v ? m->v > n->v : age.at(m) < age.at(n);
      })) << "chain " << h;
    }
    EXPECT_EQ(seen, created.size());
  }

  std::vector<Quorl_Edge> vars, created;
};

} // namespace

TEST_F(CrowdedTable, RebuildingKeepsEveryNodeFindableAndTheChainsInOrder) {
  makeNodes(400, 1);
  expectChainsInCreationOrder();
  for (int32_t buckets : {1000, 2, 17, 100000, 5}) {
    SCOPED_TRACE(testing::Message() << buckets << " buckets");
    Counters before = counters();
    ASSERT_EQ(Quorl_ResizeUniqueTable(buckets), 0);
    EXPECT_EQ(Quorl_NodeTableSize(), Quorl_NextPrime(buckets));
    before[kSize] = Quorl_NodeTableSize();
    EXPECT_EQ(counters(), before);
    EXPECT_EQ(quorlNodeTable.table[quorlNodeTable.size], quorl_termTrue.p);
    EXPECT_QUORL_INVARIANTS();
    expectChainsInCreationOrder();
    // Every node is found again where its hash now leads; nothing is added.
    for (Quorl_Edge e : created)
      EXPECT_EQ(Quorl_FoaNode(e.p->v, e.p->elseEdge, e.p->thenEdge), e);
    EXPECT_EQ(Quorl_NodeTableAdd(), before[kAdd]);
    // New nodes go behind the older ones of their variable.
    makeNodes(50, static_cast<unsigned>(buckets));
    expectChainsInCreationOrder();
  }
}

TEST_F(CrowdedTable, ObsoleteNodesMoveWithTheRestAndCanBeCollectedLater) {
  makeNodes(200, 2);
  Quorl_IncCounter();
  Quorl_Edge kept = created.back();
  Quorl_Fresh(kept);
  ASSERT_EQ(Quorl_ResizeUniqueTable(301), 0);
  EXPECT_QUORL_INVARIANTS();
  Quorl_Garbage();
  EXPECT_QUORL_INVARIANTS();
  EXPECT_TRUE(Quorl_isOK(kept));
  EXPECT_EQ(Quorl_FoaNode(kept.p->v, kept.p->elseEdge, kept.p->thenEdge), kept);
}

TEST_F(CrowdedTable, NumberingAgainBeforeTheCounterWrapsKeepsTheOrder) {
  quorl_detail::creationCounter = UINT32_MAX - 150;
  makeNodes(400, 3);
  EXPECT_LT(quorl_detail::creationCounter, 1000u);
  ASSERT_EQ(Quorl_ResizeUniqueTable(7), 0);
  expectChainsInCreationOrder();
}

TEST_F(CrowdedTable, ARefusedRebuildChangesNothing) {
  makeNodes(100, 4);
  Counters before = counters();
  Quorl_Node **table = quorlNodeTable.table;
  for (int32_t buckets : {1, 0, -5}) EXPECT_EQ(Quorl_ResizeUniqueTable(buckets), -1);
#ifndef QUORL_TEST_ASAN
  quorl_test::ChildResult r = quorl_test::runInChild(
      [] { _exit(Quorl_ResizeUniqueTable(INT32_MAX) == -1 ? 0 : 1); }, 1ull << 30);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, 0) << "a bucket array beyond the address-space limit was allocated";
#endif
  EXPECT_EQ(counters(), before);
  EXPECT_EQ(quorlNodeTable.table, table);
  expectChainsInCreationOrder();
}

namespace {

// Variable t on top and, below it, variables x0 .. x(n-1), whose nodes are
// consecutive records of the first block; then nodes of t over pairs of
// them. In the mirror pairs (x(i), x(n-1-i)) the else child rises by a
// record where the then child falls by one, so that the classic index, the
// sum of their addresses, puts all of them into one chain.
class MirrorPairs : public Manager {
protected:
  static constexpr int kVars = 2400;
  MirrorPairs() : Manager(4099, 101, 3) {}

  void SetUp() override {
    Manager::SetUp();
    makeVariables();
  }

  void makeVariables() {
    t = Quorl_FoaTerminal("t").p->v;
    x.clear();
    for (int i = 0; i < kVars; ++i) x.push_back(edge(Quorl_FoaTerminal(("x" + std::to_string(i)).c_str()).p));
    ASSERT_EQ(reinterpret_cast<char *>(x.back().p) - reinterpret_cast<char *>(x[0].p),
              static_cast<std::ptrdiff_t>((kVars - 1) * sizeof(Quorl_Node)))
        << "the variables' nodes are not consecutive records";
  }

  // Nodes of t over the pairs (x(i), x(n-1-i)), i from first to last - 1.
  std::vector<Quorl_Edge> mirrorNodes(int first, int last) {
    std::vector<Quorl_Edge> made;
    for (int i = first; i < last; ++i) made.push_back(Quorl_FoaNode(t, x[i], x[kVars - 1 - i]));
    return made;
  }

  // Every node stands in the chain of the classic index for the table's size.
  static void expectClassicSlots() {
    for (int32_t h = 1; h < quorlNodeTable.size; ++h)
      for (Quorl_Node *n : chain(h)) ASSERT_EQ(slotOf(n->v, n->elseEdge.p, n->thenEdge.p), h);
  }

  int32_t t = 0;
  std::vector<Quorl_Edge> x;
};

} // namespace

TEST_F(MirrorPairs, ARebuildSpreadsCrowdedChainsForGoodAndAFreshManagerHashesAsBefore) {
  std::vector<Quorl_Edge> made = mirrorNodes(0, kVars / 4);
  ASSERT_GE(Quorl_ListMaxLength(), kVars / 4) << "the mirror pairs do not share a chain";

  ASSERT_EQ(Quorl_ResizeUniqueTable(8 * 4099), 0);
  EXPECT_QUORL_INVARIANTS(); // every node in the slot of the index in force
  EXPECT_LE(Quorl_ListMaxLength(), 3);
  const int32_t added = Quorl_NodeTableAdd();
  for (Quorl_Edge e : made) EXPECT_EQ(Quorl_FoaNode(t, e.p->elseEdge, e.p->thenEdge), e);
  EXPECT_EQ(Quorl_NodeTableAdd(), added);

  // New nodes follow the same index, and so does every later rebuild and a
  // reordering's, although the chains no longer look crowded.
  std::vector<Quorl_Edge> more = mirrorNodes(kVars / 4, kVars / 2);
  ASSERT_EQ(Quorl_ResizeUniqueTable(64 * 4099), 0);
  EXPECT_QUORL_INVARIANTS();
  EXPECT_LE(Quorl_ListMaxLength(), 3);
  made.insert(made.end(), more.begin(), more.end());
  Quorl_SwapLevels(0, made.data(), static_cast<int32_t>(made.size()));
  EXPECT_QUORL_INVARIANTS();
  EXPECT_LE(Quorl_ListMaxLength(), 3);

  // A manager started afresh uses the classic index until a rebuild finds
  // its chains crowded.
  restart(4099, 101, 3);
  makeVariables();
  mirrorNodes(0, kVars / 4);
  expectClassicSlots();
  EXPECT_GE(Quorl_ListMaxLength(), kVars / 4);
}

TEST_F(MirrorPairs, ARebuildOfUncrowdedChainsKeepsTheClassicIndex) {
  // Pairs of neighbours: both children rise together, and their sums spread.
  for (int i = 0; i + 1 < kVars; ++i) Quorl_FoaNode(t, x[i], x[i + 1]);
  for (int32_t buckets : {8 * 4099, 1009, 100003}) {
    SCOPED_TRACE(buckets);
    ASSERT_EQ(Quorl_ResizeUniqueTable(buckets), 0);
    expectClassicSlots();
  }
}

// The remainder the tables' slots are taken by, without a division: equal to
// x % d for divisors small and large, at the edges of x, and after the
// divisor changes back and forth.
TEST(Remainder, IsTheRemainderOfTheDivision) {
  std::mt19937 rng(5);
  quorl_detail::Remainder r;
  const uint32_t divisors[] = {1, 2, 3, 7, 4093, 65537, 2096057, 2147483647u, 4294967291u, 4294967295u, 7};
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t d : divisors) {
      std::vector<uint32_t> xs = {0, 1, d - 1, d, d + 1, 2 * d - 1, 4294967295u, 4294967294u};
      for (int i = 0; i < 1000; ++i) xs.push_back(static_cast<uint32_t>(rng()));
      for (uint32_t x : xs) ASSERT_EQ(r.of(x, d), x % d) << x << " mod " << d;
    }
  }
}
