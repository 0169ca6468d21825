// Table statistics and diagram measures: the figures after start-up, the
// hash-chain figures (the accessors' and Quorl_ListStats's), the measures
// of small and random diagrams, and the selection traversals with the
// stamps they must give back.
#include "opsTestSupport.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

using namespace ops_test;
using quorl_test::sameEdge;

namespace {

// The chain figures, from a walk of the bucket array made here.
struct Chains {
  int32_t used = 0, longest = 0;
  float average = 0.0f;
  static Chains walk() {
    Chains c;
    float sum = 0.0f;
    for (int32_t i = 0; i < quorlNodeTable.size; ++i) {
      int32_t length = 0;
      for (const Quorl_Node *n = quorlNodeTable.table[i]; n; n = n->next) ++length;
      if (length == 0) continue;
      ++c.used;
      if (length > c.longest) c.longest = length;
      sum += static_cast<float>(length);
    }
    c.average = sum / static_cast<float>(c.used);
    return c;
  }
};

// The accessors' figures and Quorl_ListStats's, to the bit.
void expectChainFigures(const Chains &expected) {
  EXPECT_EQ(Quorl_ListUsed(), expected.used);
  EXPECT_EQ(Quorl_ListMaxLength(), expected.longest);
  EXPECT_EQ(Quorl_ListAvgLength(), expected.average);
  const Quorl_ListFigures f = Quorl_ListStats();
  EXPECT_EQ(f.used, expected.used);
  EXPECT_EQ(f.longest, expected.longest);
  EXPECT_EQ(f.average, expected.average);
}

// The bucket of the node (v, pf, pt), pt unmarked: the low 32 bits of both
// addresses plus v, modulo size; bucket 0 is not used and gives 1.
uint32_t bucketOf(int32_t v, const Quorl_Node *pf, const Quorl_Node *pt) {
  uint32_t h = (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pf)) +
                static_cast<uint32_t>(v) +
                static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pt))) %
               static_cast<uint32_t>(quorlNodeTable.size);
  return h == 0 ? 1 : h;
}

// Measures computed here, by walks over the diagram.
void distinctNodes(const Quorl_Node *n, std::set<const Quorl_Node *> &seen) {
  if (!n || !seen.insert(n).second) return;
  distinctNodes(n->elseEdge.p, seen);
  distinctNodes(n->thenEdge.p, seen);
}
int32_t longestPath(const Quorl_Node *n) {
  if (!n) return 0;
  return 1 + std::max(longestPath(n->elseEdge.p), longestPath(n->thenEdge.p));
}
void depthSum(const Quorl_Node *n, int32_t depth, float &sum, int32_t &visits) {
  if (!n) return;
  sum += static_cast<float>(depth);
  ++visits;
  depthSum(n->elseEdge.p, depth + 1, sum, visits);
  depthSum(n->thenEdge.p, depth + 1, sum, visits);
}

// The stamps of every node reachable from f.
std::map<const Quorl_Node *, int32_t> stampsBelow(Quorl_Edge f) {
  std::set<const Quorl_Node *> nodes;
  distinctNodes(f.p, nodes);
  std::map<const Quorl_Node *, int32_t> stamps;
  for (const Quorl_Node *n : nodes) stamps[n] = n->count;
  return stamps;
}

using StatisticsTest = DefaultManager;

template <int32_t N> class Buckets : public DefaultManager {
protected:
  int32_t blockSize() const override { return N; }
};
using ThreeBuckets = Buckets<3>;
using SevenBuckets = Buckets<7>;
using ElevenBuckets = Buckets<11>;

} // namespace

