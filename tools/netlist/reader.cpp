// reader.cpp - finishing a netlist and building one from named statements.
#include "reader.h"

#include <utility>

namespace quorl_netlist {

namespace {

// "a -> b -> ... -> a" for the cycle that closes at u: the nodes of the
// depth-first path from u to its top, at most 12 of them.
std::string cyclePath(const Netlist &net, const std::vector<std::pair<int, size_t>> &stack,
                      int u) {
  // The caller passes a u whose state is 1, which means it is on the path, so the search needs no
  // bounds check.
  size_t from = 0;
  while (stack[from].first != u)
    ++from;
  std::string path;
  size_t shown = 0;
  for (size_t k = from; k < stack.size(); ++k, ++shown) {
    if (shown == 12) {
      path += " -> ...";
      break;
    }
    path += (k == from ? "" : " -> ") + net.nodes[stack[k].first].name;
  }
  return path + " -> " + net.nodes[u].name;
}

} // namespace

void finishNetlist(Netlist &net) {
  const int n = static_cast<int>(net.nodes.size());
  std::vector<char> state(n, 0); // 0 new, 1 on the path, 2 done
  std::vector<std::pair<int, size_t>> stack;
  net.topological.clear();
  net.topological.reserve(n);
  for (int root = 0; root < n; ++root) {
    if (state[root])
      continue;
    stack.push_back({root, 0});
    state[root] = 1;
    while (!stack.empty()) {
      readingTick();
      auto &[v, next] = stack.back();
      const Node &node = net.nodes[v];
      if (next < node.fanins.size()) {
        int u = node.fanins[next++];
        if (state[u] == 0) {
          state[u] = 1;
          stack.push_back({u, 0});
        } else if (state[u] == 1) {
          throw ParseError(net.file, net.nodes[u].line,
                           "combinational cycle: " + cyclePath(net, stack, u));
        }
      } else {
        state[v] = 2;
        net.topological.push_back(v);
        stack.pop_back();
      }
    }
  }
}

NamedBuilder::NamedBuilder(const std::string &file, const char *format) {
  net_.file = file;
  net_.format = format;
}

// The nodes, defined_ and firstUse_ grow together, so one id indexes all three. A reference
// obtained from node() may dangle once this makes a new signal.
int NamedBuilder::use(const std::string &name, int line) {
  auto it = index_.find(name);
  if (it != index_.end())
    return it->second;
  int id = static_cast<int>(net_.nodes.size());
  Node node;
  node.name = name;
  net_.nodes.push_back(std::move(node));
  defined_.push_back(0);
  firstUse_.push_back(line);
  index_.emplace(name, id);
  return id;
}

int NamedBuilder::define(const std::string &name, int line, Op op) {
  int id = use(name, line);
  if (defined_[id])
    throw ParseError(net_.file, line,
                     "signal " + quote(name) + " is defined twice (first at line " +
                         std::to_string(net_.nodes[id].line) + ")");
  // A signal first mentioned as a fan-in already has its node, so ids handed out earlier stay
  // valid. From here on the node's line is that of the definition, while firstUse_ keeps the first
  // mention.
  defined_[id] = 1;
  net_.nodes[id].op = op;
  net_.nodes[id].line = line;
  if (op == Op::Input)
    net_.inputs.push_back(id);
  return id;
}

void NamedBuilder::output(const std::string &name, int line) {
  for (const Output &o : net_.outputs)
    if (o.name == name)
      throw ParseError(net_.file, line,
                       "output " + quote(name) + " is declared twice (first at line " +
                           std::to_string(o.line) + ")");
  Output o;
  o.name = name;
  // An output may be declared before its signal is defined; finish() refuses it if no definition
  // follows.
  o.node = use(name, line);
  o.line = line;
  net_.outputs.push_back(o);
}

Netlist NamedBuilder::finish() {
  // This check comes first because finishNetlist would order an undefined signal like any other
  // node. Ids follow first mention, so the earliest such signal is named.
  for (size_t id = 0; id < net_.nodes.size(); ++id)
    if (!defined_[id])
      throw ParseError(net_.file, firstUse_[id],
                       "undefined signal " + quote(net_.nodes[id].name));
  finishNetlist(net_);
  // The netlist is moved out, so the builder is used up after this.
  return std::move(net_);
}

} // namespace quorl_netlist
