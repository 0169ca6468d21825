// main.cpp - the quorl command-line program: builds the decision diagrams of
// the N-queens problem, of combinational circuits and of CNF formulas with
// libquorl, and reports sizes, exact model counts, equivalence verdicts with
// counterexamples and pictures; and checks the safety properties of
// sequential AIGER circuits by symbolic reachability, with counterexamples
// replayed on the simulator.
//
// The frame is in this folder (the command line, reports, progress, signals,
// memory, files), the diagram builder and the orders in build/, the model
// checker in mc/ (a library of its own), and the commands in commands/, one
// file each, listed in the table of commands/commands.cpp (README.md says
// what each file holds). The exit status is an ExitStatus (status.h): 0
// success (equiv: equivalent; check: safe), 1 the negative verdict (not
// equivalent; unsafe), 2 an error (one message on standard error, also when
// memory runs out), 3 a budget gave up (--max-nodes, --timeout, check's
// --max-steps), 130 interrupted by SIGINT or SIGTERM.
#include "build/builder.h"
#include "command.h"
#include "commands/commands.h"
#include "memory.h"
#include "netlist.h"
#include "options.h"
#include "signals.h"

#include <quorl.h>

#include <cstdlib>
#include <iostream>
#include <new>

#ifndef QUORL_TOOL_VERSION
#define QUORL_TOOL_VERSION "0"
#endif

namespace {

using quorl_cli::ExitStatus;

ExitStatus runVersion() {
  char *about = Quorl_About();
  std::cout << "quorl " << QUORL_TOOL_VERSION << " (libquorl " << (about ? about : "?")
            << ")\n";
  std::free(about);
  return ExitStatus::Success;
}

ExitStatus run(int argc, char **argv) {
  using namespace quorl_cli;
  Options o;
  try {
    o = parseOptions(std::vector<std::string>(argv + 1, argv + argc), commandTable());
    switch (o.action) {
    case Action::Help: std::cout << usageText(commandTable()); return ExitStatus::Success;
    case Action::Version: return runVersion();
    case Action::Run: return o.command->run(o);
    }
    return ExitStatus::Error;
  } catch (const GaveUp &e) {
    if (!o.quiet)
      std::cout << e.what() << "\n";
    return ExitStatus::GaveUp;
  } catch (const quorl::ResourceExhausted &e) {
    // A budget spent where the command reports nothing more (the commands
    // that can say how far they came catch it themselves).
    if (!o.quiet)
      std::cout << "gave up: " << budgetReason(e) << "\n";
    return ExitStatus::GaveUp;
  } catch (const quorl_netlist::ParseError &e) {
    std::cerr << e.what() << "\n";
  } catch (const UsageError &e) {
    std::cerr << "quorl: " << e.what() << "\n";
  } catch (const ToolError &e) {
    std::cerr << "quorl: " << e.what() << "\n";
  } catch (const std::bad_alloc &) {
    std::cerr << "quorl: out of memory: " << memoryInUse() << "\n";
  } catch (const std::exception &e) {
    std::cerr << "quorl: internal error: " << e.what() << "\n";
  }
  return ExitStatus::Error;
}

} // namespace

int main(int argc, char **argv) {
  std::ios::sync_with_stdio(true);
  quorl_cli::installExitGuard();
  quorl_cli::installSignalHandlers();
  const ExitStatus status = run(argc, argv);
  quorl_cli::exitingNormally();
  return quorl_cli::exitCode(status);
}
