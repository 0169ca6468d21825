// files.cpp - reading the input files of the commands.
#include "files.h"

#include "status.h"

namespace quorl_cli {

using quorl_netlist::Format;

namespace {

// "3 latches, 1 bad-state literal": what makes a netlist sequential.
std::string sequentialParts(const quorl_netlist::Netlist &net) {
  std::string parts;
  auto add = [&parts](std::size_t n, const char *one, const char *many) {
    if (n)
      parts += (parts.empty() ? "" : ", ") + std::to_string(n) + " " + (n == 1 ? one : many);
  };
  add(net.latches.size(), "latch", "latches");
  add(net.bad.size(), "bad-state literal", "bad-state literals");
  add(net.constraints.size(), "constraint", "constraints");
  return parts;
}

} // namespace

Input readInput(const std::string &path, const char *command) {
  std::string text = quorl_netlist::readFile(path);
  Input in;
  in.format = quorl_netlist::detectFormat(path, text);
  if (in.format == Format::Unknown && text.compare(0, 4, "aig ") != 0)
    quorl_netlist::refuseBinary(text, path);
  if (in.format == Format::Unknown)
    throw quorl_netlist::ParseError(
        path, 0,
        "unknown format (expected ISCAS BENCH .bench, BLIF .blif, AIGER .aag or .aig, "
        "or DIMACS CNF .cnf)");
  if (in.isCnf()) {
    in.cnf = quorl_netlist::parseDimacs(text, path);
  } else {
    in.net = quorl_netlist::parseCircuit(text, path, in.format);
    if (in.net.isSequential())
      throw ToolError(std::string(command) + ": " + path + " is a sequential circuit (" +
                      sequentialParts(in.net) + "); " + command +
                      " reads combinational circuits: 'quorl check " + path +
                      "' checks its safety properties");
    if (in.net.outputs.empty())
      throw quorl_netlist::ParseError(path, 0, "no outputs (a circuit needs at least one)");
  }
  return in;
}

quorl_netlist::Netlist readCircuit(const std::string &path, const char *command) {
  Input in = readInput(path, command);
  if (in.isCnf())
    throw ToolError(std::string(command) + ": " + path + " is a CNF formula, not a circuit");
  return std::move(in.net);
}

} // namespace quorl_cli
