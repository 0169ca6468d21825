#include "quorl.h"
#include <gtest/gtest.h>

TEST(Smoke, Conjunction) {
  Quorl_Init();
  Quorl_Edge x = Quorl_FoaTerminal("x");
  Quorl_Edge y = Quorl_FoaTerminal("y");
  Quorl_Edge r = Quorl_ITE(x, y, quorl_termFalse);
  EXPECT_EQ(quorlIteCache.search, 1);
  Quorl_Edge r2 = Quorl_ITE(y, x, quorl_termFalse);
  EXPECT_EQ(r.p, r2.p);
  EXPECT_EQ(Quorl_IteCacheFind(), 1);
  EXPECT_EQ(Quorl_NodeNumber(r), 3);
  Quorl_Exit();
}
