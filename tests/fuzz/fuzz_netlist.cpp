// Fuzz targets for the readers of the quorl program: the input is the text of
// a file in one format, chosen when the target is compiled (QUORL_FUZZ_FORMAT
// is bench, blif, aiger or dimacs). The reader must either return a
// well-formed result or throw ParseError with a "FILE:LINE: ..." message;
// any other exception, a crash, a sanitizer report, a hang or a huge
// allocation is a bug.
//
// A result that comes back is checked: fan-ins name existing nodes, the
// topological order holds every node once and after its fan-ins, inputs are
// input nodes, outputs name nodes, covers have one character per fan-in, and
// the simulator runs on it; a CNF formula has literals within its variables.
#include "fuzzCheck.h"
#include "netlist.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace quorl_netlist;

const char kFile[] = "fuzz.in";

// With QUORL_FUZZ_TRACE set, each input reports how it ended.
void trace(const std::string &what) {
  static const bool on = getenv("QUORL_FUZZ_TRACE") != nullptr;
  if (on) fprintf(stderr, "%s\n", what.c_str());
}

void checkError(const ParseError &e) {
  std::string what = e.what();
  trace(what);
  std::string prefix = std::string(kFile) + ":";
  FUZZ_CHECK(what.rfind(prefix, 0) == 0, "ParseError message without the file name: " + what);
  FUZZ_CHECK(e.line() >= 0, "ParseError with a negative line: " + what);
  FUZZ_CHECK(!e.message().empty(), "ParseError without a message");
  std::string expected = e.line() > 0
                             ? prefix + std::to_string(e.line()) + ": " + e.message()
                             : prefix + " " + e.message();
  // what() is a C string: a message that quotes a NUL byte of the input ends
  // there.
  expected = expected.substr(0, expected.find('\0'));
  FUZZ_CHECK(what == expected, "ParseError message not \"FILE:LINE: what\": " + what);
}

uint64_t mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  return x;
}

