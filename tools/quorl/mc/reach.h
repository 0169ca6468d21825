// reach.h - symbolic reachability of a sequential AIGER circuit: its
// variables and diagrams, the transition relation in clusters with an early
// quantification schedule, images and pre-images, the forward and backward
// searches for bad states, and the traces that reach them.
//
// Semantics. A state gives every latch a value; the initial states give each
// initialised latch its reset value and an uninitialised one either value. In
// each step the inputs take any values for which every invariant constraint
// holds (a constraint may read the inputs and the latches), and the latches
// take their next-state values. A property (a bad-state literal) fails when
// a sequence of such steps from an initial state reaches a state and inputs,
// with the constraints true, that make the literal true.
#ifndef QUORL_TOOLS_QUORL_REACH_H
#define QUORL_TOOLS_QUORL_REACH_H

#include "conjunction.h"
#include "netlist.h"
#include "options.h"
#include "memory.h"
#include "progress.h"

#include <quorl.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorl_cli {

// The manager's budgets as the command line set them (0: none), and when
// their clock started, so that they can be lifted or narrowed for a while
// and then given back.
struct Budgets {
  long long maxNodes = 0;
  double maxSeconds = 0;
  Clock::time_point start = Clock::now();

  // Runs f without budgets; gives them back after, also when f throws.
  template <typename F>
  void lifted(F f) const {
    setBudgets(0, 0);
    try {
      f();
    } catch (...) {
      restore();
      throw;
    }
    restore();
  }

  // Runs f with at most the given seconds of the time that is left: true
  // when f ends, false when those seconds run out first (a budget of the
  // command line that is spent throws as always).
  template <typename F>
  bool sliced(double seconds, F f) const {
    const double left = secondsLeft();
    const bool slice = left <= 0 || seconds < left;
    setBudgets(maxNodes, slice ? seconds : left);
    try {
      f();
    } catch (const quorl::ResourceExhausted &e) {
      restore();
      if (slice && e.budget() == quorl::ResourceExhausted::Budget::Time)
        return false;
      throw;
    } catch (...) {
      restore();
      throw;
    }
    restore();
    return true;
  }

  // The reason a budget stopped the work, as the command line gave the
  // budgets: a time budget spent in a slice is told as the whole time used
  // and the budget given ("time budget exhausted: 61.02 s used, budget 60
  // s"), not as the slice's.
  std::string reason(const quorl::ResourceExhausted &e) const;

private:
  // The seconds left of the time budget (at least a little), 0 for none.
  double secondsLeft() const;
  void restore() const { setBudgets(maxNodes, secondsLeft()); }
};

// A sequence of steps: the initial latch values, and the inputs of every
// step, the last one being the step in which the property fails.
struct Trace {
  std::vector<char> initial;             // per latch, 0 or 1
  std::vector<std::vector<char>> inputs; // per step, per input, 0 or 1
};

// The signals of a sequential circuit that have variables: its inputs,
// then its latches, by position; their names are those of order files.
std::vector<std::string> namesOfSignals(const quorl_netlist::Netlist &net);

// The positions of the signals in a starting order: as declared, or in the
// order a depth-first walk first reaches them (from the properties and the
// constraints, then from the next-state functions of the latches as they
// are reached, fan-ins left to right; the ones never reached last).
std::vector<int> signalOrder(const quorl_netlist::Netlist &net,
                             const std::vector<int> &properties, Order order);

// The circuit as diagrams. Every latch has a present-state variable and a
// next-state variable, adjacent in the order (present above next): a group
// of variables, which reordering keeps together.
class TransitionSystem {
public:
  // properties: the nodes of the bad-state literals to check; order: the
  // positions of the signals in the starting order. The progress line shows
  // the diagrams built. reorder is the method of automatic reordering,
  // which is off while the properties are built.
  TransitionSystem(const quorl_netlist::Netlist &net, const std::vector<int> &properties,
                   const std::vector<int> &order, const Budgets &budgets, Progress &progress,
                   quorl::ReorderMethod reorder);

