// Builds every output of a BENCH circuit through the C++ layer with its
// automatic reordering (ManagerOptions::autoReorder), the inputs in declared
// order, the same gates in the same order as sift_quorl and sift_buddy; then
// one final sifting to convergence.
//
//   sift_cxx --file F.bench [--name N] [--reorder-first 4004]
//            [--method sift|converge] [--final 0|1]
#include "siftCircuit.h"

#include <quorl.hpp>

#include <cstring>

using namespace bench;

namespace {

struct CxxOps {
  using Handle = quorl::Bdd;
  std::vector<quorl::Bdd> vars;
  quorl::Bdd var(int k) { return vars[static_cast<size_t>(k)]; }
  quorl::Bdd const0() { return quorl::bdd_false(); }
  quorl::Bdd const1() { return quorl::bdd_true(); }
  quorl::Bdd not1(const quorl::Bdd &a) { return ~a; }
  quorl::Bdd and2(const quorl::Bdd &a, const quorl::Bdd &b) { return a & b; }
  quorl::Bdd or2(const quorl::Bdd &a, const quorl::Bdd &b) { return a | b; }
  quorl::Bdd xor2(const quorl::Bdd &a, const quorl::Bdd &b) { return a ^ b; }
  quorl::Bdd nand2(const quorl::Bdd &a, const quorl::Bdd &b) { return ~(a & b); }
  quorl::Bdd nor2(const quorl::Bdd &a, const quorl::Bdd &b) { return ~(a | b); }
  quorl::Bdd xnor2(const quorl::Bdd &a, const quorl::Bdd &b) { return a.iff(b); }
  // Every Bdd holds its diagram by itself.
  void hold(const quorl::Bdd &) {}
  void release(const quorl::Bdd &) {}
  template <class Evaluator> void afterGate(const Evaluator &) {}
};

} // namespace

int main(int argc, char **argv) {
  Options opt{argc, argv};
  const char *path = opt.str("--file", nullptr);
  const char *name = opt.str("--name", "circuit");
  if (!path) fail("usage: sift_cxx --file F.bench [--name N]");
  Netlist net = readCircuit(path);

  Timer timer;
  quorl::ManagerOptions mo;
  mo.autoReorder = strcmp(opt.str("--method", "sift"), "converge") == 0
                       ? quorl::ReorderMethod::Converge
                       : quorl::ReorderMethod::Sift;
  mo.reorderFirst = static_cast<int32_t>(opt.get("--reorder-first", mo.reorderFirst));
  quorl::Manager manager(mo);
  CxxOps ops;
  for (size_t k = 0; k < net.inputs.size(); ++k) ops.vars.push_back(quorl::var("i" + std::to_string(k)));
  std::vector<quorl::Bdd> outs;
  {
    LiveEvaluator<CxxOps> eval(net, ops);
    outs = eval.outputs();
  }
  double buildMs = timer.ms();
  long built = static_cast<long>(quorl::node_count(outs));
  quorl::ReorderStats during = quorl::reorder_stats();
  long final = built;
  if (opt.get("--final", 1)) {
    quorl::set_auto_reorder(quorl::ReorderMethod::None);
    quorl::reorder(quorl::ReorderMethod::Converge);
    final = static_cast<long>(quorl::node_count(outs));
  }
  double ms = timer.ms();
  char extra[300];
  snprintf(extra, sizeof extra,
           "build_ms=%.1f built_nodes=%ld reorderings=%d reorder_s=%.3f swaps=%lld peak_nodes=%d",
           buildMs, built, during.reorderings, during.seconds,
           static_cast<long long>(during.swaps), Quorl_NodeTableMax());
  report(name, "quorlxx", ms, final, extra);
  return 0;
}
