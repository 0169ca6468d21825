// witness.h - counterexamples of the check command: the AIGER witness
// format, and the replay of a trace on the netlist's simulator.
#ifndef QUORL_TOOLS_QUORL_WITNESS_H
#define QUORL_TOOLS_QUORL_WITNESS_H

#include "netlist.h"
#include "reach.h"

#include <string>

namespace quorl_cli {

// The witness of property b<index> (the index among the bad-state literals,
// or among the outputs when the file has none) in the AIGER witness format:
//   1                    the property fails
//   b<index>
//   <initial values>     one 0 or 1 per latch
//   <inputs of step 0>   one 0 or 1 per input
//   ...                  one line per step, the last where it fails
//   .
std::string witnessText(const Trace &trace, std::size_t index);

// The lines of a property that holds ("0") or that was not decided ("2"):
// the status, b<index> and ".".
std::string verdictText(bool holds, std::size_t index);

// Replays trace on the simulator of net: the initial values must be the
// resets of the initialised latches, the constraints must hold in every
// step, and the bad-state literal of node `property` must be false before
// the last step and true in it. Returns "" when all of that holds, or else
// what failed.
std::string replayTrace(const quorl_netlist::Netlist &net, int property, const Trace &trace);

} // namespace quorl_cli

#endif
