// Satisfying assignments, cube enumeration, support and shared node counts.
#include "cxxTestSupport.h"

#include <functional>
#include <set>

namespace {

using cxx_test::bitOf;
using cxx_test::TwelveVariables;
using cxx_test::kRows;
using cxx_test::kVars;
using cxx_test::Table;
using quorl::Bdd;
using quorl::Cube;

using CxxCubes = TwelveVariables;

// The rows of the truth table that a cube covers.
Table rowsOf(const Cube &c) {
  Table t;
  for (unsigned a = 0; a < kRows; ++a) {
    bool in = true;
    // A cube without literals leaves `in` true for every row, so it covers the whole table; each
    // literal keeps only the rows where its variable has that value.
    for (const auto &[v, val] : c) in = in && bitOf(a, v) == val;
    t[a] = in;
  }
  return t;
}

// The order must rise strictly, so a variable that occurs twice fails too. Empty and one-literal
// cubes pass.
bool sortedByOrder(const Cube &c) {
  for (std::size_t i = 1; i < c.size(); ++i)
    if (quorl::var_order(c[i - 1].first) >= quorl::var_order(c[i].first)) return false;
  return true;
}

TEST_F(CxxCubes, CubesAreDisjointAndCoverTheFunction) {
  std::mt19937 rng(9);
  for (int round = 0; round < 20; ++round) {
    Table tf = randomTable(rng, round % 2 ? 0.4 : 0.9);
    // The first two rounds replace the random table by the constants: false must yield no cube,
    // since one would cover a row outside tf, and true must be covered in full.
    if (round == 0) tf.reset();
    if (round == 1) tf.set();
    Bdd f = fromTable(tf);
    Table covered;
    std::vector<Cube> seen;
    std::size_t n = quorl::for_each_cube(f, [&](const Cube &c) {
      Table r = rowsOf(c);
      // Checked before r is merged into covered; afterwards every cube would overlap itself.
      EXPECT_TRUE((covered & r).none()) << "cubes overlap";
      EXPECT_TRUE(sortedByOrder(c));
      covered |= r;
      seen.push_back(c);
      return true;
    });
    EXPECT_EQ(covered, tf);
    EXPECT_EQ(n, seen.size());
    // The iterator gives the same cubes in the same order.
    std::vector<Cube> iterated;
    for (const Cube &c : quorl::cubes(f)) iterated.push_back(c);
    EXPECT_EQ(iterated, seen);
    // Every cube is one path: the cube's conjunction implies f.
    for (const Cube &c : seen) EXPECT_TRUE((quorl::cube(c) - f).is_false());
  }
}

// The order changes between two steps of the walk, by each way there is:
// every cube yielded is an implicant of f, and together they cover f
// exactly once.
TEST_F(CxxCubes, TheWalkStaysRightAcrossAChangeOfTheOrder) {
  struct Row {
    const char *what;
    std::function<void(int step)> change; // before the step-th step
  } rows[] = {
      {"reorder", [](int) { quorl::reorder(); }},
      {"set_order, reversed",
       [](int step) {
         std::vector<int> order;
         for (int v = kVars; v >= 1; --v) order.push_back(step % 2 ? v : kVars + 1 - v);
         quorl::set_order(order);
       }},
      {"C code's Quorl_SwapLevels",
       [](int step) {
         std::vector<Quorl_Edge> keep = quorl::root_edges();
         Quorl_SwapLevels(step % (kVars - 1), keep.data(), static_cast<int32_t>(keep.size()));
       }},
      {"new_var on top", [](int) { quorl::new_var("n" + std::to_string(quorl::num_vars()), 0); }},
      {"automatic reordering",
       [this](int step) {
         quorl::set_auto_reorder(quorl::ReorderMethod::Sift);
         Bdd g = quorl::bdd_false();
         for (int i = 0; i < kVars / 2; ++i) g |= x[static_cast<std::size_t>(i)] & x[static_cast<std::size_t>(kVars - 1 - (i + step) % kVars)];
         quorl::reorder(); // a sifting that the automatic ones continue
         quorl::set_auto_reorder(quorl::ReorderMethod::None);
       }},
  };
  std::mt19937 rng(23);
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    for (int round = 0; round < 2; ++round) {
      const Table tf = randomTable(rng, 0.6);
      const Bdd f = fromTable(tf);
      Table covered;
      int step = 0;
      for (quorl::CubeIterator it = quorl::cubes(f).begin(), end; it != end; ++step) {
        const Table rows = rowsOf(*it);
        EXPECT_TRUE((rows & ~tf).none()) << "a cube outside f at step " << step;
        EXPECT_TRUE((covered & rows).none()) << "cubes overlap at step " << step;
        covered |= rows;
        if (step == 1 || step == 6) r.change(step);
        ++it;
      }
      EXPECT_EQ(covered, tf);
      EXPECT_EQ(tableOf(f), tf);
    }
  }
  EXPECT_QUORL_INVARIANTS();
}

TEST_F(CxxCubes, EnumerationStopsWhenAskedAndIteratorsEnd) {
  Bdd parity = quorl::bdd_false();
  for (const Bdd &v : x) parity ^= v; // 2^11 paths
  std::size_t calls = 0;
  // The callback returns true twice and false on the third cube. The cube that stops the
  // enumeration is counted, hence 3.
  EXPECT_EQ(quorl::for_each_cube(parity, [&](const Cube &) { return ++calls < 3; }), 3u);
  EXPECT_EQ(calls, 3u);
  quorl::CubeIterator it(parity), end;
  ASSERT_NE(it, end);
  // Parity depends on all twelve variables on each path, so no cube can leave one out.
  EXPECT_EQ(it->size(), static_cast<std::size_t>(kVars));
  it++;
  ASSERT_NE(it, end);
  EXPECT_EQ(quorl::CubeIterator(quorl::bdd_false()), end);
  std::size_t count = 0;
  // True has one path with no literals, so it gives one empty cube, while false starts at the end.
  // The range is a temporary that is gone after this initialization, so the iterator has to work
  // without it.
  for (auto c = quorl::cubes(quorl::bdd_true()).begin(); c != end; ++c) {
    EXPECT_TRUE(c->empty());
    ++count;
  }
  EXPECT_EQ(count, 1u);
  EXPECT_THROW((void)*end, std::out_of_range);
}

