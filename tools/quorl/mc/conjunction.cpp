// conjunction.cpp - building a property plainly or under a care set, both
// resumable.
#include "conjunction.h"

#include <algorithm>

namespace quorl_cli {

using quorl::Bdd;
using quorl_netlist::Netlist;
using quorl_netlist::Op;

namespace {

bool andInverterOp(Op op) {
  return op == Op::Input || op == Op::Const0 || op == Op::Const1 || op == Op::Buf ||
         op == Op::Not || op == Op::And;
}

// The diagram of an and-inverter node from those of its fan-ins (and bound
// for an input); an AND is restricted to care.
Bdd gateUnder(const Netlist &net, int v, const std::vector<Bdd> &value,
              const std::vector<Bdd> &bound, const Bdd &care) {
  const quorl_netlist::Node &n = net.nodes[v];
  switch (n.op) {
  case Op::Input: return bound[static_cast<std::size_t>(v)];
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

// ---------------------------------------------------------------------------
// Cones

Cones::Cones(const Netlist &net)
    : net_(net), place_(net.nodes.size()), seen_(net.nodes.size(), 0) {
  for (std::size_t k = 0; k < net.topological.size(); ++k)
    place_[static_cast<std::size_t>(net.topological[k])] = static_cast<int>(k);
}

// Depth first from v, each node once; below a node only when enter says so.
template <typename Enter>
void Cones::walk(int v, Enter enter) {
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

std::vector<int> Cones::conjuncts(int top) {
  std::vector<int> leaves;
  walk(top, [&](int v) {
    if (net_.nodes[v].op == Op::And)
      return true;
    leaves.push_back(v);
    return false;
  });
  return leaves;
}

bool Cones::cone(int v, std::vector<int> &nodes) {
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

// ---------------------------------------------------------------------------
// The plain build

PlainBuild::PlainBuild(const Netlist &net, int root, const std::vector<Bdd> &bound,
                       const Bdd &care)
    : net_(net), root_(root), bound_(bound), care_(care), uses_(net.nodes.size(), 0),
      value_(net.nodes.size()) {
  Cones cones(net);
  usable_ = cones.cone(root, nodes_);
  for (int v : nodes_)
    for (int in : net.nodes[v].fanins)
      ++uses_[static_cast<std::size_t>(in)];
}

void PlainBuild::run() {
  for (; next_ < nodes_.size(); ++next_) {
    if (onGate)
      onGate(next_, nodes_.size());
    const int v = nodes_[next_];
    value_[static_cast<std::size_t>(v)] = gateUnder(net_, v, value_, bound_, quorl::bdd_true());
    // A gate's diagram goes when its last fan-out is built.
    for (int in : net_.nodes[v].fanins)
      if (--uses_[static_cast<std::size_t>(in)] == 0)
        value_[static_cast<std::size_t>(in)] = Bdd();
  }
}

// ---------------------------------------------------------------------------
// The build under a care set

CareBuild::CareBuild(const Netlist &net, int root, const std::vector<Bdd> &bound,
                     const Bdd &care)
    : net_(net), bound_(bound), care_(care), lastUse_(net.nodes.size(), 0),
      value_(net.nodes.size()), all_(care) {
  int top = root;
  while (net.nodes[top].op == Op::Not || net.nodes[top].op == Op::Buf) {
    negated_ ^= net.nodes[top].op == Op::Not;
    top = net.nodes[top].fanins[0];
  }
  if (net.nodes[top].op != Op::And)
    return;
  Cones cones(net);
  std::vector<int> leaves = cones.conjuncts(top);
  if (leaves.size() < 2)
    return;
  std::vector<std::vector<int>> cone(leaves.size());
  for (std::size_t k = 0; k < leaves.size(); ++k)
    if (!cones.cone(leaves[k], cone[k]))
      return;
  // The smallest cones first; every node is kept until the last cone that
  // needs it is built.
  std::vector<std::size_t> order(leaves.size());
  for (std::size_t k = 0; k < order.size(); ++k)
    order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return cone[a].size() < cone[b].size();
  });
  for (std::size_t k = 0; k < order.size(); ++k) {
    leaves_.push_back(leaves[order[k]]);
    cones_.push_back(std::move(cone[order[k]]));
    for (int v : cones_.back())
      lastUse_[static_cast<std::size_t>(v)] = k;
  }
  usable_ = true;
}

void CareBuild::run() {
  for (; leaf_ < leaves_.size() && !all_.is_false(); ++leaf_, next_ = 0) {
    const std::vector<int> &nodes = cones_[leaf_];
    for (; next_ < nodes.size(); ++next_) {
      if (onGate)
        onGate(leaf_, leaves_.size());
      const std::size_t v = static_cast<std::size_t>(nodes[next_]);
      if (value_[v].is_null())
        value_[v] = gateUnder(net_, nodes[next_], value_, bound_, all_);
    }
    all_ &= value_[static_cast<std::size_t>(leaves_[leaf_])];
    for (int v : nodes)
      if (lastUse_[static_cast<std::size_t>(v)] == leaf_)
        value_[static_cast<std::size_t>(v)] = Bdd();
  }
}

Bdd CareBuild::result() const { return negated_ ? care_ - all_ : all_; }

} // namespace quorl_cli
