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

// The manager of the run: made here (ending the one made before, if any)
// and kept until endRun, so that the report can be written before it ends.
quorl::Manager &runManager(const quorl::ManagerOptions &m);

// Called once standard output is written and checked: with a manager
// of more than kQuickEndNodes node records, ends the process at
// once with the given status, leaving its memory to the system (taking
// apart tens of millions of nodes one by one can take seconds); otherwise,
// or in a build with AddressSanitizer (whose leak check runs at exit),
// ends the manager and returns.
constexpr long long kQuickEndNodes = 2000000;
void endRun(int status);

} // namespace quorl_cli

#endif
