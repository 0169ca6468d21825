// modelcount.h - the exact number of models of one diagram, by weights of
// paths pushed from the root down, so that a long clause or cube counts in
// time about linear in its size (a count per node from the constants up
// adds numbers as wide as the levels below, for every node).
#ifndef QUORL_TOOLS_QUORL_BUILD_MODELCOUNT_H
#define QUORL_TOOLS_QUORL_BUILD_MODELCOUNT_H

#include <quorl.hpp>

#include <cstddef>
#include <functional>

namespace quorl_cli {

struct ModelCount {
  quorl::BigUint models;
  std::size_t nodes = 0; // as Bdd::node_count gives it
};

// The assignments to all the manager's variables that satisfy f (a
// non-null diagram). poll is called every few thousand nodes; it may throw
// to abandon the count (a budget, an interrupt).
ModelCount countModels(const quorl::Bdd &f, const std::function<void()> &poll);

} // namespace quorl_cli

#endif
