// The model checker in process, on small random sequential circuits checked
// against brute force over every state and input vector: images and
// pre-images by the clustered transition relation (clusters of one
// conjunct, and as large as they grow), pre-images of cubes built from the
// circuit, and the verdicts and counterexample lengths of the forward and
// backward searches.
#include "build/ordering.h"
#include "build/simcheck.h"
#include "mc/reach.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using quorl::Bdd;
using quorl_cli::PropertyResult;
using quorl_netlist::Netlist;

// An and-inverter graph in aag text: random AND gates over the earlier
// literals, random next-state literals and reset values (0, 1, or
// uninitialised), one bad-state literal and, if asked, one constraint.
std::string randomAag(std::mt19937 &rng, int inputs, int latches, int ands, bool constraint) {
  const int vars = inputs + latches + ands;
  auto literal = [&](int below) { return static_cast<int>(rng() % static_cast<unsigned>(below)); };
  std::string text = "aag " + std::to_string(vars) + " " + std::to_string(inputs) + " " +
                     std::to_string(latches) + " 0 " + std::to_string(ands) + " 1" +
                     (constraint ? " 1" : "") + "\n";
  for (int k = 1; k <= inputs; ++k) text += std::to_string(2 * k) + "\n";
  for (int k = 0; k < latches; ++k) {
    const int self = 2 * (inputs + 1 + k);
    const int reset[] = {0, 1, self};
    text += std::to_string(self) + " " + std::to_string(literal(2 * vars + 2)) + " " +
            std::to_string(reset[rng() % 3]) + "\n";
  }
  // The bad-state literal and the constraint come from the gates mostly,
  // so that they depend on states and inputs both.
  const int gateFrom = 2 * (inputs + latches + 1);
  text += std::to_string(gateFrom + literal(2 * ands)) + "\n";
  if (constraint) text += std::to_string(literal(2 * vars + 2)) + "\n";
  for (int k = 0; k < ands; ++k) {
    const int lhs = gateFrom + 2 * k;
    text += std::to_string(lhs) + " " + std::to_string(literal(lhs)) + " " +
            std::to_string(literal(lhs)) + "\n";
  }
  return text;
}

// Every step of the circuit, simulated: for state s (bit k the value of
// latch k) and input vector i, the next state, whether the constraint
// holds, and whether the bad-state literal is true.
struct Steps {
  int inputs = 0, latches = 0;
  std::vector<uint32_t> next;
  std::vector<char> ok, bad;

  explicit Steps(const Netlist &net)
      : inputs(static_cast<int>(net.inputs.size())), latches(static_cast<int>(net.latches.size())) {
    const uint32_t pairs = 1u << (inputs + latches);
    next.assign(pairs, 0);
    ok.assign(pairs, 1);
    bad.assign(pairs, 0);
    for (uint32_t first = 0; first < pairs; first += 64) {
      std::vector<uint64_t> in(static_cast<size_t>(inputs)), state(static_cast<size_t>(latches));
      for (uint32_t b = 0; b < 64 && first + b < pairs; ++b) {
        for (int k = 0; k < inputs; ++k) in[k] |= uint64_t((first + b) >> k & 1u) << b;
        for (int k = 0; k < latches; ++k)
          state[k] |= uint64_t((first + b) >> (inputs + k) & 1u) << b;
      }
      const std::vector<uint64_t> w = quorl_netlist::simulateState(net, in, state);
      for (uint32_t b = 0; b < 64 && first + b < pairs; ++b) {
        const uint32_t p = first + b;
        for (int k = 0; k < latches; ++k)
          next[p] |= static_cast<uint32_t>(w[net.latches[k].next] >> b & 1u) << k;
        for (const quorl_netlist::Output &c : net.constraints) ok[p] &= w[c.node] >> b & 1u;
        bad[p] = w[net.bad[0].node] >> b & 1u;
      }
    }
  }
  uint32_t pair(uint32_t s, uint32_t i) const { return s << inputs | i; }
  uint32_t states() const { return 1u << latches; }
  uint32_t vectors() const { return 1u << inputs; }

