// Builds the diagram of every output of an ISCAS'85 BENCH circuit with
// libquorl, the inputs ordered as in the file; --repeat times, each with a
// manager of its own.
#include "benchCircuit.h"
#include "quorlClient.h"

#include <unordered_set>

using namespace bench;

namespace {

// Gate operations that Evaluator calls through member pointers, so the two-input ones must keep
// one common signature.
struct QuorlOps {
  // Indexed by input position without a bounds check; it must hold every input before an Evaluator
  // is constructed, because that constructor calls var(k) for each one.
  std::vector<Quorl_Edge> vars;
  Quorl_Edge var(int k) { return vars[k]; }
  Quorl_Edge const0() { return quorl_termFalse; }
  Quorl_Edge const1() { return quorl_termTrue; }
  Quorl_Edge copy(Quorl_Edge a) { return a; }
  Quorl_Edge not1(Quorl_Edge a) { return Quorl_NOT(a); }
  Quorl_Edge and2(Quorl_Edge a, Quorl_Edge b) { return qAnd(a, b); }
  Quorl_Edge or2(Quorl_Edge a, Quorl_Edge b) { return qOr(a, b); }
  Quorl_Edge xor2(Quorl_Edge a, Quorl_Edge b) { return qXor(a, b); }
  // If a then not b, else true: a=1, b=1 gives 0, and a=0 gives 1 whatever b is.
  Quorl_Edge nand2(Quorl_Edge a, Quorl_Edge b) { return Quorl_ITE(a, Quorl_NOT(b), quorl_termTrue); }
  Quorl_Edge nor2(Quorl_Edge a, Quorl_Edge b) { return Quorl_ITE(a, quorl_termFalse, Quorl_NOT(b)); }
  // With a=0 the result is not b, with a=1 it is b, so equal operands give 1.
  Quorl_Edge xnor2(Quorl_Edge a, Quorl_Edge b) { return Quorl_ITE(a, b, Quorl_NOT(b)); }
};

// Distinct nodes of all outputs together, the constant included.
long sharedSize(const std::vector<Quorl_Edge> &outs) {
  // Keyed on the node pointer alone, so edges that differ in anything else but reach the same node
  // count once.
  std::unordered_set<const Quorl_Node *> seen;
  std::vector<const Quorl_Node *> stack;
  for (const Quorl_Edge &e : outs) stack.push_back(e.p);
  while (!stack.empty()) {
    const Quorl_Node *p = stack.back();
    stack.pop_back();
    // A null pointer ends a path, and a node already seen is not expanded again, so shared
    // subgraphs are walked once.
    if (!p || !seen.insert(p).second) continue;
    stack.push_back(p->elseEdge.p);
    stack.push_back(p->thenEdge.p);
  }
  return static_cast<long>(seen.size());
}

} // namespace

int main(int argc, char **argv) {
  Options opt{argc, argv};
  const char *path = opt.str("--file", nullptr);
  const char *name = opt.str("--name", "circuit");
  const int repeat = static_cast<int>(opt.get("--repeat", 1));
  if (!path) fail("usage: circuits_quorl --file F.bench [--name N] [--repeat R]");
  Netlist net = readCircuit(path);
  Budget budget = Budget::from(opt);

  double ms = 0;
  long nodes = 0;
  QuorlSetup setup{};
  int32_t peak = 0;
  size_t outputs = 0;
  for (int r = 0; r < repeat; ++r) {
    // Started before quorlStart, so the time covers manager start-up, variable creation and the
    // build.
    Timer timer;
    setup = quorlStart(budget);
    QuorlOps ops;
    // Variables are named by input position: "1" is the constant's name.
    char var[32];
    for (size_t k = 0; k < net.inputs.size(); ++k) {
      snprintf(var, sizeof var, "i%zu", k);
      ops.vars.push_back(Quorl_FoaTerminal(var));
    }
    Evaluator<QuorlOps, Quorl_Edge> eval(net, ops);
    std::vector<Quorl_Edge> outs;
    for (const quorl_netlist::Output &o : net.outputs) outs.push_back(eval.eval(o.node));
    // Summed over the repeats, not averaged; the node count and Quorl_Exit stay outside it.
    ms += timer.ms();
    // Follows node pointers, so it has to run before Quorl_Exit.
    nodes = sharedSize(outs);
    peak = quorlNodeTable.max;
    outputs = outs.size();
    Quorl_Exit();
  }
  char extra[400];
  snprintf(extra, sizeof extra, "repeat=%d outputs=%zu peak_nodes=%d %s", repeat, outputs,
           peak, quorlBudgetText(setup).c_str());
  report(name, "libquorl", ms, nodes, extra);
  return 0;
}
