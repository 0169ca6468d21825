// combine.cpp - wide gates.
//
// Folding acc = acc & x in the order of the fan-ins costs quadratic time and
// memory when the fan-ins come from the top of the variable order: each step
// rebuilds the whole diagram so far above its new bottom. Sorted so that the
// operand with the deepest top variable comes first, each step puts the next
// operand above the diagram so far, and a conjunction of n variables makes
// one node a step. Measured against a balanced tree over the same sorted
// operands, with 100,000 fan-ins: the fold makes 199,999 nodes for an AND or
// XOR gate (the variables and the result) where the tree makes 1.6 million,
// and 0.3 million against 3.2 million for a two-row BLIF cover; on the ISCAS
// and MCNC circuits both do the same work within 1 %. Each step is an
// operation of the C++ layer, so its automatic collection may run inside a
// long gate.
#include "combine.h"

#include <algorithm>

namespace quorl_cli {

using quorl::Bdd;

namespace {

Bdd apply(const Bdd &f, const Bdd &g, Combine how) {
  switch (how) {
  case Combine::And: return f & g;
  case Combine::Or: return f | g;
  case Combine::Xor: return f ^ g;
  }
  return f;
}

} // namespace

Bdd combine(std::vector<Bdd> ops, Combine how) {
  if (ops.empty())
    return how == Combine::And ? quorl::bdd_true() : quorl::bdd_false();
  // Deepest top variable first (the constants' order is the largest).
  std::stable_sort(ops.begin(), ops.end(),
                   [](const Bdd &a, const Bdd &b) { return a.top_order() > b.top_order(); });
  Bdd acc = ops[0];
  for (size_t k = 1; k < ops.size(); ++k) {
    acc = apply(ops[k], acc, how);
    // A decided conjunction or disjunction stays decided.
    if ((how == Combine::And && acc.is_false()) || (how == Combine::Or && acc.is_true()))
      break;
  }
  return acc;
}

} // namespace quorl_cli
