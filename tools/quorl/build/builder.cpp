// builder.cpp - building the diagrams of netlists and CNF formulas.
#include "builder.h"

#include "combine.h"
#include "memory.h"
#include "signals.h"

#include <algorithm>
#include <climits>
#include <new>

namespace quorl_cli {

using quorl::Bdd;
using quorl_netlist::Cnf;
using quorl_netlist::Netlist;
using quorl_netlist::Node;
using quorl_netlist::Op;

// ---------------------------------------------------------------------------
// Names and orders

std::string variableName(const std::string &signal) {
  size_t k = 1;
  while (k < signal.size() && signal[k] == '\'')
    ++k;
  if (!signal.empty() && signal[0] == '1' && k == signal.size())
    return signal + "'";
  return signal;
}

std::vector<Bdd> makeInputVars(const Netlist &net, const std::vector<int> &order) {
  std::vector<Bdd> vars(net.inputs.size());
  for (int k : order)
    vars[static_cast<size_t>(k)] =
        quorl::var(variableName(net.nodes[net.inputs[static_cast<size_t>(k)]].name));
  return vars;
}

std::vector<Bdd> makeCnfVars(const Cnf &cnf, const std::vector<int> &order) {
  std::vector<Bdd> vars(static_cast<size_t>(cnf.numVars));
  for (int v : order)
    vars[static_cast<size_t>(v) - 1] = quorl::var("x" + std::to_string(v));
  return vars;
}

std::vector<int> indicesOf(const std::vector<Bdd> &vars) {
  std::vector<int> idx;
  for (const Bdd &v : vars)
    idx.push_back(v.top_var());
  return idx;
}

// ---------------------------------------------------------------------------
// Building

namespace {

// The fan-ins' diagrams, complemented where negate says so.
std::vector<Bdd> operands(const Node &n, const std::vector<Bdd> &val) {
  std::vector<Bdd> ops;
  ops.reserve(n.fanins.size());
  for (int f : n.fanins)
    ops.push_back(val[f]);
  return ops;
}

// A row of a BLIF cover: the conjunction of its literals.
Bdd cubeOf(const std::string &cube, const Node &n, const std::vector<Bdd> &val) {
  std::vector<Bdd> literals;
  for (size_t k = 0; k < cube.size(); ++k) {
    if (cube[k] == '1')
      literals.push_back(val[n.fanins[k]]);
    else if (cube[k] == '0')
      literals.push_back(~val[n.fanins[k]]);
  }
  return combine(std::move(literals), Combine::And);
}

Bdd gate(const Node &n, const std::vector<Bdd> &val) {
  switch (n.op) {
  case Op::Input: break; // variables are bound before
  case Op::Const0: return quorl::bdd_false();
  case Op::Const1: return quorl::bdd_true();
  case Op::Buf: return val[n.fanins[0]];
  case Op::Not: return ~val[n.fanins[0]];
  case Op::And: return combine(operands(n, val), Combine::And);
  case Op::Nand: return ~combine(operands(n, val), Combine::And);
  case Op::Or: return combine(operands(n, val), Combine::Or);
  case Op::Nor: return ~combine(operands(n, val), Combine::Or);
  case Op::Xor: return combine(operands(n, val), Combine::Xor);
  case Op::Xnor: return ~combine(operands(n, val), Combine::Xor);
  case Op::Cover: {
    std::vector<Bdd> cubes;
    cubes.reserve(n.cubes.size());
    for (const std::string &cube : n.cubes)
      cubes.push_back(cubeOf(cube, n, val));
    Bdd sum = combine(std::move(cubes), Combine::Or);
    return n.onSet ? sum : ~sum;
  }
  }
  return Bdd();
}

} // namespace

namespace {

// The cone of the wanted outputs, and how often each node is still needed:
// once per fan-out inside the cone, and for good when it is an output.
struct Cone {
  std::vector<char> inCone, isOutput;
  std::vector<int> uses, outputsAt;
  long long total = 0; // outputs wanted

