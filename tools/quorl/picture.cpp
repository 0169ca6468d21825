// picture.cpp - DOT text of diagrams for quorl dot.
#include "picture.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace quorl_cli {

namespace {

std::string quoted(const std::string &s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\')
      q += '\\';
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

void edgeLine(std::ostream &os, const std::string &from, std::size_t to, bool mark,
              bool dashed) {
  os << "  " << from << " -> n" << to;
  std::string attrs;
  if (dashed)
    attrs = "style=dashed";
  if (mark)
    attrs += std::string(attrs.empty() ? "" : ",") + "arrowhead=odot";
  if (!attrs.empty())
    os << " [" << attrs << ']';
  os << ";\n";
}

} // namespace

Picture::Picture(const std::vector<quorl::NamedBdd> &roots) : roots_(roots) {
  // Post-order, else side first, without recursion: a node is numbered
  // when both of its children are.
  std::unordered_set<const Quorl_Node *> seen;
  std::vector<std::pair<const Quorl_Node *, bool>> stack; // node, children pushed
  for (const quorl::NamedBdd &r : roots_) {
    stack.push_back({r.second.edge().p, false});
    while (!stack.empty()) {
      auto [p, expanded] = stack.back();
      if (expanded) {
        stack.pop_back();
        nodes_.push_back(p);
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
  for (std::size_t i = 0; i < nodes_.size(); ++i)
    sortedIds_.push_back({nodes_[i], i});
  std::sort(sortedIds_.begin(), sortedIds_.end());
}

std::size_t Picture::id(const Quorl_Node *p) const {
  auto it = std::lower_bound(sortedIds_.begin(), sortedIds_.end(),
                             std::make_pair(p, std::size_t(0)));
  return it->second;
}

void Picture::write(std::ostream &os, const std::vector<std::string> &labels) const {
  os << "digraph quorl {\n";
  os << "  // " << nodes_.size() << (nodes_.size() == 1 ? " node" : " nodes") << "\n";
  for (std::size_t i = 0; i < roots_.size(); ++i)
    os << "  r" << i << " [shape=plaintext,label=" << quoted(roots_[i].first) << "];\n";
  // Nodes of one variable side by side, levels in the variable order.
  std::map<int32_t, std::vector<std::size_t>> levels;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const Quorl_Node *p = nodes_[i];
    if (p == quorl_termTrue.p) {
      os << "  n" << i << " [shape=box,label=\"1\"];\n";
      continue;
    }
    const Quorl_Edge e{const_cast<Quorl_Node *>(p), 0};
    const std::size_t v = static_cast<std::size_t>(p->v);
    const std::string label =
        v < labels.size() && !labels[v].empty() ? labels[v] : Quorl_GetVariableName(e);
    os << "  n" << i << " [shape=circle,label=" << quoted(label) << "];\n";
    levels[Quorl_GetVariableOrder(e)].push_back(i);
  }
  for (const auto &[order, ids] : levels) {
    os << "  { rank=same;";
    for (std::size_t i : ids)
      os << " n" << i << ';';
    os << " }\n";
  }
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    const Quorl_Edge e = roots_[i].second.edge();
    edgeLine(os, "r" + std::to_string(i), id(e.p), e.mark, false);
  }
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const Quorl_Node *p = nodes_[i];
    if (p == quorl_termTrue.p)
      continue;
    const std::string from = "n" + std::to_string(i);
    edgeLine(os, from, id(p->thenEdge.p), p->thenEdge.mark, false);
    edgeLine(os, from, id(p->elseEdge.p), p->elseEdge.mark, true);
  }
  os << "}\n";
}

} // namespace quorl_cli