[[maybe_unused]] void checkNetlist(const Netlist &net) {
  const int n = static_cast<int>(net.nodes.size());
  int gates = 0;
  for (const Node &node : net.nodes) {
    for (int f : node.fanins) FUZZ_CHECK(f >= 0 && f < n, "fan-in index out of range");
    switch (node.op) {
    case Op::Input:
    case Op::Const0:
    case Op::Const1:
      FUZZ_CHECK(node.fanins.empty(), "an input or constant with fan-ins");
      break;
    case Op::Buf:
    case Op::Not:
      FUZZ_CHECK(node.fanins.size() == 1, "a buffer or inverter without exactly one fan-in");
      ++gates;
      break;
    case Op::Cover:
      for (const std::string &cube : node.cubes) {
        FUZZ_CHECK(cube.size() == node.fanins.size(), "a cube of the wrong width");
        FUZZ_CHECK(cube.find_first_not_of("01-") == std::string::npos, "a bad cube character");
      }
      ++gates;
      break;
    default:
      FUZZ_CHECK(!node.fanins.empty(), "a gate without fan-ins");
      ++gates;
      break;
    }
  }
  FUZZ_CHECK(net.gateCount() == gates, "gateCount differs from the gates");
  trace("read: " + std::to_string(n) + " nodes, " + std::to_string(net.inputs.size()) +
        " inputs, " + std::to_string(net.outputs.size()) + " outputs");

  FUZZ_CHECK(static_cast<int>(net.topological.size()) == n,
             "the topological order does not hold every node");
  std::vector<int> position(n, -1);
  for (int i = 0; i < n; ++i) {
    int u = net.topological[i];
    FUZZ_CHECK(u >= 0 && u < n && position[u] < 0, "the topological order repeats a node");
    position[u] = i;
  }
  for (int u = 0; u < n; ++u)
    for (int f : net.nodes[u].fanins)
      FUZZ_CHECK(position[f] < position[u], "a node before one of its fan-ins");

  for (size_t k = 0; k < net.inputs.size(); ++k) {
    int i = net.inputs[k];
    FUZZ_CHECK(i >= 0 && i < n && net.nodes[i].op == Op::Input, "an input that is no input node");
    if (k >= 64) continue; // find is a linear search
    int found = net.find(net.nodes[i].name);
    FUZZ_CHECK(found >= 0 && net.nodes[found].name == net.nodes[i].name,
               "find misses an input's name");
  }
  for (const Output &o : net.outputs)
    FUZZ_CHECK(o.node >= 0 && o.node < n, "an output naming no node");
  for (const Latch &l : net.latches) {
    FUZZ_CHECK(l.node >= 0 && l.node < n && net.nodes[l.node].op == Op::Input,
               "a latch that is no input node");
    FUZZ_CHECK(l.next >= 0 && l.next < n, "a latch whose next state names no node");
    FUZZ_CHECK(l.reset >= -1 && l.reset <= 1, "a latch reset other than 0, 1 or none");
  }
  for (const std::vector<Output> *list : {&net.bad, &net.constraints})
    for (const Output &o : *list)
      FUZZ_CHECK(o.node >= 0 && o.node < n, "a bad-state literal or constraint naming no node");

  // The simulator on pseudo-random vectors, when the netlist is small
  // enough for the run to stay fast.
  if (n > 200000) return;
  std::vector<uint64_t> words(net.inputs.size());
  for (size_t i = 0; i < words.size(); ++i) words[i] = mix(i + 1);
  std::vector<uint64_t> values = simulate(net, words);
  FUZZ_CHECK(values.size() == net.nodes.size(), "simulate returns a word per node");
  for (size_t i = 0; i < net.inputs.size(); ++i)
    FUZZ_CHECK(values[net.inputs[i]] == words[i], "simulate changes an input");
  std::vector<uint64_t> state(net.latches.size(), ~0ull);
  std::vector<uint64_t> step = simulateState(net, words, state);
  for (size_t i = 0; i < net.latches.size(); ++i)
    FUZZ_CHECK(step[net.latches[i].node] == ~0ull, "simulateState changes a latch");
  std::vector<uint64_t> outs = simulateOutputs(net, words);
  FUZZ_CHECK(outs.size() == net.outputs.size(), "simulateOutputs returns a word per output");
  for (size_t i = 0; i < outs.size(); ++i)
    FUZZ_CHECK(outs[i] == values[net.outputs[i].node], "an output word differs from its node");
}

[[maybe_unused]] void checkCnf(const Cnf &cnf) {
  FUZZ_CHECK(cnf.numVars >= 0, "negative variable count");
  trace("read: " + std::to_string(cnf.numVars) + " variables, " +
        std::to_string(cnf.clauses.size()) + " clauses");
  for (const std::vector<int> &clause : cnf.clauses)
    for (int lit : clause)
      FUZZ_CHECK(lit != 0 && lit >= -cnf.numVars && lit <= cnf.numVars,
                 "a literal outside the declared variables");
  if (cnf.numVars > 100000) return;
  std::vector<uint64_t> words(cnf.numVars);
  for (size_t i = 0; i < words.size(); ++i) words[i] = mix(i + 7);
  uint64_t sat = evaluateCnf(cnf, words);
  if (cnf.clauses.empty()) FUZZ_CHECK(sat == ~0ull, "an empty formula is not true");
  for (const std::vector<int> &clause : cnf.clauses)
    if (clause.empty()) FUZZ_CHECK(sat == 0, "a formula with an empty clause is satisfied");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  try {
    (void)detectFormat(kFile, text);
#if QUORL_FUZZ_FORMAT_bench
    checkNetlist(parseBench(text, kFile));
#elif QUORL_FUZZ_FORMAT_blif
    checkNetlist(parseBlif(text, kFile));
#elif QUORL_FUZZ_FORMAT_aiger
    checkNetlist(parseAiger(text, kFile));
#elif QUORL_FUZZ_FORMAT_dimacs
    checkCnf(parseDimacs(text, kFile));
#else
#error "define QUORL_FUZZ_FORMAT_bench, _blif, _aiger or _dimacs"
#endif
  } catch (const ParseError &e) {
    checkError(e);
  }
  return 0;
}
