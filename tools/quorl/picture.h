// picture.h - Graphviz DOT text of diagrams, with the variables labelled by
// the names the user knows (an input named "1" is "1'" inside the library,
// whose name "1" is the constant's).
#ifndef QUORL_TOOLS_QUORL_PICTURE_H
#define QUORL_TOOLS_QUORL_PICTURE_H

#include <quorl.hpp>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace quorl_cli {

// The nodes of one picture: every node reached from the roots, each once.
class Picture {
public:
  explicit Picture(const std::vector<quorl::NamedBdd> &roots);
  // The nodes drawn, the constant node's box included.
  std::size_t nodeCount() const { return nodes_.size(); }
  // One digraph: a plain-text label per root pointing at its diagram, one
  // circle per node labelled with labels[variable index] (the manager's
  // name where that entry is missing or empty), the constant as a box "1",
  // the nodes of a variable side by side; then edges solid, else edges
  // dashed, a complemented edge ending in a hollow dot.
  void write(std::ostream &os, const std::vector<std::string> &labels) const;

private:
  std::size_t id(const Quorl_Node *p) const;

  std::vector<quorl::NamedBdd> roots_;
  std::vector<const Quorl_Node *> nodes_; // every child before its parents
  std::vector<std::pair<const Quorl_Node *, std::size_t>> sortedIds_;
};

} // namespace quorl_cli

#endif
