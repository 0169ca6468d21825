// quorl queens, run as a child process: the exact number of solutions for
// every N to 10, the report, and --check against the rules.
#include "cliTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace cli_test;
using QueensCommand = CliTest;

TEST_F(QueensCommand, QueensCountsTheSolutionsExactly) {
  const char *known[] = {"1", "0", "0", "2", "10", "4", "40", "92", "352", "724"};
  std::vector<NamedRun> runs = {
      {"default N", {"queens"}},
      {"checked", {"queens", "6", "--check", "300"}},
  };
  for (int n = 1; n <= 10; ++n) runs.push_back({std::to_string(n), {"queens", std::to_string(n)}});
  Results r = runAll(runs);
  for (int n = 1; n <= 10; ++n) {
    const ChildResult &c = r.at(std::to_string(n));
    EXPECT_EQ(c.exitCode, 0) << n << c.err;
    EXPECT_EQ(c.err, "");
    const std::string word = std::string(known[n - 1]) == "1" ? " solution\n" : " solutions\n";
    EXPECT_EQ(c.out.rfind(std::to_string(n) + "-queens: " + known[n - 1] + word, 0), 0u)
        << c.out;
    EXPECT_NE(c.out.find("over " + std::to_string(n * n) +
                         (n == 1 ? " variable" : " variables")),
              std::string::npos)
        << c.out;
  }
  const ChildResult &eight = r.at("default N");
  EXPECT_EQ(eight.out.rfind("8-queens: 92 solutions\ndiagram: 2451 nodes over 64 variables", 0),
            0u)
      << eight.out;
  for (const char *part : {"time: ", "library:\n", "unique table: ", "computed table: "})
    EXPECT_NE(eight.out.find(part), std::string::npos) << part;
  const ChildResult &checked = r.at("checked");
  EXPECT_EQ(checked.exitCode, 0) << checked.err;
  EXPECT_NE(checked.out.find("check: 300 random boards agree with the rules\n"),
            std::string::npos);
}

} // namespace
