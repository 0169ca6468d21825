// signals.cpp - the handler of SIGINT and SIGTERM. It does only what is
// safe in a signal handler: write, unlink, _exit.
#include "signals.h"

#include <csignal>
#include <cstring>

#include <unistd.h>

namespace quorl_cli {

namespace {

volatile sig_atomic_t progressShown = 0;
char temporaryFile[4096];
volatile sig_atomic_t haveTemporaryFile = 0;

void onSignal(int) {
  if (progressShown) {
    const char clear[] = "\r\033[K";
    ssize_t ignored = write(STDERR_FILENO, clear, sizeof clear - 1);
    (void)ignored;
  }
  if (haveTemporaryFile)
    unlink(temporaryFile);
  _exit(kInterruptedStatus);
}

} // namespace

void installSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

void noteProgressLine(bool shown) { progressShown = shown ? 1 : 0; }

void noteTemporaryFile(const char *path) {
  haveTemporaryFile = 0;
  if (path && *path && std::strlen(path) < sizeof temporaryFile) {
    std::strcpy(temporaryFile, path);
    haveTemporaryFile = 1;
  }
}

} // namespace quorl_cli
