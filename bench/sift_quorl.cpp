// Builds every output of a BENCH circuit with libquorl under automatic
// sifting, the inputs in declared order. The client holds every signal it
// still needs; a node limit (Quorl_SetNodeLimit) abandons an operation that
// makes the nodes in use pass it. The client then collects over what it
// holds, sifts when the nodes left pass the reordering limit (which then
// becomes twice the size after sifting), sets the node limit to twice the
// nodes in use, and makes the operation again.
//
//   sift_quorl --file F.bench [--name N] [--first-reorder 4004]
//              [--max-growth 1.2] [--converge 0|1] [--final 0|1]
#include "quorlClient.h"
#include "siftCircuit.h"

#include <algorithm>
#include <csetjmp>
#include <unordered_set>

using namespace bench;

namespace {

jmp_buf *armed;

void limitReached() {
  if (armed) longjmp(*armed, 1);
}

struct QuorlSiftOps {
  using Handle = Quorl_Edge;
  std::vector<Quorl_Edge> vars;
  std::vector<Quorl_Edge> held; // every handle held, as often as held
  Quorl_SiftOptions options;
  int32_t reorderLimit = 0;
  int32_t minimumLimit = 0;
  int collections = 0;

  Quorl_Edge var(int k) { return vars[static_cast<size_t>(k)]; }
  Quorl_Edge const0() { return quorl_termFalse; }
  Quorl_Edge const1() { return quorl_termTrue; }
  Quorl_Edge not1(Quorl_Edge a) { return Quorl_NOT(a); }
  Quorl_Edge and2(Quorl_Edge a, Quorl_Edge b) { return ite(a, b, quorl_termFalse); }
  Quorl_Edge or2(Quorl_Edge a, Quorl_Edge b) { return ite(a, quorl_termTrue, b); }
  Quorl_Edge xor2(Quorl_Edge a, Quorl_Edge b) { return ite(a, Quorl_NOT(b), b); }
  Quorl_Edge nand2(Quorl_Edge a, Quorl_Edge b) { return ite(a, Quorl_NOT(b), quorl_termTrue); }
  Quorl_Edge nor2(Quorl_Edge a, Quorl_Edge b) { return ite(a, quorl_termFalse, Quorl_NOT(b)); }
  Quorl_Edge xnor2(Quorl_Edge a, Quorl_Edge b) { return ite(a, b, Quorl_NOT(b)); }
  void hold(Quorl_Edge e) { held.push_back(e); }
  void release(Quorl_Edge e) {
    for (Quorl_Edge &h : held)
      if (h.p == e.p && h.mark == e.mark) {
        h = held.back();
        held.pop_back();
        return;
      }
  }
  template <class Evaluator> void afterGate(const Evaluator &) {}

  // Quorl_ITE, made again after the node limit abandoned it. Its operands
  // are held, so they survive the collection and the sifting.
  Quorl_Edge ite(Quorl_Edge f, Quorl_Edge g, Quorl_Edge h) {
    for (;;) {
      jmp_buf here;
      int32_t before = quorlNodeTable.num;
      if (setjmp(here) == 0) {
        armed = &here;
        Quorl_Edge r = Quorl_ITE(f, g, h);
        armed = nullptr;
        return r;
      }
      armed = nullptr;
      hold(f);
      hold(g);
      hold(h);
      atLimit(quorlNodeTable.num - before);
      release(f);
      release(g);
      release(h);
    }
  }

  // The next limit leaves room for twice the nodes that the abandoned
  // operation had made, so that the retries end.
  void atLimit(int32_t made) {
    Quorl_IncCounter();
    for (Quorl_Edge e : held) Quorl_Fresh(e);
    Quorl_Garbage();
    ++collections;
    if (quorlNodeTable.num > reorderLimit) {
      Quorl_Sift(held.data(), static_cast<int32_t>(held.size()), &options);
      reorderLimit = std::max(reorderLimit, 2 * quorlNodeTable.num);
    }
    int32_t num = quorlNodeTable.num;
    Quorl_SetNodeLimit(std::max({minimumLimit, 2 * num, num + 2 * made}), limitReached);
  }
};

long sharedSize(const std::vector<Quorl_Edge> &outs) {
  std::unordered_set<const Quorl_Node *> seen;
  std::vector<const Quorl_Node *> stack;
  for (const Quorl_Edge &e : outs) stack.push_back(e.p);
  while (!stack.empty()) {
    const Quorl_Node *p = stack.back();
    stack.pop_back();
    if (!seen.insert(p).second || p == quorl_termTrue.p) continue;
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
  if (!path) fail("usage: sift_quorl --file F.bench [--name N]");
  Netlist net = readCircuit(path);

  Timer timer;
  quorlBlockSize = static_cast<int32_t>(opt.get("--block", 50021));
  quorlIteCacheSize = static_cast<int32_t>(opt.get("--cache", 262139));
  quorlEAxCacheSize = 1;
  Quorl_Init();
  QuorlSiftOps ops;
  Quorl_SiftDefaults(&ops.options);
  ops.options.maxGrowth = atof(opt.str("--max-growth", "1.2"));
  ops.options.converge = opt.get("--converge", 0) != 0;
  ops.reorderLimit = static_cast<int32_t>(opt.get("--first-reorder", 4004));
  ops.minimumLimit = static_cast<int32_t>(opt.get("--min-limit", 4004));
  Quorl_SetNodeLimit(ops.minimumLimit, limitReached);
  char var[32];
  for (size_t k = 0; k < net.inputs.size(); ++k) {
    snprintf(var, sizeof var, "i%zu", k);
    ops.vars.push_back(Quorl_FoaTerminal(var));
  }
  LiveEvaluator<QuorlSiftOps> eval(net, ops);
  std::vector<Quorl_Edge> outs = eval.outputs();
  double buildMs = timer.ms();
  long built = sharedSize(outs);
  int32_t reorderings = quorlReorderStats.reorderings;
  double siftSeconds = quorlReorderStats.seconds;
  Quorl_SetNodeLimit(0, nullptr);
  long final = built;
  if (opt.get("--final", 1)) {
    Quorl_SiftOptions converge = ops.options;
    converge.converge = 1;
    Quorl_Sift(outs.data(), static_cast<int32_t>(outs.size()), &converge);
    final = sharedSize(outs);
  }
  double ms = timer.ms();
  char extra[400];
  snprintf(extra, sizeof extra,
           "build_ms=%.1f built_nodes=%ld reorderings=%d reorder_s=%.3f swaps=%lld "
           "peak_nodes=%d blocks=%d collections=%d",
           buildMs, built, reorderings, siftSeconds,
           static_cast<long long>(quorlReorderStats.swaps), quorlNodeTable.max,
           quorlNodeTable.blocknumber, ops.collections);
  report(name, "quorl", ms, final, extra);
  Quorl_Exit();
  return 0;
}
