// reach.cpp - the transition system of a sequential circuit, its partitioned
// relation, and the searches for bad states.
#include "reach.h"

#include "builder.h"
#include "check.h"
#include "conjunction.h"
#include "progress.h"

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

std::vector<int> dfsOrder(const Netlist &net, const std::vector<int> &roots) {
  const int inputs = static_cast<int>(net.inputs.size());
  std::vector<int> position(net.nodes.size(), -1);
  for (size_t k = 0; k < net.inputs.size(); ++k)
    position[net.inputs[k]] = static_cast<int>(k);
  for (size_t k = 0; k < net.latches.size(); ++k)
    position[net.latches[k].node] = inputs + static_cast<int>(k);
  std::vector<char> seen(net.nodes.size(), 0);
  std::vector<int> order;
  std::vector<int> pending = roots; // nodes still to walk from, in turn
  for (size_t p = 0; p < pending.size(); ++p) {
    std::vector<int> stack{pending[p]};
    while (!stack.empty()) {
      const int v = stack.back();
      stack.pop_back();
      if (seen[v])
        continue;
      seen[v] = 1;
      if (position[v] >= 0) {
        order.push_back(position[v]);
        const Slot s = slotOf(net, position[v]);
        if (s.latch)
          pending.push_back(net.latches[static_cast<size_t>(s.index)].next);
      }
      const std::vector<int> &in = net.nodes[v].fanins;
      for (auto it = in.rbegin(); it != in.rend(); ++it)
        if (!seen[*it])
          stack.push_back(*it);
    }
  }
  for (int k = 0; k < inputs + static_cast<int>(net.latches.size()); ++k) {
    const Slot s = slotOf(net, k);
    const int node = s.latch ? net.latches[static_cast<size_t>(s.index)].node
                             : net.inputs[static_cast<size_t>(s.index)];
    if (!seen[node])
      order.push_back(k);
  }
  return order;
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

std::vector<std::string> namesOfSignals(const Netlist &net) {
  std::vector<std::string> names;
  for (int id : net.inputs)
    names.push_back(net.nodes[static_cast<size_t>(id)].name);
  for (const Latch &l : net.latches)
    names.push_back(l.name);
  return names;
}

std::vector<int> signalOrder(const Netlist &net, const std::vector<int> &properties, Order order) {
  if (order == Order::Dfs) {
    std::vector<int> roots = properties;
    for (const quorl_netlist::Output &c : net.constraints)
      roots.push_back(c.node);
    return dfsOrder(net, roots);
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
  buildFunctions(properties);
  pairVariables();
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
  for (const Latch &l : net_.latches)
    nodes.push_back(l.next);
  for (const quorl_netlist::Output &c : net_.constraints)
    nodes.push_back(c.node);
  std::vector<Bdd> out = build(nodes);
  const size_t numLatches = present_.size();
  nextFn_.assign(out.begin(), out.begin() + static_cast<long>(numLatches));
  constraint_ = quorl::bdd_true();
  for (size_t k = numLatches; k < out.size(); ++k)
    constraint_ &= out[k];
  buildProperties(properties);
  init_ = quorl::bdd_true();
  for (size_t k = 0; k < numLatches; ++k) {
    const int reset = net_.latches[k].reset;
    if (reset >= 0)
      init_ &= reset ? quorl::var(present_[k]) : ~quorl::var(present_[k]);
  }
  for (const Bdd &b : bad_)
    badStates_.push_back(quorl::exists(b, input_));
}

void TransitionSystem::buildProperties(const std::vector<int> &properties) {
  std::vector<Bdd> bound(net_.nodes.size());
  for (size_t k = 0; k < input_.size(); ++k)
    bound[static_cast<size_t>(net_.inputs[k])] = quorl::var(input_[k]);
  for (size_t k = 0; k < present_.size(); ++k)
    bound[static_cast<size_t>(net_.latches[k].node)] = quorl::var(present_[k]);
  // The two builds of a property take turns (buildProperty), which sifting
  // in the middle of one would only confuse.
  quorl::set_auto_reorder(quorl::ReorderMethod::None);
  try {
    for (int p : properties)
      bad_.push_back(buildProperty(p, bound));
  } catch (...) {
    quorl::set_auto_reorder(reorder_);
    throw;
  }
  quorl::set_auto_reorder(reorder_);
}

// Property p where the constraints hold. Most properties build best as the
// circuit has them, some far better as a conjunction under a care set, and
// those far worse (conjunction.h). The plain build, far more often the
// better one, runs first for 8 seconds; then the two take turns, in time
// slices that double, the plain build four times as long as the other,
// until one of them ends. So a property that builds plainly in 8 seconds
// costs nothing more, and otherwise at most about 1.25 times the plain
// build, or 5 times the build under the care set (a little more where an
// operation runs past the end of its slice).
Bdd TransitionSystem::buildProperty(int p, const std::vector<Bdd> &bound) const {
  PlainBuild plain(net_, p, bound, constraint_);
  CareBuild care(net_, p, bound, constraint_);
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
    if (budgets_.sliced(slice / 4, [&]() { second.run(); }))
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

// ---------------------------------------------------------------------------
// The partitioned relation

RelationImage::RelationImage(const TransitionSystem &ts, Direction direction,
                             std::size_t clusterLimit)
    : ts_(ts), direction_(direction) {
  quantified_.assign(static_cast<size_t>(quorl::num_vars()) + 1, 0);
  for (int v : ts.inputVars())
    quantified_[static_cast<size_t>(v)] = 1;
  for (int v : direction == Direction::Forward ? ts.presentVars() : ts.nextVars())
    quantified_[static_cast<size_t>(v)] = 1;
  makeClusters(orderConjuncts(conjuncts(ts)), clusterLimit);
  makeSchedule();
}

// x_i' <-> f_i for every latch, and the constraints.
std::vector<RelationImage::Conjunct> RelationImage::conjuncts(const TransitionSystem &ts) const {
  std::vector<Conjunct> parts;
  for (size_t k = 0; k < ts.numLatches(); ++k) {
    Bdd t = quorl::var(ts.nextVars()[k]).iff(ts.nextFunctions()[k]);
    parts.push_back({t, quorl::support(t)});
  }
  if (!ts.constraint().is_true())
    parts.push_back({ts.constraint(), quorl::support(ts.constraint())});
  return parts;
}

// A greedy order for early quantification: next, the conjunct after which
// the most variables can be quantified (those it is the last to mention),
// less the variables it brings into the product; ties go to the smaller
// support, then to the earlier conjunct.
std::vector<RelationImage::Conjunct>
RelationImage::orderConjuncts(std::vector<Conjunct> parts) const {
  const size_t numVars = quantified_.size();
  std::vector<int> uses(numVars, 0);
  for (const Conjunct &c : parts)
    for (int v : c.support)
      ++uses[static_cast<size_t>(v)];
  // The states fed to the product mention the variables of one side.
  std::vector<char> inProduct(numVars, 0);
  const std::vector<int> &stateSide =
      direction_ == Direction::Forward ? ts_.presentVars() : ts_.nextVars();
  for (int v : stateSide)
    inProduct[static_cast<size_t>(v)] = 1;
  std::vector<Conjunct> ordered;
  while (!parts.empty()) {
    size_t best = 0;
    long bestScore = 0;
    for (size_t j = 0; j < parts.size(); ++j) {
      long score = 0;
      for (int v : parts[j].support) {
        const size_t u = static_cast<size_t>(v);
        if (quantified_[u] && uses[u] == 1)
          ++score;
        if (!inProduct[u])
          --score;
      }
      if (j == 0 || score > bestScore ||
          (score == bestScore && parts[j].support.size() < parts[best].support.size())) {
        best = j;
        bestScore = score;
      }
    }
    for (int v : parts[best].support) {
      --uses[static_cast<size_t>(v)];
      inProduct[static_cast<size_t>(v)] = 1;
    }
    ordered.push_back(std::move(parts[best]));
    parts.erase(parts.begin() + static_cast<long>(best));
  }
  return ordered;
}

// Conjoins neighbours of the order while the product stays within the
// limit.
void RelationImage::makeClusters(const std::vector<Conjunct> &parts, std::size_t limit) {
  Bdd current;
  for (const Conjunct &c : parts) {
    if (current.is_null()) {
      current = c.f;
      continue;
    }
    Bdd joined = current & c.f;
    if (joined.node_count() <= limit) {
      current = joined;
    } else {
      cluster_.push_back(current);
      current = c.f;
    }
  }
  if (!current.is_null())
    cluster_.push_back(current);
}

// Each quantified variable goes with the last cluster that mentions it; an
// input that only one cluster mentions is quantified inside that cluster
// once and for all (the states never mention inputs).
void RelationImage::makeSchedule() {
  const size_t numVars = quantified_.size();
  std::vector<int> last(numVars, -1), uses(numVars, 0);
  std::vector<std::vector<int>> supports;
  for (size_t j = 0; j < cluster_.size(); ++j) {
    supports.push_back(quorl::support(cluster_[j]));
    for (int v : supports.back()) {
      last[static_cast<size_t>(v)] = static_cast<int>(j);
      ++uses[static_cast<size_t>(v)];
    }
  }
  std::vector<char> isInput(numVars, 0);
  for (int v : ts_.inputVars())
    isInput[static_cast<size_t>(v)] = 1;
  std::vector<int> first;
  std::vector<std::vector<int>> after(cluster_.size());
  for (size_t v = 1; v < numVars; ++v) {
    if (!quantified_[v])
      continue;
    if (last[v] < 0)
      first.push_back(static_cast<int>(v));
    else if (!(isInput[v] && uses[v] == 1))
      after[static_cast<size_t>(last[v])].push_back(static_cast<int>(v));
  }
  for (size_t j = 0; j < cluster_.size(); ++j) {
    std::vector<int> local;
    for (int v : supports[j])
      if (isInput[static_cast<size_t>(v)] && uses[static_cast<size_t>(v)] == 1)
        local.push_back(v);
    if (!local.empty())
      cluster_[j] = quorl::exists(cluster_[j], local);
    quantifyAfter_.push_back(quorl::cube(after[j]));
  }
  quantifyFirst_ = quorl::cube(first);
}

Bdd RelationImage::step(const Bdd &s) const {
  Bdd p = direction_ == Direction::Forward ? s : quorl::substitute(s, ts_.toNext());
  if (!quantifyFirst_.is_true())
    p = quorl::exists(p, quantifyFirst_);
  for (size_t j = 0; j < cluster_.size() && !p.is_false(); ++j)
    p = quorl::and_exists(p, cluster_[j], quantifyAfter_[j]);
  return direction_ == Direction::Forward ? quorl::substitute(p, ts_.toPresent()) : p;
}

// ---------------------------------------------------------------------------
// Traces

namespace {

// The values of the variables, per variable index, for evaluate().
std::vector<char> assignment(const TransitionSystem &ts, const std::vector<char> &state,
                             const std::vector<char> &inputs) {
  std::vector<char> value(static_cast<size_t>(quorl::num_vars()) + 1, 0);
  for (size_t k = 0; k < state.size(); ++k)
    value[static_cast<size_t>(ts.presentVars()[k])] = state[k];
  for (size_t k = 0; k < inputs.size(); ++k)
    value[static_cast<size_t>(ts.inputVars()[k])] = inputs[k];
  return value;
}

// Inputs of the last step: the property and the constraints true in state.
std::vector<char> failingInputs(const TransitionSystem &ts, std::size_t property,
                                const std::vector<char> &state) {
  return ts.pickInputs(ts.bad(property) & ts.stateCube(state));
}

// From rings[t], the states first reached after t steps, back from a bad
// state of the last ring.
Trace forwardTrace(const TransitionSystem &ts, const std::vector<Bdd> &rings,
                   std::size_t property) {
  const size_t depth = rings.size() - 1;
  Trace trace;
  trace.inputs.resize(depth + 1);
  std::vector<char> state = ts.pickState(rings[depth] & ts.badStates(property));
  trace.inputs[depth] = failingInputs(ts, property, state);
  for (size_t t = depth; t-- > 0;) {
    // A predecessor of state in ring t, with the inputs that lead there.
    Bdd g = rings[t] & ts.constraint();
    for (size_t k = 0; k < ts.numLatches(); ++k)
      g &= state[k] ? ts.nextFunctions()[k] : ~ts.nextFunctions()[k];
    state = ts.pickState(g);
    trace.inputs[t] = ts.pickInputs(g & ts.stateCube(state));
  }
  trace.initial = state;
  return trace;
}

// From rings[t], the states first found to reach a bad state in t steps,
// forward from an initial state of the last ring.
Trace backwardTrace(const TransitionSystem &ts, const std::vector<Bdd> &rings,
                    std::size_t property) {
  const size_t depth = rings.size() - 1;
  Trace trace;
  std::vector<char> state = ts.pickState(ts.initial() & rings[depth]);
  trace.initial = state;
  for (size_t t = depth; t > 0; --t) {
    // Inputs under which the constraints hold and the successor is in ring
    // t - 1.
    const Bdd here = ts.stateCube(state);
    std::vector<std::pair<int, Bdd>> successor;
    for (size_t k = 0; k < ts.numLatches(); ++k)
      successor.push_back({ts.presentVars()[k],
                           quorl::and_exists(ts.nextFunctions()[k], here, ts.presentVars())});
    Bdd g = quorl::substitute(rings[t - 1], successor) &
            quorl::and_exists(ts.constraint(), here, ts.presentVars());
    std::vector<char> inputs = ts.pickInputs(g);
    const std::vector<char> value = assignment(ts, state, inputs);
    for (size_t k = 0; k < ts.numLatches(); ++k)
      state[k] = evaluate(ts.nextFunctions()[k], value) ? 1 : 0;
    trace.inputs.push_back(std::move(inputs));
  }
  trace.inputs.push_back(failingInputs(ts, property, state));
  return trace;
}

// ---------------------------------------------------------------------------
// The searches

using Verdict = PropertyResult::Verdict;

bool anyUnknown(const std::vector<PropertyResult> &props) {
  return std::any_of(props.begin(), props.end(),
                     [](const PropertyResult &p) { return p.verdict == Verdict::Unknown; });
}

// The image of the smaller of the frontier and the reached states: every
// set between the two has the same new successors.
const Bdd &smaller(const Bdd &frontier, const Bdd &reached) {
  return reached.node_count() < frontier.node_count() ? reached : frontier;
}

// Rings of states by their distance from where the search started, and
// the union of the rings.
struct Rings {
  std::vector<Bdd> ring;
  Bdd reached;

  explicit Rings(const Bdd &start) : ring{start}, reached(start) {}
  long long depth() const { return static_cast<long long>(ring.size()) - 1; }
  // Adds the states of next that are new; false when there are none.
  bool add(const Bdd &next) {
    Bdd fresh = next - reached;
    if (fresh.is_false())
      return false;
    reached |= fresh;
    ring.push_back(std::move(fresh));
    return true;
  }
  // The rings up to depth d.
  std::vector<Bdd> upTo(long long d) const {
    return std::vector<Bdd>(ring.begin(), ring.begin() + d + 1);
  }
};

// Steps from rings until stop() says so or no new state comes (then true);
// a spent budget or the step limit ends it too, with the reason in
// r.stopped.
template <typename Stop>
bool explore(const RelationImage &relation, Rings &rings, const SearchOptions &o,
             SearchResult &r, Stop stop) {
  int reorderings = quorl::reorder_stats().reorderings;
  try {
    while (!stop()) {
      if (o.maxSteps && r.steps >= o.maxSteps) {
        r.stopped = "--max-steps " + std::to_string(o.maxSteps) + " reached";
        return false;
      }
      const Bdd next = relation.step(smaller(rings.ring.back(), rings.reached));
      ++r.steps;
      // Renaming next- to present-state variables is cheapest with each pair
      // adjacent, which sifting may have undone.
      if (quorl::reorder_stats().reorderings != reorderings) {
        relation.system().pairVariables();
        reorderings = quorl::reorder_stats().reorderings;
      }
      if (!rings.add(next))
        return true;
      if (o.progress)
        o.progress({r.steps, rings.ring.back(), rings.reached});
    }
  } catch (const quorl::ResourceExhausted &e) {
    r.stopped = budgetReason(e);
  }
  return false;
}

void forwardSearch(const TransitionSystem &ts, const SearchOptions &o, SearchResult &r) {
  const RelationImage image(ts, RelationImage::Direction::Forward, o.clusterLimit);
  Rings rings(ts.initial());
  // A property fails in the first ring that holds one of its bad states.
  auto decided = [&]() {
    for (PropertyResult &p : r.properties)
      if (p.verdict == Verdict::Unknown &&
          !(rings.ring.back() & ts.badStates(p.index)).is_false()) {
        p.verdict = Verdict::Unsafe;
        p.depth = rings.depth();
      }
    return !anyUnknown(r.properties);
  };
  r.fixpoint = explore(image, rings, o, r, decided);
  // A counterexample found is worked out whatever it costs.
  o.budgets.lifted([&]() {
    for (PropertyResult &p : r.properties)
      if (p.verdict == Verdict::Unsafe)
        p.trace = forwardTrace(ts, rings.upTo(p.depth), p.index);
  });
  for (PropertyResult &p : r.properties)
    if (r.fixpoint && p.verdict == Verdict::Unknown) {
      p.verdict = Verdict::Safe;
      p.depth = r.steps;
    }
  r.states = ts.countStates(rings.reached);
  r.reachedNodes = rings.reached.node_count();
}

// From the bad states of the property back, until an initial state is
// reached or no new state comes.
void backwardSearch(const TransitionSystem &ts, const RelationImage &preimage,
                    const SearchOptions &o, PropertyResult &p, SearchResult &r) {
  Rings rings(ts.badStates(p.index));
  const long long before = r.steps;
  auto reachesInitial = [&]() { return !(rings.ring.back() & ts.initial()).is_false(); };
  const bool fixpoint = explore(preimage, rings, o, r, reachesInitial);
  r.reachedNodes = std::max(r.reachedNodes, rings.reached.node_count());
  if (fixpoint) {
    p.verdict = Verdict::Safe;
    p.depth = r.steps - before;
  } else if (r.stopped.empty()) {
    p.verdict = Verdict::Unsafe;
    p.depth = rings.depth();
    o.budgets.lifted([&]() { p.trace = backwardTrace(ts, rings.ring, p.index); });
  }
}

} // namespace

SearchResult search(const TransitionSystem &ts, const SearchOptions &options) {
  SearchResult r;
  for (size_t k = 0; k < ts.numProperties(); ++k) {
    PropertyResult p;
    p.index = k;
    if (ts.badStates(k).is_false()) {
      p.verdict = Verdict::Safe;
      p.noBadState = true;
    }
    r.properties.push_back(p);
  }
  if (!anyUnknown(r.properties))
    return r;
  try {
    if (!options.backward) {
      forwardSearch(ts, options, r);
      return r;
    }
    const RelationImage preimage(ts, RelationImage::Direction::Backward, options.clusterLimit);
    for (PropertyResult &p : r.properties) {
      if (p.verdict != Verdict::Unknown)
        continue;
      backwardSearch(ts, preimage, options, p, r);
      if (!r.stopped.empty())
        break;
    }
    r.fixpoint = !anyUnknown(r.properties);
  } catch (const quorl::ResourceExhausted &e) {
    r.stopped = budgetReason(e);
    r.stage = "while clustering the transition relation";
  }
  return r;
}

} // namespace quorl_cli
