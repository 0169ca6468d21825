// signals.cpp - the handler of SIGINT and SIGTERM. It does only what is
// safe in a signal handler: write, kill, waitpid, unlink, _exit.
#include "signals.h"

#include "status.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <sys/wait.h>
#include <unistd.h>

namespace quorl_cli {

namespace {

// Ends an interrupted run from inside the signal handler, using flags that ordinary code sets
// beforehand. While graceful is set, a first signal only records a request and starts an alarm.
// Polling stopRequested cancels that alarm; otherwise the alarm, or a second signal, ends the
// process.
volatile sig_atomic_t progressShown = 0;
char temporaryFile[4096];
volatile sig_atomic_t haveTemporaryFile = 0;

volatile sig_atomic_t child = 0;

volatile sig_atomic_t graceful = 0;
volatile sig_atomic_t requested = 0;
// When the stop was requested (CLOCK_MONOTONIC; written by the handler
// only, which the signals it handles do not interrupt).
timespec requestedAt{};

// A signal this soon after the one that requested the stop is the same
// request: timeout(1), for one, sends its signal to the process and then to
// the process's group, so the program gets it twice at once.
constexpr long kSameRequestNanoseconds = 200 * 1000 * 1000;

bool soonAfterTheRequest() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long ns = (static_cast<long long>(now.tv_sec) - requestedAt.tv_sec) * 1000000000LL +
                       (now.tv_nsec - requestedAt.tv_nsec);
  return ns < kSameRequestNanoseconds;
}

[[noreturn]] void endNow() {
  clearProgressLine();
  if (child > 0) {
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (haveTemporaryFile)
    unlink(temporaryFile);
  _exit(exitCode(ExitStatus::Interrupted));
}

void onSignal(int sig) {
  if (sig != SIGALRM && graceful && !requested) {
    requested = 1;
    clock_gettime(CLOCK_MONOTONIC, &requestedAt);
    // The running operation of the manager stops at its next safe point.
    quorl::request_interrupt();
    alarm(kGraceSeconds);
    return;
  }
  if (sig != SIGALRM && graceful && soonAfterTheRequest())
    return;
  endNow();
}

} // namespace

void installSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGALRM})
    sigaddset(&sa.sa_mask, sig);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGALRM, &sa, nullptr);
}

void setGracefulStop(bool on) { graceful = on ? 1 : 0; }

bool stopRequested() {
  if (!requested)
    return false;
  alarm(0); // honoured
  // Honoured here: the manager's next operation must not stop for it too.
  quorl::clear_interrupt();
  return true;
}

void throwIfStopRequested() {
  if (stopRequested())
    throw StopRequested();
}

void noteChild(int pid) { child = pid; }

void clearProgressLine() {
  if (progressShown) {
    const char clear[] = "\r\033[K";
    ssize_t ignored = write(STDERR_FILENO, clear, sizeof clear - 1);
    (void)ignored;
    progressShown = 0;
  }
}

void noteProgressLine(bool shown) { progressShown = shown ? 1 : 0; }

void noteTemporaryFile(const char *path) {
  // The flag is down while the path changes, so that a signal in between does not unlink a
  // half-copied name.
  haveTemporaryFile = 0;
  if (path && *path && std::strlen(path) < sizeof temporaryFile) {
    std::strcpy(temporaryFile, path);
    haveTemporaryFile = 1;
  }
}

} // namespace quorl_cli
