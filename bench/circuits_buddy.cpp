// Builds the BDD of every output of an ISCAS'85 BENCH circuit with BuDDy, in
// the same order and with the same operations as circuits_quorl.cpp.
#include "benchCircuit.h"
#include "buddyClient.h"

#include <vector>

using namespace bench;

namespace {

// Every result keeps a reference until bdd_done, as every signal of the
// libquorl program stays alive.
struct BuddyOps {
  BDD var(int k) { return bdd_ithvar(k); }
  BDD const0() { return kFalse; }
  BDD const1() { return kTrue; }
  BDD copy(BDD a) { return a; }
  BDD not1(BDD a) { return bdd_addref(bdd_not(a)); }
  BDD and2(BDD a, BDD b) { return bdd_addref(bdd_apply(a, b, bddop_and)); }
  BDD or2(BDD a, BDD b) { return bdd_addref(bdd_apply(a, b, bddop_or)); }
  BDD xor2(BDD a, BDD b) { return bdd_addref(bdd_apply(a, b, bddop_xor)); }
  BDD nand2(BDD a, BDD b) { return bdd_addref(bdd_apply(a, b, bddop_nand)); }
  BDD nor2(BDD a, BDD b) { return bdd_addref(bdd_apply(a, b, bddop_nor)); }
  BDD xnor2(BDD a, BDD b) { return bdd_addref(bdd_apply(a, b, bddop_biimp)); }
};

} // namespace

int main(int argc, char **argv) {
  Options opt{argc, argv};
  const char *path = opt.str("--file", nullptr);
  const char *name = opt.str("--name", "circuit");
  const int repeat = static_cast<int>(opt.get("--repeat", 1));
  if (!path) fail("usage: circuits_buddy --file F.bench [--name N] [--repeat R]");
  Netlist net = readCircuit(path);
  Budget budget = Budget::from(opt);

  double ms = 0;
  long nodes = 0;
  BuddySetup setup{};
  size_t outputs = 0;
  for (int r = 0; r < repeat; ++r) {
    Timer timer;
    setup = buddyStart(budget, static_cast<int>(net.inputs.size()));
    BuddyOps ops;
    Evaluator<BuddyOps, BDD> eval(net, ops);
    std::vector<BDD> outs;
    for (const quorl_netlist::Output &o : net.outputs) outs.push_back(eval.eval(o.node));
    ms += timer.ms();
    nodes = bdd_anodecount(outs.data(), static_cast<int>(outs.size()));
    outputs = outs.size();
    bdd_done();
  }
  char extra[400];
  snprintf(extra, sizeof extra, "repeat=%d outputs=%zu %s", repeat, outputs,
           buddyBudgetText(setup).c_str());
  report(name, "BuDDy", ms, nodes, extra);
  return 0;
}
