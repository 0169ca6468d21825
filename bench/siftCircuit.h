// The workload of the sifting benchmarks: every output of a BENCH circuit,
// built gate by gate in the same order for both packages, holding only the
// signals that are still needed (the outputs, and every signal with a fan-out
// not built yet), so that automatic reordering works on what a client keeps.
#ifndef QUORL_BENCH_SIFT_CIRCUIT_H
#define QUORL_BENCH_SIFT_CIRCUIT_H

#include "benchCircuit.h"

#include <vector>

namespace bench {

// Ops: the package's handle type Handle and its operations (as Evaluator's),
// hold(Handle) and release(Handle) for its reference counts, and
// afterGate(LiveEvaluator &), the safe point where it may collect or
// reorder over live().
template <class Ops> class LiveEvaluator {
 public:
  using Handle = typename Ops::Handle;

  LiveEvaluator(const Netlist &net, Ops &ops)
      : net_(net), ops_(ops), value_(net.nodes.size()), done_(net.nodes.size(), false),
        uses_(net.nodes.size(), 0), output_(net.nodes.size(), false) {
    for (const quorl_netlist::Node &n : net.nodes)
      for (int f : n.fanins) ++uses_[static_cast<size_t>(f)];
    for (const quorl_netlist::Output &o : net.outputs) output_[static_cast<size_t>(o.node)] = true;
    for (size_t k = 0; k < net.inputs.size(); ++k) {
      value_[static_cast<size_t>(net.inputs[k])] = ops.var(static_cast<int>(k));
      done_[static_cast<size_t>(net.inputs[k])] = true;
    }
  }

  // Builds every output in file order and returns their handles.
  std::vector<Handle> outputs() {
    std::vector<Handle> outs;
    for (const quorl_netlist::Output &o : net_.outputs) outs.push_back(eval(o.node));
    return outs;
  }

  // The handles of the signals held now (the inputs' variables excluded).
  template <class F> void forEachLive(F f) const {
    for (size_t s : held_) f(value_[s]);
  }

 private:
  const Netlist &net_;
  Ops &ops_;
  std::vector<Handle> value_;
  std::vector<bool> done_;
  std::vector<int> uses_;   // fan-outs not built yet
  std::vector<bool> output_;
  std::vector<size_t> held_; // gates whose value is held

  Handle eval(int s) {
    size_t i = static_cast<size_t>(s);
    if (done_[i]) return value_[i];
    const quorl_netlist::Node &node = net_.nodes[i];
    for (int f : node.fanins) eval(f);
    Handle r = gate(node);
    ops_.hold(r);
    value_[i] = r;
    done_[i] = true;
    held_.push_back(i);
    for (int f : node.fanins) {
      size_t fi = static_cast<size_t>(f);
      if (--uses_[fi] == 0 && !output_[fi] && net_.nodes[fi].op != Op::Input) drop(fi);
    }
    ops_.afterGate(*this);
    return r;
  }

  void drop(size_t s) {
    ops_.release(value_[s]);
    for (size_t k = 0; k < held_.size(); ++k)
      if (held_[k] == s) {
        held_[k] = held_.back();
        held_.pop_back();
        break;
      }
  }

  // Multi-input gates fold from the left; an inverting gate's last step is
  // the package's inverting operation. Each step's result is held while the
  // next is made.
  Handle gate(const quorl_netlist::Node &node) {
    size_t n = node.fanins.size();
    auto in = [&](size_t k) { return value_[static_cast<size_t>(node.fanins[k])]; };
    auto fold = [&](auto plain, auto inverted, bool invert) {
      Handle r = in(0);
      if (invert && n == 1) return ops_.not1(r);
      ops_.hold(r);
      for (size_t k = 1; k < n; ++k) {
        Handle next = (invert && k + 1 == n) ? (ops_.*inverted)(r, in(k)) : (ops_.*plain)(r, in(k));
        ops_.hold(next);
        ops_.release(r);
        r = next;
      }
      ops_.release(r);
      return r;
    };
    switch (node.op) {
      case Op::And: return fold(&Ops::and2, &Ops::nand2, false);
      case Op::Nand: return fold(&Ops::and2, &Ops::nand2, true);
      case Op::Or: return fold(&Ops::or2, &Ops::nor2, false);
      case Op::Nor: return fold(&Ops::or2, &Ops::nor2, true);
      case Op::Xor: return fold(&Ops::xor2, &Ops::xnor2, false);
      case Op::Xnor: return fold(&Ops::xor2, &Ops::xnor2, true);
      case Op::Not: return ops_.not1(in(0));
      case Op::Buf: return in(0);
      case Op::Const0: return ops_.const0();
      case Op::Const1: return ops_.const1();
      default: fail(("unsupported gate " + std::string(quorl_netlist::opName(node.op))).c_str());
    }
  }
};

} // namespace bench

#endif
