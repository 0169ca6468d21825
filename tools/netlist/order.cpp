// order.cpp - the depth-first order of a netlist's signals, which the quorl
// program and the benchmarks start their variables in.
#include "netlist.h"

namespace quorl_netlist {

std::vector<int> depthFirstOrder(const Netlist &net, const std::vector<int> &roots,
                                 bool followLatches) {
  const int inputs = static_cast<int>(net.inputs.size());
  const int signals = inputs + (followLatches ? static_cast<int>(net.latches.size()) : 0);
  std::vector<int> position(net.nodes.size(), -1);
  for (int k = 0; k < inputs; ++k) position[net.inputs[static_cast<size_t>(k)]] = k;
  for (int k = inputs; k < signals; ++k)
    position[net.latches[static_cast<size_t>(k - inputs)].node] = k;
  std::vector<char> seen(net.nodes.size(), 0);
  std::vector<int> order;
  std::vector<int> pending = roots; // nodes still to walk from, in turn
  for (size_t p = 0; p < pending.size(); ++p) {
    // An explicit stack, pushed in reverse, so the leftmost fan-in is
    // visited first.
    std::vector<int> stack{pending[p]};
    while (!stack.empty()) {
      const int v = stack.back();
      stack.pop_back();
      if (seen[v]) continue;
      seen[v] = 1;
      if (position[v] >= 0) {
        order.push_back(position[v]);
        if (position[v] >= inputs)
          pending.push_back(net.latches[static_cast<size_t>(position[v] - inputs)].next);
      }
      const std::vector<int> &in = net.nodes[v].fanins;
      for (auto it = in.rbegin(); it != in.rend(); ++it)
        if (!seen[*it]) stack.push_back(*it);
    }
  }
  for (int k = 0; k < signals; ++k) {
    const int node = k < inputs ? net.inputs[static_cast<size_t>(k)]
                                : net.latches[static_cast<size_t>(k - inputs)].node;
    if (!seen[node]) order.push_back(k);
  }
  return order;
}

} // namespace quorl_netlist
