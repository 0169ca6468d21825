// graphviz.cpp - running Graphviz's dot program with fork and exec.
#include "graphviz.h"

#include "signals.h"
#include "status.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorl_cli {

std::string findDotProgram() {
  const char *path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t b = 0;
  while (b <= dirs.size()) {
    size_t e = dirs.find(':', b);
    if (e == std::string::npos)
      e = dirs.size();
    std::string dir = dirs.substr(b, e - b);
    if (dir.empty())
      dir = ".";
    std::string candidate = dir + "/dot";
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
    b = e + 1;
  }
  return std::string();
}

namespace {

[[noreturn]] void cannotRun(int e) {
  throw ToolError(std::string("cannot run dot: ") + std::strerror(e));
}

// Starts program with argv and a pipe on its standard input, whose writing
// end is returned in toChild. A second pipe, closed by a successful exec,
// carries exec's errno back, so a program that cannot start is an error
// here rather than a failing child.
pid_t startWithPipe(const std::string &program, std::vector<char *> &argv, int &toChild) {
  int fds[2];
  if (pipe(fds) != 0)
    cannotRun(errno);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    const int e = errno;
    close(fds[0]);
    close(fds[1]);
    cannotRun(e);
  }
  // SIGINT and SIGTERM wait until the child is noted, so that the handler
  // never leaves it running; the child takes the usual mask back.
  sigset_t stops, saved;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  sigprocmask(SIG_BLOCK, &stops, &saved);
  pid_t pid = fork();
  if (pid > 0)
    noteChild(pid);
  if (pid != 0)
    sigprocmask(SIG_SETMASK, &saved, nullptr);
  if (pid < 0) {
    const int e = errno;
    close(fds[0]);
    close(fds[1]);
    close(report[0]);
    close(report[1]);
    cannotRun(e);
  }
  if (pid == 0) {
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    close(fds[1]);
    close(report[0]);
    execv(program.c_str(), argv.data());
    const int e = errno;
    ssize_t ignored = write(report[1], &e, sizeof e);
    (void)ignored;
    _exit(127);
  }
  close(fds[0]);
  close(report[1]);
  int execErrno = 0;
  ssize_t got;
  while ((got = read(report[0], &execErrno, sizeof execErrno)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof execErrno)) {
    close(fds[1]);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    noteChild(0);
    throw ToolError("cannot run " + program + ": " + std::strerror(execErrno));
  }
  toChild = fds[1];
  return pid;
}

// Writes text into fd and closes it, then waits for the child; returns its
// wait status.
int feedAndWait(pid_t pid, int fd, const std::string &text) {
  // dot may end early; then writing fails with EPIPE instead of a signal.
  struct sigaction ignore {}, saved {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &saved);
  const char *p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      break; // dot's exit status tells what went wrong
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  close(fd);
  sigaction(SIGPIPE, &saved, nullptr);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  noteChild(0);
  return status;
}

} // namespace

void runDot(const std::string &dotText, const std::string &format, const std::string &outFile,
            const std::string &shownName) {
  const std::string program = findDotProgram();
  if (program.empty())
    throw ToolError("cannot draw " + shownName +
                    ": Graphviz's 'dot' program is not installed (install Graphviz, "
                    "or write DOT text with -o FILE.dot)");
  const std::string typeArg = "-T" + format;
  std::vector<char *> argv = {const_cast<char *>("dot"), const_cast<char *>(typeArg.c_str()),
                              const_cast<char *>("-o"), const_cast<char *>(outFile.c_str()),
                              nullptr};
  int toChild = -1;
  const pid_t pid = startWithPipe(program, argv, toChild);
  const int status = feedAndWait(pid, toChild, dotText);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw ToolError("Graphviz's dot failed to write " + shownName +
                    (WIFEXITED(status) ? " (exit status " + std::to_string(WEXITSTATUS(status)) + ")"
                                       : " (killed by signal " + std::to_string(WTERMSIG(status)) + ")"));
}

} // namespace quorl_cli
