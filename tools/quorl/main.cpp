// main.cpp - the quorl command-line program: builds the decision diagrams of
// the N-queens problem, of combinational circuits and of CNF formulas with
// libquorl, and reports sizes, exact model counts, equivalence verdicts with
// counterexamples, and pictures.
//
// The commands are in the table of commands.cpp, one file each. A run that
// fails prints one message on standard error and exits with status 2; equiv
// exits with 1 when the circuits differ.
#include "build/builder.h"
#include "commands/command.h"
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

int runVersion() {
  char *about = Quorl_About();
  std::cout << "quorl " << QUORL_TOOL_VERSION << " (libquorl " << (about ? about : "?")
            << ")\n";
  std::free(about);
  return 0;
}

int run(int argc, char **argv) {
  using namespace quorl_cli;
  Options o;
  try {
    o = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    switch (o.action) {
    case Action::Help: std::cout << usageText(); return 0;
    case Action::Version: return runVersion();
    case Action::Run: return o.command->run(o);
    }
    return 2;
  } catch (const GaveUp &e) {
    if (!o.quiet)
      std::cout << e.what() << "\n";
    return kGaveUpStatus;
  } catch (const quorl::ResourceExhausted &e) {
    // A budget spent where the command reports nothing more (the commands
    // that can say how far they came catch it themselves).
    if (!o.quiet)
      std::cout << "gave up: " << budgetReason(e) << "\n";
    return kGaveUpStatus;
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
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  std::ios::sync_with_stdio(true);
  quorl_cli::installExitGuard();
  quorl_cli::installSignalHandlers();
  const int status = run(argc, argv);
  quorl_cli::exitingNormally();
  return status;
}
