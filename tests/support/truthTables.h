// Truth tables over the variable indices 1 to 12, against which the tests of
// the C operations and of the C++ layer compare every diagram, and random
// functions to build from them.
#ifndef QUORL_TRUTH_TABLES_H
#define QUORL_TRUTH_TABLES_H

#include "quorl.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <random>
#include <vector>

namespace quorl_test {

// Bit a of a table holds the value of the function for the assignment in
// which variable index i has the value of bit i - 1 of a. A function over
// fewer variables ignores the higher bits.
constexpr int kTableVariables = 12;
constexpr unsigned kTableRows = 1u << kTableVariables;
using TruthTable = std::bitset<kTableRows>;

// The bit of variable index v in an assignment, and its value there.
inline unsigned maskOf(int32_t v) { return 1u << (v - 1); }
inline bool bitOf(unsigned a, int32_t v) { return (a & maskOf(v)) != 0; }

// The value of f for assignment a, read off the diagram by following one
// path and adding up the complement marks on it.
inline bool valueOf(Quorl_Edge f, unsigned a) {
  unsigned mark = f.mark;
  const Quorl_Node *n = f.p;
  while (n != quorl_termTrue.p) {
    const Quorl_Edge &next = bitOf(a, n->v) ? n->thenEdge : n->elseEdge;
    mark ^= next.mark;
    n = next.p;
  }
  return mark == 0;
}

inline TruthTable tableOf(Quorl_Edge f) {
  TruthTable t;
  for (unsigned a = 0; a < kTableRows; ++a) t[a] = valueOf(f, a);
  return t;
}

inline TruthTable variableTable(int32_t v) {
  TruthTable t;
  for (unsigned a = 0; a < kTableRows; ++a) t[a] = bitOf(a, v);
  return t;
}

inline TruthTable iteTable(const TruthTable &f, const TruthTable &g, const TruthTable &h) {
  return (f & g) | (~f & h);
}

// f with variable v fixed to value; with g in the place of v. Index 0 names
// no variable and leaves f.
inline TruthTable restrictTable(const TruthTable &f, int32_t v, bool value) {
  if (v == 0) return f;
  TruthTable t;
  for (unsigned a = 0; a < kTableRows; ++a) t[a] = f[value ? (a | maskOf(v)) : (a & ~maskOf(v))];
  return t;
}

inline TruthTable composeTable(const TruthTable &f, int32_t v, const TruthTable &g) {
  if (v == 0) return f;
  TruthTable t;
  for (unsigned a = 0; a < kTableRows; ++a) t[a] = f[g[a] ? (a | maskOf(v)) : (a & ~maskOf(v))];
  return t;
}

// Quantification over one variable and over a set.
inline TruthTable existsTable(const TruthTable &f, int32_t v) {
  return restrictTable(f, v, false) | restrictTable(f, v, true);
}
inline TruthTable forallTable(const TruthTable &f, int32_t v) {
  return restrictTable(f, v, false) & restrictTable(f, v, true);
}
inline TruthTable existsTable(const TruthTable &f, const std::vector<int> &vars) {
  TruthTable r = f;
  for (int v : vars) r = existsTable(r, v);
  return r;
}
inline TruthTable forallTable(const TruthTable &f, const std::vector<int> &vars) {
  return ~existsTable(~f, vars);
}

// A random function whose support lies in a random subset of the variables
// (each variable in it with probability keep).
inline TruthTable randomTable(std::mt19937 &rng, double keep = 0.7) {
  std::bernoulli_distribution in(keep), bit(0.5);
  unsigned unused = 0;
  for (int v = 1; v <= kTableVariables; ++v)
    if (!in(rng)) unused |= maskOf(v);
  TruthTable t;
  // Each assignment takes the value of its representative (the unused
  // variables cleared), which comes first.
  for (unsigned a = 0; a < kTableRows; ++a) t[a] = (a & unused) == 0 ? bit(rng) : bool(t[a & ~unused]);
  return t;
}

// A random set of variable indices, in random order.
inline std::vector<int> randomVars(std::mt19937 &rng, double p = 0.4) {
  std::bernoulli_distribution in(p);
  std::vector<int> vs;
  for (int v = 1; v <= kTableVariables; ++v)
    if (in(rng)) vs.push_back(v);
  std::shuffle(vs.begin(), vs.end(), rng);
  return vs;
}

} // namespace quorl_test

#endif
