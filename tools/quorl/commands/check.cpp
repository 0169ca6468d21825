// check.cpp - quorl check FILE: safety model checking of a sequential
// AIGER circuit by symbolic reachability. Every property holds ("safe",
// status 0), or one fails ("unsafe", status 1) with a counterexample that is
// replayed on the simulator before it is printed; a budget that stops the
// search leaves properties undecided ("gave up", status 3).
#include "build/builder.h"
#include "build/manager.h"
#include "build/ordering.h"
#include "command.h"
#include "mc/reach.h"
#include "mc/witness.h"
#include "memory.h"
#include "report.h"
#include "signals.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>

namespace quorl_cli {

namespace {

using quorl_netlist::Netlist;
using quorl_netlist::Output;
using Verdict = PropertyResult::Verdict;

// ---------------------------------------------------------------------------
// The problem

// The circuit of a check: any circuit format; a CNF formula is refused.
Netlist readProblem(const std::string &path) {
  const std::string text = quorl_netlist::readFile(path);
  const quorl_netlist::Format format = quorl_netlist::detectFormat(path, text);
  if (format == quorl_netlist::Format::Dimacs)
    throw ToolError("check: " + path + " is a CNF formula, not a circuit");
  if (format == quorl_netlist::Format::Unknown)
    throw quorl_netlist::ParseError(path, 0,
                                    "unknown format (expected AIGER .aag or .aig, ISCAS "
                                    "BENCH .bench or BLIF .blif)");
  return quorl_netlist::parseCircuit(text, path, format);
}

// The properties of the file: its bad-state literals, or its outputs when it
// has none.
const std::vector<Output> &properties(const Netlist &net) {
  return net.bad.empty() ? net.outputs : net.bad;
}

// The positions of the properties to check.
std::vector<std::size_t> selected(const Options &o, const Netlist &net) {
  const std::size_t n = properties(net).size();
  if (n == 0)
    throw ToolError("check: " + net.file +
                    " has no property to check (no bad-state literals and no outputs)");
  std::vector<std::size_t> which;
  if (o.property >= 0) {
    if (static_cast<std::size_t>(o.property) >= n)
      throw ToolError("check: --property " + std::to_string(o.property) + ": " + net.file +
                      " has " + plural(static_cast<long long>(n), "property", "properties") +
                      (n == 1 ? ", b0" : ", b0 to b" + std::to_string(n - 1)));
    which.push_back(static_cast<std::size_t>(o.property));
    return which;
  }
  for (std::size_t k = 0; k < n; ++k)
    which.push_back(k);
  return which;
}

// "b3", or "b3 'name'" when the file names it.
std::string propertyName(const Netlist &net, std::size_t index) {
  const std::string id = "b" + std::to_string(index);
  const std::string &name = properties(net)[index].name;
  const std::string fallback = (net.bad.empty() ? "o" : "b") + std::to_string(index);
  return name == fallback ? id : id + " '" + name + "'";
}

// ---------------------------------------------------------------------------
// Running the check

// Automatic sifting (by default, and with --reorder sift or converge)
// starts at this many nodes in use. At the 50,000 of stats it costs more
// than it saves on every sequential circuit measured here (a unary and a
// binary counter of 8 bits: 5 s without it, 19 s with it), and the diagrams
// that a bad order blows up pass a million nodes soon enough.
constexpr int32_t kReorderFirst = 1 << 20;

// The starting order: depth first from the properties unless --order says
// otherwise, which puts the signals that a property compares next to each
// other (two registers of 20 bits compared for equality: 0.06 s, against
// 19 s in declared order, inputs first and the registers one after the
// other). An order file lists inputs and latches.
std::vector<int> startingOrder(const Options &o, const Netlist &net,
                               const std::vector<int> &nodes) {
  if (o.orderGiven && o.order == Order::FromFile)
    return orderOfFile(o, namesOfSignals(net), "inputs and latches");
  return signalOrder(net, nodes, o.orderGiven ? o.order : Order::DepthFirst);
}

std::string orderText(const Options &o) { return o.orderGiven ? orderName(o) : "dfs"; }

struct Outcome {
  std::vector<std::size_t> checked; // file positions of the properties
  SearchResult search;
  std::vector<std::string> witness; // per property checked: its witness lines
  double seconds = 0;
  long long peakNodes = 0;
  quorl::ReorderStats reorder;
  LibraryStats lib{};
  std::string memoryUse; // memoryInUse when memory ran out, read with the manager
};

Outcome checkProperties(const Options &o, const Netlist &net) {
  Outcome out;
  out.checked = selected(o, net);
  std::vector<int> nodes;
  for (std::size_t k : out.checked)
    nodes.push_back(properties(net)[k].node);
  const std::vector<int> order = startingOrder(o, net, nodes);
  quorl::ManagerOptions mo = managerOptions(o, static_cast<long long>(net.nodes.size()));
  mo.reorderFirst = kReorderFirst;
  quorl::Manager manager(mo);
  SearchOptions so;
  so.backward = o.backward;
  so.maxSteps = o.maxSteps;
  so.budgets.maxNodes = o.maxNodes;
  so.budgets.maxSeconds = o.timeout;
  so.budgets.start = programStart();
  Progress progress(o.quiet);
  so.progress = [&progress](const SearchStep &s) {
    throwIfStopRequested();
    watchMemory();
    if (progress.due())
      progress.update(fmt("step %lld: frontier ", s.step) +
                      plural(static_cast<long long>(s.frontier.node_count()), "node", "nodes") +
                      ", reached " +
                      plural(static_cast<long long>(s.reached.node_count()), "node", "nodes"));
  };
  // Stopped while the circuit's diagrams are built: nothing is decided.
  auto undecided = [&](const std::string &reason) {
    out.search = SearchResult();
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      PropertyResult p;
      p.index = k;
      out.search.properties.push_back(p);
    }
    out.search.stopped = reason;
    out.search.stage = "while building the diagrams of the circuit";
  };
  // Ctrl-C reports the verdicts decided so far.
  setGracefulStop(true);
  try {
    TransitionSystem ts(net, nodes, order, so.budgets, progress, mo.autoReorder);
    out.search = search(ts, so);
    if (!o.writeOrder.empty())
      writeOrder(o.writeOrder, net.file, ts.signalsInOrder(), namesOfSignals(net));
  } catch (const quorl::ResourceExhausted &e) {
    undecided(so.budgets.reason(e));
  } catch (const quorl::Interrupted &) {
    stopRequested();
    undecided("interrupted");
    out.search.interrupted = true;
  } catch (const std::bad_alloc &) {
    undecided("out of memory");
    out.search.outOfMemory = true;
  }
  setGracefulStop(false);
  // A stop asked for at the very end: the search is complete all the same.
  out.search.interrupted = stopRequested() || out.search.interrupted;
  progress.finish();
  for (const PropertyResult &p : out.search.properties) {
    const std::size_t index = out.checked[p.index];
    if (p.verdict != Verdict::Unsafe) {
      out.witness.push_back(verdictText(p.verdict == Verdict::Safe, index));
      continue;
    }
    const std::string fault = replayTrace(net, nodes[p.index], p.trace);
    if (!fault.empty())
      throw ToolError("internal error: the counterexample of " + propertyName(net, index) +
                      " does not replay on the simulator: " + fault);
    out.witness.push_back(witnessText(p.trace, index));
  }
  out.seconds = secondsSince(so.budgets.start);
  out.reorder = quorl::reorder_stats();
  out.lib = libraryStats();
  out.peakNodes = out.lib.max;
  if (out.search.outOfMemory)
    out.memoryUse = memoryInUse();
  return out;
}

ExitStatus exitStatus(const Outcome &out) {
  if (out.search.outOfMemory)
    return ExitStatus::Error;
  if (out.search.interrupted)
    return ExitStatus::Interrupted;
  bool unknown = false;
  for (const PropertyResult &p : out.search.properties) {
    if (p.verdict == Verdict::Unsafe)
      return ExitStatus::Negative;
    unknown = unknown || p.verdict == Verdict::Unknown;
  }
  return unknown ? ExitStatus::GaveUp : ExitStatus::Success;
}

// ---------------------------------------------------------------------------
// Reports

std::string describe(const Netlist &net) {
  const bool aiger = net.format == "aag" || net.format == "aig";
  long long ands = 0;
  for (const quorl_netlist::Node &n : net.nodes)
    ands += n.op == quorl_netlist::Op::And;
  return net.file + ": " + net.format + ", " +
         plural(static_cast<long long>(net.inputs.size()), "input", "inputs") + ", " +
         plural(static_cast<long long>(net.latches.size()), "latch", "latches") + ", " +
         (aiger ? plural(ands, "AND gate", "AND gates") : plural(net.gateCount(), "gate", "gates")) +
         ", " +
         plural(static_cast<long long>(properties(net).size()), "property", "properties") +
         (net.bad.empty() ? " (the outputs)" : "") + ", " +
         plural(static_cast<long long>(net.constraints.size()), "constraint", "constraints");
}

std::string stepsText(long long n) { return plural(n, "step", "steps"); }

std::string verdictLine(const Netlist &net, const Outcome &out,
                        const PropertyResult &p) {
  const std::string name = propertyName(net, out.checked[p.index]);
  const SearchResult &r = out.search;
  switch (p.verdict) {
  case Verdict::Safe:
    if (p.noBadState)
      return "safe: " + name +
             " holds; no state makes it true (where the constraints hold), so no image "
             "step is needed\n";
    if (p.backward)
      return "safe: " + name + " holds; backward fixpoint after " + stepsText(p.depth) +
             ", no initial state reaches a bad state\n";
    return "safe: " + name + " holds; fixpoint after " + stepsText(p.depth) + ", " +
           r.states->to_string() + " reachable " + (*r.states == 1 ? "state" : "states") + "\n";
  case Verdict::Unsafe:
    return "unsafe: " + name + " fails after " + stepsText(p.depth) +
           " (its counterexample replays on the simulator)\n";
  case Verdict::Unknown: break;
  }
  return "";
}

std::string gaveUpLine(const Netlist &net, const Outcome &out) {
  const SearchResult &r = out.search;
  std::vector<std::string> open;
  for (const PropertyResult &p : r.properties)
    if (p.verdict == Verdict::Unknown)
      open.push_back(propertyName(net, out.checked[p.index]));
  std::string t = (r.interrupted   ? std::string("interrupted: ")
                   : r.outOfMemory ? std::string("out of memory: ")
                                   : "gave up: " + r.stopped + "; ") +
                  (r.stage.empty() ? "after " + stepsText(r.steps) : r.stage) + ", " +
                  nameList(open) + (open.size() == 1 ? " is" : " are") + " undecided";
  if (r.states)
    t += "; " + r.states->to_string() + (*r.states == 1 ? " state" : " states") + " reached (" +
         plural(static_cast<long long>(r.reachedNodes), "node", "nodes") + ")";
  return t + "; at most " + plural(out.peakNodes, "node", "nodes") + " in use\n";
}

void printCheckText(const Options &o, const Netlist &net, const Outcome &out) {
  std::string t = describe(net) + "; order " + orderText(o) +
                  (o.backward ? ", backward\n" : "\n");
  for (const PropertyResult &p : out.search.properties)
    t += verdictLine(net, out, p);
  if (!out.search.stopped.empty())
    t += gaveUpLine(net, out);
  else if (out.search.interrupted)
    t += "interrupted: the search was complete\n";
  t += "peak: " + plural(out.peakNodes, "node", "nodes") + " in use\n";
  t += reorderText(o, out.search.reachedNodes);
  printText(t, out.seconds, 0, "", "", "", out.lib);
  if (o.witnessFile.empty())
    for (size_t k = 0; k < out.witness.size(); ++k)
      if (out.search.properties[k].verdict == Verdict::Unsafe)
        std::cout << out.witness[k];
}

const char *verdictName(Verdict v) {
  switch (v) {
  case Verdict::Safe: return "safe";
  case Verdict::Unsafe: return "unsafe";
  case Verdict::Unknown: break;
  }
  return "undecided";
}

void printCheckJson(const Options &o, const Netlist &net, const Outcome &out) {
  const SearchResult &r = out.search;
  Json j = Json::object();
  j.set("command", Json::string("check"));
  j.set("file", Json::string(net.file));
  j.set("format", Json::string(net.format));
  j.set("inputs", Json::number(static_cast<long long>(net.inputs.size())));
  j.set("latches", Json::number(static_cast<long long>(net.latches.size())));
  j.set("constraints", Json::number(static_cast<long long>(net.constraints.size())));
  j.set("order", Json::string(orderText(o)));
  j.set("direction", Json::string(o.backward ? "backward" : "forward"));
  const ExitStatus status = exitStatus(out);
  const char *verdict = status == ExitStatus::Success       ? "safe"
                        : status == ExitStatus::Negative    ? "unsafe"
                        : status == ExitStatus::Interrupted ? "interrupted"
                        : status == ExitStatus::Error       ? "out of memory"
                                                            : "gave up";
  j.set("verdict", Json::string(verdict));
  Json props = Json::array();
  for (const PropertyResult &p : r.properties) {
    Json e = Json::object();
    const std::size_t index = out.checked[p.index];
    e.set("property", Json::string("b" + std::to_string(index)));
    e.set("name", Json::string(properties(net)[index].name));
    e.set("verdict", Json::string(verdictName(p.verdict)));
    e.set("steps", p.verdict == Verdict::Unknown ? Json() : Json::number(p.depth));
    e.set("no_bad_state", Json::boolean(p.noBadState));
    e.set("witness", p.verdict == Verdict::Unsafe ? Json::string(out.witness[p.index]) : Json());
    props.push(e);
  }
  j.set("properties", props);
  j.set("steps", Json::number(r.steps));
  j.set("fixpoint", Json::boolean(r.fixpoint));
  j.set("states", r.states ? Json::digits(r.states->to_string()) : Json());
  j.set("states_str", r.states ? Json::string(r.states->to_string()) : Json());
  j.set("gave_up", r.stopped.empty() || r.interrupted || r.outOfMemory ? Json()
                                                                       : Json::string(r.stopped));
  if (r.outOfMemory)
    j.set("out_of_memory", Json::boolean(true));
  if (r.interrupted)
    j.set("interrupted", Json::boolean(true));
  j.set("peak_nodes", Json::number(out.peakNodes));
  j.set("reorderings", Json::number(static_cast<long long>(out.reorder.reorderings)));
  addReorderJson(o, out.search.reachedNodes, j);
  printJson(j, out.seconds, 0, "", out.lib);
}

void writeWitnesses(const std::string &path, const Outcome &out) {
  std::ofstream file(path, std::ios::binary);
  for (const std::string &w : out.witness)
    file << w;
  file.close();
  if (!file)
    throw ToolError("--witness: cannot write " + path + ": " + std::strerror(errno));
}

ExitStatus runCheck(const Options &o) {
  const Netlist net = readProblem(o.args[0]);
  const Outcome out = checkProperties(o, net);
  if (!o.witnessFile.empty())
    writeWitnesses(o.witnessFile, out);
  if (o.json)
    printCheckJson(o, net, out);
  else if (!o.quiet)
    printCheckText(o, net, out);
  if (out.search.outOfMemory) {
    std::cout.flush();
    std::cerr << "quorl: out of memory: " << out.memoryUse << "\n";
  }
  return exitStatus(out);
}

} // namespace

extern const CommandEntry checkCommand = {
    "check",
    "  check FILE        checks the safety properties of a sequential AIGER\n"
    "                    circuit (its bad-state literals, or else its outputs)\n"
    "                    by symbolic reachability: safe, or unsafe with a\n"
    "                    counterexample in the AIGER witness format\n",
    [](Options &, const std::vector<std::string> &words) { requireOneFile(words, "check"); },
    runCheck,
    {{"--check", "the counterexamples are always replayed on the simulator"}},
};

} // namespace quorl_cli
