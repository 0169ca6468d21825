// The quorl program under a finite hard stack limit: it raises the soft
// limit as far as the hard one allows and runs within it.
#include "quorlTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

TEST(ProgramStackLimit, AFiniteHardStackLimitEndsNoRun) {
  const quorl_test::ChildResult r = quorl_test::runInChild([] {
    if (!quorl_test::forbidRaisingTheStackLimit(1ull << 30)) _exit(77);
    execl(QUORL_TOOL, QUORL_TOOL, "queens", "4", static_cast<char *>(nullptr));
    _exit(78);
  });
  if (r.exited && r.exitCode == 77) GTEST_SKIP() << "the hard stack limit cannot be made binding here";
  EXPECT_TRUE(r.exited) << "ended by signal " << r.signal;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("4-queens: 2 solutions\n", 0), 0u) << r.out;
}

} // namespace
