// signals.h - Ctrl-C and kill: SIGINT and SIGTERM end the program with
// status 130, after clearing the progress line and removing a temporary
// file that is being written.
#ifndef QUORL_TOOLS_QUORL_SIGNALS_H
#define QUORL_TOOLS_QUORL_SIGNALS_H

namespace quorl_cli {

void installSignalHandlers();

// While a stop is graceful, the first SIGINT or SIGTERM only sets a flag
// that the builder polls between gates (stopRequested), so that the command
// can report what it finished; when the flag is not honoured within
// kGraceSeconds (one long gate), or at a second signal, the run ends at
// once as above.
constexpr unsigned kGraceSeconds = 2;
void setGracefulStop(bool on);
bool stopRequested();

// Whether the progress line is on the screen now (the handler clears it).
void noteProgressLine(bool shown);

// The temporary file being written (copied; null or empty: none), which the
// handler removes.
void noteTemporaryFile(const char *path);

} // namespace quorl_cli

#endif
