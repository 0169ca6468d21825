// combine.h - the conjunction, disjunction or parity of many diagrams, built
// in an order that keeps the intermediate diagrams small.
#ifndef QUORL_TOOLS_QUORL_COMBINE_H
#define QUORL_TOOLS_QUORL_COMBINE_H

#include <quorl.hpp>

#include <vector>

namespace quorl_cli {

enum class Combine { And, Or, Xor };

// The AND, OR or XOR of the operands (true, false, false when there are
// none).
quorl::Bdd combine(std::vector<quorl::Bdd> operands, Combine how);

} // namespace quorl_cli

#endif
