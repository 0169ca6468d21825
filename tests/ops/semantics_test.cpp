// The Boolean operations against brute force: random functions built with
// Quorl_ITE, and restriction, composition and quantification of them, each
// compared with its truth table on every assignment, with canonicity and the
// manager's invariants checked after every step.
#include "opsTestSupport.h"

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace ops_test;
using quorl_test::sameEdge;

namespace {

struct Function {
  Quorl_Edge edge;
  Table table;
};

struct TableLess {
  bool operator()(const Table &a, const Table &b) const {
    for (unsigned i = 0; i < kAssignments; ++i)
      if (a[i] != b[i]) return b[i];
    return false;
  }
};

// A random workload over the variables of the manager. Every new function
// is checked on every assignment, and against every function seen so far
// with the same table: the two edges must be identical.
class Workload {
public:
  Workload(int variables, unsigned seed) : rng_(seed) {
    for (int i = 1; i <= variables; ++i) {
      std::string name = "v" + std::to_string(i);
      Quorl_Edge e = Quorl_FoaTerminal(name.c_str());
      EXPECT_EQ(Quorl_GetVariable(e), i);
      pool.push_back({e, variableTable(i)});
    }
    pool.push_back({quorl_termTrue, Table().set()});
    pool.push_back({quorl_termFalse, Table()});
    for (const Function &f : pool) remember(f, "start");
    variables_ = variables;
  }

  // One random operation; returns its name for the trace.
  std::string step() {
    // Copies: adding to the pool may move its elements.
    const Function a = pick(), b = pick(), c = pick();
    int32_t v = std::uniform_int_distribution<int32_t>(0, variables_)(rng_);
    switch (std::uniform_int_distribution<int>(0, 9)(rng_)) {
    case 0:
      add({AND(a.edge, b.edge), a.table & b.table}, "and");
      add({AND(b.edge, a.edge), a.table & b.table}, "and, exchanged");
      return "and";
    case 1:
      add({OR(a.edge, b.edge), a.table | b.table}, "or");
      add({NOT(AND(NOT(a.edge), NOT(b.edge))), a.table | b.table}, "or by De Morgan");
      return "or";
    case 2:
      add({XOR(a.edge, b.edge), a.table ^ b.table}, "xor");
      add({OR(AND(a.edge, NOT(b.edge)), AND(NOT(a.edge), b.edge)),
           a.table ^ b.table}, "xor by and/or");
      return "xor";
    case 3:
      add({NOT(a.edge), ~a.table}, "not");
      return "not";
    case 4:
      add({Quorl_ITE(a.edge, b.edge, c.edge), iteTable(a.table, b.table, c.table)}, "ite");
      add({Quorl_ITE(Quorl_NOT(a.edge), c.edge, b.edge),
           iteTable(a.table, b.table, c.table)}, "ite, first complemented");
      return "ite";
    case 5: {
      bool value = rng_() & 1u;
      Quorl_Edge r = Quorl_Restrict(a.edge, v, value);
      add({r, restrictTable(a.table, v, value)}, "restrict");
      if (v == 0) {
        EXPECT_TRUE(sameEdge(r, a.edge)) << "restrict on index 0";
      }
      return "restrict";
    }
    case 6: {
      Quorl_Edge r = Quorl_Compose(a.edge, v, b.edge);
      add({r, composeTable(a.table, v, b.table)}, "compose");
      EXPECT_EQ(orderViolation(r), "");
      if (v == 0) {
        EXPECT_TRUE(sameEdge(r, a.edge)) << "compose on index 0";
      }
      return "compose";
    }
    case 7: {
      Quorl_Edge r = Quorl_E(a.edge, v);
      add({r, existsTable(a.table, v)}, "exists");
      if (v == 0) {
        EXPECT_TRUE(sameEdge(r, a.edge)) << "exists on index 0";
      }
      return "exists";
    }
    case 8: {
      Quorl_Edge r = Quorl_A(a.edge, v);
      add({r, forallTable(a.table, v)}, "forall");
      if (v == 0) {
        EXPECT_TRUE(sameEdge(r, a.edge)) << "forall on index 0";
      }
      // Duality: A(f) = NOT E(NOT f).
      EXPECT_TRUE(sameEdge(r, Quorl_NOT(Quorl_E(Quorl_NOT(a.edge), v))));
      return "forall";
    }
    default:
      add({Quorl_ITE(a.edge, Quorl_NOT(b.edge), quorl_termTrue),
           ~a.table | ~b.table}, "nand");
      return "nand";
    }
  }

