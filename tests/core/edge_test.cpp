// Edges and nodes: marks, the accessors, selection, the null edge and the
// two edge swaps.
#include "coreFixture.h"

using namespace quorl_core;

namespace {

// An address no node lives at: operations that must not read a node are
// given edges to it, so that a read would crash.
Quorl_Node *const kNowhere = reinterpret_cast<Quorl_Node *>(uintptr_t{0x10});

} // namespace

using Edges = LargePool;

// Both constants share one node and differ in the mark, so NOT turns one into the other.
TEST_F(Edges, MarksFlipAndTransferWithoutReadingTheNode) {
  EXPECT_EQ(Quorl_NOT(quorl_termTrue), quorl_termFalse);
  EXPECT_EQ(Quorl_NOT(quorl_termFalse), quorl_termTrue);
  struct Row {
    unsigned char mark, m, expected;
  } rows[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "mark " << int(r.mark) << ", m " << int(r.m));
    Quorl_Edge e = edge(kNowhere, r.mark);
    EXPECT_EQ(Quorl_TransferMark(e, r.m), edge(kNowhere, r.expected));
    EXPECT_EQ(Quorl_NOT(e), edge(kNowhere, r.mark ^ 1));
    EXPECT_EQ(Quorl_NOT(Quorl_NOT(e)), e);
  }
}

TEST_F(Edges, SwapsExchangeAndComplementAndUndoThemselves) {
  Quorl_Node *other = kNowhere + 1;
  // The pairs cover two different nodes, the same edge twice, where a plain swap changes nothing
  // but the complementing one flips both marks, and a constant with the null edge.
  const std::pair<Quorl_Edge, Quorl_Edge> pairs[] = {
      {edge(kNowhere, 0), edge(other, 1)},
      {edge(kNowhere, 1), edge(kNowhere, 1)},
      {quorl_termTrue, quorl_termNull},
  };
  for (const auto &[a0, b0] : pairs) {
    SCOPED_TRACE(testing::Message() << a0 << " and " << b0);
    Quorl_Edge a = a0, b = b0;
    exchangeEdges(a, b);
    EXPECT_EQ(a, b0);
    EXPECT_EQ(b, a0);
    exchangeEdges(a, b);
    EXPECT_EQ(a, a0);
    EXPECT_EQ(b, b0);
    // a and b have their start values again here, since the plain swap was done twice. For the
    // first pair a becomes the other node with mark 0 and b becomes kNowhere with mark 1.
    complExchangeEdges(a, b);
    EXPECT_EQ(a, Quorl_NOT(b0));
    EXPECT_EQ(b, Quorl_NOT(a0));
    complExchangeEdges(a, b);
    EXPECT_EQ(a, a0);
    EXPECT_EQ(b, b0);
  }
}

TEST_F(Edges, AccessorsReturnWhatTheNodeStoresAndIgnoreTheMark) {
  // x takes index 1, so y gets index 2 and the node built at 1 lies above it.
  Quorl_FoaTerminal("x");
  Quorl_Edge y = Quorl_FoaTerminal("y");
  // A stored then edge carries mark 0. The one given here is marked, so both edges are
  // complemented, to False and y, and the returned edge takes mark 1.
  Quorl_Edge n = Quorl_FoaNode(1, quorl_termTrue, Quorl_NOT(y)); // stored as NOT
  ASSERT_EQ(n.mark, 1);
  for (Quorl_Edge e : {n, Quorl_NOT(n)}) {
    EXPECT_EQ(Quorl_GetThen(e), y); // stored, mark 0, not complemented
    EXPECT_EQ(Quorl_GetElse(e), quorl_termFalse);
    EXPECT_EQ(Quorl_GetVariable(e), 1);
  }
  for (Quorl_Edge c : {quorl_termTrue, quorl_termFalse}) {
    EXPECT_EQ(Quorl_GetThen(c), quorl_termNull);
    EXPECT_EQ(Quorl_GetElse(c), quorl_termNull);
    EXPECT_EQ(Quorl_GetVariable(c), 0);
  }
  // The constants stay OK in every generation; a node only in its own.
  EXPECT_TRUE(Quorl_isOK(n));
  // n keeps stamp 1 while the generation goes to 2, 3 and 4; y and the constants have stamp 0,
  // which is valid in each of them.
  for (int i = 0; i < 3; ++i) {
    Quorl_IncCounter();
    EXPECT_TRUE(Quorl_isOK(quorl_termTrue));
    EXPECT_TRUE(Quorl_isOK(quorl_termFalse));
    EXPECT_TRUE(Quorl_isOK(y));
    EXPECT_FALSE(Quorl_isOK(n));
    EXPECT_FALSE(Quorl_isOK(Quorl_NOT(n)));
  }
  Quorl_Fresh(n);
  EXPECT_TRUE(Quorl_isOK(n));
}

