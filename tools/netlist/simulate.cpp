// simulate.cpp - bit-parallel simulation of netlists (one step of a
// sequential circuit too) and evaluation of CNF formulas, 64 vectors at a
// time.
#include "netlist.h"

namespace quorl_netlist {

namespace {

// The words of a gate from the words of its fan-ins.
uint64_t gateWord(const Node &n, const std::vector<uint64_t> &value) {
  // Fan-in words are looked up by node id and must already be computed, which the topological
  // order in simulateState provides. Bit i of each word belongs to vector i.
  const std::vector<int> &in = n.fanins;
  uint64_t v = 0;
  switch (n.op) {
  case Op::Input: return 0; // bound before
  case Op::Const0: return 0;
  case Op::Const1: return ~0ULL;
  case Op::Buf: return value[in[0]];
  case Op::Not: return ~value[in[0]];
  case Op::And:
  case Op::Nand:
    // And starts from all ones and Or from 0, so a gate without fan-ins yields the neutral value.
    v = ~0ULL;
    for (int f : in)
      v &= value[f];
    return n.op == Op::Nand ? ~v : v;
  case Op::Or:
  case Op::Nor:
    for (int f : in)
      v |= value[f];
    return n.op == Op::Nor ? ~v : v;
  case Op::Xor:
  case Op::Xnor:
    for (int f : in)
      v ^= value[f];
    return n.op == Op::Xnor ? ~v : v;
  case Op::Cover:
    // Each cube is an AND over the fan-ins, and a character other than 1 or 0 leaves its fan-in
    // out. With fan-in words 0011 and 0101, cube "10" gives 0011 & 1010 = 0010.
    for (const std::string &cube : n.cubes) {
      uint64_t c = ~0ULL;
      for (size_t k = 0; k < cube.size(); ++k) {
        if (cube[k] == '1')
          c &= value[in[k]];
        else if (cube[k] == '0')
          c &= ~value[in[k]];
      }
      v |= c;
    }
    // When onSet is false the cubes describe where the function is 0, hence the complement.
    return n.onSet ? v : ~v;
  }
  return v;
}

} // namespace

std::vector<uint64_t> simulate(const Netlist &net, const std::vector<uint64_t> &inputWords) {
  return simulateState(net, inputWords, {});
}

std::vector<uint64_t> simulateState(const Netlist &net, const std::vector<uint64_t> &inputWords,
                                    const std::vector<uint64_t> &latchWords) {
  std::vector<uint64_t> value(net.nodes.size(), 0);
  // Inputs without a word stay 0 and surplus words are ignored; the same holds for latches.
  for (size_t k = 0; k < net.inputs.size() && k < inputWords.size(); ++k)
    value[net.inputs[k]] = inputWords[k];
  for (size_t k = 0; k < net.latches.size() && k < latchWords.size(); ++k)
    value[net.latches[k].node] = latchWords[k];
  // Input nodes are skipped so that the words stored above survive, as gateWord would return 0 for
  // them.
  for (int id : net.topological)
    if (net.nodes[id].op != Op::Input)
      value[id] = gateWord(net.nodes[id], value);
  return value;
}

std::vector<uint64_t> simulateOutputs(const Netlist &net,
                                      const std::vector<uint64_t> &inputWords) {
  std::vector<uint64_t> value = simulate(net, inputWords);
  std::vector<uint64_t> out;
  for (const Output &o : net.outputs)
    out.push_back(value[o.node]);
  return out;
}

uint64_t evaluateCnf(const Cnf &cnf, const std::vector<uint64_t> &varWords) {
  uint64_t all = ~0ULL;
  for (const std::vector<int> &clause : cnf.clauses) {
    // A clause starts at 0, so an empty one makes the whole result 0, while a formula without
    // clauses gives all ones. Literals count from 1 and must not be 0: literal -3 reads
    // ~varWords[2].
    uint64_t c = 0;
    for (int lit : clause) {
      uint64_t w = varWords[static_cast<size_t>(lit > 0 ? lit : -lit) - 1];
      c |= lit > 0 ? w : ~w;
    }
    all &= c;
  }
  return all;
}

} // namespace quorl_netlist
