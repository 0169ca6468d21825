// Shared pieces of the tests of the Boolean operations and the statistics: a
// fixture that runs one manager per test, the operators written with
// Quorl_ITE, and the truth tables of the test support (truthTables.h),
// against which every diagram is compared.
#ifndef QUORL_OPS_TEST_SUPPORT_H
#define QUORL_OPS_TEST_SUPPORT_H

#include "quorlTestSupport.h"
#include "truthTables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace ops_test {

// Truth tables over the variable indices 1 to 12 (quorl_test); the
// workloads here create the first ten variables.
constexpr int kVariables = 10;
constexpr unsigned kAssignments = quorl_test::kTableRows;
using Table = quorl_test::TruthTable;
using quorl_test::composeTable;
using quorl_test::existsTable;
using quorl_test::forallTable;
using quorl_test::iteTable;
using quorl_test::restrictTable;
using quorl_test::tableOf;
using quorl_test::valueOf;
using quorl_test::variableTable;

// A manager with the default sizes for each test (a derived fixture may
// choose others); the configuration is put back to its defaults afterwards.
class DefaultManager : public ::testing::Test {
protected:
  virtual int32_t blockSize() const { return 50021; }
  virtual int32_t iteCacheSize() const { return 500057; }

  void SetUp() override {
    quorlBlockSize = blockSize();
    quorlIteCacheSize = iteCacheSize();
    Quorl_Init();
  }
  void TearDown() override {
    Quorl_Exit();
    quorlBlockSize = 50021;
    quorlIteCacheSize = 500057;
    quorlEAxCacheSize = 100043;
  }
};

inline Quorl_Edge AND(Quorl_Edge a, Quorl_Edge b) {
  return Quorl_ITE(a, b, quorl_termFalse);
}
inline Quorl_Edge OR(Quorl_Edge a, Quorl_Edge b) {
  return Quorl_ITE(a, quorl_termTrue, b);
}
inline Quorl_Edge XOR(Quorl_Edge a, Quorl_Edge b) {
  return Quorl_ITE(a, Quorl_NOT(b), b);
}
inline Quorl_Edge NOT(Quorl_Edge a) {
  return Quorl_ITE(a, quorl_termFalse, quorl_termTrue);
}

// Empty when every path below f meets the variables in strictly increasing
// order and ends at the constant node.
inline std::string orderViolation(Quorl_Edge f, int32_t above = -1) {
  const Quorl_Node *n = f.p;
  int32_t order = quorlVariableTable.table[n->v].order;
  if (order <= above) return std::string("variable ") + std::to_string(n->v) +
                             " met below a variable of higher order";
  if (n == quorl_termTrue.p) return "";
  std::string e = orderViolation(n->elseEdge, order);
  return e.empty() ? orderViolation(n->thenEdge, order) : e;
}

} // namespace ops_test

#endif
