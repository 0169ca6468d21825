// manager.h - the manager's options for a run of the quorl program: its
// sizes (given on the command line, or derived from the work and the memory
// left), its budgets and its automatic reordering.
#ifndef QUORL_TOOLS_QUORL_MANAGER_H
#define QUORL_TOOLS_QUORL_MANAGER_H

#include "options.h"

#include <quorl.hpp>

#include <cstdint>

namespace quorl_cli {

// Without --reorder, stats, equiv and dot sift once this many nodes are in
// use: runs that stay below it build exactly as without reordering.
// Measured over the public circuits and formulas (bench/results/sifting.md):
// lower thresholds sift small runs for little gain, higher ones let c880
// and the MCNC multiplexers grow ten to forty times larger first.
constexpr int32_t kDefaultReorderFirst = 50000;

// The manager's options: the sizes of the command line, or else sizes
// derived from the size of the work (about the number of gates or clauses)
// that take at most a quarter of the memory left; the budgets; and the
// reordering of setReordering. Throws ToolError when the sizes cannot fit.
quorl::ManagerOptions managerOptions(const Options &o, long long work);

// The manager's automatic reordering for the command line: stats, equiv and
// dot sift from kDefaultReorderFirst nodes on by default and with --reorder
// sift, or converge with --reorder converge; --reorder none turns it off.
void setReordering(const Options &o, quorl::ManagerOptions &m);

} // namespace quorl_cli

#endif
