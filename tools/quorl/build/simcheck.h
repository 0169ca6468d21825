// simcheck.h - evaluating diagrams and checking them against simulation of the
// netlist or evaluation of the formula (--check).
#ifndef QUORL_TOOLS_QUORL_SIMCHECK_H
#define QUORL_TOOLS_QUORL_SIMCHECK_H

#include "netlist.h"

#include <quorl.hpp>

#include <cstdint>
#include <random>
#include <vector>

namespace quorl_cli {

// Seed of the random vectors of --check: fixed, so a failure can be repeated.
constexpr uint64_t kCheckSeed = 0x71756f726cULL;

// The value of f under an assignment given per variable index (entry 0
// unused): follows one path from the root.
bool evaluate(const quorl::Bdd &f, const std::vector<char> &valueOfVar);

// An assignment on which f and g differ (they must: f != g), per variable
// index (entry 0 unused), variables off the path 0. Follows one path down
// both diagrams at once, taking at each variable a branch where the two
// still differ (which, diagrams being canonical, an edge comparison tells):
// it makes no node, so no budget can stop it.
std::vector<char> differingAssignment(const quorl::Bdd &f, const quorl::Bdd &g);

// Simulates `vectors` random input vectors on net and compares every wanted
// output with its diagram (outputs[k], skipped when null); inputVar[k] is
// the variable index of input k. Throws ToolError describing the first
// mismatch.
void checkCircuit(const quorl_netlist::Netlist &net, const std::vector<int> &inputVar,
                  const std::vector<quorl::Bdd> &outputs, long long vectors,
                  std::mt19937_64 &rng);

// The same for a formula: vars[k - 1] is the index of variable k.
void checkCnf(const quorl_netlist::Cnf &cnf, const std::vector<int> &vars,
              const quorl::Bdd &f, long long vectors, std::mt19937_64 &rng);

} // namespace quorl_cli

#endif
