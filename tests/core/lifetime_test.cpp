// Node lifetime: generations, refreshing and fortifying, the collection's
// sweep, stamp renumbering near the end of the counter's range and the
// saturating statistics counters.
#include "coreFixture.h"

#include <climits>
#include <functional>

using namespace quorl_core;

namespace {

// Variables x1..xk; returns their edges, index i at position i - 1.
std::vector<Quorl_Edge> makeVariables(int k) {
  std::vector<Quorl_Edge> vars;
  for (int i = 1; i <= k; ++i)
    vars.push_back(Quorl_FoaTerminal(("x" + std::to_string(i)).c_str()));
  return vars;
}

} // namespace

using Lifetime = LargePool;
using LifetimeTinyPool = TinyPool;
using LifetimeOneChain = OneChain;

// One node of each kind meets one collection; the node made last is the
// boundary and is left alone although it is obsolete.
TEST_F(Lifetime, SweepFreesDropsOrMovesEachNodeByItsStateAndSkipsTheBoundary) {
  enum Fate { kFreed, kToTail, kDropped };
  struct Row {
    const char *what;
    bool fresh, fortify, select;
    Fate fate;
  } rows[] = {
      {"obsolete", false, false, false, kFreed},
      {"refreshed", true, false, false, kToTail},
      {"fortified", false, true, false, kDropped},
      {"selected obsolete", false, false, true, kFreed},
      {"selected refreshed", true, false, true, kToTail},
      {"selected fortified", false, true, true, kDropped},
      {"obsolete again", false, false, false, kFreed},
  };
  const int k = static_cast<int>(std::size(rows));
  std::vector<Quorl_Edge> vars = makeVariables(k + 2);
  std::vector<Quorl_Node *> made;
  for (int i = 0; i < k; ++i)
    made.push_back(Quorl_FoaNode(1, quorl_termFalse, vars[i + 1]).p);
  Quorl_Edge boundary = Quorl_FoaNode(1, vars[k + 1], quorl_termTrue);
  Quorl_IncCounter();
  EXPECT_EQ(quorlFreshNodes, boundary.p);
  for (int i = 0; i < k; ++i) {
    if (rows[i].fresh) Quorl_Fresh(edge(made[i]));
    if (rows[i].fortify) Quorl_Fortify(edge(made[i]));
    if (rows[i].select) Quorl_SelectNode(edge(made[i]));
  }
  std::vector<int32_t> stamps;
  for (Quorl_Node *n : made) stamps.push_back(n->count);
  Counters before = counters();
  Quorl_Node *oldFree = quorlFreeNodes;

  Quorl_Garbage();

  std::vector<Quorl_Node *> freed, moved;
  for (int i = 0; i < k; ++i) {
    SCOPED_TRACE(rows[i].what);
    EXPECT_EQ(made[i]->count, stamps[i]); // a collection changes no stamp
    EXPECT_EQ(inUse(made[i]), rows[i].fate != kFreed);
    if (rows[i].fate == kFreed) freed.insert(freed.begin(), made[i]);
    if (rows[i].fate == kToTail) moved.push_back(made[i]);
  }
  // Freed nodes sit at the front of the free list, the last freed first.
  std::vector<Quorl_Node *> head = freeListHead(freed.size() + 1);
  freed.push_back(oldFree);
  EXPECT_EQ(head, freed);
  // Head and boundary meet; behind it come the moved nodes in sweep order.
  moved.insert(moved.begin(), boundary.p);
  EXPECT_EQ(newNodeList(), moved);
  EXPECT_EQ(quorlFirstNewNode, quorlFreshNodes);
  EXPECT_EQ(counters(), plus(before, {{kNum, -3}, {kGarbage, 1}}));
  for (int i = 0; i < k; ++i)
    if (rows[i].fate != kFreed) Quorl_DeselectNode(edge(made[i]));
  EXPECT_QUORL_INVARIANTS();

  // The boundary survived unexamined and is found again, alive.
  Counters found = counters();
  EXPECT_EQ(Quorl_FoaNode(1, vars[k + 1], quorl_termTrue), boundary);
  EXPECT_EQ(boundary.p->count, quorlCount);
  EXPECT_EQ(counters()[kAdd], found[kAdd]);

  // New nodes reuse the freed records, last freed first; max only grows
  // past its old value.
  for (size_t i = 0; i + 1 < freed.size(); ++i) {
    Quorl_Edge n = Quorl_FoaNode(1, vars[i + 1], quorl_termTrue);
    EXPECT_EQ(n.p, freed[i]);
    EXPECT_EQ(n.p->count, quorlCount);
  }
  EXPECT_EQ(quorlNodeTable.max, before[kMax]);
  Quorl_FoaNode(2, quorl_termTrue, vars[2]);
  EXPECT_EQ(quorlNodeTable.max, before[kMax] + 1);
  EXPECT_QUORL_INVARIANTS();

  // A node kept alive by refreshing is freed once it is no longer refreshed.
  Quorl_IncCounter();
  Quorl_Garbage();
  EXPECT_FALSE(inUse(made[1]));
  EXPECT_TRUE(inUse(made[2]));
  EXPECT_EQ(made[2]->count, 0);
  EXPECT_QUORL_INVARIANTS();
}

