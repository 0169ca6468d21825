// The variable table: creating and finding variables by name, and the
// accessors of names and orders.
#include "coreFixture.h"

#include <cstring>

using namespace quorl_core;

using Variables = LargePool;
using VariablesTinyPool = TinyPool;

TEST_F(Variables, TheFirstVariableTakesIndexOneAndOrderZero) {
  char name[] = "x";
  Counters before = counters();
  Quorl_Edge x = Quorl_FoaTerminal(name);
  EXPECT_EQ(counters(), plus(before, {{kFoa, 1}, {kAdd, 1}, {kNum, 1},
                                      {kMax, 1}, {kNumf, 1}}));
  ASSERT_EQ(quorlVariableTable.size, 2);
  const Quorl_VariableEntry &e = quorlVariableTable.table[1];
  EXPECT_EQ(e.order, 0);
  EXPECT_EQ(quorlVariableTable.table[0].order, 1);
  EXPECT_EQ(e.flag, 0);
  EXPECT_EQ(e.variable, x);
  EXPECT_EQ(x.mark, 0);
  EXPECT_EQ(x.p->v, 1);
  EXPECT_EQ(x.p->count, 0);
  EXPECT_EQ(x.p->elseEdge, quorl_termFalse);
  EXPECT_EQ(x.p->thenEdge, quorl_termTrue);
  // The table keeps its own copy of the name.
  EXPECT_NE(e.name, name);
  name[0] = 'q';
  EXPECT_STREQ(Quorl_GetVariableName(x), "x");
  EXPECT_QUORL_INVARIANTS();
}

TEST_F(Variables, NamesMapToIndicesOrdersAndEdges) {
  const char *names[] = {"a", "A", "b", "a b", "\xc3\xa4", "ab"};
  const int32_t k = static_cast<int32_t>(std::size(names));
  std::vector<Quorl_Edge> vars;
  for (const char *n : names) vars.push_back(Quorl_FoaTerminal(n));
  Counters before = counters();
  for (int32_t i = 1; i <= k; ++i) {
    const char *name = names[i - 1];
    Quorl_Edge x = vars[i - 1];
    SCOPED_TRACE(name);
    EXPECT_EQ(Quorl_FoaTerminal(name), x); // present: nothing changes
    EXPECT_EQ(Quorl_FindTerminal(name), x);
    for (Quorl_Edge e : {x, Quorl_NOT(x)}) { // marks are ignored
      EXPECT_EQ(Quorl_GetVariable(e), i);
      EXPECT_STREQ(Quorl_GetVariableName(e), name);
      EXPECT_EQ(Quorl_GetVariableChar(e), name[0]);
      EXPECT_EQ(Quorl_GetVariableOrder(e), i - 1);
    }
    EXPECT_STREQ(Quorl_GetIthVariableName(i), name);
    EXPECT_EQ(Quorl_GetElse(x), quorl_termFalse);
    EXPECT_EQ(Quorl_GetThen(x), quorl_termTrue);
  }
  // The constant's name "1" and absent names give the null edge.
  for (const char *absent : {"1", "c", "", "a b "}) {
    SCOPED_TRACE(absent);
    EXPECT_EQ(Quorl_FindTerminal(absent), quorl_termNull);
  }
  EXPECT_EQ(Quorl_FoaTerminal("1"), quorl_termNull);
  EXPECT_EQ(counters(), before);
  EXPECT_EQ(quorlVariableTable.size, k + 1);

  // The constant's entry: name "1", order the number of variables.
  for (Quorl_Edge c : {quorl_termTrue, quorl_termFalse}) {
    EXPECT_STREQ(Quorl_GetVariableName(c), "1");
    EXPECT_EQ(Quorl_GetVariableChar(c), '1');
    EXPECT_EQ(Quorl_GetVariableOrder(c), k);
  }
  EXPECT_STREQ(Quorl_GetIthVariableName(0), "1");
  EXPECT_EQ(quorlVariableTable.table[0].flag, 1);
  // Outside the table, and for the null edge, there is no name.
  EXPECT_EQ(Quorl_GetIthVariableName(-1), nullptr);
  EXPECT_EQ(Quorl_GetIthVariableName(k + 1), nullptr);
  EXPECT_EQ(Quorl_GetVariableName(quorl_termNull), nullptr);
  EXPECT_EQ(Quorl_GetVariableChar(quorl_termNull), '\0');
  EXPECT_EQ(Quorl_GetVariableOrder(quorl_termNull), -1);
  EXPECT_QUORL_INVARIANTS();
}