TEST_F(Edges, TheNullEdgeIsHarmlessEverywhere) {
  Quorl_FoaTerminal("x");
  Quorl_Edge y = Quorl_FoaTerminal("y");
  Quorl_Edge n = Quorl_FoaNode(1, quorl_termFalse, y);
  // Makes n obsolete, with stamp 1 in generation 2, so that a refresh or fortify reaching it by
  // mistake would show in its count below.
  Quorl_IncCounter();
  Counters before = counters();
  // A null pointer makes the edge null whatever its mark, but the comparison looks at the mark
  // too, so the accessors must give mark 0 for both.
  for (Quorl_Edge null : {quorl_termNull, edge(nullptr, 1)}) {
    EXPECT_FALSE(Quorl_isOK(null));
    EXPECT_EQ(Quorl_GetThen(null), quorl_termNull);
    EXPECT_EQ(Quorl_GetElse(null), quorl_termNull);
    EXPECT_EQ(Quorl_GetVariable(null), 0);
    EXPECT_FALSE(Quorl_isSelected(null));
    Quorl_SelectNode(null);
    Quorl_DeselectNode(null);
    Quorl_Fresh(null);
    Quorl_Fortify(null);
    EXPECT_FALSE(Quorl_isSelected(null));
  }
  EXPECT_EQ(counters(), before);
  EXPECT_EQ(n.p->count, 1);
  EXPECT_EQ(quorl_termNull, edge(nullptr, 0));
  EXPECT_QUORL_INVARIANTS();
}

// Selection borrows the sign of the stamp and gives it back exactly.
TEST_F(Edges, SelectionComplementsTheStampOnceAndDeselectionRestoresIt) {
  Quorl_FoaTerminal("x");
  Quorl_Edge y = Quorl_FoaTerminal("y");
  Quorl_Edge older = Quorl_FoaNode(1, quorl_termFalse, y);
  Quorl_IncCounter();
  Quorl_IncCounter();
  Quorl_Edge alive = Quorl_FoaNode(1, y, quorl_termTrue);
  struct Row {
    const char *what;
    Quorl_Edge e;
    int32_t stamp;
    bool ok;
  } rows[] = {
      {"constant", quorl_termFalse, 0, true},
      {"permanent variable", y, 0, true},
      {"alive", Quorl_NOT(alive), 3, true},
      {"obsolete", older, 1, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_EQ(r.e.p->count, r.stamp);
    Quorl_DeselectNode(r.e); // not selected: nothing changes
    EXPECT_EQ(r.e.p->count, r.stamp);
    EXPECT_FALSE(Quorl_isSelected(r.e));
    for (int twice = 0; twice < 2; ++twice) {
      // Selecting through the complemented edge works because the state is in the node. The second
      // call must not complement again, which would turn -4 back into 3.
      Quorl_SelectNode(Quorl_NOT(r.e));
      // Stamp 0 becomes -1 and 3 becomes -4. Plain negation would leave 0 at 0, and a selected
      // permanent node would look unselected.
      EXPECT_EQ(r.e.p->count, -r.stamp - 1);
      EXPECT_TRUE(Quorl_isSelected(r.e));
      EXPECT_FALSE(Quorl_isOK(r.e));
    }
    for (int twice = 0; twice < 2; ++twice) {
      Quorl_DeselectNode(Quorl_NOT(r.e));
      EXPECT_EQ(r.e.p->count, r.stamp);
      EXPECT_FALSE(Quorl_isSelected(r.e));
      // The obsolete node is still not OK here: deselection restores its stamp but does not
      // refresh it.
      EXPECT_EQ(bool(Quorl_isOK(r.e)), r.ok);
    }
  }
  EXPECT_QUORL_INVARIANTS();
}