TEST_F(Lifetime, FreshAndFortifyReachTheWholeDiagramOnce) {
  std::vector<Quorl_Edge> v = makeVariables(3);
  Quorl_Edge mid = Quorl_FoaNode(2, v[2], quorl_termTrue);
  Quorl_Edge mid2 = Quorl_FoaNode(2, quorl_termFalse, v[2]);
  Quorl_Edge top = Quorl_FoaNode(1, Quorl_NOT(mid), mid2);
  const std::vector<Quorl_Node *> diagram = {mid.p, mid2.p, top.p};
  Quorl_IncCounter();
  Quorl_IncCounter();
  for (Quorl_Node *n : diagram) EXPECT_EQ(n->count, 1);

  Counters before = counters();
  Quorl_Fresh(Quorl_NOT(top));
  for (Quorl_Node *n : diagram) EXPECT_EQ(n->count, quorlCount);
  Quorl_Fresh(top);                // alive: nothing changes
  Quorl_Fresh(v[0]);               // permanent: nothing changes
  EXPECT_EQ(v[0].p->count, 0);
  EXPECT_EQ(counters(), before);
  EXPECT_QUORL_INVARIANTS();

  // Fortify takes obsolete and selected nodes as well, and counts each once.
  Quorl_IncCounter();
  Quorl_SelectNode(mid2);
  Quorl_Fortify(Quorl_NOT(top));
  for (Quorl_Node *n : diagram) EXPECT_EQ(n->count, 0);
  EXPECT_EQ(counters(), plus(before, {{kNumf, 3}}));
  Quorl_Fortify(top);
  EXPECT_EQ(counters(), plus(before, {{kNumf, 3}}));
  Quorl_IncCounter();
  Quorl_Garbage();
  for (Quorl_Node *n : diagram) EXPECT_TRUE(inUse(n));
  EXPECT_TRUE(Quorl_isOK(top));
  EXPECT_QUORL_INVARIANTS();
}

// A collection that starts inside Quorl_FoaNode while a diagram is selected
// (the constant node included) must judge the selected nodes by their
// stamps from before the selection: it frees only the obsolete one.
TEST_F(LifetimeTinyPool, CollectionDuringASelectionFreesNoPermanentOrAliveNode) {
  Quorl_Edge x = Quorl_FoaTerminal("x");
  Quorl_Edge y = Quorl_FoaTerminal("y");
  Quorl_Edge alive = Quorl_FoaNode(1, quorl_termFalse, y);
  Quorl_Edge obsolete = Quorl_FoaNode(1, y, quorl_termTrue);
  Quorl_Edge z = Quorl_FoaTerminal("z"); // the boundary
  ASSERT_EQ(quorlNodeTable.num, quorlNodeTable.generated + 1); // pool empty
  Quorl_IncCounter();
  Quorl_Fresh(alive);
  Quorl_NodeSelect(alive); // the node, y's node and the constant node
  Quorl_SelectNode(x);
  Quorl_SelectNode(obsolete);
  ASSERT_TRUE(Quorl_isSelected(quorl_termTrue));
  Counters before = counters();

  Quorl_Edge w = Quorl_FoaNode(2, z, Quorl_NOT(z));

  Counters after = counters();
  after[kCompare] = before[kCompare]; // depends on where the nodes hash to
  EXPECT_EQ(after, plus(before, {{kGarbage, 1}, {kFoa, 1}, {kAdd, 1}}));
  EXPECT_EQ(w.p, obsolete.p); // the only record freed, reused at once
  EXPECT_EQ(newNodeList(), (std::vector<Quorl_Node *>{z.p, alive.p, w.p}));
  Quorl_NodeRepair(alive);
  Quorl_DeselectNode(x);
  EXPECT_EQ(quorl_termTrue.p->count, 0);
  EXPECT_EQ(x.p->count, 0);
  EXPECT_EQ(y.p->count, 0);
  EXPECT_EQ(alive.p->count, quorlCount);
  EXPECT_EQ(w.p->count, quorlCount);
  EXPECT_TRUE(inUse(x.p) && inUse(y.p) && inUse(alive.p) && inUse(z.p));
  EXPECT_QUORL_INVARIANTS();
}

