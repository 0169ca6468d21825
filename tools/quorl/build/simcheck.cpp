// simcheck.cpp - evaluation of diagrams and the --check comparisons.
#include "simcheck.h"

#include "status.h"

#include <algorithm>

namespace quorl_cli {

using quorl::Bdd;
using quorl_netlist::Cnf;
using quorl_netlist::Netlist;

bool evaluate(const Bdd &f, const std::vector<char> &valueOfVar) {
  Quorl_Edge e = f.edge();
  unsigned char mark = e.mark;
  while (Quorl_GetVariable(e) != 0) {
    Quorl_Edge next = valueOfVar[static_cast<size_t>(Quorl_GetVariable(e))]
                          ? Quorl_GetThen(e)
                          : Quorl_GetElse(e);
    mark ^= next.mark;
    e = next;
  }
  return mark == 0; // the constant node with mark 0 is true
}

namespace {

// The cofactor of e for variable v set to value (e itself when its top
// variable is not v), with the complement marks carried down.
Quorl_Edge cofactor(Quorl_Edge e, int32_t v, bool value) {
  if (Quorl_GetVariable(e) != v)
    return e;
  Quorl_Edge c = value ? Quorl_GetThen(e) : Quorl_GetElse(e);
  c.mark ^= e.mark;
  return c;
}

bool sameEdge(Quorl_Edge a, Quorl_Edge b) { return a.p == b.p && a.mark == b.mark; }

} // namespace

std::vector<char> differingAssignment(const Bdd &f, const Bdd &g) {
  std::vector<char> value(static_cast<size_t>(quorl::num_vars()) + 1, 0);
  Quorl_Edge a = f.edge(), b = g.edge();
  while (!sameEdge(a, b) && (Quorl_GetVariable(a) != 0 || Quorl_GetVariable(b) != 0)) {
    // The top variable of the two: the one nearer the root.
    const int32_t va = Quorl_GetVariable(a), vb = Quorl_GetVariable(b);
    const int32_t v = vb == 0 || (va != 0 && Quorl_GetVariableOrder(a) < Quorl_GetVariableOrder(b))
                          ? va
                          : vb;
    const bool one = !sameEdge(cofactor(a, v, true), cofactor(b, v, true));
    value[static_cast<size_t>(v)] = one ? 1 : 0;
    a = cofactor(a, v, one);
    b = cofactor(b, v, one);
  }
  return value;
}

void checkCircuit(const Netlist &net, const std::vector<int> &inputVar,
                  const std::vector<Bdd> &outputs, long long vectors, std::mt19937_64 &rng) {
  const int numVars = quorl::num_vars();
  std::vector<char> value(static_cast<size_t>(numVars) + 1, 0);
  std::vector<uint64_t> words(net.inputs.size());
  for (long long base = 0; base < vectors; base += 64) {
    for (uint64_t &w : words)
      w = rng();
    std::vector<uint64_t> sim = quorl_netlist::simulateOutputs(net, words);
    const int bits = static_cast<int>(std::min<long long>(64, vectors - base));
    for (int b = 0; b < bits; ++b) {
      for (size_t k = 0; k < words.size(); ++k)
        value[static_cast<size_t>(inputVar[k])] = (words[k] >> b) & 1;
      for (size_t o = 0; o < outputs.size(); ++o) {
        if (outputs[o].is_null())
          continue;
        const bool bdd = evaluate(outputs[o], value);
        const bool simulated = (sim[o] >> b) & 1;
        if (bdd == simulated)
          continue;
        std::string inputs;
        for (size_t k = 0; k < words.size(); ++k)
          inputs += " " + net.nodes[net.inputs[k]].name + "=" +
                    (((words[k] >> b) & 1) ? "1" : "0");
        throw ToolError("check failed: output " + net.outputs[o].name + " of " + net.file +
                        " is " + (bdd ? "1" : "0") + " in its diagram but " +
                        (simulated ? "1" : "0") + " in simulation, for the inputs" + inputs);
      }
    }
  }
}

void checkCnf(const Cnf &cnf, const std::vector<int> &vars, const Bdd &f, long long vectors,
              std::mt19937_64 &rng) {
  const int numVars = quorl::num_vars();
  std::vector<char> value(static_cast<size_t>(numVars) + 1, 0);
  std::vector<uint64_t> words(static_cast<size_t>(cnf.numVars));
  for (long long base = 0; base < vectors; base += 64) {
    for (uint64_t &w : words)
      w = rng();
    const uint64_t sat = quorl_netlist::evaluateCnf(cnf, words);
    const int bits = static_cast<int>(std::min<long long>(64, vectors - base));
    for (int b = 0; b < bits; ++b) {
      for (size_t k = 0; k < words.size(); ++k)
        value[static_cast<size_t>(vars[k])] = (words[k] >> b) & 1;
      const bool bdd = evaluate(f, value);
      const bool direct = (sat >> b) & 1;
      if (bdd == direct)
        continue;
      std::string assignment;
      for (size_t k = 0; k < words.size(); ++k)
        assignment += " " + std::string(((words[k] >> b) & 1) ? "" : "-") +
                      std::to_string(k + 1);
      throw ToolError("check failed: the diagram of " + cnf.file + " is " +
                      (bdd ? "true" : "false") + " but the clauses are " +
                      (direct ? "satisfied" : "not satisfied") + " by" + assignment);
    }
  }
}

} // namespace quorl_cli
