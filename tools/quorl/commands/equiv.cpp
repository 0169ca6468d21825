// equiv.cpp - quorl equiv A B: combinational equivalence of two circuits,
// inputs and outputs matched by name or by position; "equivalent" (status
// 0) or a counterexample confirmed by simulation (status 1).
#include "build/builder.h"
#include "build/manager.h"
#include "build/ordering.h"
#include "build/simcheck.h"
#include "command.h"
#include "files.h"
#include "memory.h"
#include "signals.h"
#include "report.h"

#include <iostream>
#include <unordered_map>

namespace quorl_cli {

namespace {

using quorl::Bdd;
using quorl_netlist::Netlist;

// Pairs the signals of A and B by name: result[k] is the position in B of A's
// k-th name. Throws ToolError listing the names that do not match.
std::vector<int> matchByName(const std::vector<std::string> &a, const std::vector<std::string> &b,
                             const char *what, const std::string &fileA,
                             const std::string &fileB) {
  std::unordered_map<std::string, int> posB;
  for (size_t k = 0; k < b.size(); ++k)
    posB.emplace(b[k], static_cast<int>(k));
  std::unordered_map<std::string, int> posA;
  for (size_t k = 0; k < a.size(); ++k)
    posA.emplace(a[k], static_cast<int>(k));
  std::vector<std::string> onlyA, onlyB;
  std::vector<int> match;
  for (const std::string &name : a) {
    auto it = posB.find(name);
    if (it == posB.end())
      onlyA.push_back(name);
    else
      match.push_back(it->second);
  }
  for (const std::string &name : b)
    if (!posA.count(name))
      onlyB.push_back(name);
  if (!onlyA.empty() || !onlyB.empty()) {
    std::string m = std::string("equiv: the ") + what + " do not match by name";
    if (!onlyA.empty())
      m += "; only in " + fileA + ": " + nameList(onlyA);
    if (!onlyB.empty())
      m += "; only in " + fileB + ": " + nameList(onlyB);
    throw ToolError(m + " (use --by-position to match them by position)");
  }
  return match;
}

std::vector<std::string> inputNames(const Netlist &net) {
  std::vector<std::string> v;
  for (int id : net.inputs)
    v.push_back(net.nodes[id].name);
  return v;
}

std::vector<std::string> outputNames(const Netlist &net) {
  std::vector<std::string> v;
  for (const quorl_netlist::Output &out : net.outputs)
    v.push_back(out.name);
  return v;
}

// A's position -> B's position, for the inputs and for the outputs.
struct Pairing {
  std::vector<int> inputs, outputs;
};

std::vector<int> identity(size_t n) {
  std::vector<int> v;
  for (size_t k = 0; k < n; ++k)
    v.push_back(static_cast<int>(k));
  return v;
}

Pairing pairSignals(const Options &o, const Netlist &a, const Netlist &b) {
  if (!o.byPosition)
    return {matchByName(inputNames(a), inputNames(b), "inputs", a.file, b.file),
            matchByName(outputNames(a), outputNames(b), "outputs", a.file, b.file)};
  if (a.inputs.size() != b.inputs.size())
    throw ToolError("equiv: " + a.file + " has " +
                    plural(static_cast<long long>(a.inputs.size()), "input", "inputs") +
                    " and " + b.file + " has " + std::to_string(b.inputs.size()) +
                    ", so they cannot be matched by position");
  if (a.outputs.size() != b.outputs.size())
    throw ToolError("equiv: " + a.file + " has " +
                    plural(static_cast<long long>(a.outputs.size()), "output", "outputs") +
                    " and " + b.file + " has " + std::to_string(b.outputs.size()) +
                    ", so they cannot be matched by position");
  return {identity(a.inputs.size()), identity(a.outputs.size())};
}

// The first pair of outputs that differ, and a full input assignment on
// which they do, confirmed by simulating both netlists.
struct Difference {
  int output = -1;      // A's position of the first output that differs, -1: none
  size_t outputB = 0;   // its partner in B
  std::vector<int> cex; // per input of A: 0 or 1
  bool valueA = false, valueB = false;
};

Difference findDifference(const Netlist &a, const Netlist &b, const Pairing &pair,
                          const std::vector<Bdd> &varsA, const std::vector<Bdd> &outA,
                          const std::vector<Bdd> &outB) {
  Difference d;
  for (size_t k = 0; k < outA.size() && d.output < 0; ++k)
    if (outA[k] != outB[static_cast<size_t>(pair.outputs[k])])
      d.output = static_cast<int>(k);
  if (d.output < 0)
    return d;
  const size_t ka = static_cast<size_t>(d.output);
  d.outputB = static_cast<size_t>(pair.outputs[ka]);
  const std::vector<char> v = differingAssignment(outA[ka], outB[d.outputB]);
  std::vector<uint64_t> wordsA(a.inputs.size()), wordsB(b.inputs.size());
  for (size_t k = 0; k < a.inputs.size(); ++k) {
    d.cex.push_back(v[static_cast<size_t>(varsA[k].top_var())] == 1 ? 1 : 0);
    wordsA[k] = static_cast<uint64_t>(d.cex.back());
    wordsB[static_cast<size_t>(pair.inputs[k])] = static_cast<uint64_t>(d.cex.back());
  }
  d.valueA = quorl_netlist::simulateOutputs(a, wordsA)[ka] & 1;
  d.valueB = quorl_netlist::simulateOutputs(b, wordsB)[d.outputB] & 1;
  if (d.valueA == d.valueB)
    throw ToolError("check failed: simulation does not confirm the counterexample for output " +
                    a.outputs[ka].name);
  return d;
}

struct EquivResult {
  Difference diff;
  std::size_t nodesA = 0, nodesB = 0;
  std::size_t shared = 0; // both circuits' diagrams together
  double seconds = 0;
  LibraryStats lib{};
};

void printEquivJson(const Options &o, const Netlist &a, const Netlist &b,
                    const EquivResult &r) {
  Json j = Json::object();
  j.set("command", Json::string("equiv"));
  j.set("a", Json::string(a.file));
  j.set("b", Json::string(b.file));
  j.set("match", Json::string(o.byPosition ? "position" : "name"));
  j.set("inputs", Json::number(static_cast<long long>(a.inputs.size())));
  j.set("outputs", Json::number(static_cast<long long>(a.outputs.size())));
  const Difference &d = r.diff;
  j.set("equivalent", Json::boolean(d.output < 0));
  if (d.output >= 0) {
    Json c = Json::object();
    c.set("output_a", Json::string(a.outputs[static_cast<size_t>(d.output)].name));
    c.set("output_b", Json::string(b.outputs[d.outputB].name));
    c.set("value_a", Json::number(static_cast<long long>(d.valueA)));
    c.set("value_b", Json::number(static_cast<long long>(d.valueB)));
    Json in = Json::object();
    for (size_t k = 0; k < a.inputs.size(); ++k)
      in.set(a.nodes[a.inputs[k]].name, Json::number(static_cast<long long>(d.cex[k])));
    c.set("inputs", in);
    j.set("counterexample", c);
  }
  j.set("nodes_a", Json::number(static_cast<long long>(r.nodesA)));
  j.set("nodes_b", Json::number(static_cast<long long>(r.nodesB)));
  addReorderJson(o, r.shared, j);
  printJson(j, r.seconds, o.check, "checked_vectors", r.lib);
}

void printEquivText(const Options &o, const Netlist &a, const Netlist &b,
                    const EquivResult &r) {
  const Difference &d = r.diff;
  std::string t;
  if (d.output < 0) {
    t = "equivalent\n";
    t += a.file + " and " + b.file + ": " +
         plural(static_cast<long long>(a.outputs.size()), "output", "outputs") + " over " +
         plural(static_cast<long long>(a.inputs.size()), "input", "inputs") + ", matched by " +
         (o.byPosition ? "position" : "name") + "\n";
    t += "diagrams: " + plural(static_cast<long long>(r.nodesA), "node", "nodes") +
         ", the same for both\n";
  } else {
    const std::string &na = a.outputs[static_cast<size_t>(d.output)].name;
    const std::string &nb = b.outputs[d.outputB].name;
    t = "not equivalent\n";
    t += "output " + na + " of " + a.file + " and output " + nb + " of " + b.file +
         " differ (confirmed by simulation):\n";
    t += "  " + a.file + ": " + na + " = " + (d.valueA ? "1" : "0") + "\n";
    t += "  " + b.file + ": " + nb + " = " + (d.valueB ? "1" : "0") + "\n";
    t += "inputs:";
    for (size_t k = 0; k < a.inputs.size(); ++k)
      t += " " + a.nodes[a.inputs[k]].name + "=" + (d.cex[k] ? "1" : "0");
    t += "\n";
  }
  t += reorderText(o, r.shared);
  printText(t, r.seconds, o.check, "random vector agrees", "random vectors agree",
            " with simulation in both circuits\n", r.lib);
}

// The report of a run that a budget, an interrupt or memory stopped while
// it built A (stopB null) or B: how far each came. Returns its status.
ExitStatus printStopped(const Options &o, const Netlist &a, const Netlist &b,
                        const Stopped &stopA, const Stopped *stopB, double seconds) {
  const Stopped &last = stopB ? *stopB : stopA;
  const ExitStatus status = last.status();
  if (o.quiet && last.why != Stop::OutOfMemory)
    return status;
  const LibraryStats lib = libraryStats();
  if (o.json) {
    Json j = Json::object();
    j.set("command", Json::string("equiv"));
    j.set("a", Json::string(a.file));
    j.set("b", Json::string(b.file));
    if (last.why == Stop::Budget)
      j.set("gave_up", Json::string(last.reason));
    else if (last.why == Stop::OutOfMemory)
      j.set("out_of_memory", Json::boolean(true));
    else
      j.set("interrupted", Json::boolean(true));
    j.set("finished_outputs_a", Json::number(stopA.done));
    j.set("finished_outputs_b", Json::number(stopB ? stopB->done : 0));
    if (!o.quiet)
      printJson(j, seconds, 0, "", lib);
  } else if (!o.quiet) {
    const std::string head = last.why == Stop::Budget        ? "gave up: " + last.reason + "; "
                             : last.why == Stop::OutOfMemory ? std::string("out of memory: ")
                                                             : std::string("interrupted: ");
    std::string t = head + a.file + ": " + std::to_string(stopA.done) + " of " +
                    std::to_string(stopA.total) + " outputs finished, " + b.file + ": " +
                    std::to_string(stopB ? stopB->done : 0) + " of " +
                    std::to_string(b.outputs.size()) + "\n";
    printText(t, seconds, 0, "", "", "", lib);
  }
  if (last.why == Stop::OutOfMemory) {
    std::cout.flush();
    std::cerr << "quorl: out of memory: " << memoryInUse() << "\n";
  }
  return status;
}

ExitStatus runEquiv(const Options &o) {
  const Netlist a = readCircuit(o.args[0], "equiv");
  const Netlist b = readCircuit(o.args[1], "equiv");
  const Pairing pair = pairSignals(o, a, b);

  quorl::ManagerOptions mo = managerOptions(
      o, static_cast<long long>(a.nodes.size() + b.nodes.size() + a.outputs.size()));
  quorl::Manager manager(mo);
  const Clock::time_point start = Clock::now();
  Progress progress(o.quiet);
  const std::vector<Bdd> varsA = makeInputVars(a, inputOrder(a, o));
  std::vector<Bdd> varsB(b.inputs.size());
  for (size_t k = 0; k < a.inputs.size(); ++k)
    varsB[static_cast<size_t>(pair.inputs[k])] = varsA[k];
  Stopped stopA, stopB;
  // Ctrl-C while the diagrams are built reports how far each circuit came.
  setGracefulStop(true);
  const std::vector<Bdd> outA = buildOutputs(a, varsA, {}, progress, &stopA);
  if (stopA.why != Stop::None) {
    setGracefulStop(false);
    return printStopped(o, a, b, stopA, nullptr, secondsSince(start));
  }
  const std::vector<Bdd> outB = buildOutputs(b, varsB, {}, progress, &stopB);
  setGracefulStop(false);
  if (stopB.why != Stop::None)
    return printStopped(o, a, b, stopA, &stopB, secondsSince(start));
  EquivResult r;
  r.diff = findDifference(a, b, pair, varsA, outA, outB);
  r.seconds = secondsSince(start);
  if (!o.writeOrder.empty())
    writeOrder(o.writeOrder, a.file, positionsInOrder(varsA), namesOfInputs(a));
  if (o.check) {
    std::mt19937_64 rng(kCheckSeed);
    checkCircuit(a, indicesOf(varsA), outA, o.check, rng);
    checkCircuit(b, indicesOf(varsB), outB, o.check, rng);
  }
  const ExitStatus status = r.diff.output >= 0 ? ExitStatus::Negative : ExitStatus::Success;
  if (o.quiet)
    return status;
  r.lib = libraryStats();
  r.nodesA = quorl::node_count(outA);
  r.nodesB = quorl::node_count(outB);
  std::vector<Bdd> both(outA);
  both.insert(both.end(), outB.begin(), outB.end());
  r.shared = quorl::node_count(both);
  if (o.json)
    printEquivJson(o, a, b, r);
  else
    printEquivText(o, a, b, r);
  return status;
}

void equivOperands(Options &, const std::vector<std::string> &words) {
  if (words.size() != 2)
    throw UsageError(words.size() < 2 ? "equiv needs two files, A and B"
                                      : "equiv takes two files, not also '" + words[2] + "'");
}

} // namespace

extern const CommandEntry equivCommand = {
    "equiv",
    "  equiv A B         combinational equivalence of two circuits; prints\n"
    "                    \"equivalent\" or a counterexample\n",
    equivOperands,
    runEquiv,
    {},
};

} // namespace quorl_cli
