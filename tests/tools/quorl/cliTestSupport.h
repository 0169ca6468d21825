// What the tests of the quorl program share: running it as a child process
// (one run, or named runs at once), the fixture files and the public
// circuits, a scratch folder per test, a strict JSON check, the model counts
// of a stats report and of exhaustive simulation, generated circuits, and a
// run on a terminal that is interrupted by a signal.
#ifndef QUORL_CLI_TEST_SUPPORT_H
#define QUORL_CLI_TEST_SUPPORT_H

#include "netlist.h"
#include "quorlTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#if !defined(QUORL_TOOL) || !defined(QUORL_TOOLS_DATA) || !defined(QUORL_CIRCUITS)
#error "QUORL_TOOL, QUORL_TOOLS_DATA and QUORL_CIRCUITS must be defined"
#endif

namespace cli_test {

namespace fs = std::filesystem;
using quorl_test::ChildResult;

// The program run with args, for runInChild; with pathEnv set, PATH is
// replaced by it.
std::function<void()> tool(const std::vector<std::string> &args, const std::string &pathEnv = "");
ChildResult run(const std::vector<std::string> &args, const std::string &pathEnv = "");

// Runs of the program that a test makes at once, each by a name of its
// own; the results by those names.
struct NamedRun {
  std::string name;
  std::vector<std::string> args;
  std::string pathEnv = ""; // PATH for the run, if not empty
};
using Results = std::map<std::string, ChildResult>;
Results runAll(const std::vector<NamedRun> &runs);

// A fixture file of tests/tools/data, and a public circuit (which a test
// skips without).
std::string data(const std::string &name);
std::string circuit(const std::string &name);
bool haveCircuits();

std::string readText(const std::string &path);
quorl_netlist::Netlist loadNetlist(const std::string &path);

// A fixture with a fresh manager per test (the library state is global) and
// a scratch folder for files the tests write.
class CliTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  std::string write(const std::string &name, const std::string &text);
  std::string dir_;
};

// A strict JSON syntax check (RFC 8259), enough to tell a valid document.
bool validJson(const std::string &s);

// The rows "  NAME  NODES  MODELS" of a stats report: name -> models.
std::map<std::string, std::string> reportedModels(const std::string &report);
// The model count of every output by simulating all input vectors.
std::map<std::string, std::string> simulatedModels(const quorl_netlist::Netlist &net);

// x1 y1 + ... + xn yn with every x above every y: 2^(n+1) - 1 nodes.
std::string pairsCircuit(int n);
// s1 .. sn, each the OR of the one before and one more pair x_k y_k, every
// x above every y: s_k has 2^(k+1) - 1 nodes.
std::string orChain(int n);

// Runs the program with standard error on a terminal (a pseudo-terminal),
// sends it sig once the terminal shows cue (its progress line by default;
// after `after` seconds when cue is empty), and returns its exit status (or
// minus the signal that ended it), everything it wrote on the terminal, and
// its standard output. A run that shows no cue within 60 seconds is killed.
// With `twice`, the signal is sent twice at once, as timeout(1) does (to
// the process, then to its group).
struct Interrupted {
  int status = -1;
  std::string screen, out;
};
Interrupted interruptedOnATerminal(const std::vector<std::string> &args, int sig,
                                   const std::string &cue = " nodes in use, ", double after = 0,
                                   bool twice = false);

} // namespace cli_test

#endif