  Cone(const Netlist &net, const std::vector<bool> &wanted)
      : inCone(net.nodes.size(), 0), isOutput(net.nodes.size(), 0),
        uses(net.nodes.size(), 0), outputsAt(net.nodes.size(), 0) {
    std::vector<int> stack;
    for (size_t k = 0; k < net.outputs.size(); ++k) {
      if (!wanted.empty() && !wanted[k])
        continue;
      ++total;
      int root = net.outputs[k].node;
      isOutput[root] = 1;
      ++outputsAt[root];
      stack.push_back(root);
    }
    while (!stack.empty()) {
      int v = stack.back();
      stack.pop_back();
      if (inCone[v])
        continue;
      inCone[v] = 1;
      for (int f : net.nodes[v].fanins) {
        ++uses[f];
        if (!inCone[f])
          stack.push_back(f);
      }
    }
  }
};

} // namespace

std::string budgetReason(const quorl::ResourceExhausted &e) {
  if (isMemoryStop(e))
    return memoryReason(e);
  if (e.budget() == quorl::ResourceExhausted::Budget::Time)
    return timeReason(e);
  std::string what = e.what();
  return what.rfind("quorl: ", 0) == 0 ? what.substr(7) : what;
}

std::string Stopped::text(const char *what) const {
  const std::string reached = std::to_string(done) + " of " + std::to_string(total) + " " +
                              what + " finished" + (stage.empty() ? "" : ", " + stage) + "\n";
  switch (why) {
  case Stop::Budget: return "gave up: " + reason + "; " + reached;
  case Stop::OutOfMemory: return "out of memory: " + reached;
  case Stop::None:
  case Stop::Interrupted: break;
  }
  return "interrupted: " + reached;
}

ExitStatus Stopped::status() const {
  switch (why) {
  case Stop::None: return ExitStatus::Success;
  case Stop::Budget: return ExitStatus::GaveUp;
  case Stop::OutOfMemory: return ExitStatus::Error;
  case Stop::Interrupted: break;
  }
  return ExitStatus::Interrupted;
}

std::vector<Bdd> buildOutputs(const Netlist &net, const std::vector<Bdd> &inputVars,
                              const std::vector<bool> &wanted, Progress &progress,
                              Stopped *stopped) {
  std::vector<Bdd> val(net.nodes.size());
  for (size_t k = 0; k < net.inputs.size(); ++k)
    val[net.inputs[k]] = inputVars[k];
  Cone cone(net, wanted);
  long long done = 0;
  for (int v : net.topological) {
    if (!cone.inCone[v])
      continue;
    if (stopped && stopRequested()) {
      stopped->why = Stop::Interrupted;
      break;
    }
    if (!stopped)
      throwIfStopRequested();
    watchMemory();
    const Node &node = net.nodes[v];
    if (node.op != Op::Input) {
      if (!stopped) {
        val[v] = gate(node, val);
      } else {
        const Stop why = stopIn([&] { val[v] = gate(node, val); }, stopped->reason);
        if (why != Stop::None) {
          stopped->why = why;
          break;
        }
      }
    }
    for (int f : node.fanins)
      if (--cone.uses[f] == 0 && !cone.isOutput[f] && net.nodes[f].op != Op::Input)
        val[f] = Bdd(); // no longer needed
    done += cone.outputsAt[v];
    progress.update("outputs", done, cone.total);
  }
  progress.finish();
  if (stopped) {
    // A stop asked for during the last gate is honoured too.
    if (stopped->why == Stop::None && stopRequested())
      stopped->why = Stop::Interrupted;
    stopped->done = done;
    stopped->total = cone.total;
  }

  // An output is finished when its node is built (the others are null).
  std::vector<Bdd> out(net.outputs.size());
  for (size_t k = 0; k < net.outputs.size(); ++k)
    if (wanted.empty() || wanted[k])
      out[k] = val[net.outputs[k].node];
  return out;
}

Bdd buildCnf(const Cnf &cnf, const std::vector<Bdd> &vars, Progress &progress,
             Stopped *stopped) {
  // Clauses over the bottom variables first: the conjunction then grows from
  // the bottom of the order upwards, and its upper levels stay narrow. A
  // clause is keyed by the orders of its variables, topmost first; larger
  // keys come first.
  // The keys side by side in one array: clause k's is keys[from[k] ..
  // from[k + 1]).
  std::vector<int> keys;
  std::vector<size_t> from(cnf.clauses.size() + 1, 0);
  for (size_t k = 0; k < cnf.clauses.size(); ++k) {
    for (int lit : cnf.clauses[k])
      keys.push_back(vars[static_cast<size_t>(lit > 0 ? lit : -lit) - 1].top_order());
    from[k + 1] = keys.size();
    std::sort(keys.begin() + static_cast<long>(from[k]), keys.end());
  }
  std::vector<size_t> sequence(cnf.clauses.size());
  for (size_t k = 0; k < sequence.size(); ++k)
    sequence[k] = k;
  std::stable_sort(sequence.begin(), sequence.end(), [&](size_t a, size_t b) {
    return std::lexicographical_compare(keys.begin() + static_cast<long>(from[b]),
                                        keys.begin() + static_cast<long>(from[b + 1]),
                                        keys.begin() + static_cast<long>(from[a]),
                                        keys.begin() + static_cast<long>(from[a + 1]));
  });

  Bdd f = quorl::bdd_true();
  const long long total = static_cast<long long>(cnf.clauses.size());
  long long done = 0;
  for (size_t k : sequence) {
    if (stopped && stopRequested()) {
      stopped->why = Stop::Interrupted;
      f = Bdd();
      break;
    }
    watchMemory();
    std::vector<Bdd> literals;
    literals.reserve(cnf.clauses[k].size());
    for (int lit : cnf.clauses[k]) {
      const Bdd &x = vars[static_cast<size_t>(lit > 0 ? lit : -lit) - 1];
      literals.push_back(lit > 0 ? x : ~x);
    }
    try {
      f &= combine(std::move(literals), Combine::Or);
    } catch (const quorl::ResourceExhausted &e) {
      if (!stopped)
        throw;
      stopped->why = Stop::Budget;
      stopped->reason = budgetReason(e);
      f = Bdd();
      break;
    } catch (const quorl::Interrupted &) {
      if (!stopped)
        throw;
      stopRequested();
      stopped->why = Stop::Interrupted;
      f = Bdd();
      break;
    } catch (const std::bad_alloc &) {
      if (!stopped)
        throw;
      stopped->why = Stop::OutOfMemory;
      f = Bdd();
      break;
    }
    progress.update("clauses", ++done, total);
    if (f.is_false())
      break; // unsatisfiable: the remaining clauses change nothing
  }
  progress.finish();
  if (stopped) {
    if (stopped->why == Stop::None && stopRequested())
      stopped->why = Stop::Interrupted; // the formula is complete all the same
    stopped->done = done;
    stopped->total = total;
  }
  return f;
}

} // namespace quorl_cli
