// Builds every output of a BENCH circuit with BuDDy under its automatic
// sifting (bdd_autoreorder(BDD_REORDER_SIFT)), the inputs in declared order,
// the same gates in the same order as sift_quorl; then, like sift_quorl,
// one final sifting to convergence (bdd_reorder(BDD_REORDER_SIFTITE)).
//
//   sift_buddy --file F.bench [--name N] [--nodes 100003] [--cache 10007]
//              [--final 0|1]
#include "buddyClient.h"
#include "siftCircuit.h"

using namespace bench;

namespace {

int reorderings = 0;
double reorderSeconds = 0;
std::chrono::steady_clock::time_point reorderStart;

// BuDDy calls the hook with 1 before and 0 after each reordering.
void countReorder(int before) {
  if (before) {
    reorderStart = std::chrono::steady_clock::now();
  } else {
    ++reorderings;
    reorderSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - reorderStart).count();
  }
}

struct BuddySiftOps {
  using Handle = BDD;
  BDD var(int k) { return bdd_ithvar(k); }
  BDD const0() { return kFalse; }
  BDD const1() { return kTrue; }
  BDD not1(BDD a) { return bdd_not(a); }
  BDD and2(BDD a, BDD b) { return bdd_apply(a, b, bddop_and); }
  BDD or2(BDD a, BDD b) { return bdd_apply(a, b, bddop_or); }
  BDD xor2(BDD a, BDD b) { return bdd_apply(a, b, bddop_xor); }
  BDD nand2(BDD a, BDD b) { return bdd_apply(a, b, bddop_nand); }
  BDD nor2(BDD a, BDD b) { return bdd_apply(a, b, bddop_nor); }
  BDD xnor2(BDD a, BDD b) { return bdd_apply(a, b, bddop_biimp); }
  void hold(BDD a) { bdd_addref(a); }
  void release(BDD a) { bdd_delref(a); }
  template <class Evaluator> void afterGate(const Evaluator &) {}
};

} // namespace

int main(int argc, char **argv) {
  Options opt{argc, argv};
  const char *path = opt.str("--file", nullptr);
  const char *name = opt.str("--name", "circuit");
  if (!path) fail("usage: sift_buddy --file F.bench [--name N]");
  Netlist net = readCircuit(path);

  Timer timer;
  if (bdd_init(static_cast<int>(opt.get("--nodes", 100003)),
               static_cast<int>(opt.get("--cache", 10007))) != 0)
    fail("bdd_init failed");
  bdd_gbc_hook(nullptr);
  bdd_reorder_hook(countReorder);
  bdd_setvarnum(static_cast<int>(net.inputs.size()));
  // Each input is a block of its own, so that sifting moves it freely.
  for (size_t k = 0; k < net.inputs.size(); ++k)
    bdd_intaddvarblock(static_cast<int>(k), static_cast<int>(k), BDD_REORDER_FREE);
  bdd_autoreorder(BDD_REORDER_SIFT);
  BuddySiftOps ops;
  LiveEvaluator<BuddySiftOps> eval(net, ops);
  std::vector<BDD> outs = eval.outputs();
  double buildMs = timer.ms();
  long built = bdd_anodecount(outs.data(), static_cast<int>(outs.size())) + 1;
  int builtReorderings = reorderings;
  double builtSeconds = reorderSeconds;
  long final = built;
  if (opt.get("--final", 1)) {
    bdd_reorder(BDD_REORDER_SIFTITE);
    final = bdd_anodecount(outs.data(), static_cast<int>(outs.size())) + 1;
  }
  double ms = timer.ms();
  char extra[300];
  snprintf(extra, sizeof extra, "build_ms=%.1f built_nodes=%ld reorderings=%d reorder_s=%.3f",
           buildMs, built, builtReorderings, builtSeconds);
  report(name, "buddy", ms, final, extra);
  bdd_done();
  return 0;
}
