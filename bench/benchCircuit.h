// The circuit benchmarks read their BENCH files with the quorl program's own
// reader (tools/netlist.h) and build every output in the order that both
// packages follow.
#ifndef QUORL_BENCH_CIRCUIT_H
#define QUORL_BENCH_CIRCUIT_H

#include "benchCommon.h"
#include "netlist.h"

#include <string>
#include <vector>

namespace bench {

using quorl_netlist::Netlist;
using quorl_netlist::Op;

// Reads a BENCH file; ends the program with the reader's message when it
// cannot.
inline Netlist readCircuit(const char *path) {
  try {
    return quorl_netlist::parseBench(quorl_netlist::readFile(path), path);
  } catch (const quorl_netlist::ParseError &e) {
    fail(e.what());
  }
}

// Builds every output, in file order, through ops (a package's gate
// operations): each signal once, its fan-ins first from left to right,
// multi-input gates folded from the left, an inverting gate's last step done
// by the inverting operation (nand2, nor2, xnor2) so that each package uses its
// own primitive. Ops provides var(k) for the k-th input, the constants, copy,
// not1 and the two-input operations, all on its own handle type.
template <class Ops, class Handle>
class Evaluator {
 public:
  Evaluator(const Netlist &net, Ops &ops) : net_(net), ops_(ops), value_(net.nodes.size()),
                                            done_(net.nodes.size(), false) {
    for (size_t k = 0; k < net.inputs.size(); ++k) {
      value_[net.inputs[k]] = ops.var(static_cast<int>(k));
      done_[net.inputs[k]] = true;
    }
  }
  Handle eval(int s) {
    if (done_[s]) return value_[s];
    const quorl_netlist::Node &node = net_.nodes[s];
    std::vector<Handle> in;
    for (int f : node.fanins) in.push_back(eval(f));
    Handle r{};
    if (!in.empty()) r = in[0];
    size_t n = in.size();
    auto fold = [&](auto plain, auto inverted, bool invert) {
      for (size_t i = 1; i < n; ++i)
        r = (invert && i + 1 == n) ? (ops_.*inverted)(r, in[i]) : (ops_.*plain)(r, in[i]);
      if (invert && n == 1) r = ops_.not1(r);
    };
    switch (node.op) {
      case Op::And: fold(&Ops::and2, &Ops::nand2, false); break;
      case Op::Nand: fold(&Ops::and2, &Ops::nand2, true); break;
      case Op::Or: fold(&Ops::or2, &Ops::nor2, false); break;
      case Op::Nor: fold(&Ops::or2, &Ops::nor2, true); break;
      case Op::Xor: fold(&Ops::xor2, &Ops::xnor2, false); break;
      case Op::Xnor: fold(&Ops::xor2, &Ops::xnor2, true); break;
      case Op::Not: r = ops_.not1(r); break;
      case Op::Buf: r = ops_.copy(r); break;
      case Op::Const0: r = ops_.const0(); break;
      case Op::Const1: r = ops_.const1(); break;
      default: fail(("unsupported gate " + std::string(quorl_netlist::opName(node.op))).c_str());
    }
    value_[s] = r;
    done_[s] = true;
    return r;
  }

 private:
  const Netlist &net_;
  Ops &ops_;
  std::vector<Handle> value_;
  std::vector<bool> done_;
};

} // namespace bench

#endif