TEST_F(SevenBuckets, FiguresRightAfterStartUp) {
  EXPECT_EQ(Quorl_NodeTableSize(), 7);
  EXPECT_EQ(Quorl_NodeTableGenerated(), 7);
  EXPECT_EQ(Quorl_NodeTableNum(), 1);
  EXPECT_EQ(Quorl_NodeTableNumF(), 1);
  EXPECT_EQ(Quorl_NodeTableMax(), 1);
  EXPECT_EQ(Quorl_NodeTableBlockNumber(), 1);
  EXPECT_EQ(Quorl_NodeTableFOA(), 0);
  EXPECT_EQ(Quorl_NodeTableCompare(), 0);
  EXPECT_EQ(Quorl_NodeTableAdd(), 0);
  EXPECT_EQ(Quorl_NodeTableGarbage(), 0);
  EXPECT_EQ(Quorl_IteCacheFind(), 0);
  EXPECT_EQ(Quorl_IteCacheOverwrite(), 0);
  EXPECT_EQ(quorlIteCache.search, 0);
  // The constant node stands in slot size and is in no chain.
  ASSERT_EQ(quorlNodeTable.table[quorlNodeTable.size], quorl_termTrue.p);
  EXPECT_EQ(Quorl_ListUsed(), 0);
  EXPECT_EQ(Quorl_ListMaxLength(), 0);
  EXPECT_TRUE(std::isnan(Quorl_ListAvgLength()));
  const Quorl_ListFigures f = Quorl_ListStats();
  EXPECT_EQ(f.used, 0);
  EXPECT_EQ(f.longest, 0);
  EXPECT_TRUE(std::isnan(f.average));
}

// Nodes placed in chains known from the hash: with three buckets, slot 1
// takes the residues 0 and 1 and slot 2 the residue 2, so any three
// consecutive variable indices over the same successors fill one chain of
// two and one of one.
TEST_F(ThreeBuckets, ChainFiguresOfNodesInKnownChains) {
  const Quorl_Node *one = quorl_termTrue.p;
  std::map<uint32_t, int> predicted;
  for (const char *name : {"a", "b", "c"}) {
    Quorl_Edge v = Quorl_FoaTerminal(name);
    ++predicted[bucketOf(Quorl_GetVariable(v), one, one)];
  }
  ASSERT_EQ(predicted.size(), 2u);
  EXPECT_EQ(Quorl_ListUsed(), 2);
  EXPECT_EQ(Quorl_ListMaxLength(), 2);
  EXPECT_EQ(Quorl_ListAvgLength(), 1.5f);
  expectChainFigures(Chains::walk());
}

TEST_F(ElevenBuckets, ChainFiguresFollowNodesMadeWithFoaNode) {
  // Variables and further nodes built directly, each in the bucket the hash
  // gives: the figures follow from the predicted buckets.
  std::vector<Quorl_Edge> vars;
  for (const char *name : {"a", "b", "c", "d"}) vars.push_back(Quorl_FoaTerminal(name));
  const Quorl_Edge &T = quorl_termTrue, &F = quorl_termFalse;
  const Quorl_Edge b = vars[1], c = vars[2], d = vars[3];
  std::vector<Quorl_Edge> made = {
      Quorl_FoaNode(1, Quorl_NOT(b), b), Quorl_FoaNode(1, c, b),
      Quorl_FoaNode(2, F, d),            Quorl_FoaNode(3, d, T),
      Quorl_FoaNode(1, T, Quorl_NOT(c)),
  };
  std::map<uint32_t, int> predicted;
  for (Quorl_Edge v : vars) ++predicted[bucketOf(v.p->v, v.p->elseEdge.p, v.p->thenEdge.p)];
  for (Quorl_Edge n : made) ++predicted[bucketOf(n.p->v, n.p->elseEdge.p, n.p->thenEdge.p)];
  Chains expected;
  float sum = 0.0f;
  for (const auto &[slot, count] : predicted) {
    ++expected.used;
    expected.longest = std::max(expected.longest, count);
    sum += static_cast<float>(count);
    for (const Quorl_Node *n = quorlNodeTable.table[slot]; n; n = n->next) --predicted[slot];
    EXPECT_EQ(predicted[slot], 0) << "slot " << slot;
  }
  expected.average = sum / static_cast<float>(expected.used);
  EXPECT_EQ(sum, 9.0f);
  expectChainFigures(expected);
}

TEST_F(SevenBuckets, ChainFiguresMatchAWalkOfTheBuckets) {
  // Seven buckets and many nodes: long chains, which collections shorten.
  std::vector<Quorl_Edge> v;
  for (int i = 1; i <= 8; ++i) v.push_back(Quorl_FoaTerminal(("v" + std::to_string(i)).c_str()));
  expectChainFigures(Chains::walk());
  std::mt19937 rng(5);
  std::vector<Quorl_Edge> pool = v;
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 40; ++i) {
      Quorl_Edge p = pool[rng() % pool.size()], q = pool[rng() % pool.size()];
      pool.push_back(rng() & 1 ? XOR(p, q) : AND(p, Quorl_NOT(q)));
    }
    expectChainFigures(Chains::walk());
    pool.resize(v.size() + 10);
    Quorl_IncCounter();
    for (Quorl_Edge e : pool) Quorl_Fresh(e);
    Quorl_Garbage();
    expectChainFigures(Chains::walk());
  }
  EXPECT_GT(Quorl_ListMaxLength(), 1);
}

