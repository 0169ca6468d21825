// transition.cpp - the transition system of a sequential circuit: its
// variables in their starting order, the diagrams of its next-state
// functions, constraints and properties, and states and inputs picked from
// diagrams.
#include "reach.h"

#include "build/builder.h"
#include "build/ordering.h"
#include "conjunction.h"
#include "report.h"
#include "signals.h"

#include <algorithm>
#include <unordered_set>

namespace quorl_cli {

using quorl::Bdd;
using quorl_netlist::Latch;
using quorl_netlist::Netlist;

// ---------------------------------------------------------------------------
// Variables

namespace {

// The signal at a position of namesOfSignals: an input or a latch, by its
// position among them.
struct Slot {
  bool latch;
  int index;
};

Slot slotOf(const Netlist &net, int position) {
  const int inputs = static_cast<int>(net.inputs.size());
  return position < inputs ? Slot{false, position} : Slot{true, position - inputs};
}

// The names of the variables: the signals' own names, the next state of a
// latch with a "'" added; when two of them would coincide, i0, i1, ...,
// l0, l1, ... and l0', l1', ... instead.
struct VariableNames {
  std::vector<std::string> input, present, next;

  explicit VariableNames(const Netlist &net) {
    for (int id : net.inputs)
      input.push_back(variableName(net.nodes[id].name));
    for (const Latch &l : net.latches) {
      present.push_back(variableName(l.name));
      next.push_back(variableName(l.name + "'"));
    }
    std::unordered_set<std::string> seen;
    bool distinct = true;
    for (const auto *names : {&input, &present, &next})
      for (const std::string &n : *names)
        distinct = seen.insert(n).second && distinct;
    if (distinct)
      return;
    for (size_t k = 0; k < input.size(); ++k)
      input[k] = "i" + std::to_string(k);
    for (size_t k = 0; k < present.size(); ++k) {
      present[k] = "l" + std::to_string(k);
      next[k] = present[k] + "'";
    }
  }
};

} // namespace

double Budgets::secondsLeft() const {
  return maxSeconds > 0 ? std::max(maxSeconds - secondsSince(start), 1e-3) : 0;
}

std::string Budgets::reason(const quorl::ResourceExhausted &e) const {
  if (e.budget() != quorl::ResourceExhausted::Budget::Time || maxSeconds <= 0)
    return budgetReason(e);
  return fmt("time budget exhausted: %.2f s used, budget %g s",
             secondsSince(start), maxSeconds);
}

std::vector<std::string> namesOfSignals(const Netlist &net) {
  std::vector<std::string> names;
  for (int id : net.inputs)
    names.push_back(net.nodes[static_cast<size_t>(id)].name);
  for (const Latch &l : net.latches)
    names.push_back(l.name);
  return names;
}

std::vector<int> signalOrder(const Netlist &net, const std::vector<int> &properties, Order order) {
  if (order == Order::DepthFirst) {
    std::vector<int> roots = properties;
    for (const quorl_netlist::Output &c : net.constraints)
      roots.push_back(c.node);
    return quorl_netlist::depthFirstOrder(net, roots, true);
  }
  std::vector<int> declared(net.inputs.size() + net.latches.size());
  for (size_t k = 0; k < declared.size(); ++k)
    declared[k] = static_cast<int>(k);
  return declared;
}

TransitionSystem::TransitionSystem(const Netlist &net, const std::vector<int> &properties,
                                   const std::vector<int> &order, const Budgets &budgets,
                                   Progress &progress, quorl::ReorderMethod reorder)
    : net_(net), budgets_(budgets), progress_(progress), reorder_(reorder) {
  const VariableNames names(net);
  input_.assign(net.inputs.size(), 0);
  present_.assign(net.latches.size(), 0);
  next_.assign(net.latches.size(), 0);
  for (int position : order) {
    const Slot s = slotOf(net, position);
    const size_t k = static_cast<size_t>(s.index);
    if (!s.latch) {
      vars_.push_back(quorl::var(names.input[k]));
      input_[k] = vars_.back().top_var();
      continue;
    }
    vars_.push_back(quorl::var(names.present[k]));
    present_[k] = vars_.back().top_var();
    vars_.push_back(quorl::var(names.next[k]));
    next_[k] = vars_.back().top_var();
    toNext_.push_back({present_[k], vars_.back()});
    toPresent_.push_back({next_[k], vars_[vars_.size() - 2]});
  }
  groupPairs();
  buildFunctions(properties);
}

// ---------------------------------------------------------------------------
// The diagrams of the circuit

namespace {

// The combinational part, the inputs and then the latches as its inputs,
// with the given nodes as its outputs.
Netlist combinationalView(const Netlist &net, const std::vector<int> &outputs) {
  Netlist view;
  view.file = net.file;
  view.format = net.format;
  view.nodes = net.nodes;
  view.topological = net.topological;
  view.inputs = net.inputs;
  for (const Latch &l : net.latches)
    view.inputs.push_back(l.node);
  for (int v : outputs)
    view.outputs.push_back({net.nodes[v].name, v, 0});
  return view;
}

} // namespace

// The diagrams of the given nodes over the input and present-state
// variables.
std::vector<Bdd> TransitionSystem::build(const std::vector<int> &nodes) const {
  if (nodes.empty())
    return {};
  std::vector<Bdd> viewInputs;
  for (int v : input_)
    viewInputs.push_back(quorl::var(v));
  for (int v : present_)
    viewInputs.push_back(quorl::var(v));
  return buildOutputs(combinationalView(net_, nodes), viewInputs, {}, progress_);
}

void TransitionSystem::buildFunctions(const std::vector<int> &properties) {
  std::vector<int> nodes;
  for (const quorl_netlist::Output &c : net_.constraints)
    nodes.push_back(c.node);
  constraint_ = quorl::bdd_true();
  for (const Bdd &c : build(nodes))
    constraint_ &= c;
  buildProperties(properties);
  init_ = quorl::bdd_true();
  for (size_t k = 0; k < present_.size(); ++k) {
    const int reset = net_.latches[k].reset;
    if (reset >= 0)
      init_ &= reset ? quorl::var(present_[k]) : ~quorl::var(present_[k]);
  }
  for (const Bdd &b : bad_)
    badStates_.push_back(quorl::exists(b, input_));
}

void TransitionSystem::buildNextFunctions() {
  if (nextBuilt_)
    return;
  std::vector<int> nodes;
  for (const Latch &l : net_.latches)
    nodes.push_back(l.next);
  nextFn_ = build(nodes);
  nextBuilt_ = true;
}

void TransitionSystem::buildProperties(const std::vector<int> &properties) {
  std::vector<Bdd> bound(net_.nodes.size());
  for (size_t k = 0; k < input_.size(); ++k)
    bound[static_cast<size_t>(net_.inputs[k])] = quorl::var(input_[k]);
  for (size_t k = 0; k < present_.size(); ++k)
    bound[static_cast<size_t>(net_.latches[k].node)] = quorl::var(present_[k]);
  // The two builds of a property take turns (buildProperty), which sifting
  // in the middle of one would only confuse: automatic reordering pauses,
  // and resumes with the threshold it had reached.
  quorl::pause_auto_reorder(true);
  try {
    for (size_t k = 0; k < properties.size(); ++k)
      bad_.push_back(buildProperty(properties[k], bound, k, properties.size()));
  } catch (...) {
    quorl::pause_auto_reorder(false);
    throw;
  }
  quorl::pause_auto_reorder(false);
}

// Property p where the constraints hold. Most properties build best as the
// circuit has them, some far better as a conjunction under a care set, and
// those far worse (conjunction.h). The plain build, far more often the
// better one, runs first for 8 seconds; then the two take turns, in time
// slices that double, the plain build twice as long as the other, until
// one of them ends. So a property that builds plainly in 8 seconds costs
// nothing more, and otherwise at most about 1.5 times the plain build, or
// 8 seconds and 6 times the build under the care set (a little more where
// an operation runs past the end of its slice).
Bdd TransitionSystem::buildProperty(int p, const std::vector<Bdd> &bound, size_t k,
                                   size_t n) const {
  PlainBuild plain(net_, p, bound, constraint_);
  CareBuild care(net_, p, bound, constraint_);
  // "property 2 of 3, gate 120/4000" (the care build counts conjuncts).
  const std::string head = n > 1 ? fmt("property %zu of %zu, ", k + 1, n) : "property, ";
  plain.onGate = [&](size_t done, size_t total) {
    throwIfStopRequested();
    watchMemory();
    if (progress_.due())
      progress_.update(head + fmt("gate %zu/%zu", done, total));
  };
  care.onGate = [&](size_t done, size_t total) {
    throwIfStopRequested();
    watchMemory();
    if (progress_.due())
      progress_.update(head + fmt("conjunct %zu/%zu", done, total));
  };
  progress_.update(head + "building");
  if (plain.usable() && care.usable())
    return race(plain, care);
  if (plain.usable()) {
    plain.run();
    return plain.result();
  }
  return build({p})[0] & constraint_;
}

Bdd TransitionSystem::race(ResumableBuild &first, ResumableBuild &second) const {
  for (double slice = 8;; slice *= 2) {
    if (budgets_.sliced(slice, [&]() { first.run(); }))
      return first.result();
    if (budgets_.sliced(slice / 2, [&]() { second.run(); }))
      return second.result();
  }
}

std::vector<int> TransitionSystem::signalsInOrder() const {
  std::vector<int> var = input_;
  var.insert(var.end(), present_.begin(), present_.end());
  std::vector<int> positions(var.size());
  for (size_t k = 0; k < positions.size(); ++k)
    positions[k] = static_cast<int>(k);
  std::sort(positions.begin(), positions.end(), [&var](int a, int b) {
    return quorl::var_order(var[static_cast<size_t>(a)]) <
           quorl::var_order(var[static_cast<size_t>(b)]);
  });
  return positions;
}

// Each pair is made adjacent (unless a reordering while the variables were
// made moved them apart, they are already), then a group, so that every
// reordering afterwards keeps it together.
void TransitionSystem::groupPairs() const {
  pairVariables();
  for (size_t k = 0; k < present_.size(); ++k)
    quorl::group_vars({present_[k], next_[k]});
}

void TransitionSystem::pairVariables() const {
  std::vector<int> nextOf(static_cast<size_t>(quorl::num_vars()) + 1, 0);
  for (size_t k = 0; k < present_.size(); ++k)
    nextOf[static_cast<size_t>(present_[k])] = next_[k];
  std::vector<char> isNext(nextOf.size(), 0);
  for (int v : next_)
    isNext[static_cast<size_t>(v)] = 1;
  std::vector<int> order;
  for (int v : quorl::vars_in_order()) {
    if (isNext[static_cast<size_t>(v)])
      continue;
    order.push_back(v);
    if (nextOf[static_cast<size_t>(v)])
      order.push_back(nextOf[static_cast<size_t>(v)]);
  }
  if (order != quorl::vars_in_order())
    quorl::set_order(order);
}

quorl::BigUint TransitionSystem::countStates(const Bdd &s) const {
  return quorl::count(s, present_);
}

namespace {

std::vector<char> valuesOf(const Bdd &f, const std::vector<int> &vars) {
  std::optional<quorl::Cube> c = quorl::sat_one(f, vars);
  if (!c)
    throw std::logic_error("no assignment of an empty set");
  const std::vector<signed char> value = quorl::cube_values(*c);
  std::vector<char> v;
  for (int var : vars)
    v.push_back(value[static_cast<size_t>(var)] == 1 ? 1 : 0);
  return v;
}

Bdd cubeOf(const std::vector<int> &vars, const std::vector<char> &values) {
  quorl::Cube c;
  for (size_t k = 0; k < vars.size(); ++k)
    c.push_back({vars[k], values[k] != 0});
  std::sort(c.begin(), c.end(), [](const quorl::Literal &a, const quorl::Literal &b) {
    return quorl::var_order(a.first) < quorl::var_order(b.first);
  });
  return quorl::cube(c);
}

} // namespace

std::vector<char> TransitionSystem::pickState(const Bdd &s) const {
  return valuesOf(s, present_);
}
std::vector<char> TransitionSystem::pickInputs(const Bdd &f) const {
  return valuesOf(f, input_);
}
Bdd TransitionSystem::stateCube(const std::vector<char> &state) const {
  return cubeOf(present_, state);
}
Bdd TransitionSystem::inputCube(const std::vector<char> &inputs) const {
  return cubeOf(input_, inputs);
}

} // namespace quorl_cli
