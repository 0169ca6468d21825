// Circuits: the diagram of every output of a BENCH or BLIF netlist, read
// with the quorl program's own reader, the inputs in declared order or in
// depth-first order from the outputs.
#ifndef QUORL_BENCH_WORKLOADS_CIRCUITS_H
#define QUORL_BENCH_WORKLOADS_CIRCUITS_H

#include "driver.h"
#include "netlist.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

using quorl_netlist::Netlist;
using quorl_netlist::Op;

// Reads a circuit; ends the program with the reader's message when it
// cannot.
inline Netlist readCircuit(const std::string &path) {
  try {
    std::string text = quorl_netlist::readFile(path);
    return quorl_netlist::parseCircuit(text, path, quorl_netlist::detectFormat(path, text));
  } catch (const quorl_netlist::ParseError &e) {
    fail(e.what());
  }
}

// The level of every input: declared order ("file"), or "dfs": the order in
// which a depth-first walk from the outputs, in declared order and fan-ins
// left to right, first reaches them (inputs it never reaches last), the
// quorl program's --order dfs.
inline std::vector<int> inputLevels(const Netlist &net, const std::string &order) {
  const size_t n = net.inputs.size();
  std::vector<int> level(n, -1);
  int next = 0;
  if (order == "dfs") {
    std::vector<int> roots;
    for (const quorl_netlist::Output &o : net.outputs) roots.push_back(o.node);
    for (int k : quorl_netlist::depthFirstOrder(net, roots, false)) level[static_cast<size_t>(k)] = next++;
  } else if (order != "file") {
    fail("--order is file or dfs, not " + order);
  }
  for (size_t k = 0; k < n; ++k)
    if (level[k] < 0) level[k] = next++;
  return level;
}

// Builds each signal once, its fan-ins first from left to right; multi-input
// gates are folded from the left, an inverting gate's last step done by the
// inverting operation (nand2, nor2, xnor2) so that each package uses its own
// primitive. A BLIF cover is the disjunction of its cubes, each the
// conjunction of its literals, complemented for an OFF-set. Every signal
// stays alive to the end, or with dropDead only until its last fan-out is
// built (outputs stay to the end).
template <class P>
class Evaluator {
 public:
  using Bdd = typename P::Bdd;
  Evaluator(const Netlist &net, P &p, const std::vector<int> &levels, bool dropDead = false)
      : net_(net), p_(p), value_(net.nodes.size()), done_(net.nodes.size(), false) {
    for (size_t k = 0; k < net.inputs.size(); ++k) {
      size_t s = static_cast<size_t>(net.inputs[k]);
      value_[s] = p.var(levels[k]);
      done_[s] = true;
    }
    if (!dropDead) return;
    uses_.assign(net.nodes.size(), 0);
    for (const quorl_netlist::Node &n : net.nodes)
      for (int f : n.fanins) ++uses_[static_cast<size_t>(f)];
    for (const quorl_netlist::Output &o : net.outputs) uses_[static_cast<size_t>(o.node)] = -1;
  }
  Bdd eval(int s) {
    size_t at = static_cast<size_t>(s);
    if (done_[at]) return value_[at];
    const quorl_netlist::Node &node = net_.nodes[at];
    std::vector<Bdd> in;
    for (int f : node.fanins) in.push_back(eval(f));
    value_[at] = gate(node, in);
    done_[at] = true;
    if (!uses_.empty())
      for (int f : node.fanins) {
        size_t fi = static_cast<size_t>(f);
        if (--uses_[fi] == 0 && net_.nodes[fi].op != Op::Input) value_[fi] = Bdd();
      }
    return value_[at];
  }