// Long chains (seven buckets), then short ones with most buckets empty
// after the table grows, where the lanes of Quorl_ListStats skip far.
TEST_F(SevenBuckets, ChainFiguresAfterTheTableIsResized) {
  std::vector<Quorl_Edge> fs;
  for (int i = 0; i < 10; ++i) fs.push_back(Quorl_FoaTerminal(("v" + std::to_string(i)).c_str()));
  std::mt19937 rng(11);
  for (int k = 0; k < 300; ++k) {
    const Quorl_Edge f = fs[rng() % fs.size()], g = fs[rng() % fs.size()],
                     h = fs[rng() % fs.size()];
    fs.push_back(Quorl_ITE(f, rng() % 2 ? g : Quorl_NOT(g), h));
  }
  ASSERT_GT(Quorl_NodeTableNum(), 1000);
  expectChainFigures(Chains::walk());
  for (int32_t buckets : {1009, 100003}) {
    SCOPED_TRACE(buckets);
    ASSERT_EQ(Quorl_ResizeUniqueTable(buckets), 0);
    expectChainFigures(Chains::walk());
  }
}

TEST_F(StatisticsTest, MeasuresOfSmallDiagrams) {
  Quorl_Edge x = Quorl_FoaTerminal("x");
  Quorl_Edge y = Quorl_FoaTerminal("y");
  struct Case {
    const char *what;
    Quorl_Edge f;
    int32_t number, maxLevel;
    float avgLevel;
  };
  const Case cases[] = {
      {"true", quorl_termTrue, 1, 1, 1.0f},
      {"false", quorl_termFalse, 1, 1, 1.0f},
      {"one variable", x, 2, 2, 5.0f / 3.0f},
      {"conjunction", AND(x, y), 3, 3, 11.0f / 5.0f},
      {"exclusive or", XOR(x, y), 3, 3, 17.0f / 7.0f},
  };
  for (const Case &c : cases) {
    for (Quorl_Edge e : {c.f, Quorl_NOT(c.f)}) {
      SCOPED_TRACE(testing::Message() << c.what << (e.mark == c.f.mark ? "" : ", complemented"));
      const auto stamps = stampsBelow(e);
      EXPECT_EQ(Quorl_NodeNumber(e), c.number);
      EXPECT_EQ(Quorl_NodeMaxLevel(e), c.maxLevel);
      EXPECT_EQ(Quorl_NodeAvgLevel(e), c.avgLevel);
      EXPECT_EQ(stampsBelow(e), stamps) << "the count left stamps changed";
    }
  }
  EXPECT_EQ(quorl_termTrue.p->count, 0);
  EXPECT_EQ(5.0f / 3.0f, 1.6666666f);

  const auto stamps = stampsBelow(AND(x, y));
  EXPECT_EQ(Quorl_NodeNumber(quorl_termNull), 0);
  EXPECT_EQ(Quorl_NodeMaxLevel(quorl_termNull), 0);
  EXPECT_TRUE(std::isnan(Quorl_NodeAvgLevel(quorl_termNull)));
  Quorl_NodeSelect(quorl_termNull);
  Quorl_NodeRepair(quorl_termNull);
  EXPECT_EQ(stampsBelow(AND(x, y)), stamps);
  EXPECT_QUORL_INVARIANTS();
}