  // Keeps the variables and constants, which lead the pool, and a random
  // choice of count further functions.
  void keep(size_t count) {
    size_t fixed = static_cast<size_t>(variables_) + 2;
    std::shuffle(pool.begin() + fixed, pool.end(), rng_);
    if (pool.size() > fixed + count) pool.resize(fixed + count);
    seen_.clear();
    for (const Function &f : pool) remember(f, "kept");
  }

  std::vector<Function> pool;

private:
  const Function &pick() {
    return pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng_)];
  }

  void remember(const Function &f, const char *how) {
    auto found = seen_.find(f.table);
    if (found == seen_.end())
      seen_.emplace(f.table, f.edge);
    else
      EXPECT_TRUE(sameEdge(found->second, f.edge))
          << how << ": the same function has two edges";
  }

  void add(const Function &f, const char *how) {
    ASSERT_TRUE(Quorl_isOK(f.edge)) << how;
    EXPECT_EQ(tableOf(f.edge), f.table) << how;
    remember(f, how);
    // The pool stays small enough that diagrams stay small.
    if (pool.size() < 60)
      pool.push_back(f);
    else
      pool[std::uniform_int_distribution<size_t>(variables_ + 2, pool.size() - 1)(rng_)] = f;
  }

  std::mt19937 rng_;
  int variables_ = 0;
  std::map<Table, Quorl_Edge, TableLess> seen_;
};

using SemanticsTest = DefaultManager;

// Five buckets and blocks of five nodes, seven ITE entries: collections and
// new blocks come inside the recursion.
class TinyPool : public DefaultManager {
protected:
  int32_t blockSize() const override { return 5; }
  int32_t iteCacheSize() const override { return 7; }
};

} // namespace

TEST_F(SemanticsTest, RandomFunctionsOverTenVariablesMatchTheirTables) {
  Workload work(kVariables, 20261222u);
  for (int i = 0; i < 400; ++i) {
    std::string what = work.step();
    std::string violation = quorl_test::invariantViolation();
    ASSERT_EQ(violation, "") << "step " << i << " (" << what << ")";
    if (HasFailure()) return;
  }
}

TEST_F(SemanticsTest, FewerVariablesGiveMoreRepeatedFunctions) {
  // Over four variables the pool soon repeats functions, which stresses
  // canonicity and the computed table's hits.
  Workload work(4, 7u);
  for (int i = 0; i < 400; ++i) {
    std::string what = work.step();
    ASSERT_EQ(quorl_test::invariantViolation(), "") << "step " << i << " (" << what << ")";
    if (HasFailure()) return;
  }
  EXPECT_GT(Quorl_IteCacheFind(), 0);
}

TEST_F(SemanticsTest, ComposeWithAFunctionOfAVariableAboveTheRoot) {
  Quorl_Edge x = Quorl_FoaTerminal("x");
  Quorl_Edge y = Quorl_FoaTerminal("y");
  Quorl_Edge z = Quorl_FoaTerminal("z");
  Quorl_Edge w = Quorl_FoaTerminal("w");
  const int32_t vz = Quorl_GetVariable(z), vw = Quorl_GetVariable(w);
  const Table tx = variableTable(1), ty = variableTable(2), tz = variableTable(3),
              tw = variableTable(4);
  struct Case {
    const char *what;
    Quorl_Edge f;
    Table ft;
    int32_t v;
    Quorl_Edge g;
    Table gt;
  };
  const Case cases[] = {
      {"(y AND z)[z := x]", AND(y, z), ty & tz, vz, x, tx},
      {"(y XOR z)[z := NOT x]", XOR(y, z), ty ^ tz, vz, Quorl_NOT(x), ~tx},
      {"(y OR w)[w := x AND z]", OR(y, w), ty | tw, vw, AND(x, z), tx & tz},
      {"NOT (y AND (z XOR w))[w := x XOR y]", Quorl_NOT(AND(y, XOR(z, w))),
       ~(ty & (tz ^ tw)), vw, XOR(x, y), tx ^ ty},
      {"(z AND w)[w := x]", AND(z, w), tz & tw, vw, x, tx},
  };
  for (const Case &c : cases) {
    Quorl_Edge r = Quorl_Compose(c.f, c.v, c.g);
    const Table expected = composeTable(c.ft, c.v, c.gt);
    EXPECT_EQ(orderViolation(r), "") << c.what;
    EXPECT_EQ(tableOf(r), expected) << c.what;
    EXPECT_QUORL_INVARIANTS();
    // Later operations on the result stay right.
    Quorl_Edge s = XOR(r, y);
    EXPECT_EQ(tableOf(s), expected ^ ty) << c.what;
    EXPECT_EQ(tableOf(Quorl_E(r, Quorl_GetVariable(x))), existsTable(expected, 1)) << c.what;
  }
  // The first case is x AND y, built the plain way.
  EXPECT_TRUE(sameEdge(Quorl_Compose(AND(y, z), vz, x), AND(x, y)));
}

