// signals.h - Ctrl-C and kill: SIGINT and SIGTERM end the program with
// status 130, after clearing the progress line, ending a child process that
// works for the program and removing a temporary file that is being
// written.
#ifndef QUORL_TOOLS_QUORL_SIGNALS_H
#define QUORL_TOOLS_QUORL_SIGNALS_H

#include <quorl.hpp>

namespace quorl_cli {

void installSignalHandlers();

// While a stop is graceful, the first SIGINT or SIGTERM only sets a flag
// that the commands poll between their steps (stopRequested), and asks the
// manager's running operation to stop at its next safe point (it throws
// quorl::Interrupted), so that the command can report what it finished;
// when neither is honoured within kGraceSeconds, or at a second signal (a
// fifth of a second or more after the first: one sent twice at once, as
// timeout(1) does, is one request), the run ends at once as above.
constexpr unsigned kGraceSeconds = 2;
void setGracefulStop(bool on);
bool stopRequested();

// What a command throws where it honours a stop that was requested, to
// unwind to where it reports how far it came: a quorl::Interrupted like
// the one the manager's operations throw, so that one catch takes both
// (and calls stopRequested, which honours the stop).
class StopRequested : public quorl::Interrupted {};
// Throws StopRequested when a stop was requested.
void throwIfStopRequested();

// Whether the progress line is on the screen now (the handler clears it).
void noteProgressLine(bool shown);
// Clears the progress line if it is on the screen (safe where memory ran
// out: it only writes).
void clearProgressLine();

// A child process that works for the program (Graphviz's dot; 0: none),
// which the handler kills and waits for before it removes the temporary
// file the child may be writing.
void noteChild(int pid);

// The temporary file being written (copied; null or empty: none), which the
// handler removes.
void noteTemporaryFile(const char *path);

} // namespace quorl_cli

#endif