TEST_F(StatisticsTest, MeasuresOfRandomDiagramsMatchWalksOfTheirOwn) {
  std::vector<Quorl_Edge> pool;
  for (int i = 1; i <= 9; ++i) pool.push_back(Quorl_FoaTerminal(("v" + std::to_string(i)).c_str()));
  std::mt19937 rng(11);
  for (int i = 0; i < 150; ++i) {
    Quorl_Edge p = pool[rng() % pool.size()], q = pool[rng() % pool.size()],
               r = pool[rng() % pool.size()];
    pool.push_back(Quorl_ITE(p, rng() & 1 ? q : Quorl_NOT(q), r));
  }
  // Half of them obsolete: the measures run on any edge.
  Quorl_IncCounter();
  for (size_t i = 0; i < pool.size(); i += 2) Quorl_Fresh(pool[i]);
  for (Quorl_Edge f : pool) {
    std::set<const Quorl_Node *> nodes;
    distinctNodes(f.p, nodes);
    float sum = 0.0f;
    int32_t visits = 0;
    depthSum(f.p, 1, sum, visits);
    const auto stamps = stampsBelow(f);
    EXPECT_EQ(Quorl_NodeNumber(f), static_cast<int32_t>(nodes.size()));
    EXPECT_EQ(Quorl_NodeMaxLevel(f), longestPath(f.p));
    EXPECT_EQ(Quorl_NodeAvgLevel(f), sum / static_cast<float>(visits));
    EXPECT_EQ(Quorl_NodeAvgLevel(Quorl_NOT(f)), Quorl_NodeAvgLevel(f));
    EXPECT_EQ(stampsBelow(f), stamps);
  }
  EXPECT_QUORL_INVARIANTS();
}

TEST_F(StatisticsTest, SelectionAndRepairGiveBackEveryStamp) {
  Quorl_Edge x = Quorl_FoaTerminal("x");
  Quorl_Edge y = Quorl_FoaTerminal("y");
  Quorl_Edge z = Quorl_FoaTerminal("z");
  Quorl_Edge w = Quorl_FoaTerminal("w");
  Quorl_Edge permanent = XOR(z, w);
  Quorl_Fortify(permanent);
  Quorl_IncCounter();
  Quorl_IncCounter();  // the alive nodes carry generation 3
  Quorl_Edge f = Quorl_ITE(x, AND(y, permanent), OR(Quorl_NOT(y), w));
  f = Quorl_NOT(f);
  const auto stamps = stampsBelow(f);
  int permanents = 0, alive = 0;
  for (const auto &[n, stamp] : stamps) {
    if (stamp == 0) ++permanents;
    if (stamp == 3) ++alive;
  }
  ASSERT_GT(permanents, 2);
  ASSERT_GT(alive, 1);
  ASSERT_EQ(permanents + alive, static_cast<int>(stamps.size()));

  Quorl_NodeSelect(f);
  for (const auto &[n, stamp] : stamps) {
    Quorl_Edge e{const_cast<Quorl_Node *>(n), 0};
    EXPECT_TRUE(Quorl_isSelected(e));
    EXPECT_FALSE(Quorl_isOK(e));
    EXPECT_EQ(n->count, ~stamp);
  }
  Quorl_NodeRepair(f);
  EXPECT_EQ(stampsBelow(f), stamps);
  EXPECT_QUORL_INVARIANTS();

  // The count selects and repairs by itself.
  EXPECT_EQ(Quorl_NodeNumber(f), static_cast<int32_t>(stamps.size()));
  EXPECT_EQ(stampsBelow(f), stamps);
}

TEST_F(StatisticsTest, RepairStopsAtAnUnselectedRoot) {
  Quorl_Edge x = Quorl_FoaTerminal("x");
  Quorl_Edge y = Quorl_FoaTerminal("y");
  Quorl_Edge z = Quorl_FoaTerminal("z");
  // The root's two successors are the node of y AND z, with either mark;
  // below it lies z's node, which is selected here on its own.
  Quorl_Edge yz = AND(y, z);
  Quorl_Edge f = XOR(x, yz);
  ASSERT_EQ(Quorl_GetThen(f).p, yz.p);
  ASSERT_EQ(Quorl_GetElse(f).p, yz.p);
  const int32_t rootStamp = f.p->count, yzStamp = yz.p->count;
  Quorl_NodeSelect(z);
  ASSERT_TRUE(Quorl_isSelected(z));

  Quorl_NodeRepair(f);
  EXPECT_EQ(f.p->count, rootStamp);
  EXPECT_EQ(yz.p->count, yzStamp);
  EXPECT_TRUE(Quorl_isSelected(z));
  EXPECT_TRUE(Quorl_isSelected(quorl_termTrue));

  Quorl_NodeRepair(z);
  EXPECT_EQ(z.p->count, 0);
  EXPECT_EQ(quorl_termTrue.p->count, 0);
  EXPECT_QUORL_INVARIANTS();
}