TEST_F(SemanticsTest, OperationsOnSmallCasesGiveTheExpectedEdges) {
  Quorl_Edge x = Quorl_FoaTerminal("x");
  Quorl_Edge y = Quorl_FoaTerminal("y");
  Quorl_Edge z = Quorl_FoaTerminal("z");
  const int32_t vx = 1, vy = 2, vz = 3;
  const Quorl_Edge &T = quorl_termTrue, &F = quorl_termFalse;
  Quorl_Edge yz = AND(y, z), yOrZ = OR(y, z), f = XOR(x, yz);
  // Restriction on the root's own variable hands back a successor and makes
  // no node.
  const int32_t add = Quorl_NodeTableAdd();
  Quorl_Restrict(f, vx, 0);
  Quorl_Restrict(Quorl_NOT(f), vx, 1);
  EXPECT_EQ(Quorl_NodeTableAdd(), add);
  struct Case {
    const char *what;
    Quorl_Edge got, expected;
  };
  const Case cases[] = {
      {"restrict x on x to 1", Quorl_Restrict(x, vx, 1), T},
      {"restrict x on x to 0", Quorl_Restrict(x, vx, 0), F},
      {"restrict NOT x on x to 1", Quorl_Restrict(Quorl_NOT(x), vx, 1), F},
      {"restrict NOT x on x to 0", Quorl_Restrict(Quorl_NOT(x), vx, 0), T},
      {"restrict on the root is its then edge, marked",
       Quorl_Restrict(Quorl_NOT(f), vx, 1),
       Quorl_TransferMark(Quorl_GetThen(f), f.mark ? 0 : 1)},
      {"restrict on the root is its else edge, marked",
       Quorl_Restrict(Quorl_NOT(f), vx, 0),
       Quorl_TransferMark(Quorl_GetElse(f), f.mark ? 0 : 1)},
      {"restrict a constant", Quorl_Restrict(F, vy, 1), F},
      {"restrict on a variable above the root", Quorl_Restrict(yz, vx, 0), yz},
      {"restrict on a variable on no path", Quorl_Restrict(AND(x, z), vy, 1), AND(x, z)},
      {"restrict on index 0", Quorl_Restrict(Quorl_NOT(f), 0, 1), Quorl_NOT(f)},
      {"compose x on x with g", Quorl_Compose(x, vx, yz), yz},
      {"compose a constant", Quorl_Compose(T, vx, y), T},
      {"compose on index 0", Quorl_Compose(f, 0, y), f},
      {"E of a variable", Quorl_E(x, vx), T},
      {"E of a complemented variable", Quorl_E(Quorl_NOT(x), vx), T},
      {"A of a variable", Quorl_A(x, vx), F},
      {"A of a complemented variable", Quorl_A(Quorl_NOT(x), vx), F},
      {"E of a constant", Quorl_E(F, vz), F},
      {"A of a constant", Quorl_A(T, vz), T},
      {"E on a variable above the root", Quorl_E(yz, vx), yz},
      {"A on index 0", Quorl_A(Quorl_NOT(f), 0), Quorl_NOT(f)},
      {"E of y AND z on y", Quorl_E(yz, vy), z},
      {"A of y AND z on y", Quorl_A(yz, vy), F},
      {"E of y OR z on y", Quorl_E(yOrZ, vy), T},
      {"A of y OR z on y", Quorl_A(yOrZ, vy), z},
      {"A of a complement is NOT E", Quorl_A(Quorl_NOT(f), vz), Quorl_NOT(Quorl_E(f, vz))},
      {"E of a complement is NOT A", Quorl_E(Quorl_NOT(f), vy), Quorl_NOT(Quorl_A(f, vy))},
  };
  for (const Case &c : cases) EXPECT_TRUE(sameEdge(c.got, c.expected)) << c.what;
  EXPECT_QUORL_INVARIANTS();
}

