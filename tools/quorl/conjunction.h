// conjunction.h - the diagram of a property that is a conjunction, built
// under a care set: the conjuncts one at a time, cheapest first, every gate
// of the later ones restricted to the states and inputs where the earlier
// ones hold. A comparison of an arithmetic result with a constant (a
// product equal to a prime, say) is such a conjunction: its low bits, cheap
// to build, leave few candidates, and the diagrams of the high bits,
// restricted to those, stay small where built alone they would not fit in
// any memory.
#ifndef QUORL_TOOLS_QUORL_CONJUNCTION_H
#define QUORL_TOOLS_QUORL_CONJUNCTION_H

#include "netlist.h"

#include <quorl.hpp>

#include <vector>

namespace quorl_cli {

// The diagram of node root of net (a literal: NOT nodes above an AND tree)
// conjoined with care, or the null diagram when the node is no conjunction
// of at least two conjuncts, or its cone has gates other than AND, NOT and
// buffers. bound[v] is the diagram of every input node v of the cone.
quorl::Bdd buildUnderCare(const quorl_netlist::Netlist &net, int root,
                          const std::vector<quorl::Bdd> &bound, const quorl::Bdd &care);

} // namespace quorl_cli

#endif
