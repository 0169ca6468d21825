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
#include "outputs.h"
#include "progress.h"
#include "report.h"
#include "signals.h"

#include <quorl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#include <fcntl.h>
#include <unistd.h>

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

// A closed standard output would let the first file the program opens
// take descriptor 1, and the report would go into it: a descriptor that
// cannot be written (/dev/null opened for reading) holds the place, so that
// the report's writes fail and the end of the run says so.
void holdStandardOutput() {
  if (fcntl(STDOUT_FILENO, F_GETFD) >= 0 || errno != EBADF)
    return;
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0 && fd != STDOUT_FILENO) {
    dup2(fd, STDOUT_FILENO);
    close(fd);
  }
}

// Flushes and closes standard output: 0 when everything written reached
// it, else the error's number. A write that failed earlier, in the middle
// of the report, left only the stream's error mark; an empty write then
// tells the reason where the file can (a full device, a closed or
// unwritable descriptor), else it is EIO.
int closeStandardOutput() {
  errno = 0;
  std::cout.flush();
  int error = std::ferror(stdout) || std::cout.bad() ? errno : 0;
  errno = 0;
  if (std::fflush(stdout) != 0 && !error)
    error = errno ? errno : EIO;
  if (!error && (std::ferror(stdout) || std::cout.bad())) {
    errno = 0;
    error = write(STDOUT_FILENO, "", 0) < 0 && errno ? errno : EIO;
  }
  errno = 0;
  if (std::fclose(stdout) != 0 && !error)
    error = errno ? errno : EIO;
  return error;
}

// Runs the command: output options that name an input are refused first,
// and the time budget holds while the inputs are read.
ExitStatus runCommand(const quorl_cli::Options &o) {
  using namespace quorl_cli;
  if (!o.writeOrder.empty())
    refuseOverwritingInput(o.writeOrder, o.args, "--write-order");
  if (!o.witnessFile.empty())
    refuseOverwritingInput(o.witnessFile, o.args, "--witness");
  if (o.timeout > 0)
    quorl_netlist::setReadingPoll([timeout = o.timeout](const std::string &path) {
      const double used = secondsSince(programStart());
      if (used > timeout)
        throw GaveUp(fmt("gave up: time budget exhausted: %.2f s used, budget %g s; while "
                         "reading %s",
                         used, timeout, path.c_str()));
    });
  return o.command->run(o);
}

ExitStatus run(int argc, char **argv) {
  using namespace quorl_cli;
  Options o;
  try {
    o = parseOptions(std::vector<std::string>(argv + 1, argv + argc), commandTable());
    switch (o.action) {
    case Action::Help: std::cout << usageText(commandTable()); return ExitStatus::Success;
    case Action::Version: return runVersion();
    case Action::Run: return runCommand(o);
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
  holdStandardOutput();
  quorl_cli::installExitGuard();
  quorl_cli::installSignalHandlers();
  quorl_cli::installMemoryPoll();
  ExitStatus status = run(argc, argv);
  if (const int error = closeStandardOutput()) {
    std::fprintf(stderr, "quorl: cannot write standard output: %s\n", std::strerror(error));
    status = ExitStatus::Error;
  }
  quorl_cli::exitingNormally();
  return quorl_cli::exitCode(status);
}