TEST_F(SemanticsTest, ConstantsComeBackUnchangedForEveryIndexWithoutReadingTheTable) {
  Quorl_FoaTerminal("x");
  const Quorl_Edge constants[] = {quorl_termTrue, quorl_termFalse};
  const int32_t indices[] = {INT32_MIN, -1, 0, 1, quorlVariableTable.size, 99, INT32_MAX};
  // With the table out of reach, any read of it would crash.
  Quorl_VariableEntry *table = quorlVariableTable.table;
  quorlVariableTable.table = nullptr;
  std::vector<std::string> wrong;
  for (Quorl_Edge c : constants) {
    for (int32_t v : indices) {
      const std::string what = (c.mark ? "false, v = " : "true, v = ") + std::to_string(v);
      if (!sameEdge(Quorl_Restrict(c, v, 1), c)) wrong.push_back("Restrict " + what);
      if (!sameEdge(Quorl_Compose(c, v, quorl_termNull), c)) wrong.push_back("Compose " + what);
      if (!sameEdge(Quorl_E(c, v), c)) wrong.push_back("E " + what);
      if (!sameEdge(Quorl_A(c, v), c)) wrong.push_back("A " + what);
    }
  }
  quorlVariableTable.table = table;
  EXPECT_TRUE(wrong.empty()) << wrong.front();
}

TEST_F(SemanticsTest, ComposeNeverLooksAtGWhereVIsOnNoPath) {
  Quorl_Edge x = Quorl_FoaTerminal("x");
  Quorl_Edge y = Quorl_FoaTerminal("y");
  Quorl_Edge z = Quorl_FoaTerminal("z");
  Quorl_Edge f = AND(y, z);
  Quorl_Edge obsolete = XOR(x, y);
  Quorl_IncCounter();
  Quorl_Fresh(f);
  EXPECT_TRUE(sameEdge(Quorl_Compose(f, Quorl_GetVariable(x), quorl_termNull), f));
  EXPECT_TRUE(sameEdge(Quorl_Compose(quorl_termTrue, Quorl_GetVariable(z), obsolete),
                       quorl_termTrue));
  Quorl_Edge xz = AND(x, z);
  EXPECT_TRUE(sameEdge(Quorl_Compose(xz, Quorl_GetVariable(y), obsolete), xz));
}

// A pool of five nodes per block: collections and new blocks happen inside
// the recursions. Every round starts a generation and refreshes what it
// keeps; every third round also collects at once, the others leave the
// collection to the unique table when its pool runs out.
TEST_F(TinyPool, CollectionsAndNewBlocksInsideTheRecursion) {
  Workload work(8, 99u);
  bool collectedInside = false;
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 25; ++i) {
      const int32_t collections = Quorl_NodeTableGarbage();
      std::string what = work.step();
      if (Quorl_NodeTableGarbage() > collections) collectedInside = true;
      ASSERT_EQ(quorl_test::invariantViolation(), "")
          << "round " << round << ", step " << i << " (" << what << ")";
      if (HasFailure()) return;
    }
    work.keep(12);
    Quorl_IncCounter();
    for (const Function &f : work.pool) Quorl_Fresh(f.edge);
    if (round % 3 == 0) Quorl_Garbage();
    ASSERT_EQ(quorl_test::invariantViolation(), "") << "after round " << round;
    for (const Function &f : work.pool) ASSERT_EQ(tableOf(f.edge), f.table);
  }
  EXPECT_TRUE(collectedInside);
  EXPECT_GT(Quorl_NodeTableBlockNumber(), 1);
  EXPECT_EQ(Quorl_NodeTableGenerated(), 5 * Quorl_NodeTableBlockNumber());
}
