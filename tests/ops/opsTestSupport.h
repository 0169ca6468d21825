// Shared pieces of the tests of the Boolean operations and the statistics: a
// fixture that runs one manager per test, and truth tables over the first ten
// variables, against which every diagram is compared.
#ifndef QUORL_OPS_TEST_SUPPORT_H
#define QUORL_OPS_TEST_SUPPORT_H

#include "quorlTestSupport.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <string>

namespace ops_test {

// A truth table over variable indices 1 to 10: bit a holds the value of the
// function for the assignment in which variable index i has the value of bit
// i - 1 of a. Functions over fewer variables ignore the higher bits.
constexpr int kVariables = 10;
constexpr unsigned kAssignments = 1u << kVariables;
using Table = std::bitset<kAssignments>;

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

// The value of f for assignment a, read off the diagram by following one
// path and adding up the complement marks on it.
inline bool valueOf(Quorl_Edge f, unsigned a) {
  unsigned mark = f.mark;
  const Quorl_Node *n = f.p;
  while (n != quorl_termTrue.p) {
    const Quorl_Edge &next = (a >> (n->v - 1)) & 1u ? n->thenEdge : n->elseEdge;
    mark ^= next.mark;
    n = next.p;
  }
  return mark == 0;
}

inline Table tableOf(Quorl_Edge f) {
  Table t;
  for (unsigned a = 0; a < kAssignments; ++a) t[a] = valueOf(f, a);
  return t;
}

// The table of variable index v.
inline Table variableTable(int32_t v) {
  Table t;
  for (unsigned a = 0; a < kAssignments; ++a) t[a] = (a >> (v - 1)) & 1u;
  return t;
}

inline Table iteTable(const Table &f, const Table &g, const Table &h) {
  return (f & g) | (~f & h);
}

inline unsigned bitOf(int32_t v) { return 1u << (v - 1); }

// f with variable v fixed to value; index 0 names no variable and leaves f.
inline Table restrictTable(const Table &f, int32_t v, bool value) {
  if (v == 0) return f;
  Table t;
  for (unsigned a = 0; a < kAssignments; ++a)
    t[a] = f[value ? (a | bitOf(v)) : (a & ~bitOf(v))];
  return t;
}

inline Table composeTable(const Table &f, int32_t v, const Table &g) {
  if (v == 0) return f;
  Table t;
  for (unsigned a = 0; a < kAssignments; ++a)
    t[a] = f[g[a] ? (a | bitOf(v)) : (a & ~bitOf(v))];
  return t;
}

inline Table existsTable(const Table &f, int32_t v) {
  return restrictTable(f, v, false) | restrictTable(f, v, true);
}

inline Table forallTable(const Table &f, int32_t v) {
  return restrictTable(f, v, false) & restrictTable(f, v, true);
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
