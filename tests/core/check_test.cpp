// Quorl_CheckInvariants: silent on a sound manager, and naming the rule
// when a node, a count or the order is broken (each case breaks one thing
// and puts it back, so that the manager can end).
#include "coreFixture.h"

#include <functional>
#include <regex>

using namespace quorl_core;

using CheckInvariants = Manager;

TEST_F(CheckInvariants, HoldAfterWorkAndCollections) {
  EXPECT_EQ(Quorl_CheckInvariants(), nullptr);
  Quorl_Edge x = Quorl_FoaTerminal("x"), y = Quorl_FoaTerminal("y");
  Quorl_Edge f = Quorl_ITE(x, Quorl_NOT(y), y);
  Quorl_IncCounter();
  Quorl_Fresh(f);
  Quorl_Garbage();
  EXPECT_EQ(Quorl_CheckInvariants(), nullptr);
}

struct Fault {
  const char *what;
  std::function<std::function<void()>(Quorl_Node *)> breakIt; // returns the repair
  const char *message;                                        // a regular expression
};

TEST_F(CheckInvariants, NameTheFirstBrokenRule) {
  Quorl_Edge x = Quorl_FoaTerminal("x"), y = Quorl_FoaTerminal("y");
  Quorl_Edge f = Quorl_ITE(x, y, quorl_termFalse); // x's node with then edge y
  Quorl_Fortify(f);
  const std::vector<Fault> faults = {
      {"a marked then edge", [](Quorl_Node *n) {
         n->thenEdge.mark = 1;
         return [n] { n->thenEdge.mark = 0; };
       }, "node 0x[0-9a-f]+ \\(v 1, count 0\\): (marked then edge|stands in the wrong slot)"},
      {"equal successors", [](Quorl_Node *n) {
         Quorl_Edge old = n->elseEdge;
         n->elseEdge = n->thenEdge;
         return [n, old] { n->elseEdge = old; };
       }, "node .*: (equal successors|stands in the wrong slot)"},
      {"a stamp from the future", [](Quorl_Node *n) {
         int32_t old = n->count;
         n->count = quorlCount + 1;
         return [n, old] { n->count = old; };
       }, "node .*: stamp above quorlCount"},
      {"a wrong count of nodes", [](Quorl_Node *) {
         ++quorlNodeTable.num;
         return [] { --quorlNodeTable.num; };
       }, "num is [0-9]+ but the chains hold [0-9]+ nodes besides the constant"},
      {"two variables at one level", [](Quorl_Node *) {
         int32_t old = quorlVariableTable.table[2].order;
         quorlVariableTable.table[2].order = quorlVariableTable.table[1].order;
         return [old] { quorlVariableTable.table[2].order = old; };
       }, "variable 2 has order 0, not a level of its own"},
  };
  for (const Fault &fault : faults) {
    SCOPED_TRACE(fault.what);
    std::function<void()> repair = fault.breakIt(f.p);
    const char *violation = Quorl_CheckInvariants();
    std::string text = violation ? violation : "(none)";
    repair();
    EXPECT_TRUE(std::regex_match(text, std::regex(fault.message))) << text;
    EXPECT_EQ(Quorl_CheckInvariants(), nullptr);
  }
}
