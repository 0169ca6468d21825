// A small reader of ISCAS'85 BENCH files for the circuit benchmarks, and the
// evaluation order that both packages follow.
#ifndef QUORL_BENCH_NETLIST_H
#define QUORL_BENCH_NETLIST_H

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace bench {

enum class Gate { Input, And, Nand, Or, Nor, Xor, Xnor, Not, Buff };

struct Signal {
  Gate gate = Gate::Input;
  std::vector<int> fanin;
};

struct Netlist {
  std::vector<std::string> names;
  std::vector<Signal> signals;
  std::vector<int> inputs;  // in file order
  std::vector<int> outputs; // in file order
  std::unordered_map<std::string, int> index;

  int id(const std::string &name) {
    auto it = index.find(name);
    if (it != index.end()) return it->second;
    int i = static_cast<int>(signals.size());
    index.emplace(name, i);
    names.push_back(name);
    signals.emplace_back();
    return i;
  }
};

inline std::string trim(const std::string &s) {
  size_t a = 0, b = s.size();
  while (a < b && isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Reads path; returns false with a message in error when it cannot.
inline bool readBench(const std::string &path, Netlist &net, std::string &error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  static const std::unordered_map<std::string, Gate> kinds = {
      {"AND", Gate::And}, {"NAND", Gate::Nand}, {"OR", Gate::Or},
      {"NOR", Gate::Nor}, {"XOR", Gate::Xor},   {"XNOR", Gate::Xnor},
      {"NOT", Gate::Not}, {"BUFF", Gate::Buff}, {"BUF", Gate::Buff}};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    line = trim(line);
    if (line.empty()) continue;
    size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
      error = path + ":" + std::to_string(number) + ": bad line";
      return false;
    }
    std::string args = line.substr(open + 1, close - open - 1);
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      std::string what = trim(line.substr(0, open));
      int s = net.id(trim(args));
      if (what == "INPUT") net.inputs.push_back(s);
      else if (what == "OUTPUT") net.outputs.push_back(s);
      else {
        error = path + ":" + std::to_string(number) + ": unknown " + what;
        return false;
      }
      continue;
    }
    std::string kind = trim(line.substr(eq + 1, open - eq - 1));
    for (char &c : kind) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    auto k = kinds.find(kind);
    if (k == kinds.end()) {
      error = path + ":" + std::to_string(number) + ": unknown gate " + kind;
      return false;
    }
    int s = net.id(trim(line.substr(0, eq)));
    Signal sig;
    sig.gate = k->second;
    std::stringstream list(args);
    std::string item;
    while (std::getline(list, item, ',')) sig.fanin.push_back(net.id(trim(item)));
    net.signals[s] = sig;
  }
  return true;
}

// Builds every output, in file order, through ops (a package's gate
// operations): each signal once, its fan-ins first from left to right,
// multi-input gates folded from the left, an inverting gate's last step done
// by the inverting operation (nand2, nor2, xnor2) so that each package uses its
// own primitive. Ops provides var(k) for the k-th input, copy, not1 and the
// two-input operations, all on its own handle type.
template <class Ops, class Handle>
class Evaluator {
 public:
  Evaluator(const Netlist &net, Ops &ops) : net_(net), ops_(ops), value_(net.signals.size()),
                                            done_(net.signals.size(), false) {
    for (size_t k = 0; k < net.inputs.size(); ++k) {
      value_[net.inputs[k]] = ops.var(static_cast<int>(k));
      done_[net.inputs[k]] = true;
    }
  }
  Handle eval(int s) {
    if (done_[s]) return value_[s];
    const Signal &sig = net_.signals[s];
    std::vector<Handle> in;
    for (int f : sig.fanin) in.push_back(eval(f));
    Handle r = in[0];
    size_t n = in.size();
    auto fold = [&](auto plain, auto inverted, bool invert) {
      for (size_t i = 1; i < n; ++i)
        r = (invert && i + 1 == n) ? (ops_.*inverted)(r, in[i]) : (ops_.*plain)(r, in[i]);
      if (invert && n == 1) r = ops_.not1(r);
    };
    switch (sig.gate) {
      case Gate::And: fold(&Ops::and2, &Ops::nand2, false); break;
      case Gate::Nand: fold(&Ops::and2, &Ops::nand2, true); break;
      case Gate::Or: fold(&Ops::or2, &Ops::nor2, false); break;
      case Gate::Nor: fold(&Ops::or2, &Ops::nor2, true); break;
      case Gate::Xor: fold(&Ops::xor2, &Ops::xnor2, false); break;
      case Gate::Xnor: fold(&Ops::xor2, &Ops::xnor2, true); break;
      case Gate::Not: r = ops_.not1(r); break;
      default: r = ops_.copy(r); break;
    }
    value_[s] = r;
    done_[s] = true;
    return r;
  }
  const std::vector<Handle> &values() const { return value_; }
  const std::vector<bool> &done() const { return done_; }

 private:
  const Netlist &net_;
  Ops &ops_;
  std::vector<Handle> value_;
  std::vector<bool> done_;
};

} // namespace bench

#endif
