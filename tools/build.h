// build.h - building the decision diagrams of netlists and CNF formulas for
// the quorl program, checking them against simulation, and showing progress.
#ifndef QUORL_TOOLS_BUILD_H
#define QUORL_TOOLS_BUILD_H

#include "netlist.h"
#include "options.h"

#include <quorl.hpp>

#include <chrono>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorl_cli {

// A failure of the program itself that is not a bad command line or a bad
// input file (a --check mismatch, a file that cannot be written, ...).
// what() is the message, without the "quorl: " prefix.
class ToolError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One line of progress on standard error, rewritten in place, only when
// standard error is a terminal and the program is not quiet.
class Progress {
public:
  explicit Progress(bool quiet);
  ~Progress();
  // "what done/total, N nodes in use, T s", at most a few times a second.
  void update(const char *what, long long done, long long total);
  // Clears the line.
  void finish();

private:
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, last_;
};

// Seconds since a time point.
double secondsSince(std::chrono::steady_clock::time_point start);

// The name of the manager's variable for an input signal. The library keeps
// the name "1" for the constant, so "1", "1'", "1''", ... get one more "'".
std::string variableName(const std::string &signal);

// The positions (into net.inputs) of the inputs in variable order: in file
// order, or in the order a depth-first walk from the outputs (in order,
// fan-ins left to right) first reaches them, unreached inputs last.
std::vector<int> inputOrder(const quorl_netlist::Netlist &net, Order order);

// For CNF: the variables 1..V in numeric order, or in the order of their
// first appearance in the clauses (unused ones last).
std::vector<int> cnfOrder(const quorl_netlist::Cnf &cnf, Order order);

// Keeps the number of nodes in use bounded while diagrams are built: when
// enough nodes were made since the last time, starts a new generation that
// keeps only the diagrams the caller lists, and collects.
class Generations {
public:
  Generations();
  // True when it is time to collect (call collect then).
  bool due() const;
  void collect(const std::vector<quorl::Bdd> &keep);

private:
  int32_t threshold_;
};

// Builds the diagram of every output of net whose entry in wanted is true
// (all when wanted is empty); input k of net is the variable inputVars[k].
// keep lists further diagrams that must stay valid meanwhile. Entries of
// the result for outputs that are not wanted are null.
std::vector<quorl::Bdd> buildOutputs(const quorl_netlist::Netlist &net,
                                     const std::vector<quorl::Bdd> &inputVars,
                                     const std::vector<bool> &wanted,
                                     const std::vector<quorl::Bdd> &keep,
                                     Progress &progress);

// The conjunction of the clauses; variable k is vars[k - 1].
quorl::Bdd buildCnf(const quorl_netlist::Cnf &cnf, const std::vector<quorl::Bdd> &vars,
                    Progress &progress);

// The value of f under an assignment given per variable index (entry 0
// unused): follows one path from the root.
bool evaluate(const quorl::Bdd &f, const std::vector<char> &valueOfVar);

// Simulates `vectors` random input vectors on net and compares every wanted
// output with its diagram (outputs[k], skipped when null); inputVar[k] is
// the variable index of input k. Throws ToolError describing the first
// mismatch.
void checkCircuit(const quorl_netlist::Netlist &net, const std::vector<int> &inputVar,
                  const std::vector<quorl::Bdd> &outputs, long long vectors,
                  std::mt19937_64 &rng);

// The same for a formula: vars[k - 1] is the index of variable k.
void checkCnf(const quorl_netlist::Cnf &cnf, const std::vector<int> &vars,
              const quorl::Bdd &f, long long vectors, std::mt19937_64 &rng);

// The smallest prime at least n (n below 2^31 - 1).
int32_t nextPrime(long long n);

} // namespace quorl_cli

#endif
