// Quorl_FoaNode: reduction, complement normal form, find and add along the
// ordered chains, the hash slot, the collection trigger and block growth.
#include "coreFixture.h"

#include <algorithm>
#include <map>

using namespace quorl_core;

using UniqueTable = LargePool;
using UniqueTableOneChain = OneChain;
using UniqueTableTinyPool = TinyPool;
using UniqueTableSlots = Manager;

TEST_F(UniqueTable, EqualChildrenReturnThatEdgeAndOnlyCountTheCall) {
  Quorl_Edge x = Quorl_FoaTerminal("x");
  Quorl_Edge y = Quorl_FoaTerminal("y");
  Quorl_Edge n = Quorl_FoaNode(1, quorl_termFalse, y);
  for (Quorl_Edge e : {quorl_termTrue, quorl_termFalse, x, Quorl_NOT(x), n, Quorl_NOT(n)}) {
    SCOPED_TRACE(testing::Message() << e);
    Counters before = counters();
    EXPECT_EQ(Quorl_FoaNode(1, e, e), e);
    EXPECT_EQ(counters(), plus(before, {{kFoa, 1}}));
  }
}

// A marked then edge moves onto the result: both children complemented give
// the same node with the opposite mark, and no stored then edge is marked.
TEST_F(UniqueTable, ComplementedChildrenShareOneNodeInNormalForm) {
  Quorl_Edge x = Quorl_FoaTerminal("x");
  Quorl_Edge y = Quorl_FoaTerminal("y");
  Quorl_Edge z = Quorl_FoaTerminal("z");
  const Quorl_Edge T = quorl_termTrue, F = quorl_termFalse;
  const Quorl_Edge ny = Quorl_NOT(y), nz = Quorl_NOT(z);
  // Opposite marks on one node are no reduction: (F, T) is x itself.
  EXPECT_EQ(Quorl_FoaNode(1, F, T), x);
  EXPECT_EQ(Quorl_FoaNode(1, T, F), Quorl_NOT(x));
  const std::pair<Quorl_Edge, Quorl_Edge> rows[] = {
      {F, T}, {T, F}, {F, y}, {y, F}, {ny, T}, {T, ny}, {y, ny}, {ny, y}, {z, y}, {nz, ny},
  };
  for (const auto &[pf, pt] : rows) {
    SCOPED_TRACE(testing::Message() << "pf " << pf << ", pt " << pt);
    Quorl_Edge r = Quorl_FoaNode(1, pf, pt);
    EXPECT_EQ(r.mark, pt.mark);
    EXPECT_EQ(r.p->v, 1);
    EXPECT_EQ(r.p->elseEdge, Quorl_TransferMark(pf, pt.mark));
    EXPECT_EQ(r.p->thenEdge, Quorl_TransferMark(pt, pt.mark));
    Counters before = counters();
    EXPECT_EQ(Quorl_FoaNode(1, Quorl_NOT(pf), Quorl_NOT(pt)), Quorl_NOT(r));
    EXPECT_EQ(counters()[kAdd], before[kAdd]);
  }
  EXPECT_QUORL_INVARIANTS();
}