  // Sets of states as bit masks.
  uint32_t image(uint32_t set) const {
    uint32_t to = 0;
    for (uint32_t s = 0; s < states(); ++s)
      for (uint32_t i = 0; i < vectors(); ++i)
        if (set >> s & 1u && ok[pair(s, i)]) to |= 1u << next[pair(s, i)];
    return to;
  }
  uint32_t preimage(uint32_t set) const {
    uint32_t from = 0;
    for (uint32_t s = 0; s < states(); ++s)
      for (uint32_t i = 0; i < vectors(); ++i)
        if (ok[pair(s, i)] && set >> next[pair(s, i)] & 1u) from |= 1u << s;
    return from;
  }
  uint32_t initial(const Netlist &net) const {
    uint32_t set = 0;
    for (uint32_t s = 0; s < states(); ++s) {
      bool in = true;
      for (int k = 0; k < latches; ++k)
        in = in && (net.latches[k].reset < 0 || int(s >> k & 1u) == net.latches[k].reset);
      set |= uint32_t(in) << s;
    }
    return set;
  }
  // The steps of the shortest counterexample, -1 when the property holds.
  long long shortestFailure(const Netlist &net) const {
    uint32_t reached = initial(net), frontier = reached;
    for (long long depth = 0;; ++depth) {
      for (uint32_t s = 0; s < states(); ++s)
        for (uint32_t i = 0; i < vectors(); ++i)
          if (frontier >> s & 1u && ok[pair(s, i)] && bad[pair(s, i)]) return depth;
      frontier = image(frontier) & ~reached;
      if (!frontier) return -1;
      reached |= frontier;
    }
  }
};

// The circuit's diagrams in a manager of their own.
struct System {
  Netlist net;
  quorl::Manager manager;
  quorl_cli::Budgets budgets;
  quorl_cli::Progress progress{true};
  quorl_cli::TransitionSystem ts;

  System(const std::string &aag, quorl_cli::Order order)
      : net(quorl_netlist::parseAiger(aag, "random.aag")),
        ts(net, {net.bad[0].node}, quorl_cli::signalOrder(net, {net.bad[0].node}, order), budgets,
           progress, quorl::ReorderMethod::None) {
    ts.buildNextFunctions();
  }

  Bdd states(uint32_t set) const {
    Bdd f = quorl::bdd_false();
    for (uint32_t s = 0; s < (1u << ts.numLatches()); ++s)
      if (set >> s & 1u) f |= ts.stateCube(bits(s, ts.numLatches()));
    return f;
  }
  // The value of f (over present-state and input variables) in state s
  // under input vector i.
  bool value(const Bdd &f, uint32_t s, uint32_t i = 0) const {
    std::vector<char> v(static_cast<size_t>(quorl::num_vars()) + 1, 0);
    for (size_t k = 0; k < ts.numLatches(); ++k) v[ts.presentVars()[k]] = s >> k & 1u;
    for (size_t k = 0; k < ts.numInputs(); ++k) v[ts.inputVars()[k]] = i >> k & 1u;
    return quorl_cli::evaluate(f, v);
  }
  uint32_t setOf(const Bdd &f) const {
    uint32_t set = 0;
    for (uint32_t s = 0; s < (1u << ts.numLatches()); ++s) set |= uint32_t(value(f, s)) << s;
    return set;
  }
  static std::vector<char> bits(uint32_t x, size_t n) {
    std::vector<char> b(n);
    for (size_t k = 0; k < n; ++k) b[k] = x >> k & 1u;
    return b;
  }
};

struct Shape {
  int inputs, latches, ands;
  bool constraint;
};

// Random circuits of a few shapes, rounds of each.
std::vector<std::string> randomCircuits(std::mt19937 &rng, int rounds) {
  const Shape shapes[] = {
      {1, 1, 2, false}, {2, 3, 6, false}, {3, 4, 10, true}, {0, 4, 8, false}, {2, 2, 5, true},
  };
  std::vector<std::string> circuits;
  for (const Shape &shape : shapes)
    for (int round = 0; round < rounds; ++round)
      circuits.push_back(
          randomAag(rng, shape.inputs, shape.latches, shape.ands, shape.constraint));
  return circuits;
}

