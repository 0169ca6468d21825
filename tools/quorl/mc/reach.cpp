// reach.cpp - the searches for bad states, forward by images and backward
// by pre-images, and the traces that reach them.
#include "reach.h"

#include "build/builder.h"
#include "build/simcheck.h"
#include "signals.h"

#include <algorithm>
#include <exception>
#include <new>

namespace quorl_cli {

using quorl::Bdd;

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

// The same from the pairs into[t] of a state of ring t and inputs that lead
// into ring t - 1; the successors come from the simulator, for the
// next-state functions may have no diagrams.
Trace cubeTrace(const TransitionSystem &ts, const std::vector<Bdd> &rings,
                const std::vector<Bdd> &into, std::size_t property) {
  const size_t depth = rings.size() - 1;
  const quorl_netlist::Netlist &net = ts.net();
  Trace trace;
  std::vector<char> state = ts.pickState(ts.initial() & rings[depth]);
  trace.initial = state;
  for (size_t t = depth; t > 0; --t) {
    std::vector<char> inputs = ts.pickInputs(into[t] & ts.stateCube(state));
    std::vector<uint64_t> inputWords(inputs.begin(), inputs.end());
    std::vector<uint64_t> latchWords(state.begin(), state.end());
    const std::vector<uint64_t> value = quorl_netlist::simulateState(net, inputWords, latchWords);
    for (size_t k = 0; k < ts.numLatches(); ++k)
      state[k] = static_cast<char>(value[static_cast<size_t>(net.latches[k].next)] & 1);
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
  try {
    while (!stop()) {
      if (o.maxSteps && r.steps >= o.maxSteps) {
        r.stopped = "--max-steps " + std::to_string(o.maxSteps) + " reached";
        return false;
      }
      const Bdd next = relation.step(smaller(rings.ring.back(), rings.reached));
      ++r.steps;
      if (!rings.add(next))
        return true;
      if (o.progress)
        o.progress({r.steps, rings.ring.back(), rings.reached});
    }
  } catch (const quorl::ResourceExhausted &e) {
    r.stopped = o.budgets.reason(e);
  } catch (const quorl::Interrupted &) {
    stopRequested();
    r.stopped = "interrupted";
    r.interrupted = true;
  } catch (const std::bad_alloc &) {
    r.stopped = "out of memory";
    r.outOfMemory = true;
  }
  return false;
}

void forwardSearch(const TransitionSystem &ts, const SearchOptions &o, SearchResult &r) {
  const RelationImage image(ts, RelationImage::Direction::Forward, o.clusterLimit);
  Rings rings(ts.initial());
  const long long before = r.steps;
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
      if (p.verdict == Verdict::Unsafe && !p.backward)
        p.trace = forwardTrace(ts, rings.upTo(p.depth), p.index);
  });
  for (PropertyResult &p : r.properties)
    if (r.fixpoint && p.verdict == Verdict::Unknown) {
      p.verdict = Verdict::Safe;
      p.depth = r.steps - before;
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
  p.backward = true;
  if (fixpoint) {
    p.verdict = Verdict::Safe;
    p.depth = r.steps - before;
  } else if (r.stopped.empty()) {
    p.verdict = Verdict::Unsafe;
    p.depth = rings.depth();
    o.budgets.lifted([&]() { p.trace = backwardTrace(ts, rings.ring, p.index); });
  }
}

// Automatic reordering paused for a while, and resumed after with the
// threshold it had reached: sifting in the middle of a conjunction built
// under a care set only confuses it.
struct NoReordering {
  NoReordering() { quorl::pause_auto_reorder(true); }
  ~NoReordering() { quorl::pause_auto_reorder(false); }
  NoReordering(const NoReordering &) = delete;
  NoReordering &operator=(const NoReordering &) = delete;
};

// The cube search goes back while every ring is at most this many cubes.
constexpr std::size_t kMaxCubes = 16;

// From the bad states of p back by CubePreimage: true when it decided p,
// false when a ring grew past kMaxCubes cubes or the step limit came.
bool cubeSearch(const TransitionSystem &ts, const SearchOptions &o, PropertyResult &p,
                SearchResult &r) {
  CubePreimage preimage(ts);
  Rings rings(ts.badStates(p.index));
  std::vector<Bdd> into{Bdd()}; // per ring: its pairs of a state and inputs
  long long steps = 0;
  while ((rings.ring.back() & ts.initial()).is_false()) {
    if (o.maxSteps && r.steps + steps >= o.maxSteps)
      return false;
    std::optional<Bdd> pairs = preimage.predecessors(rings.ring.back(), kMaxCubes);
    if (!pairs)
      return false;
    ++steps;
    if (!rings.add(quorl::exists(*pairs, ts.inputVars()))) {
      p.verdict = Verdict::Safe;
      p.depth = steps;
      p.backward = true;
      r.steps += steps;
      r.reachedNodes = std::max(r.reachedNodes, rings.reached.node_count());
      return true;
    }
    into.push_back(std::move(*pairs));
    if (o.progress)
      o.progress({r.steps + steps, rings.ring.back(), rings.reached});
  }
  p.verdict = Verdict::Unsafe;
  p.depth = rings.depth();
  p.backward = true;
  r.steps += steps;
  r.reachedNodes = std::max(r.reachedNodes, rings.reached.node_count());
  o.budgets.lifted([&]() { p.trace = cubeTrace(ts, rings.ring, into, p.index); });
  return true;
}

// Builds the next-state functions, unless they take long or do not fit in
// the node budget and the cube search decides every property first. The
// two take turns in time slices that double: the functions from half the
// time spent so far and two seconds more, without automatic sifting (which
// the time budget cannot stop in the middle, and which on diagrams this
// large would run far past the slice); the cube search twice as long (a
// pre-image of a cube costs about what a property's build did). When the
// cube search can do no more, the functions are built to the end, with
// sifting. False when the cube search decided every property. A node
// budget spent in the cube search leaves the property to the other
// searches; spent by the next-state functions, it ends the search once the
// cube search can do no more.
bool nextFunctionsOrCubes(TransitionSystem &ts, const SearchOptions &o, SearchResult &r,
                          const char *&stage) {
  std::vector<char> cubesMayDo(r.properties.size(), 1); // per property
  std::exception_ptr tooLarge; // the node budget spent by the next-state functions
  for (double slice = 2 + secondsSince(o.budgets.start) / 2;; slice *= 2) {
    stage = "while building the next-state functions";
    if (!tooLarge) {
      try {
        const NoReordering quiet;
        if (o.budgets.sliced(slice, [&]() { ts.buildNextFunctions(); }))
          return true;
      } catch (const quorl::ResourceExhausted &e) {
        if (e.budget() != quorl::ResourceExhausted::Budget::Nodes)
          throw;
        tooLarge = std::current_exception();
      }
    }
    stage = "";
    bool moreTime = false; // would help the cube search
    for (PropertyResult &p : r.properties) {
      if (p.verdict != Verdict::Unknown || !cubesMayDo[p.index])
        continue;
      try {
        const NoReordering quiet;
        cubesMayDo[p.index] =
            !o.budgets.sliced(2 * slice, [&]() { cubeSearch(ts, o, p, r); });
      } catch (const quorl::ResourceExhausted &e) {
        if (e.budget() != quorl::ResourceExhausted::Budget::Nodes)
          throw;
        cubesMayDo[p.index] = 0;
      }
      moreTime = moreTime || cubesMayDo[p.index];
    }
    if (!anyUnknown(r.properties))
      return false;
    if (moreTime)
      continue;
    stage = "while building the next-state functions";
    if (tooLarge)
      std::rethrow_exception(tooLarge);
    ts.buildNextFunctions();
    return true;
  }
}

} // namespace

SearchResult search(TransitionSystem &ts, const SearchOptions &options) {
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
  const char *stage = "";
  try {
    if (!nextFunctionsOrCubes(ts, options, r, stage)) {
      r.fixpoint = true;
      return r;
    }
    if (!options.backward) {
      stage = "while clustering the transition relation";
      forwardSearch(ts, options, r);
      return r;
    }
    stage = "while clustering the transition relation";
    const RelationImage preimage(ts, RelationImage::Direction::Backward, options.clusterLimit);
    stage = "";
    for (PropertyResult &p : r.properties) {
      if (p.verdict != Verdict::Unknown)
        continue;
      backwardSearch(ts, preimage, options, p, r);
      if (!r.stopped.empty())
        break;
    }
    r.fixpoint = !anyUnknown(r.properties);
  } catch (const quorl::ResourceExhausted &e) {
    r.stopped = options.budgets.reason(e);
    r.stage = stage;
  } catch (const quorl::Interrupted &) {
    stopRequested();
    r.stopped = "interrupted";
    r.interrupted = true;
    r.stage = stage;
  } catch (const std::bad_alloc &) {
    r.stopped = "out of memory";
    r.outOfMemory = true;
    r.stage = stage;
  }
  return r;
}

} // namespace quorl_cli
