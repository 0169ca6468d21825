// Graphviz DOT pictures of diagrams.
#include "session.hpp"
#include "stack.hpp"

#include <map>
#include <ostream>
#include <string>
#include <unordered_map>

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
    q += c;
  }
  return q + '"';
}

// Numbers the nodes, the constant node first, then the others as the
// traversal leaves them.
struct DotNumbering {
  std::unordered_map<const Quorl_Node *, std::size_t> id;
  std::vector<const Quorl_Node *> nodes;

  std::size_t visit(const Quorl_Node *p) {
    if (stackLow()) return onFreshStack([&, p] { return visit(p); });
    auto it = id.find(p);
    if (it != id.end()) return it->second;
    if (p != quorl_termTrue.p) {
      visit(p->elseEdge.p);
      visit(p->thenEdge.p);
    }
    nodes.push_back(p);
    return id[p] = nodes.size() - 1;
  }
};

const char *markAttr(const Quorl_Edge &e) { return e.mark ? "arrowhead=odot" : ""; }

void edgeLine(std::ostream &os, const std::string &from, std::size_t to, Quorl_Edge e,
              bool dashed) {
  os << "  " << from << " -> n" << to;
  std::string attrs;
  if (dashed) attrs = "style=dashed";
  if (e.mark) attrs += std::string(attrs.empty() ? "" : ",") + markAttr(e);
  if (!attrs.empty()) os << " [" << attrs << ']';
  os << ";\n";
}

} // namespace

void write_dot(std::ostream &os, const std::vector<NamedBdd> &roots) {
  for (const auto &nf : roots) requireNode(nf.second, "write_dot", "root");
  DotNumbering num;
  for (const auto &nf : roots) num.visit(nf.second.edge().p);

  os << "digraph quorl {\n";
  for (std::size_t i = 0; i < roots.size(); ++i)
    os << "  r" << i << " [shape=plaintext,label=" << quoted(roots[i].first) << "];\n";
  // Nodes of one variable side by side, levels in the variable order.
  std::map<int32_t, std::vector<std::size_t>> levels;
  for (std::size_t i = 0; i < num.nodes.size(); ++i) {
    const Quorl_Node *p = num.nodes[i];
    if (p == quorl_termTrue.p) {
      os << "  n" << i << " [shape=box,label=\"1\"];\n";
    } else {
      os << "  n" << i << " [shape=circle,label="
         << quoted(quorlVariableTable.table[p->v].name) << "];\n";
      levels[orderOf(p->v)].push_back(i);
    }
  }
  for (const auto &[order, ids] : levels) {
    os << "  { rank=same;";
    for (std::size_t i : ids) os << " n" << i << ';';
    os << " }\n";
  }
  for (std::size_t i = 0; i < roots.size(); ++i)
    edgeLine(os, "r" + std::to_string(i), num.id[roots[i].second.edge().p],
             roots[i].second.edge(), false);
  for (std::size_t i = 0; i < num.nodes.size(); ++i) {
    const Quorl_Node *p = num.nodes[i];
    if (p == quorl_termTrue.p) continue;
    std::string from = "n" + std::to_string(i);
    edgeLine(os, from, num.id[p->thenEdge.p], p->thenEdge, false);
    edgeLine(os, from, num.id[p->elseEdge.p], p->elseEdge, true);
  }
  os << "}\n";
}

void write_dot(std::ostream &os, const Bdd &f, const std::string &name) {
  write_dot(os, std::vector<NamedBdd>{{name, f}});
}

} // namespace quorl
