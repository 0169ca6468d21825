// model.cpp - the netlist model of netlist.h: errors, gate and format names,
// look-ups.
#include "netlist.h"

#include "text.h"

namespace quorl_netlist {

// The base class is built first, so its text comes from the parameters and not from the members.
// The parts are kept separately so that a caller can get the message without its location.
ParseError::ParseError(const std::string &file, int line, const std::string &message)
    : std::runtime_error(where(file, line) + ": " + message), file_(file),
      line_(line), message_(message) {}

const char *opName(Op op) {
  switch (op) {
  case Op::Input: return "INPUT";
  case Op::Const0: return "CONST0";
  case Op::Const1: return "CONST1";
  case Op::Buf: return "BUFF";
  case Op::Not: return "NOT";
  case Op::And: return "AND";
  case Op::Nand: return "NAND";
  case Op::Or: return "OR";
  case Op::Nor: return "NOR";
  case Op::Xor: return "XOR";
  case Op::Xnor: return "XNOR";
  case Op::Cover: return "COVER";
  }
  return "?";
}

// Latch states are left out too, because their nodes have op Input.
int Netlist::gateCount() const {
  int count = 0;
  for (const Node &n : nodes)
    if (n.op != Op::Input && n.op != Op::Const0 && n.op != Op::Const1)
      ++count;
  return count;
}

// Bad-state literals or constraints count even when there are no latches.
bool Netlist::isSequential() const {
  return !latches.empty() || !bad.empty() || !constraints.empty();
}

// Scans linearly and compares exactly, case included. If names repeat, the lowest index wins.
int Netlist::find(const std::string &name) const {
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].name == name)
      return static_cast<int>(i);
  return -1;
}

const char *formatName(Format format) {
  switch (format) {
  case Format::Bench: return "bench";
  case Format::Blif: return "blif";
  case Format::Aag: return "aag";
  case Format::Aig: return "aig";
  case Format::Dimacs: return "cnf";
  case Format::Unknown: break;
  }
  return "unknown";
}

} // namespace quorl_netlist
