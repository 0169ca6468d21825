// conjunction.cpp - building a conjunction under a care set.
#include "conjunction.h"

#include <algorithm>

namespace quorl_cli {

using quorl::Bdd;
using quorl_netlist::Netlist;
using quorl_netlist::Op;

namespace {

// This list and gateUnder's cases must agree: gateUnder builds whatever has no case of its own as
// an AND, so another operation let through here would give a wrong diagram.
bool andInverterOp(Op op) {
  return op == Op::Input || op == Op::Const0 || op == Op::Const1 || op == Op::Buf ||
         op == Op::Not || op == Op::And;
}

// The cones of the nodes of a netlist.
class Cones {
public:
  explicit Cones(const Netlist &net) : net_(net), place_(net.nodes.size()), seen_(net.nodes.size(), 0) {
    for (size_t k = 0; k < net.topological.size(); ++k)
      place_[static_cast<size_t>(net.topological[k])] = static_cast<int>(k);
  }

  // The conjuncts of an AND tree: below top, every AND node reached through
  // AND nodes alone belongs to the tree, and the other nodes are its leaves.
  std::vector<int> conjuncts(int top) {
    std::vector<int> leaves;
    walk(top, [&](int v) {
      if (net_.nodes[v].op != Op::And) {
        leaves.push_back(v);
        return false;
      }
      return true;
    });
    return leaves;
  }

  // The nodes of the cone of v, each after its fan-ins; false when a gate of
  // the cone is no AND, NOT or buffer.
  bool cone(int v, std::vector<int> &nodes) {
    bool ok = true;
    nodes.clear();
    walk(v, [&](int u) {
      nodes.push_back(u);
      ok = ok && andInverterOp(net_.nodes[u].op);
      return true;
    });
    std::sort(nodes.begin(), nodes.end(), [&](int a, int b) { return place_[a] < place_[b]; });
    return ok;
  }

private:
  // Depth first from v, each node once; below a node only when enter says so.
  template <typename Enter>
  void walk(int v, Enter enter) {
    std::vector<int> stack{v}, visited;
    while (!stack.empty()) {
      const int u = stack.back();
      stack.pop_back();
      if (seen_[u])
        continue;
      seen_[u] = 1;
      visited.push_back(u);
      if (enter(u))
        stack.insert(stack.end(), net_.nodes[u].fanins.begin(), net_.nodes[u].fanins.end());
    }
    for (int u : visited)
      seen_[u] = 0;
  }

  const Netlist &net_;
  std::vector<int> place_;
  std::vector<char> seen_;
};

// The diagram of an and-inverter node from those of its fan-ins; an AND is
// restricted to care (where the conjuncts built so far hold).
Bdd gateUnder(const quorl_netlist::Node &n, const std::vector<Bdd> &value, const Bdd &care) {
  switch (n.op) {
  case Op::Const0: return quorl::bdd_false();
  case Op::Const1: return quorl::bdd_true();
  case Op::Buf: return value[n.fanins[0]];
  case Op::Not: return ~value[n.fanins[0]];
  default: break;
  }
  Bdd f = care;
  for (int in : n.fanins)
    f &= value[in];
  return f;
}

} // namespace

Bdd buildUnderCare(const Netlist &net, int root, const std::vector<Bdd> &bound, const Bdd &care) {
  bool negated = false;
  int top = root;
  while (net.nodes[top].op == Op::Not || net.nodes[top].op == Op::Buf) {
    negated ^= net.nodes[top].op == Op::Not;
    top = net.nodes[top].fanins[0];
  }
  if (net.nodes[top].op != Op::And)
    return Bdd();
  Cones cones(net);
  std::vector<int> leaves = cones.conjuncts(top);
  if (leaves.size() < 2)
    return Bdd();
  // The cones, the smallest first, and for every node the last cone that
  // needs it.
  std::vector<std::vector<int>> cone(leaves.size());
  for (size_t k = 0; k < leaves.size(); ++k)
    if (!cones.cone(leaves[k], cone[k]))
      return Bdd();
  std::vector<size_t> order(leaves.size());
  for (size_t k = 0; k < order.size(); ++k)
    order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return cone[a].size() < cone[b].size(); });
  std::vector<size_t> lastUse(net.nodes.size(), 0);
  for (size_t k = 0; k < order.size(); ++k)
    for (int v : cone[order[k]])
      lastUse[static_cast<size_t>(v)] = k;

  std::vector<Bdd> value(net.nodes.size());
  Bdd all = care;
  for (size_t k = 0; k < order.size() && !all.is_false(); ++k) {
    const std::vector<int> &nodes = cone[order[k]];
    for (int v : nodes)
      if (value[static_cast<size_t>(v)].is_null())
        value[static_cast<size_t>(v)] = net.nodes[v].op == Op::Input
                                            ? bound[static_cast<size_t>(v)]
                                            : gateUnder(net.nodes[v], value, all);
    all &= value[static_cast<size_t>(leaves[order[k]])];
    for (int v : nodes)
      if (lastUse[static_cast<size_t>(v)] == k)
        value[static_cast<size_t>(v)] = Bdd();
  }
  return negated ? care - all : all;
}

} // namespace quorl_cli