// Variables are permanent: many generations and collections over a tiny
// pool leave their nodes, edges and entries as they were.
TEST_F(VariablesTinyPool, VariablesOutliveEveryCollection) {
  std::vector<Quorl_Edge> vars;
  for (const char *n : {"p", "q", "r"}) vars.push_back(Quorl_FoaTerminal(n));
  for (int round = 0; round < 12; ++round) {
    Quorl_IncCounter();
    Quorl_FoaNode(1, quorl_termFalse, vars[1 + round % 2]);
    Quorl_FoaNode(2, vars[2], quorl_termTrue);
    Quorl_Garbage();
    vars.push_back(Quorl_FoaTerminal(("v" + std::to_string(round)).c_str()));
    for (size_t i = 0; i < vars.size(); ++i) {
      Quorl_Edge x = vars[i];
      EXPECT_TRUE(Quorl_isOK(x));
      EXPECT_EQ(x.p->v, static_cast<int32_t>(i) + 1);
      EXPECT_EQ(x.p->elseEdge, quorl_termFalse);
      EXPECT_EQ(x.p->thenEdge, quorl_termTrue);
      EXPECT_EQ(quorlVariableTable.table[i + 1].variable, x);
    }
    EXPECT_QUORL_INVARIANTS();
  }
  EXPECT_GT(Quorl_NodeTableGarbage(), 1);
  EXPECT_GT(Quorl_NodeTableBlockNumber(), 1);
}

// Past a few dozen variables, look-ups go through an index of the names: the
// answers must stay those of a scan of the table, through its growth and
// across managers.
TEST_F(Variables, ManyVariablesAreFoundByNameAsInASmallTable) {
  const int32_t n = 3000;
  std::vector<Quorl_Edge> vars;
  for (int32_t i = 0; i < n; ++i) {
    std::string name = "v" + std::to_string(i);
    vars.push_back(Quorl_FoaTerminal(name.c_str()));
    ASSERT_EQ(Quorl_FindTerminal(name.c_str()), vars.back());
  }
  Counters before = counters();
  for (int32_t i = 0; i < n; ++i) {
    std::string name = "v" + std::to_string(i);
    EXPECT_EQ(Quorl_FoaTerminal(name.c_str()), vars[i]);
    EXPECT_EQ(Quorl_FindTerminal(name.c_str()), vars[i]);
    EXPECT_EQ(Quorl_GetVariable(vars[i]), i + 1);
  }
  EXPECT_EQ(counters(), before);
  EXPECT_EQ(quorlVariableTable.size, n + 1);
  for (const char *absent : {"V1", "v", "v3000", "v01", ""})
    EXPECT_EQ(Quorl_FindTerminal(absent), quorl_termNull) << absent;
  EXPECT_EQ(Quorl_FoaTerminal("1"), quorl_termNull);
  EXPECT_EQ(Quorl_FindTerminal("1"), quorl_termNull);
  EXPECT_EQ(quorlVariableTable.size, n + 1);

  // A new manager knows none of the old names.
  restart(257, 16, 8);
  EXPECT_EQ(Quorl_FindTerminal("v5"), quorl_termNull);
  for (int32_t i = 0; i < 100; ++i) Quorl_FoaTerminal(("w" + std::to_string(i)).c_str());
  EXPECT_EQ(Quorl_FindTerminal("v5"), quorl_termNull);
  EXPECT_EQ(Quorl_GetVariable(Quorl_FindTerminal("w99")), 100);
}