 private:
  using Binary = Bdd (P::*)(const Bdd &, const Bdd &) const;
  // Folds in from the left with plain; with invert, the last step is
  // inverted instead (and a single input is complemented).
  Bdd fold(const std::vector<Bdd> &in, Binary plain, Binary inverted, bool invert) {
    Bdd r = in[0];
    const size_t n = in.size();
    for (size_t i = 1; i < n; ++i) r = (invert && i + 1 == n) ? (p_.*inverted)(r, in[i]) : (p_.*plain)(r, in[i]);
    if (invert && n == 1) r = p_.not1(r);
    return r;
  }
  Bdd cover(const quorl_netlist::Node &node, const std::vector<Bdd> &in) {
    Bdd sum = p_.bot();
    bool first = true;
    for (const std::string &cube : node.cubes) {
      Bdd term = p_.top();
      bool empty = true;
      for (size_t k = 0; k < cube.size(); ++k) {
        if (cube[k] == '-') continue;
        Bdd literal = cube[k] == '1' ? in[k] : p_.not1(in[k]);
        term = empty ? literal : p_.and2(term, literal);
        empty = false;
      }
      sum = first ? term : p_.or2(sum, term);
      first = false;
    }
    return node.onSet ? sum : p_.not1(sum);
  }
  Bdd gate(const quorl_netlist::Node &node, const std::vector<Bdd> &in) {
    switch (node.op) {
      case Op::And: return fold(in, &P::and2, &P::nand2, false);
      case Op::Nand: return fold(in, &P::and2, &P::nand2, true);
      case Op::Or: return fold(in, &P::or2, &P::nor2, false);
      case Op::Nor: return fold(in, &P::or2, &P::nor2, true);
      case Op::Xor: return fold(in, &P::xor2, &P::xnor2, false);
      case Op::Xnor: return fold(in, &P::xor2, &P::xnor2, true);
      case Op::Not: return p_.not1(in[0]);
      case Op::Buf: return in[0];
      case Op::Const0: return p_.bot();
      case Op::Const1: return p_.top();
      case Op::Cover: return cover(node, in);
      case Op::Input: break;
    }
    fail(std::string("unexpected node ") + quorl_netlist::opName(node.op));
  }

  const Netlist &net_;
  P &p_;
  std::vector<Bdd> value_;
  std::vector<bool> done_;
  std::vector<int> uses_; // with dropDead: fan-outs not built yet (-1: an output)
};

template <class P>
Built<P> circuit(P &p, const Netlist &net, const std::vector<int> &levels) {
  Evaluator<P> eval(net, p, levels);
  Built<P> b;
  for (const quorl_netlist::Output &o : net.outputs) b.roots.push_back(eval.eval(o.node));
  b.countVars = static_cast<int>(net.inputs.size());
  b.extra = field("outputs", static_cast<long>(net.outputs.size()));
  return b;
}

// The circuits of a case: --file F, or every .bench and .blif file of
// --dir D by name, but those whose names (without the extension) --except
// lists, separated by commas.
inline std::vector<std::string> circuitFiles(const Options &o) {
  if (const char *file = o.str("--file", nullptr)) return {file};
  const char *dir = o.str("--dir", nullptr);
  if (!dir) fail("circuit needs --file F (.bench or .blif) or --dir D");
  const std::string except = std::string(",") + o.str("--except", "") + ",";
  std::vector<std::string> files;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) {
    const std::filesystem::path &path = entry.path();
    if (path.extension() != ".bench" && path.extension() != ".blif") continue;
    if (except.find("," + path.stem().string() + ",") == std::string::npos) files.push_back(path.string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Each circuit is built in turn, in a manager of its own, and the case's
// figures are their sums.
template <class P>
void runCircuit(const Options &o) {
  const std::string order = o.str("--order", "file");
  std::vector<Netlist> nets;
  std::vector<std::vector<int>> levels;
  for (const std::string &file : circuitFiles(o)) {
    nets.push_back(readCircuit(file));
    levels.push_back(inputLevels(nets.back(), order));
  }
  std::vector<Job<P>> jobs;
  for (size_t k = 0; k < nets.size(); ++k) {
    const Netlist &net = nets[k];
    const std::vector<int> &level = levels[k];
    jobs.push_back({static_cast<int>(net.inputs.size()), [&net, &level](P &p) { return circuit(p, net, level); }});
  }
  measure<P>(o, jobs);
}

} // namespace bench

#endif
