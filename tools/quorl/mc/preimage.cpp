// preimage.cpp - pre-images of a few cubes of states, built from the
// circuit rather than from the transition relation.
#include "reach.h"

#include <algorithm>
#include <unordered_set>

namespace quorl_cli {

using quorl::Bdd;
using quorl_netlist::Netlist;
using quorl_netlist::Op;

CubePreimage::CubePreimage(const TransitionSystem &ts)
    : ts_(ts), net_(ts.net()), baseNodes_(net_.nodes.size()),
      baseOrder_(net_.topological.size()), bound_(net_.nodes.size()),
      latchOf_(static_cast<std::size_t>(quorl::num_vars()) + 1, -1) {
  for (std::size_t k = 0; k < ts.numInputs(); ++k)
    bound_[static_cast<std::size_t>(net_.inputs[k])] = quorl::var(ts.inputVars()[k]);
  for (std::size_t k = 0; k < ts.numLatches(); ++k) {
    bound_[static_cast<std::size_t>(net_.latches[k].node)] = quorl::var(ts.presentVars()[k]);
    latchOf_[static_cast<std::size_t>(ts.presentVars()[k])] = static_cast<int>(k);
  }
}

std::optional<Bdd> CubePreimage::predecessors(const Bdd &s, std::size_t maxCubes) {
  std::vector<quorl::Cube> cubes;
  quorl::for_each_cube(s, [&](const quorl::Cube &c) {
    cubes.push_back(c);
    return cubes.size() <= maxCubes;
  });
  if (cubes.size() > maxCubes)
    return std::nullopt;
  Bdd pairs = quorl::bdd_false();
  for (const quorl::Cube &c : cubes)
    pairs |= predecessorsOfCube(c);
  return pairs;
}

int CubePreimage::add(Op op, std::vector<int> fanins) {
  quorl_netlist::Node n;
  n.op = op;
  n.fanins = std::move(fanins);
  net_.nodes.push_back(std::move(n));
  const int v = static_cast<int>(net_.nodes.size()) - 1;
  net_.topological.push_back(v);
  return v;
}

int CubePreimage::negate(int v) {
  return net_.nodes[static_cast<std::size_t>(v)].op == Op::Not ? net_.nodes[v].fanins[0]
                                                                : add(Op::Not, {v});
}

int CubePreimage::conjunction(const std::vector<int> &conjuncts) {
  int v = conjuncts[0];
  for (std::size_t k = 1; k < conjuncts.size(); ++k)
    v = add(Op::And, {v, conjuncts[k]});
  return v;
}

// The leaves of the AND tree below v (buffers looked through), each once.
std::vector<int> CubePreimage::leaves(int v) const {
  std::vector<int> out, stack{v};
  std::unordered_set<int> seen;
  while (!stack.empty()) {
    const int u = stack.back();
    stack.pop_back();
    if (!seen.insert(u).second)
      continue;
    const quorl_netlist::Node &n = net_.nodes[static_cast<std::size_t>(u)];
    if (n.op == Op::And || n.op == Op::Buf)
      stack.insert(stack.end(), n.fanins.rbegin(), n.fanins.rend());
    else
      out.push_back(u);
  }
  return out;
}

// The next-state literals that the cube asks for, as one AND tree over the
// circuit. A conjunct that is the negation of an AND whose own conjuncts
// are partly conjuncts of the tree too loses those: where they hold,
// NOT (a AND b) is NOT a. A next-state function that is a value gated by
// a shared condition (a result kept only when it did not overflow, say)
// so leaves the value's bits, whose cones are small, instead of conjuncts
// that each hold the whole circuit; built one at a time under the care set,
// the small ones first, the diagrams stay small.
Bdd CubePreimage::predecessorsOfCube(const quorl::Cube &c) {
  std::vector<int> top;
  std::unordered_set<int> inTree;
  for (const quorl::Literal &l : c) {
    const int k = latchOf_[static_cast<std::size_t>(l.first)];
    const int next = net_.latches[static_cast<std::size_t>(k)].next;
    for (int u : leaves(l.second ? next : negate(next)))
      if (inTree.insert(u).second)
        top.push_back(u);
  }
  std::vector<int> conjuncts;
  bool contradiction = false;
  for (int u : top) {
    const quorl_netlist::Node &n = net_.nodes[static_cast<std::size_t>(u)];
    if (n.op == Op::Not && net_.nodes[static_cast<std::size_t>(n.fanins[0])].op == Op::And) {
      const std::vector<int> inner = leaves(n.fanins[0]);
      std::vector<int> rest;
      for (int w : inner)
        if (!inTree.count(w))
          rest.push_back(w);
      if (rest.empty())
        contradiction = true;
      else if (rest.size() < inner.size())
        u = negate(conjunction(rest));
    }
    conjuncts.push_back(u);
  }
  Bdd pairs = quorl::bdd_false();
  if (!contradiction)
    pairs = build(conjuncts);
  net_.nodes.resize(baseNodes_);
  net_.topological.resize(baseOrder_);
  return pairs;
}

// The conjunction of the nodes where the constraints hold: under the care
// set when there are several, else plainly.
Bdd CubePreimage::build(const std::vector<int> &conjuncts) {
  if (conjuncts.empty())
    return ts_.constraint();
  const int root = conjunction(conjuncts);
  bound_.resize(net_.nodes.size());
  CareBuild care(net_, root, bound_, ts_.constraint());
  if (care.usable()) {
    care.run();
    return care.result();
  }
  PlainBuild plain(net_, root, bound_, ts_.constraint());
  if (!plain.usable())
    throw std::logic_error("a next-state function of an AIGER circuit is no and-inverter graph");
  plain.run();
  return plain.result();
}

} // namespace quorl_cli
