// stats.cpp - quorl stats FILE: the diagram of every output of a circuit, or
// of a CNF formula, with node counts, exact model counts and, for CNF, SAT
// or UNSAT with a satisfying assignment.
#include "build/builder.h"
#include "build/manager.h"
#include "build/ordering.h"
#include "memory.h"
#include "build/simcheck.h"
#include "command.h"
#include "files.h"
#include "report.h"
#include "signals.h"

#include <algorithm>
#include <new>
#include <iostream>

namespace quorl_cli {

namespace {

using quorl::BigUint;
using quorl::Bdd;
using quorl_netlist::Cnf;
using quorl_netlist::Netlist;
using quorl_netlist::Op;

// After the report of a build that memory ended: the error, on standard
// error.
void tellOutOfMemory(const Stopped &s) {
  if (s.why == Stop::OutOfMemory) {
    std::cout.flush();
    std::cerr << "quorl: out of memory: " << memoryInUse() << "\n";
  }
}

// The fields of a stopped build in a JSON report: "interrupted": true, or
// "gave_up": REASON, and how far it came.
void stopJson(Json &j, const Stopped &s, const char *finishedKey, const char *wantedKey) {
  if (s.why == Stop::Budget)
    j.set("gave_up", Json::string(s.reason));
  else if (s.why == Stop::OutOfMemory)
    j.set("out_of_memory", Json::boolean(true));
  else
    j.set("interrupted", Json::boolean(true));
  j.set(finishedKey, Json::number(s.done));
  if (wantedKey)
    j.set(wantedKey, Json::number(s.total));
}

// ---------------------------------------------------------------------------
// CNF

struct CnfResult {
  std::vector<int> order; // variables in the manager's final order
  Stopped stopped;
  bool sat = false;
  BigUint models;
  std::size_t nodes = 0;
  std::vector<int> assignment; // DIMACS literals, 1 .. V, when sat
  double seconds = 0;
  LibraryStats lib{};
};

// A satisfying assignment taken from f, checked against the clauses.
std::vector<int> satisfyingAssignment(const Cnf &cnf, const Bdd &f,
                                      const std::vector<int> &index) {
  std::vector<int> assignment;
  auto cube = quorl::sat_one(f, index);
  if (!cube)
    return assignment;
  std::vector<signed char> v = quorl::cube_values(*cube);
  std::vector<uint64_t> words(static_cast<size_t>(cnf.numVars));
  for (int k = 1; k <= cnf.numVars; ++k) {
    const bool one = v[static_cast<size_t>(index[static_cast<size_t>(k) - 1])] == 1;
    assignment.push_back(one ? k : -k);
    words[static_cast<size_t>(k) - 1] = one ? 1 : 0;
  }
  if (!(quorl_netlist::evaluateCnf(cnf, words) & 1))
    throw ToolError("check failed: the assignment taken from the diagram of " + cnf.file +
                    " does not satisfy its clauses");
  return assignment;
}

void printCnfJson(const Options &o, const Cnf &cnf, const CnfResult &r) {
  Json j = Json::object();
  j.set("command", Json::string("stats"));
  j.set("file", Json::string(cnf.file));
  j.set("format", Json::string("cnf"));
  j.set("variables", Json::number(static_cast<long long>(cnf.numVars)));
  j.set("clauses", Json::number(static_cast<long long>(cnf.clauses.size())));
  j.set("order", Json::string(orderName(o)));
  Json names = Json::array();
  for (int v : r.order)
    names.push(Json::number(static_cast<long long>(v)));
  j.set("variable_order", names);
  if (r.stopped.why != Stop::None) {
    stopJson(j, r.stopped, "finished_clauses", nullptr);
    printJson(j, r.seconds, 0, "", r.lib);
    return;
  }
  j.set("satisfiable", Json::boolean(r.sat));
  // The decimal digits of a huge count take long to work out: once.
  const std::string models = r.models.to_string();
  j.set("models", Json::digits(models));
  j.set("models_str", Json::string(models));
  j.set("nodes", Json::number(static_cast<long long>(r.nodes)));
  addReorderJson(o, r.nodes, j);
  if (r.sat) {
    Json a = Json::array();
    for (int lit : r.assignment)
      a.push(Json::number(static_cast<long long>(lit)));
    j.set("assignment", a);
  } else {
    j.set("assignment", Json());
  }
  printJson(j, r.seconds, o.check, "checked_vectors", r.lib);
}

void printCnfText(const Options &o, const Cnf &cnf, const CnfResult &r) {
  std::string t = cnf.file + ": CNF, " + plural(cnf.numVars, "variable", "variables") + ", " +
                  plural(static_cast<long long>(cnf.clauses.size()), "clause", "clauses") +
                  "; order " + orderName(o) + "\n";
  if (r.stopped.why != Stop::None) {
    printText(t + r.stopped.text("clauses"), r.seconds, 0, "", "", "", r.lib);
    return;
  }
  t += r.sat ? "SAT\n" : "UNSAT\n";
  t += "models: " + r.models.to_string() + "\n";
  t += "nodes: " + std::to_string(r.nodes) + "\n";
  t += reorderText(o, r.nodes);
  if (r.sat) {
    t += "assignment:";
    for (int lit : r.assignment)
      t += " " + std::to_string(lit);
    t += " 0\n";
  }
  printText(t, r.seconds, o.check, "random assignment agrees", "random assignments agree",
            " with the clauses\n", r.lib);
}

ExitStatus statsCnf(const Options &o, const Cnf &cnf) {
  quorl::ManagerOptions mo =
      managerOptions(o, static_cast<long long>(cnf.clauses.size()) + cnf.numVars);
  quorl::Manager manager(mo);
  const Clock::time_point start = Clock::now();
  Progress progress(o.quiet);
  CnfResult r;
  r.order = cnfOrder(cnf, o);
  const std::vector<Bdd> vars = makeCnfVars(cnf, r.order);
  // Ctrl-C while the clauses are conjoined reports how far it came.
  setGracefulStop(true);
  const Bdd f = buildCnf(cnf, vars, progress, &r.stopped);
  const std::vector<int> index = indicesOf(vars);
  if (r.stopped.why == Stop::None) {
    // The count holds the budgets and Ctrl-C too.
    memoryForCounts();
    r.stopped.why = stopIn(
        [&] {
          r.models = quorl::count(f, quorl::num_vars());
          r.nodes = f.node_count();
        },
        r.stopped.reason);
    if (r.stopped.why != Stop::None) {
      r.stopped.stage = "stopped while counting the models";
    } else {
      r.assignment = satisfyingAssignment(cnf, f, index);
      r.sat = !f.is_false();
    }
  }
  setGracefulStop(false);
  const ExitStatus status = r.stopped.status();
  r.seconds = secondsSince(start);
  // The order the diagram ended in.
  const std::vector<int> positions = positionsInOrder(vars);
  r.order.clear();
  for (int k : positions)
    r.order.push_back(k + 1);
  if (!o.writeOrder.empty())
    writeOrder(o.writeOrder, cnf.file, positions, namesOfVariables(cnf));
  if (o.check && status == ExitStatus::Success) {
    std::mt19937_64 rng(kCheckSeed);
    checkCnf(cnf, index, f, o.check, rng);
  }
  r.lib = libraryStats();
  if (o.json)
    printCnfJson(o, cnf, r);
  else if (!o.quiet)
    printCnfText(o, cnf, r);
  tellOutOfMemory(r.stopped);
  return status;
}

// ---------------------------------------------------------------------------
// Circuits

struct CircuitResult {
  std::vector<int> order;       // input positions in the manager's final order
  std::vector<size_t> finished; // the outputs built, all but after a stop
  std::vector<std::size_t> nodes; // per finished output
  std::vector<BigUint> models;
  std::size_t shared = 0;
  Stopped stopped;
  double seconds = 0;
  LibraryStats lib{};
};


// An AIGER netlist has AND gates only; its NOT nodes are the inverted edges.
bool isAiger(const Netlist &net) { return net.format == "aag" || net.format == "aig"; }

long long countOf(const Netlist &net, Op op) {
  return std::count_if(net.nodes.begin(), net.nodes.end(),
                       [op](const quorl_netlist::Node &n) { return n.op == op; });
}

// "12 gates", or for AIGER "414 AND gates, 326 inverters".
std::string gatesText(const Netlist &net) {
  if (!isAiger(net))
    return plural(net.gateCount(), "gate", "gates");
  return plural(countOf(net, Op::And), "AND gate", "AND gates") + ", " +
         plural(countOf(net, Op::Not), "inverter", "inverters");
}

void printCircuitJson(const Options &o, const Netlist &net, const CircuitResult &r) {
  Json j = Json::object();
  j.set("command", Json::string("stats"));
  j.set("file", Json::string(net.file));
  j.set("format", Json::string(net.format));
  if (!net.model.empty())
    j.set("model", Json::string(net.model));
  j.set("inputs", Json::number(static_cast<long long>(net.inputs.size())));
  if (isAiger(net)) {
    j.set("gates", Json::number(static_cast<long long>(countOf(net, Op::And))));
    j.set("inverters", Json::number(static_cast<long long>(countOf(net, Op::Not))));
  } else {
    j.set("gates", Json::number(static_cast<long long>(net.gateCount())));
  }
  j.set("order", Json::string(orderName(o)));
  Json names = Json::array();
  for (int k : r.order)
    names.push(Json::string(net.nodes[net.inputs[static_cast<size_t>(k)]].name));
  j.set("variable_order", names);
  if (r.stopped.why != Stop::None)
    stopJson(j, r.stopped, "finished_outputs", "wanted_outputs");
  Json outs = Json::array();
  for (size_t k = 0; k < r.nodes.size(); ++k) {
    Json e = Json::object();
    e.set("name", Json::string(net.outputs[r.finished[k]].name));
    e.set("nodes", Json::number(static_cast<long long>(r.nodes[k])));
    const std::string models = r.models[k].to_string();
    e.set("models", Json::digits(models));
    e.set("models_str", Json::string(models));
    outs.push(e);
  }
  j.set("outputs", outs);
  j.set("shared_nodes", Json::number(static_cast<long long>(r.shared)));
  addReorderJson(o, r.shared, j);
  printJson(j, r.seconds, o.check, "checked_vectors", r.lib);
}

void printCircuitText(const Options &o, const Netlist &net, const CircuitResult &r) {
  std::string t =
      net.file + ": " + net.format + ", " +
      plural(static_cast<long long>(net.inputs.size()), "input", "inputs") + ", " +
      plural(static_cast<long long>(net.outputs.size()), "output", "outputs") + ", " +
      gatesText(net) + "; order " + orderName(o) + "\n";
  size_t width = 6;
  for (const quorl_netlist::Output &out : net.outputs)
    width = std::max(width, out.name.size());
  size_t nodeWidth = 5;
  for (std::size_t n : r.nodes)
    nodeWidth = std::max(nodeWidth, std::to_string(n).size());
  auto row = [&](const std::string &name, const std::string &n, const std::string &m) {
    std::string line = "  " + name + std::string(width - name.size() + 2, ' ');
    line += std::string(nodeWidth - n.size(), ' ') + n + "  " + m + "\n";
    return line;
  };
  t += row("output", "nodes", "models");
  for (size_t k = 0; k < r.nodes.size(); ++k)
    t += row(net.outputs[r.finished[k]].name, std::to_string(r.nodes[k]),
             r.models[k].to_string());
  t += fmt("shared nodes: %zu\n", r.shared);
  t += reorderText(o, r.shared);
  if (r.stopped.why != Stop::None)
    t += r.stopped.text("outputs");
  printText(t, r.seconds, o.check, "random vector agrees", "random vectors agree",
            " with simulation\n", r.lib);
}

ExitStatus statsCircuit(const Options &o, const Netlist &net) {
  quorl::ManagerOptions mo = managerOptions(
      o, static_cast<long long>(net.nodes.size()) + static_cast<long long>(net.outputs.size()));
  quorl::Manager manager(mo);
  const Clock::time_point start = Clock::now();
  Progress progress(o.quiet);
  CircuitResult r;
  r.order = inputOrder(net, o);
  const std::vector<Bdd> inputs = makeInputVars(net, r.order);
  // Ctrl-C while the outputs are built reports those finished.
  setGracefulStop(true);
  std::vector<Bdd> outputs = buildOutputs(net, inputs, {}, progress, &r.stopped);
  std::vector<Bdd> built;
  for (size_t k = 0; k < outputs.size(); ++k)
    if (!outputs[k].is_null()) {
      r.finished.push_back(k);
      built.push_back(outputs[k]);
    }
  // The counts of all outputs in one pass over their shared nodes; a stop
  // in it leaves the rows out.
  std::string countReason;
  // The last sifting gets only what is left of the time budget, the counts
  // after it at least a second.
  bool counting = false;
  const Stop countStop = stopIn(
      [&] {
        finishReordering(o, built);
        memoryForCounts();
        counting = true;
        quorl::Counts counts = quorl::counts(built, static_cast<int>(net.inputs.size()));
        r.nodes = std::move(counts.nodes);
        r.models = std::move(counts.models);
        r.shared = counts.shared;
      },
      countReason);
  if (!counting)
    memoryForCounts();
  if (countStop != Stop::None) {
    r.finished.clear();
    if (r.stopped.why == Stop::None) {
      r.stopped.why = countStop;
      r.stopped.reason = countReason;
    }
    r.stopped.stage = "stopped while counting the models";
  }
  setGracefulStop(false);
  r.seconds = secondsSince(start);
  // The order the diagrams ended in.
  r.order = positionsInOrder(inputs);
  if (!o.writeOrder.empty())
    writeOrder(o.writeOrder, net.file, r.order, namesOfInputs(net));
  const ExitStatus status = r.stopped.status();
  if (o.check && status == ExitStatus::Success) {
    std::mt19937_64 rng(kCheckSeed);
    checkCircuit(net, indicesOf(inputs), outputs, o.check, rng);
  }
  r.lib = libraryStats();
  if (o.json)
    printCircuitJson(o, net, r);
  else if (!o.quiet)
    printCircuitText(o, net, r);
  tellOutOfMemory(r.stopped);
  return status;
}

ExitStatus runStats(const Options &o) {
  Input in = readInput(o.args[0], "stats");
  return in.isCnf() ? statsCnf(o, in.cnf) : statsCircuit(o, in.net);
}

} // namespace

extern const CommandEntry statsCommand = {
    "stats",
    "  stats FILE        builds the diagram of every output of a circuit, or of\n"
    "                    a CNF formula; prints node counts, exact model counts\n"
    "                    and, for CNF, SAT or UNSAT with a satisfying assignment\n",
    [](Options &, const std::vector<std::string> &words) { requireOneFile(words, "stats"); },
    runStats,
    {},
};

} // namespace quorl_cli