  const quorl_netlist::Netlist &net() const { return net_; }
  std::size_t numLatches() const { return present_.size(); }
  std::size_t numInputs() const { return input_.size(); }
  std::size_t numProperties() const { return bad_.size(); }
  // The method of automatic reordering outside the builds of properties.
  quorl::ReorderMethod reorderMethod() const { return reorder_; }

  // Variable indices.
  const std::vector<int> &inputVars() const { return input_; }
  const std::vector<int> &presentVars() const { return present_; }
  const std::vector<int> &nextVars() const { return next_; }

  // The next-state functions are built only when a search needs them (a
  // backward search from a few states does without them): after
  // buildNextFunctions, which does nothing the second time.
  void buildNextFunctions();

  // Over the present-state and input variables. bad(k) is property k where
  // the constraints hold (its conjunction with them).
  const std::vector<quorl::Bdd> &nextFunctions() const { return nextFn_; }
  const quorl::Bdd &bad(std::size_t k) const { return bad_[k]; }
  const quorl::Bdd &constraint() const { return constraint_; }
  // Over the present-state variables.
  const quorl::Bdd &initial() const { return init_; }
  // The states in which some inputs satisfy the constraints and make
  // property k true.
  const quorl::Bdd &badStates(std::size_t k) const { return badStates_[k]; }

  // present -> next and next -> present, as substitution maps.
  const std::vector<std::pair<int, quorl::Bdd>> &toNext() const { return toNext_; }
  const std::vector<std::pair<int, quorl::Bdd>> &toPresent() const { return toPresent_; }

  // The positions of the signals in the manager's order now, top first.
  std::vector<int> signalsInOrder() const;


  // The number of states in s (over the present-state variables).
  quorl::BigUint countStates(const quorl::Bdd &s) const;

  // One state of s (a value per latch) and one input vector of f (a value
  // per input) under a state; s and f must not be false.
  std::vector<char> pickState(const quorl::Bdd &s) const;
  std::vector<char> pickInputs(const quorl::Bdd &f) const;
  // The cube of a state over the present-state variables, of inputs over
  // the input variables.
  quorl::Bdd stateCube(const std::vector<char> &state) const;
  quorl::Bdd inputCube(const std::vector<char> &inputs) const;

private:
  std::vector<quorl::Bdd> build(const std::vector<int> &nodes) const;
  void buildFunctions(const std::vector<int> &properties);
  void buildProperties(const std::vector<int> &properties);
  // k: the property's place among the n built, for the progress line.
  quorl::Bdd buildProperty(int p, const std::vector<quorl::Bdd> &bound, std::size_t k,
                           std::size_t n) const;
  quorl::Bdd race(ResumableBuild &first, ResumableBuild &second) const;
  // Puts every next-state variable just below its present-state variable
  // (the other variables keep their order), and makes each pair a group of
  // variables, which reordering moves as one.
  void groupPairs() const;
  void pairVariables() const;

  const quorl_netlist::Netlist &net_;
  const Budgets &budgets_;
  Progress &progress_;
  quorl::ReorderMethod reorder_;
  std::vector<int> input_, present_, next_;
  std::vector<quorl::Bdd> vars_; // keeps every variable's diagram
  std::vector<quorl::Bdd> nextFn_, bad_, badStates_;
  bool nextBuilt_ = false;
  quorl::Bdd constraint_, init_;
  std::vector<std::pair<int, quorl::Bdd>> toNext_, toPresent_;
};

// The transition relation as a conjunction of clusters, for images (forward:
// present-state and input variables are quantified, the result renamed to
// present-state variables) or pre-images (backward: the states renamed to
// next-state variables, which are quantified with the inputs).
class RelationImage {
public:
  enum class Direction { Forward, Backward };

  // clusterLimit: a cluster grows while its diagram has at most this many
  // nodes.
  RelationImage(const TransitionSystem &ts, Direction direction, std::size_t clusterLimit);

  // The successors (forward) or predecessors (backward) of the states s,
  // over the present-state variables, under the constraints.
  quorl::Bdd step(const quorl::Bdd &s) const;

