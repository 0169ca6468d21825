// status.h - the exit statuses of the quorl program, and the errors that
// end a run: every command returns an ExitStatus, and main turns the errors
// below into their statuses.
#ifndef QUORL_TOOLS_QUORL_STATUS_H
#define QUORL_TOOLS_QUORL_STATUS_H

#include <stdexcept>

namespace quorl_cli {

enum class ExitStatus : int {
  Success = 0,       // done; equiv: equivalent; check: safe
  Negative = 1,      // equiv: not equivalent; check: unsafe
  Error = 2,         // a bad command line or input, a failure, memory run out
  GaveUp = 3,        // a budget (--max-nodes, --timeout, --max-steps) stopped it
  Interrupted = 130, // SIGINT or SIGTERM
};

// The number the process ends with.
constexpr int exitCode(ExitStatus s) { return static_cast<int>(s); }

// A failure of the program itself that is not a bad command line or a bad
// input file (a --check mismatch, a file that cannot be written, ...).
// what() is the message, without the "quorl: " prefix. Status 2.
class ToolError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A budget stopped the command where it reports nothing more than this:
// what() is the line "gave up: REASON; how far it came" (without '\n'),
// printed on standard output unless -q. Status 3.
class GaveUp : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

} // namespace quorl_cli

#endif
