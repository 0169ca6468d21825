// The program's figures of the hash chains (tools/quorl/chains.cpp) against
// the library's own accessors, on tables with long chains and short ones.
#include "chains.h"

#include <quorl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

void expectLibraryFigures(const char *when) {
  SCOPED_TRACE(when);
  const quorl_cli::ChainFigures f = quorl_cli::chainFigures();
  EXPECT_EQ(f.used, Quorl_ListUsed());
  EXPECT_EQ(f.longest, Quorl_ListMaxLength());
  const float average = Quorl_ListAvgLength();
  if (std::isnan(average)) {
    EXPECT_TRUE(std::isnan(f.average));
  } else {
    EXPECT_EQ(f.average, average); // to the bit
  }
}

// Random functions of 10 variables made by if-then-else, in a table of 7
// buckets (long chains) and then in ones of 1009 and 100003 (short ones,
// many of them empty).
TEST(ChainFigures, AreTheLibrarysToTheBit) {
  const int32_t savedBlock = quorlBlockSize;
  quorlBlockSize = 7;
  Quorl_Init();
  expectLibraryFigures("only the constant");
  std::vector<Quorl_Edge> fs;
  for (int i = 0; i < 10; ++i)
    fs.push_back(Quorl_FoaTerminal(("v" + std::to_string(i)).c_str()));
  expectLibraryFigures("the variables");
  std::mt19937 rng(11);
  for (int k = 0; k < 300; ++k) {
    const Quorl_Edge f = fs[rng() % fs.size()], g = fs[rng() % fs.size()],
                     h = fs[rng() % fs.size()];
    fs.push_back(Quorl_ITE(f, rng() % 2 ? g : Quorl_NOT(g), h));
  }
  ASSERT_GT(Quorl_NodeTableNum(), 1000);
  expectLibraryFigures("7 buckets");
  for (int32_t buckets : {1009, 100003}) {
    ASSERT_EQ(Quorl_ResizeUniqueTable(buckets), 0);
    expectLibraryFigures(buckets == 1009 ? "1009 buckets" : "100003 buckets");
  }
  Quorl_Exit();
  quorlBlockSize = savedBlock;
}

} // namespace