// With two buckets every node lands in slot 1, so one chain shows the whole
// order: variables descending, equal variables oldest first; the search
// counts each node it steps over and stops at the first smaller variable.
TEST_F(UniqueTableOneChain, FindAndAddWalkTheChainInVariableOrder) {
  std::map<std::string, Quorl_Node *> node = {{"1", quorl_termTrue.p}};
  for (const char *name : {"a", "b", "c"}) node[name] = Quorl_FoaTerminal(name).p;
  ASSERT_EQ(chain(1), (std::vector<Quorl_Node *>{node["c"], node["b"], node["a"]}));
  EXPECT_EQ(quorlNodeTable.compare, 0);
  struct Arg {
    const char *name;
    unsigned char mark;
  };
  struct Row {
    int32_t v;
    Arg pf, pt, result; // a result not yet named is a new node
    int32_t compare;
    std::vector<const char *> chainAfter;
  } rows[] = {
      {2, {"1", 1}, {"c", 0}, {"n1", 0}, 2, {"c", "b", "n1", "a"}},
      {1, {"1", 1}, {"b", 0}, {"n2", 0}, 4, {"c", "b", "n1", "a", "n2"}},
      {2, {"1", 1}, {"c", 0}, {"n1", 0}, 2, {"c", "b", "n1", "a", "n2"}},
      {3, {"1", 0}, {"1", 1}, {"c", 1}, 0, {"c", "b", "n1", "a", "n2"}},
      {2, {"1", 0}, {"c", 0}, {"n3", 0}, 3, {"c", "b", "n1", "n3", "a", "n2"}},
      {2, {"1", 0}, {"c", 1}, {"n1", 1}, 2, {"c", "b", "n1", "n3", "a", "n2"}},
      {1, {"n1", 1}, {"c", 0}, {"n4", 0}, 6, {"c", "b", "n1", "n3", "a", "n2", "n4"}},
      {1, {"1", 1}, {"1", 0}, {"a", 0}, 4, {"c", "b", "n1", "n3", "a", "n2", "n4"}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "FoaNode(" << r.v << ", " << r.pf.name
                                    << "/" << int(r.pf.mark) << ", " << r.pt.name
                                    << "/" << int(r.pt.mark) << ")");
    bool isNew = !node.count(r.result.name);
    Counters before = counters();
    Quorl_Edge e = Quorl_FoaNode(r.v, edge(node[r.pf.name], r.pf.mark),
                                 edge(node[r.pt.name], r.pt.mark));
    if (isNew) node[r.result.name] = e.p;
    EXPECT_EQ(e, edge(node[r.result.name], r.result.mark));
    Counters after = counters();
    after[kGenerated] = before[kGenerated]; // blocks of two: growth is
    after[kBlocknumber] = before[kBlocknumber]; // not what this test is about
    EXPECT_EQ(after, plus(before, {{kFoa, 1}, {kCompare, r.compare}, {kAdd, isNew},
                                   {kNum, isNew}, {kMax, isNew}}));
    std::vector<Quorl_Node *> expected;
    for (const char *name : r.chainAfter) expected.push_back(node[name]);
    EXPECT_EQ(chain(1), expected);
    EXPECT_EQ(chain(1).front()->prev, bucketPseudoNode(1));
    EXPECT_QUORL_INVARIANTS();
  }
}

// The slot is the sum of both child addresses and the variable index modulo
// the bucket count, marks left out; a sum of 0 goes to slot 1.
TEST_F(UniqueTableSlots, NodesStandInTheirHashSlotAndSlotZeroStaysEmpty) {
  restart(7, 7, 3);
  auto rawSlot = [](int32_t v, const Quorl_Node *pf, const Quorl_Node *pt) {
    auto low = [](const Quorl_Node *p) {
      return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
    };
    return (low(pf) + static_cast<uint32_t>(v) + low(pt)) % 7u;
  };
  Quorl_Node *one = quorl_termTrue.p;
  std::vector<Quorl_Edge> vars;
  int zeroSum = -1;
  for (int i = 1; i <= 21 && (zeroSum < 0 || i <= 3); ++i) {
    vars.push_back(Quorl_FoaTerminal(("v" + std::to_string(i)).c_str()));
    if (rawSlot(i, one, one) == 0) zeroSum = i;
  }
  ASSERT_GT(zeroSum, 0) << "no variable hashed to 0";
  for (size_t i = 0; i < vars.size(); ++i) {
    int32_t v = static_cast<int32_t>(i) + 1;
    int32_t slot = v == zeroSum ? 1 : static_cast<int32_t>(rawSlot(v, one, one));
    EXPECT_EQ(slotOf(v, one, one), slot);
    std::vector<Quorl_Node *> c = chain(slot);
    EXPECT_NE(std::find(c.begin(), c.end(), vars[i].p), c.end()) << "variable " << v;
  }
  // Marks do not enter the hash.
  ASSERT_GE(vars.size(), 3u);
  Quorl_Edge a = Quorl_FoaNode(1, vars[1], vars[2]);
  Quorl_Edge b = Quorl_FoaNode(1, Quorl_NOT(vars[1]), vars[2]);
  ASSERT_NE(a.p, b.p);
  std::vector<Quorl_Node *> c = chain(slotOf(1, vars[1].p, vars[2].p));
  EXPECT_NE(std::find(c.begin(), c.end(), a.p), c.end());
  EXPECT_NE(std::find(c.begin(), c.end(), b.p), c.end());
  EXPECT_EQ(quorlNodeTable.table[0], nullptr);
  for (int32_t h = 1; h < quorlNodeTable.size; ++h)
    if (quorlNodeTable.table[h]) {
      EXPECT_EQ(quorlNodeTable.table[h]->prev, bucketPseudoNode(h));
    }
  EXPECT_QUORL_INVARIANTS();
}

