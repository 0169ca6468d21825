// files.h - reading the input files of the commands. Everything is read and
// checked before the manager starts.
#ifndef QUORL_TOOLS_QUORL_FILES_H
#define QUORL_TOOLS_QUORL_FILES_H

#include "netlist.h"

#include <string>

namespace quorl_cli {

// A circuit or a CNF formula.
struct Input {
  quorl_netlist::Format format = quorl_netlist::Format::Unknown;
  quorl_netlist::Netlist net;
  quorl_netlist::Cnf cnf;
  bool isCnf() const { return format == quorl_netlist::Format::Dimacs; }
};

// Reads a file of any known format for a command that works on combinational
// circuits and formulas. Throws ParseError; a sequential AIGER file is a
// ToolError that points to the check command.
Input readInput(const std::string &path, const char *command);

// Reads a circuit; a CNF formula is a ToolError "COMMAND: PATH is a CNF
// formula, not a circuit".
quorl_netlist::Netlist readCircuit(const std::string &path, const char *command);

} // namespace quorl_cli

#endif
