// Memory: a manager at its defaults starts small and its pool and tables grow
// with the work; a memory budget caps them, and work that needs more throws
// ResourceExhausted (Budget::Memory) with the manager still usable.
#include "cxxTestSupport.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorl::detail {
// The bytes a Manager with these options takes at the start (white box).
int64_t startBytes(const ManagerOptions &options);
} // namespace quorl::detail

namespace {

using quorl::Bdd;
using quorl::ResourceExhausted;

std::vector<Bdd> variables(int n) {
  std::vector<Bdd> v;
  for (int i = 0; i < n; ++i) v.push_back(quorl::var("v" + std::to_string(i)));
  return v;
}

// [the weighted sum of the variables = 0 (mod m)], built by the operators
// only, one variable at a time: about m nodes a level and many paths, so a
// computed table too small for it makes the operators follow the paths.
Bdd weightedSum(const std::vector<Bdd> &v, int m) {
  std::vector<Bdd> residue(static_cast<std::size_t>(m), quorl::bdd_false());
  residue[0] = quorl::bdd_true();
  for (std::size_t i = 0; i < v.size(); ++i) {
    const int w = 1 + static_cast<int>(i) % (m - 1);
    std::vector<Bdd> next(static_cast<std::size_t>(m));
    for (int r = 0; r < m; ++r)
      next[static_cast<std::size_t>(r)] =
          (v[i] & residue[static_cast<std::size_t>((r + m - w) % m)]) |
          (~v[i] & residue[static_cast<std::size_t>(r)]);
    residue = next;
  }
  return residue[0];
}

// The subsets of the n weights of weightedSum whose sum is 0 (mod m).
uint64_t solutions(int n, int m) {
  std::vector<uint64_t> ways(static_cast<std::size_t>(m), 0);
  ways[0] = 1;
  for (int i = 0; i < n; ++i) {
    const int w = 1 + i % (m - 1);
    std::vector<uint64_t> next(ways);
    for (int r = 0; r < m; ++r) next[static_cast<std::size_t>((r + w) % m)] += ways[static_cast<std::size_t>(r)];
    ways = next;
  }
  return ways[0];
}

std::string memoryMessage(double used, double limit) {
  char text[160];
  snprintf(text, sizeof text, "quorl: memory budget exhausted: %.0f bytes in use, budget %.0f bytes",
           used, limit);
  return text;
}

TEST(Memory, ADefaultManagerStartsSmallAndItsPoolAndTablesGrowWithTheWork) {
  quorl::Manager m;
  // A few blocks' worth of bytes, whatever the work will need.
  const int64_t start = quorl::memory_in_use();
  EXPECT_LT(start, 4 << 20);
  EXPECT_EQ(Quorl_NodeTableSize(), 4093);
  const int32_t firstBlock = Quorl_NodeTableGenerated();
  EXPECT_LT(firstBlock, 5000);

  std::vector<Bdd> v = variables(40);
  const Bdd f = weightedSum(v, 29);
  EXPECT_EQ(quorl::count(f, 40), quorl::BigUint(solutions(40, 29)));
  // The pool doubled block by block, the buckets kept up with the nodes,
  // and the layer's table grew with them.
  EXPECT_GT(Quorl_NodeTableBlockNumber(), 2);
  EXPECT_LE(Quorl_NodeTableGenerated(), 4 * quorlNodeTable.max + firstBlock);
  EXPECT_LE(Quorl_NodeTableNum(), 2 * Quorl_NodeTableSize());
  EXPECT_GT(quorl::memory_in_use(), start);
  EXPECT_QUORL_INVARIANTS();
}

// What the sizes promise at the start is what the manager takes.
TEST(Memory, TheBytesAtTheStartAreThoseTheOptionsGive) {
  struct Case {
    int32_t blockSize, buckets, blockRecords, iteCacheSize;
    int64_t tableBytes, maxBytes;
  };
  const quorl::ManagerOptions d;
  for (const Case &c : {Case{d.blockSize, 0, 0, d.iteCacheSize, 0, 0}, Case{7, 0, 0, 5, 1, 0},
                        Case{20000, 20000, 500, 4093, 0, 0}, Case{1000, 0, 0, 34952, 1 << 20, 0},
                        Case{d.blockSize, 0, 0, d.iteCacheSize, 0, 1 << 20},
                        Case{200003, 70001, 0, 1021, 1 << 16, 64 << 20}}) {
    quorl::ManagerOptions o;
    o.blockSize = c.blockSize;
    o.buckets = c.buckets;
    o.blockRecords = c.blockRecords;
    o.iteCacheSize = c.iteCacheSize;
    o.tableBytes = c.tableBytes;
    o.maxBytes = c.maxBytes;
    const int64_t promised = quorl::detail::startBytes(o);
    quorl::Manager m(o);
    EXPECT_EQ(quorl::memory_in_use(), promised) << c.blockSize << " " << c.buckets << " " << c.maxBytes;
  }
}

TEST(Memory, ABudgetCapsThePoolAndTheTablesAndWorkBeyondItThrows) {
  quorl::ManagerOptions o;
  o.maxBytes = 6 << 20;
  quorl::Manager m(o);
  std::vector<Bdd> v = variables(64);
  const Bdd small = weightedSum(std::vector<Bdd>(v.begin(), v.begin() + 16), 7);
  ResourceExhausted e(ResourceExhausted::Budget::Nodes, 0, 0);
  try {
    // Far more nodes than 6 MB of 72-byte records hold.
    Bdd big = weightedSum(v, 1021);
    ADD_FAILURE() << "no ResourceExhausted, " << big.node_count() << " nodes";
  } catch (const ResourceExhausted &x) {
    e = x;
  }
  EXPECT_EQ(e.budget(), ResourceExhausted::Budget::Memory);
  EXPECT_EQ(e.limit(), 6 << 20);
  EXPECT_STREQ(e.what(), memoryMessage(e.used(), e.limit()).c_str());
  // Within the budget, but for the smallest blocks (two records and an
  // entry in the block table each) that the nodes an operator's recursion
  // makes on its way back up may take before it meets its next check: one
  // a level at most.
  EXPECT_LE(quorl::memory_in_use(), (6 << 20) + 64 * (2 * int64_t(sizeof(Quorl_Node)) + 8));
  // The manager stays usable and every Bdd keeps its diagram.
  EXPECT_EQ(quorl::count(small, 16), quorl::count(weightedSum(std::vector<Bdd>(v.begin(), v.begin() + 16), 7), 16));
  EXPECT_QUORL_INVARIANTS();
  // A larger budget lets the same work finish.
  quorl::set_memory_budget(0);
  const Bdd mid = weightedSum(std::vector<Bdd>(v.begin(), v.begin() + 32), 101);
  EXPECT_FALSE(mid.is_false());
  EXPECT_QUORL_INVARIANTS();
}

TEST(Memory, BudgetsBelowZeroOrBelowTheStartAreRefused) {
  {
    quorl::ManagerOptions o;
    o.maxBytes = -1;
    try {
      quorl::Manager m(o);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "quorl::Manager: a budget cannot be negative");
    }
  }
  {
    quorl::ManagerOptions o;
    o.maxBytes = 1000;
    try {
      quorl::Manager m(o);
      ADD_FAILURE() << "no exception";
    } catch (const ResourceExhausted &e) {
      EXPECT_EQ(e.budget(), ResourceExhausted::Budget::Memory);
      EXPECT_EQ(e.limit(), 1000);
      EXPECT_GT(e.used(), 1000);
    }
  }
  // Nothing of the refused manager is left: the next one starts.
  quorl::Manager m;
  EXPECT_THROW(quorl::set_memory_budget(-5), std::invalid_argument);
  EXPECT_TRUE((quorl::var("x") & quorl::var("y")).high().is_const() == false);
}

} // namespace
