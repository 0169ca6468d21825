// A quick end-to-end check: a few diagrams over a tiny pool, with
// generations and collections, keep every invariant of the manager.
#include "quorlTestSupport.h"

#include <gtest/gtest.h>

TEST(Smoke, ConjunctionIsSharedAndInvariantsHoldUnderCollection) {
  quorlBlockSize = 5;
  Quorl_Init();
  Quorl_Edge x = Quorl_FoaTerminal("x");
  Quorl_Edge y = Quorl_FoaTerminal("y");
  Quorl_Edge z = Quorl_FoaTerminal("z");
  Quorl_Edge r = Quorl_ITE(x, y, quorl_termFalse);
  EXPECT_EQ(quorlIteCache.search, 1);
  // The swapped operands must give the same edge and be found in the computed table, hence the
  // find count of 1 below.
  EXPECT_TRUE(quorl_test::sameEdge(r, Quorl_ITE(y, x, quorl_termFalse)));
  EXPECT_EQ(Quorl_IteCacheFind(), 1);
  // Three nodes: one for x, one for y and the constant.
  EXPECT_EQ(Quorl_NodeNumber(r), 3);
  EXPECT_QUORL_INVARIANTS();
  for (int round = 0; round < 20; ++round) {
    Quorl_Edge s = Quorl_ITE(r, Quorl_NOT(z), z);
    s = Quorl_ITE(s, x, Quorl_NOT(y));
    EXPECT_QUORL_INVARIANTS();
    Quorl_IncCounter();
    // Advancing the counter leaves r with an old stamp, so it is refreshed before the collection.
    // s is not, which gives the collection something to reclaim.
    Quorl_Fresh(r);
    Quorl_Garbage();
  }
  EXPECT_GT(Quorl_NodeTableGarbage(), 0);
  Quorl_Exit();
  quorlBlockSize = 50021;
}

TEST(Smoke, ChildrenRunAtOnceAndReportTheirEnd) {
  auto results = quorl_test::runInChildren({
      [] { Quorl_Init(); Quorl_ITE(quorl_termNull, quorl_termTrue, quorl_termTrue); },
      [] { fputs("fine", stderr); },
  });
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0].exited);
  EXPECT_EQ(results[0].exitCode, 1);
  EXPECT_EQ(results[0].out, "ERROR (Quorl_ITE): f = NULL!\n");
  // The time runs from just before the fork, so it includes the delay between the error message
  // and the exit.
  EXPECT_GE(results[0].seconds, 4.9);
  EXPECT_EQ(results[1].exitCode, 0);
  EXPECT_EQ(results[1].err, "fine");
}
