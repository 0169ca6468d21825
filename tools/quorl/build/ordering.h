// ordering.h - the variable order of the quorl program: the order the
// inputs start in (--order declared|dfs|FILE), the reordering the manager
// does while the diagrams are built (--reorder), its lines in the reports,
// and the final order written to a file (--write-order).
#ifndef QUORL_TOOLS_QUORL_ORDERING_H
#define QUORL_TOOLS_QUORL_ORDERING_H

#include "json.h"
#include "netlist.h"
#include "options.h"

#include <quorl.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace quorl_cli {

// The names that order files give the inputs of a netlist (their own), and
// the variables of a CNF formula (their numbers), by position.
std::vector<std::string> namesOfInputs(const quorl_netlist::Netlist &net);
std::vector<std::string> namesOfVariables(const quorl_netlist::Cnf &cnf);

// The positions (into net.inputs) of the inputs in a starting order that is
// not an order file: as declared, or quorl_netlist::depthFirstOrder from the
// outputs.
std::vector<int> inputOrder(const quorl_netlist::Netlist &net, Order order);

// For CNF: the variables 1..V in numeric order, or in the order of their
// first appearance in the clauses (unused ones last).
std::vector<int> cnfOrder(const quorl_netlist::Cnf &cnf, Order order);

// The positions (into names) in the order of an order file: the names it
// lists first, in its order, then those it omits, in their own order
// (names in omitted). One name a line (lines end in LF, CR LF or CR);
// '#' starts a comment; blank lines and a byte-order mark at the start are
// skipped. A name that several entries share (an input and a latch of
// AIGER) places them one by one, in their order among names. Throws
// ParseError "FILE:LINE: ..." for a name that is not among names ("no
// SINGULAR named 'x'", with what the names are for CNF), a name listed
// more often than entries have it, or a line of more than one word; a name
// shown in a message has its control bytes escaped.
std::vector<int> orderFromFile(const std::string &path, const std::vector<std::string> &names,
                               std::vector<std::string> &omitted,
                               const std::string &singular = "input");

// orderFromFile for the order file of the command line, with a warning on
// standard error (unless quiet) that names the omitted ones, called what
// ("inputs", "variables", "inputs and latches").
std::vector<int> orderOfFile(const Options &o, const std::vector<std::string> &names,
                             const char *what);

// The positions (into net.inputs) of the inputs in the starting order of
// the command line (see inputOrder); with an order file, a warning on
// standard error names the inputs it omits (unless quiet).
std::vector<int> inputOrder(const quorl_netlist::Netlist &net, const Options &o);
// The same for the variables of a CNF formula, named by their numbers.
std::vector<int> cnfOrder(const quorl_netlist::Cnf &cnf, const Options &o);

// After the build: one last reordering, sifting to convergence, of the
// finished diagrams (unless the latest reordering left exactly them). The
// build's reorderings serve the work in progress: they sifted the signals
// of the moment, and the diagrams may have grown up to twice their size
// since; a settled order of the finished diagrams is what the report's
// sizes and the written order should show (c2670 from the declared order:
// 19,944 nodes without it, 3,287 with it). Nothing with --reorder none, nor
// by default when the build reordered nothing (such runs build exactly as
// without reordering).
void finishReordering(const Options &o, const std::vector<quorl::Bdd> &diagrams);

// The report's line "reordering: ..." (text, ending in a newline) and its
// "reordering" object (JSON), with nodes the size of the diagrams in the
// final order; nothing when reordering is off, or on by default and none
// happened, so that such reports read as without reordering.
std::string reorderText(const Options &o, std::size_t nodes);
void addReorderJson(const Options &o, std::size_t nodes, Json &j);

// The positions of vars (entry k the variable of input k) in the manager's
// order now, top first.
std::vector<int> positionsInOrder(const std::vector<quorl::Bdd> &vars);

// Writes names[positions[0]], names[positions[1]], ... to path in the
// format of an order file, after a comment line naming what they are the
// order of. Throws ToolError when it cannot.
void writeOrder(const std::string &path, const std::string &of, const std::vector<int> &positions,
                const std::vector<std::string> &names);

} // namespace quorl_cli

#endif
