// signals.h - Ctrl-C and kill: SIGINT and SIGTERM end the program with
// status 130, after clearing the progress line, ending a child process that
// works for the program and removing a temporary file that is being
// written.
#ifndef QUORL_TOOLS_QUORL_SIGNALS_H
#define QUORL_TOOLS_QUORL_SIGNALS_H

#include <stdexcept>

namespace quorl_cli {

// The exit status of an interrupted run.
constexpr int kInterruptedStatus = 130;

void installSignalHandlers();

// While a stop is graceful, the first SIGINT or SIGTERM only sets a flag
// that the builder polls between gates (stopRequested), so that the command
// can report what it finished; when the flag is not honoured within
// kGraceSeconds (one long gate), or at a second signal, the run ends at
// once as above.
constexpr unsigned kGraceSeconds = 2;
void setGracefulStop(bool on);
bool stopRequested();

// What a command throws where it honours a stop that was requested, to
// unwind to where it reports how far it came.
class StopRequested : public std::runtime_error {
public:
  StopRequested() : std::runtime_error("interrupted") {}
};
// Throws StopRequested when a stop was requested.
void throwIfStopRequested();

// Whether the progress line is on the screen now (the handler clears it).
void noteProgressLine(bool shown);

// A child process that works for the program (Graphviz's dot; 0: none),
// which the handler kills and waits for before it removes the temporary
// file the child may be writing.
void noteChild(int pid);

// The temporary file being written (copied; null or empty: none), which the
// handler removes.
void noteTemporaryFile(const char *path);

} // namespace quorl_cli

#endif