// In one chain (y, x, n) the search steps over y and x before it finds n.
TEST_F(UniqueTableOneChain, AnObsoleteNodeFoundAgainIsAliveAgainInItsPlace) {
  quorlBlockSize = 64; // later blocks are larger: the pool does not run dry
  Quorl_FoaTerminal("x");
  Quorl_Edge y = Quorl_FoaTerminal("y");
  Quorl_Edge n = Quorl_FoaNode(1, quorl_termFalse, y);
  Quorl_IncCounter();
  ASSERT_FALSE(Quorl_isOK(n));
  std::vector<Quorl_Node *> list = newNodeList();
  Counters before = counters();
  EXPECT_EQ(Quorl_FoaNode(1, quorl_termTrue, Quorl_NOT(y)), Quorl_NOT(n));
  EXPECT_EQ(n.p->count, quorlCount);
  EXPECT_EQ(counters(), plus(before, {{kFoa, 1}, {kCompare, 2}}));
  EXPECT_EQ(newNodeList(), list);
  EXPECT_QUORL_INVARIANTS();
}

// Five records per block: whether a call collects (at most one free record
// left and something older than the boundary) and whether it adds a block.
TEST_F(UniqueTableTinyPool, CollectionTriggerAndBlockGrowth) {
  enum Call { kReduced, kFound, kAdded };
  struct Row {
    const char *what;
    int made;            // nodes made after the two variables (3 records free)
    bool newGeneration;  // Quorl_IncCounter before the call
    bool keepAll;        // then refresh every node made
    int32_t blockSize;   // quorlBlockSize at the call
    Call call;
    bool collects, grows;
  } rows[] = {
      {"two free", 1, true, false, 5, kAdded, false, false},
      {"one free", 2, true, false, 5, kAdded, true, false},
      {"one free, nothing older", 2, false, false, 5, kAdded, false, false},
      {"one free, node found", 2, true, false, 5, kFound, true, false},
      {"one free, reduced", 2, true, false, 5, kReduced, false, false},
      {"none free, nothing older", 3, false, false, 5, kAdded, false, true},
      {"none free, obsolete nodes", 3, true, false, 5, kAdded, true, false},
      {"none free, all kept", 3, true, true, 5, kAdded, true, true},
      {"none free, smaller block", 3, false, false, 3, kAdded, false, true},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    restart(5, 7, 3);
    Quorl_FoaTerminal("x");
    Quorl_Edge y = Quorl_FoaTerminal("y");
    const Quorl_Edge kids[][2] = {
        {quorl_termFalse, y}, {y, quorl_termTrue}, {quorl_termTrue, y}};
    std::vector<Quorl_Edge> made;
    for (int i = 0; i < r.made; ++i) made.push_back(Quorl_FoaNode(1, kids[i][0], kids[i][1]));
    ASSERT_EQ(freeCount(), 3 - r.made);
    if (r.newGeneration) Quorl_IncCounter();
    if (r.keepAll)
      for (Quorl_Edge e : made) Quorl_Fresh(e);
    quorlBlockSize = r.blockSize;
    Counters before = counters();
    Quorl_Node *lastFreedCandidate = r.made >= 2 ? made[r.made - 2].p : nullptr;

    Quorl_Edge e;
    if (r.call == kReduced) e = Quorl_FoaNode(1, y, y);
    if (r.call == kFound) e = Quorl_FoaNode(1, quorl_termFalse, quorl_termTrue);
    if (r.call == kAdded) e = Quorl_FoaNode(1, Quorl_NOT(y), y);
    quorlBlockSize = 5;

    Counters after = counters();
    EXPECT_EQ(after[kGarbage] - before[kGarbage], r.collects ? 1 : 0);
    EXPECT_EQ(after[kBlocknumber] - before[kBlocknumber], r.grows ? 1 : 0);
    EXPECT_EQ(after[kGenerated] - before[kGenerated], r.grows ? r.blockSize : 0);
    EXPECT_EQ(after[kAdd] - before[kAdd], r.call == kAdded ? 1 : 0);
    EXPECT_EQ(after[kSize], 5);
    if (r.collects) {
      EXPECT_EQ(quorlFirstNewNode, quorlFreshNodes);
    }
    if (r.grows) {
      // The new block's first record is the node; the rest is the free list.
      Quorl_Node *block = quorlNodeTable.blocktable[after[kBlocknumber] - 1];
      EXPECT_EQ(e.p, block);
      std::vector<Quorl_Node *> rest;
      for (int32_t i = 1; i < r.blockSize; ++i) rest.push_back(block + i);
      EXPECT_EQ(freeListHead(r.blockSize), rest);
    } else if (r.collects && r.call == kAdded && !r.keepAll && lastFreedCandidate) {
      EXPECT_EQ(e.p, lastFreedCandidate); // last freed, first reused
    }
    EXPECT_QUORL_INVARIANTS();
  }
}
