// Graphviz DOT pictures of diagrams.
#include "session.hpp"

#include <map>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>

namespace quorl {

using namespace detail;

namespace {

std::string quoted(const std::string &s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    if (c == '\n') {
      q += "\\n";
      continue;
    }
    if (c == '\r') {
      q += "\\r";
      continue;
    }
    q += c;
  }
  return q + '"';
}

// Numbers the nodes reached from the roots as a post-order traversal, else
// side first, leaves them (a node after both of its children), without
// recursion.
struct DotNumbering {
  std::unordered_map<const Quorl_Node *, std::size_t> id;
  std::vector<const Quorl_Node *> nodes;

  explicit DotNumbering(const std::vector<NamedBdd> &roots) {
    NodeSet seen;
    std::vector<std::pair<const Quorl_Node *, bool>> stack; // node, children pushed
    for (const NamedBdd &r : roots) {
      stack.push_back({r.second.edge().p, false});
      while (!stack.empty()) {
        auto [p, expanded] = stack.back();
        if (expanded) {
          stack.pop_back();
          id[p] = nodes.size();
          nodes.push_back(p);
          continue;
        }
        if (!seen.insert(p).second) {
          stack.pop_back();
          continue;
        }
        stack.back().second = true;
        if (p != quorl_termTrue.p) {
          stack.push_back({p->thenEdge.p, false});
          stack.push_back({p->elseEdge.p, false});
        }
      }
    }
  }
};

void edgeLine(std::ostream &os, const std::string &from, std::size_t to, Quorl_Edge e,
              bool dashed) {
  os << "  " << from << " -> n" << to;
  std::string attrs;
  if (dashed) attrs = "style=dashed";
  if (e.mark) attrs += std::string(attrs.empty() ? "" : ",") + "arrowhead=odot";
  if (!attrs.empty()) os << " [" << attrs << ']';
  os << ";\n";
}

std::string labelOf(int32_t v, const std::vector<std::string> &labels) {
  const std::size_t k = static_cast<std::size_t>(v);
  return k < labels.size() && !labels[k].empty() ? labels[k] : quorlVariableTable.table[v].name;
}

} // namespace

void write_dot(std::ostream &os, const std::vector<NamedBdd> &roots, const DotOptions &options) {
  for (const auto &nf : roots) requireNode(nf.second, "write_dot", "root");
  const DotNumbering num(roots);

  os << "digraph quorl {\n";
  if (options.countLine)
    os << "  // " << num.nodes.size() << (num.nodes.size() == 1 ? " node" : " nodes") << "\n";
  for (std::size_t i = 0; i < roots.size(); ++i)
    os << "  r" << i << " [shape=plaintext,label=" << quoted(roots[i].first) << "];\n";
  // Nodes of one variable side by side, levels in the variable order.
  std::map<int32_t, std::vector<std::size_t>> levels;
  for (std::size_t i = 0; i < num.nodes.size(); ++i) {
    const Quorl_Node *p = num.nodes[i];
    if (p == quorl_termTrue.p) {
      os << "  n" << i << " [shape=box,label=\"1\"];\n";
    } else {
      os << "  n" << i << " [shape=circle,label=" << quoted(labelOf(p->v, options.labels))
         << "];\n";
      levels[orderOf(p->v)].push_back(i);
    }
  }
  for (const auto &[order, ids] : levels) {
    os << "  { rank=same;";
    for (std::size_t i : ids) os << " n" << i << ';';
    os << " }\n";
  }
  for (std::size_t i = 0; i < roots.size(); ++i)
    edgeLine(os, "r" + std::to_string(i), num.id.at(roots[i].second.edge().p),
             roots[i].second.edge(), false);
  for (std::size_t i = 0; i < num.nodes.size(); ++i) {
    const Quorl_Node *p = num.nodes[i];
    if (p == quorl_termTrue.p) continue;
    const std::string from = "n" + std::to_string(i);
    edgeLine(os, from, num.id.at(p->thenEdge.p), p->thenEdge, false);
    edgeLine(os, from, num.id.at(p->elseEdge.p), p->elseEdge, true);
  }
  os << "}\n";
}

void write_dot(std::ostream &os, const std::vector<NamedBdd> &roots) {
  write_dot(os, roots, DotOptions{});
}

void write_dot(std::ostream &os, const Bdd &f, const std::string &name) {
  write_dot(os, std::vector<NamedBdd>{{name, f}});
}

} // namespace quorl