TEST_F(CxxCubes, SatOneFindsAPartialAndAFullAssignment) {
  std::mt19937 rng(10);
  for (int round = 0; round < 20; ++round) {
    Table tf = randomTable(rng, 0.6);
    if (round == 0) tf.reset();
    Bdd f = fromTable(tf);
    std::optional<Cube> c = quorl::sat_one(f);
    ASSERT_EQ(c.has_value(), tf.any());
    if (!c) {
      EXPECT_FALSE(quorl::sat_one(f, {1, 2}).has_value());
      continue;
    }
    EXPECT_TRUE(sortedByOrder(*c));
    // Variables absent from the cube are free, so every row it covers must satisfy f, not just
    // one.
    EXPECT_EQ(rowsOf(*c) & ~tf, Table()) << "a completion falsifies f";
    std::vector<int> all;
    // Listed from last to first, so the order of the result cannot come from the order of the
    // request.
    for (int v = kVars; v >= 1; --v) all.push_back(v);
    std::optional<Cube> full = quorl::sat_one(f, all);
    ASSERT_TRUE(full);
    ASSERT_EQ(full->size(), static_cast<std::size_t>(kVars));
    EXPECT_TRUE(sortedByOrder(*full));
    unsigned a = 0;
    for (const auto &[v, val] : *full) a |= val ? 1u << (v - 1) : 0;
    EXPECT_TRUE(tf[a]);
    std::vector<signed char> vals = quorl::cube_values(*c);
    // Indexed by variable index, so there is one entry more than variables, and entry 0, which
    // belongs to none, holds -1.
    ASSERT_EQ(vals.size(), static_cast<std::size_t>(kVars + 1));
    EXPECT_EQ(vals[0], -1);
    for (const auto &[v, val] : *c) EXPECT_EQ(vals[v], val ? 1 : 0);
  }
  EXPECT_EQ(quorl::sat_one(quorl::bdd_true()), Cube{});
  // x[2] and x[4] are the variables 3 and 5. Variable 1 is not in the support but was asked for,
  // so it gets a value, false; 3 and 5 appear without being asked for.
  EXPECT_EQ(quorl::sat_one(~x[2] & x[4], {1}), (Cube{{1, false}, {3, false}, {5, true}}));
}

TEST_F(CxxCubes, CubeOfLiteralsIsTheirConjunction) {
  // Literals may come in any order and repeat; opposite literals of one variable, as in the next
  // check, give false.
  EXPECT_EQ(quorl::cube(Cube{{5, true}, {2, false}, {5, true}}), x[4] & ~x[1]);
  EXPECT_EQ(quorl::cube(Cube{{3, true}, {3, false}}), quorl::bdd_false());
  EXPECT_EQ(quorl::cube(Cube{}), quorl::bdd_true());
  EXPECT_EQ(quorl::cube(std::vector<int>{7, 1, 7}), x[0] & x[6]);
}

TEST_F(CxxCubes, SupportAndNodeCountsMatchBruteForce) {
  std::mt19937 rng(11);
  std::vector<Bdd> fs;
  for (int round = 0; round < 10; ++round) {
    Table tf = randomTable(rng, 0.5);
    Bdd f = fromTable(tf);
    fs.push_back(f);
    std::vector<int> expected;
    for (int v = 1; v <= kVars; ++v) {
      unsigned bit = 1u << (v - 1);
      bool depends = false;
      // f depends on v if flipping its bit changes some row: for v = 3 the bit is 4, and row 1 is
      // compared with row 5.
      for (unsigned a = 0; a < kRows && !depends; ++a) depends = tf[a] != tf[a ^ bit];
      if (depends) expected.push_back(v);
    }
    EXPECT_EQ(quorl::support(f), expected);
    EXPECT_EQ(quorl::node_count({f}), static_cast<std::size_t>(Quorl_NodeNumber(f.edge())));
    // A function and its complement share all their nodes.
    EXPECT_EQ(quorl::node_count({f, ~f}), quorl::node_count({f}));
  }
  // Shared nodes count once: the sum of the parts minus what they share.
  std::set<const Quorl_Node *> nodes;
  std::function<void(Quorl_Edge)> walk = [&](Quorl_Edge e) {
    // The set holds node pointers without the rest of the edge. Inserting before the terminal test
    // counts the terminal once, and a node seen before ends the descent.
    if (!nodes.insert(e.p).second || e.p == quorl_termTrue.p) return;
    walk(Quorl_GetElse(e));
    walk(Quorl_GetThen(e));
  };
  for (const Bdd &f : fs) walk(f.edge());
  // Added after the walk, so a default Bdd must not raise the count.
  fs.push_back(Bdd());
  EXPECT_EQ(quorl::node_count(fs), nodes.size());
  EXPECT_EQ(quorl::node_count({}), 0u);
  EXPECT_EQ(quorl::node_count({quorl::bdd_true()}), 1u);
  EXPECT_EQ(quorl::support(quorl::bdd_true()), std::vector<int>{});
  EXPECT_EQ(quorl::support({x[8] & x[2], x[5]}), (std::vector<int>{3, 6, 9}));
}

} // namespace