TEST(ModelChecker, ImagesAndPreimagesAreThoseOfEveryStep) {
  std::mt19937 rng(2027);
  bool depthFirst = false;
  for (const std::string &aag : randomCircuits(rng, 6)) {
    SCOPED_TRACE(aag);
    depthFirst = !depthFirst;
    System sys(aag, depthFirst ? quorl_cli::Order::DepthFirst : quorl_cli::Order::Declared);
    const Steps steps(sys.net);
    using Direction = quorl_cli::RelationImage::Direction;
    for (std::size_t clusterLimit : {std::size_t(1), std::size_t(5000)}) {
      const quorl_cli::RelationImage forward(sys.ts, Direction::Forward, clusterLimit);
      const quorl_cli::RelationImage backward(sys.ts, Direction::Backward, clusterLimit);
      for (int k = 0; k < 8; ++k) {
        const uint32_t set = static_cast<uint32_t>(rng()) & ((1u << steps.states()) - 1);
        EXPECT_EQ(sys.setOf(forward.step(sys.states(set))), steps.image(set)) << set;
        EXPECT_EQ(sys.setOf(backward.step(sys.states(set))), steps.preimage(set)) << set;
      }
    }
  }
}

TEST(ModelChecker, PreimagesOfCubesAreThePairsThatStepIntoThem) {
  std::mt19937 rng(11);
  for (const std::string &aag : randomCircuits(rng, 6)) {
    SCOPED_TRACE(aag);
    System sys(aag, quorl_cli::Order::Declared);
    const Steps steps(sys.net);
    quorl_cli::CubePreimage cubes(sys.ts);
    for (int k = 0; k < 6; ++k) {
      const uint32_t set = static_cast<uint32_t>(rng()) & ((1u << steps.states()) - 1);
      const std::optional<Bdd> pairs = cubes.predecessors(sys.states(set), 1u << 4);
      ASSERT_TRUE(pairs.has_value());
      for (uint32_t s = 0; s < steps.states(); ++s)
        for (uint32_t i = 0; i < steps.vectors(); ++i)
          EXPECT_EQ(sys.value(*pairs, s, i),
                    steps.ok[steps.pair(s, i)] && (set >> steps.next[steps.pair(s, i)] & 1u))
              << "set " << set << " state " << s << " inputs " << i;
    }
    // More cubes than allowed: no answer.
    EXPECT_FALSE(cubes.predecessors(sys.states(1), 0).has_value());
  }
}

TEST(ModelChecker, BothSearchesFindTheShortestCounterexampleOrNone) {
  std::mt19937 rng(5);
  int unsafe = 0, safe = 0;
  for (const std::string &aag : randomCircuits(rng, 8)) {
    SCOPED_TRACE(aag);
    const Netlist net = quorl_netlist::parseAiger(aag, "random.aag");
    const long long expected = Steps(net).shortestFailure(net);
    for (bool backward : {false, true}) {
      SCOPED_TRACE(backward ? "backward" : "forward");
      System sys(aag, quorl_cli::Order::DepthFirst);
      quorl_cli::SearchOptions options;
      options.backward = backward;
      const quorl_cli::SearchResult r = quorl_cli::search(sys.ts, options);
      ASSERT_EQ(r.properties.size(), 1u);
      const PropertyResult &p = r.properties[0];
      if (expected < 0) {
        EXPECT_EQ(p.verdict, PropertyResult::Verdict::Safe);
      } else {
        EXPECT_EQ(p.verdict, PropertyResult::Verdict::Unsafe);
        EXPECT_EQ(p.depth, expected);
        EXPECT_EQ(p.trace.inputs.size(), static_cast<size_t>(expected) + 1);
      }
    }
    (expected < 0 ? safe : unsafe) += 1;
  }
  // The random circuits hold and fail both, so both verdicts were checked.
  EXPECT_GT(safe, 0);
  EXPECT_GT(unsafe, 0);
}

} // namespace
