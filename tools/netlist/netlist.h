// netlist.h - netlists and CNF formulas for the quorl program: the model
// (combinational, and sequential for AIGER: latches, bad-state properties
// and invariant constraints), the readers of the BENCH, BLIF, AIGER (aag and
// aig) and DIMACS formats, the depth-first order of the signals, and
// bit-parallel simulators.
//
// Every reader takes the whole text of a file and the file's name, which it
// uses only in messages. A reader never crashes on malformed input: every
// problem it finds is thrown as a ParseError whose what() reads
// "FILE:LINE: what is wrong". The text formats (BENCH, BLIF, aag, DIMACS)
// skip a UTF-8 byte-order mark at the start and refuse binary data (a NUL
// byte or another control character but tab, vertical tab, form feed,
// carriage return and line feed) with "FILE:LINE: binary data in a text
// file"; so do the text parts of a binary AIGER file.
#ifndef QUORL_TOOLS_NETLIST_H
#define QUORL_TOOLS_NETLIST_H

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <functional>
#include <string>
#include <vector>

namespace quorl_netlist {

// A problem in an input file. what() is "FILE:LINE: message" (or
// "FILE: message" when no line applies, line 0).
class ParseError : public std::runtime_error {
public:
  ParseError(const std::string &file, int line, const std::string &message);
  const std::string &file() const { return file_; }
  int line() const { return line_; }
  const std::string &message() const { return message_; }

private:
  std::string file_;
  int line_;
  std::string message_;
};

enum class Op {
  Input,
  Const0,
  Const1,
  Buf,
  Not,
  And,
  Nand,
  Or,
  Nor,
  Xor,
  Xnor,
  Cover, // a BLIF .names block: a sum of cubes over the fan-ins
};

// The name of a gate type as BENCH writes it ("AND", "BUFF", ...; "INPUT",
// "CONST0", "CONST1", "COVER" for the others).
const char *opName(Op op);

struct Node {
  std::string name;        // the signal's name (AIGER: its literal)
  Op op = Op::Input;
  std::vector<int> fanins; // node indices
  // Cover only: one row per cube, fanins.size() characters of '0', '1' and
  // '-'. The node is the OR of the cubes when onSet, its complement when not.
  std::vector<std::string> cubes;
  bool onSet = true;
  int line = 0;            // where the node is defined (0: made by a reader)
};

struct Output {
  std::string name;
  int node = -1;
  int line = 0;
};

// A latch of a sequential AIGER circuit. Its present state is the node
// `node`, of op Input but not listed among the netlist's inputs; its next
// state is the value of the node `next` in the same step.
struct Latch {
  std::string name;
  int node = -1;
  int next = -1;
  int reset = 0; // the initial value: 0, 1, or -1 for uninitialised
  int line = 0;
};

struct Netlist {
  std::string file;   // the name given to the reader
  std::string format; // "bench", "blif", "aag" or "aig"
  std::string model;  // BLIF .model name, empty otherwise
  std::vector<Node> nodes;
  std::vector<int> inputs;      // node indices, in declaration order
  std::vector<Output> outputs;  // in declaration order
  std::vector<int> topological; // every node, each after its fan-ins
  // Sequential AIGER only: the latches, the bad-state literals (the B
  // section) and the invariant constraints (the C section), in file order.
  std::vector<Latch> latches;
  std::vector<Output> bad;
  std::vector<Output> constraints;

  // Number of nodes that are neither inputs nor constants (nor latches).
  int gateCount() const;
  // True for an AIGER circuit with latches, bad-state literals or
  // constraints: a model-checking problem rather than a plain circuit.
  bool isSequential() const;
  // The node index of an input or defined signal by name, -1 if none.
  int find(const std::string &name) const;
};

// A CNF formula. Literal k > 0 is variable k, -k its negation.
struct Cnf {
  std::string file;
  int numVars = 0;
  std::vector<std::vector<int>> clauses;
};

enum class Format { Bench, Blif, Aag, Aig, Dimacs, Unknown };

const char *formatName(Format format); // "bench", "blif", "aag", "aig", "cnf"

// The format of a file, from its extension (.bench, .blif, .aag, .aig, .cnf,
// .dimacs) or else from its first line that is not blank or a comment.
Format detectFormat(const std::string &fileName, const std::string &text);

// The readers. text is the file's whole contents.
Netlist parseBench(const std::string &text, const std::string &file);
Netlist parseBlif(const std::string &text, const std::string &file);
Netlist parseAiger(const std::string &text, const std::string &file); // aag or aig
Cnf parseDimacs(const std::string &text, const std::string &file);

// The same, reading the stream to its end first.
Netlist parseBench(std::istream &in, const std::string &file);
Netlist parseBlif(std::istream &in, const std::string &file);
Netlist parseAiger(std::istream &in, const std::string &file);
Cnf parseDimacs(std::istream &in, const std::string &file);

// Reads a circuit of the given format (Bench, Blif, Aag or Aig).
Netlist parseCircuit(const std::string &text, const std::string &file,
                     Format format);

// Throws ParseError "FILE:LINE: binary data in a text file" at the first
// byte from `from` on that no text file holds: NUL and the other control
// characters but tab, line feed, vertical tab, form feed and carriage
// return, and DEL.
void refuseBinary(const std::string &text, const std::string &file, size_t from = 0);

// The largest input file that readFile reads: 512 MiB.
constexpr long long kMaxInputBytes = 512LL << 20;

// The whole contents of a file. Throws ParseError (line 0) with the system's
// reason when it cannot be opened or read, or when it is larger than
// kMaxInputBytes (with its size). A file that is not binary AIGER is read up
// to its first NUL byte only (the readers then refuse it as binary data).
std::string readFile(const std::string &path);

// The positions of a netlist's signals in the order a depth-first walk
// first reaches them: from each of roots (nodes) in turn, fan-ins left to
// right; the signals it never reaches follow in their own order. The
// signals are the inputs (position k for net.inputs[k]) and, when
// followLatches, the latches after them (position inputs + k for
// net.latches[k]), the walk going on from the next-state function of each
// latch as it reaches it.
std::vector<int> depthFirstOrder(const Netlist &net, const std::vector<int> &roots,
                                 bool followLatches);

// A function that reading and parsing call now and then (about every
// 16384 lines, gates or nodes), with the path of the file readFile read
// last; it may throw to abandon the reading (a time budget spent). Empty:
// none.
void setReadingPoll(std::function<void(const std::string &path)> poll);

// Simulates 64 input vectors at once: bit b of inputWords[i] is the value of
// input i in vector b. Returns one word per node.
std::vector<uint64_t> simulate(const Netlist &net,
                               const std::vector<uint64_t> &inputWords);

// The same for one step of a sequential circuit: bit b of latchWords[k] is
// the present state of latch k in vector b (missing words are 0). The next
// state of latch k is then the word of node net.latches[k].next.
std::vector<uint64_t> simulateState(const Netlist &net,
                                    const std::vector<uint64_t> &inputWords,
                                    const std::vector<uint64_t> &latchWords);

// The outputs' words, in output order, for the same input words.
std::vector<uint64_t> simulateOutputs(const Netlist &net,
                                      const std::vector<uint64_t> &inputWords);

// Evaluates the formula on 64 assignments at once: bit b of varWords[k - 1]
// is the value of variable k in assignment b. Bit b of the result is set
// when assignment b satisfies every clause.
uint64_t evaluateCnf(const Cnf &cnf, const std::vector<uint64_t> &varWords);

} // namespace quorl_netlist

#endif