  std::size_t clusters() const { return cluster_.size(); }
  const TransitionSystem &system() const { return ts_; }
  std::size_t nodes() const { return quorl::node_count(cluster_); }

private:
  struct Conjunct {
    quorl::Bdd f;
    std::vector<int> support;
  };
  std::vector<Conjunct> conjuncts(const TransitionSystem &ts) const;
  std::vector<Conjunct> orderConjuncts(std::vector<Conjunct> parts) const;
  void makeClusters(const std::vector<Conjunct> &parts, std::size_t limit);
  void makeSchedule();

  const TransitionSystem &ts_;
  Direction direction_;
  std::vector<char> quantified_; // per variable index: to be quantified
  std::vector<quorl::Bdd> cluster_;
  std::vector<quorl::Bdd> quantifyAfter_; // per cluster: the cube quantified with it
  quorl::Bdd quantifyFirst_; // variables no cluster mentions
};

// Pre-images of states that are a few cubes, from the circuit itself: the
// predecessors of a cube are where the next-state functions take its
// values, a conjunction built one conjunct at a time under the care set of
// the earlier ones (conjunction.h), without the diagrams of the next-state
// functions themselves, which a multiplier in the circuit can make too
// large for any memory.
class CubePreimage {
public:
  explicit CubePreimage(const TransitionSystem &ts);

  // The pairs of a state and inputs, with the constraints true, that lead
  // into s (over the present-state variables); none when s has more than
  // maxCubes cubes.
  std::optional<quorl::Bdd> predecessors(const quorl::Bdd &s, std::size_t maxCubes);

private:
  quorl::Bdd predecessorsOfCube(const quorl::Cube &c);
  quorl::Bdd build(const std::vector<int> &conjuncts);
  std::vector<int> leaves(int v) const;
  int add(quorl_netlist::Op op, std::vector<int> fanins);
  int negate(int v);
  int conjunction(const std::vector<int> &conjuncts);

  const TransitionSystem &ts_;
  quorl_netlist::Netlist net_; // the circuit, and the gates of one cube's conjunction
  std::size_t baseNodes_, baseOrder_;
  std::vector<quorl::Bdd> bound_; // per node: an input's or a latch's variable
  std::vector<int> latchOf_;      // per present-state variable: its latch
};

// What a search found for one property.
struct PropertyResult {
  std::size_t index = 0; // into the bad-state literals checked
  enum class Verdict { Unknown, Safe, Unsafe } verdict = Verdict::Unknown;
  long long depth = 0; // Unsafe: the steps of the shortest counterexample;
                       // Safe: the steps to the fixpoint
  bool noBadState = false; // Safe because no state makes the literal true
  bool backward = false;   // decided by a backward search
  Trace trace;         // Unsafe
};

// One step of a search, for the progress line.
struct SearchStep {
  long long step;
  const quorl::Bdd &frontier, &reached;
};

struct SearchOptions {
  bool backward = false;
  long long maxSteps = 0;           // 0: no limit
  std::size_t clusterLimit = 5000;
  // Lifted while a counterexample found is worked out.
  Budgets budgets;
  std::function<void(const SearchStep &)> progress;
};

struct SearchResult {
  std::vector<PropertyResult> properties;
  long long steps = 0;        // image (or pre-image) steps done
  bool fixpoint = false;      // the search ended at a fixpoint (backward: decided all)
  std::optional<quorl::BigUint> states; // forward: the states reached
  std::size_t reachedNodes = 0;
  std::string stopped;        // why it stopped early ("" if it did not)
  bool interrupted = false;   // stopped by SIGINT or SIGTERM
  bool outOfMemory = false;   // stopped by memory that ran out (std::bad_alloc)
  std::string stage;          // where, when not between steps
};

// Checks every property of the system by one forward search, or by one
// backward search per property. When the next-state functions take long
// to build, a property is also searched backward by CubePreimage, while
// the states found stay a few cubes (nextFunctionsOrCubes in reach.cpp). A property that no state can make true
// (under the constraints) holds at once, without a search. A spent budget
// of the manager (quorl::ResourceExhausted) ends the search with what it
// found so far, and the reason in stopped.
SearchResult search(TransitionSystem &ts, const SearchOptions &options);

} // namespace quorl_cli

#endif