// An if-then-else answered from the computed table refreshes its result. If
// that result is selected, its nodes keep both their selection and their
// permanence, so that the repair and a later collection find them intact.
TEST_F(Lifetime, RefreshingASelectedDiagramKeepsItsMarksAndPermanentNodes) {
  std::vector<Quorl_Edge> v = makeVariables(4);
  Quorl_Edge f = Quorl_ITE(v[0], v[1], quorl_termFalse);
  Quorl_Edge g = Quorl_ITE(v[0], Quorl_NOT(v[2]), v[2]);
  Quorl_Edge h = Quorl_ITE(v[0], Quorl_NOT(v[3]), v[3]);
  Quorl_Edge r = Quorl_ITE(f, g, h);
  Quorl_IncCounter();
  Quorl_Fresh(f);
  Quorl_Fresh(g);
  Quorl_Fresh(h);
  Quorl_NodeSelect(r); // r is obsolete, below it are permanent nodes
  int32_t hits = Quorl_IteCacheFind();
  Quorl_Edge again = Quorl_ITE(f, g, h); // a hit: refreshes r's nodes
  EXPECT_EQ(Quorl_IteCacheFind(), hits + 1);
  EXPECT_EQ(again, r);
  EXPECT_TRUE(Quorl_isSelected(r));
  EXPECT_TRUE(Quorl_isSelected(quorl_termTrue));
  Quorl_NodeRepair(r);
  EXPECT_EQ(quorl_termTrue.p->count, 0);
  for (Quorl_Edge var : v) EXPECT_EQ(var.p->count, 0);
  EXPECT_EQ(r.p->count, quorlCount);
  Quorl_IncCounter();
  Quorl_Garbage();
  EXPECT_QUORL_INVARIANTS();
}

// Near INT32_MAX the stamps are renumbered instead of the counter turning
// negative (which would read as "selected"); every node keeps its state.
TEST_F(Lifetime, GenerationCounterNeverPassesInt32MaxAndNodesKeepTheirState) {
  std::vector<Quorl_Edge> v = makeVariables(4);
  quorlCount = INT32_MAX - 1; // only permanent nodes carry stamps so far
  Quorl_Edge older = Quorl_FoaNode(1, quorl_termFalse, v[1]);
  Quorl_IncCounter();
  ASSERT_EQ(quorlCount, INT32_MAX);
  Quorl_Edge alive = Quorl_FoaNode(1, v[1], quorl_termTrue);
  Quorl_Edge selected = Quorl_FoaNode(1, quorl_termTrue, v[2]);
  Quorl_Edge permanent = Quorl_FoaNode(2, quorl_termFalse, v[3]);
  Quorl_Fortify(permanent);
  Quorl_SelectNode(selected);
  Quorl_SelectNode(permanent);

  int32_t last = quorlCount;
  for (int step = 0; step < 3; ++step) {
    Quorl_IncCounter();
    EXPECT_GT(quorlCount, 0);
    if (step > 0) {
      EXPECT_EQ(quorlCount, last + 1);
    }
    last = quorlCount;
    EXPECT_QUORL_INVARIANTS();
  }
  for (Quorl_Edge e : {older, alive}) {
    EXPECT_GT(e.p->count, 0);
    EXPECT_LT(e.p->count, quorlCount);
  }
  EXPECT_TRUE(Quorl_isSelected(selected));
  EXPECT_TRUE(Quorl_isSelected(permanent));
  Quorl_DeselectNode(selected);
  Quorl_DeselectNode(permanent);
  EXPECT_EQ(permanent.p->count, 0);
  EXPECT_GT(selected.p->count, 0);
  EXPECT_LT(selected.p->count, quorlCount);

  // The renumbered generations still work: refresh one node, collect.
  Quorl_Fresh(alive);
  EXPECT_TRUE(Quorl_isOK(alive));
  EXPECT_FALSE(Quorl_isOK(older));
  Quorl_Garbage();
  EXPECT_FALSE(inUse(older.p));
  EXPECT_TRUE(inUse(alive.p));
  EXPECT_TRUE(inUse(permanent.p));
  EXPECT_QUORL_INVARIANTS();
}

// foa, compare, add and garbage stop at INT32_MAX.
TEST_F(LifetimeOneChain, StatisticsCountersSaturateAtInt32Max) {
  std::vector<Quorl_Edge> v = makeVariables(2); // one chain: x2, x1
  Quorl_Edge n = Quorl_FoaNode(1, quorl_termFalse, v[1]);
  int made = 0;
  auto newVariable = [&] {
    Quorl_FoaTerminal(("extra" + std::to_string(made++)).c_str());
  };
  struct Row {
    const char *what;
    int32_t &counter;
    std::function<void()> step;
  } rows[] = {
      {"foa", quorlNodeTable.foa, [] { Quorl_FoaNode(1, quorl_termTrue, quorl_termTrue); }},
      {"compare", quorlNodeTable.compare, [&] { Quorl_FoaNode(1, quorl_termFalse, v[1]); }},
      {"add", quorlNodeTable.add, newVariable},
      {"garbage", quorlNodeTable.garbage, [&] {
         newVariable();
         Quorl_IncCounter();
         Quorl_Fresh(n);
         Quorl_Garbage();
       }},
  };
  for (Row &r : rows) {
    SCOPED_TRACE(r.what);
    r.counter = INT32_MAX - 1;
    r.step();
    EXPECT_EQ(r.counter, INT32_MAX);
    r.step();
    EXPECT_EQ(r.counter, INT32_MAX);
  }
  EXPECT_QUORL_INVARIANTS();
}
