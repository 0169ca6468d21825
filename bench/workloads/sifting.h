// Circuits under automatic sifting: every output of a BENCH or BLIF
// circuit, inputs in declared order, built gate by gate with each signal
// dropped once its last fan-out is built, while the package sifts by itself
// (libquorl's C++ layer: ManagerOptions::autoReorder through
// quorl::set_auto_reorder; BuDDy: bdd_autoreorder(BDD_REORDER_SIFT)); then,
// unless --final 0, one explicit reordering to convergence
// (quorl::reorder(Converge); bdd_reorder(BDD_REORDER_SIFTITE)). The timed
// part is all of it; the counts are those of the final diagrams. The
// packages end in orders of their own, so their node counts are not
// compared (nodes=-; the model counts are). The result line adds the nodes
// when the build ended (built_nodes, the package's own count), the
// automatic reorderings and their time, the time of the final one, and the
// final nodes without complement edges (plain_nodes).
//
// An adapter takes part when it offers startSifting() (automatic sifting
// on), finalSifting() (the explicit reordering) and siftingText() (its
// figures as " key=value" fields).
#ifndef QUORL_BENCH_WORKLOADS_SIFTING_H
#define QUORL_BENCH_WORKLOADS_SIFTING_H

#include "workloads/circuits.h"

namespace bench {

template <class P>
concept Sifts = requires(P &p) {
  p.startSifting();
  p.finalSifting();
  { p.siftingText() } -> std::convertible_to<std::string>;
};

template <class P>
Built<P> siftedCircuit(P &p, const Netlist &net, const std::vector<int> &levels, bool final) {
  p.startSifting();
  Built<P> b;
  {
    Evaluator<P> eval(net, p, levels, true);
    for (const quorl_netlist::Output &o : net.outputs) b.roots.push_back(eval.eval(o.node));
  }
  b.extra = field("built_nodes", p.ownNodes(b.roots)) + p.siftingText();
  if (final) {
    Timer timer;
    p.finalSifting();
    b.extra += fieldMs("final_ms", timer.ms());
  }
  b.countVars = static_cast<int>(net.inputs.size());
  b.extra += field("plain_nodes", plainNodes(p, b.roots)) +
             field("outputs", static_cast<long>(net.outputs.size()));
  b.sameOrder = false;
  return b;
}

template <class P>
void runSifting(const Options &o) {
  if constexpr (Sifts<P>) {
    const bool final = o.get("--final", 1) != 0;
    std::vector<Netlist> nets;
    std::vector<std::vector<int>> levels;
    for (const std::string &file : circuitFiles(o)) {
      nets.push_back(readCircuit(file));
      levels.push_back(inputLevels(nets.back(), "file"));
    }
    std::vector<Job<P>> jobs;
    for (size_t k = 0; k < nets.size(); ++k) {
      const Netlist &net = nets[k];
      const std::vector<int> &level = levels[k];
      jobs.push_back({static_cast<int>(net.inputs.size()),
                      [&net, &level, final](P &p) { return siftedCircuit(p, net, level, final); }});
    }
    measure<P>(o, jobs);
  } else {
    (void)o;
    fail(std::string("sifting: the ") + P::name + " adapter has no automatic reordering");
  }
}

} // namespace bench

#endif
