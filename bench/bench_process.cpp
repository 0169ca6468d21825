// Runs one benchmark program and reports its whole process as a user's
// clock and the system see it: start-up plus work.
//
//   bench_process PROGRAM [ARGUMENTS ...]
//
// The program inherits standard output and error (and the CPU affinity that
// bench/run sets with taskset). When it has ended, one line follows on
// standard output:
//
//   PROCESS wall_ms=W user_ms=U sys_ms=S maxrss_kb=K
//
// wall_ms from just before the fork to the end of the wait; user and system
// time and the peak resident set size from the child's rusage (wait4). The
// exit status is the program's (128 + N for a signal N, without the line).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double msOf(const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

double nowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: bench_process PROGRAM [ARGUMENTS ...]\n");
    return 2;
  }
  fflush(stdout);
  const double start = nowMs();
  const pid_t child = fork();
  if (child < 0) {
    fprintf(stderr, "bench_process: fork: %s\n", strerror(errno));
    return 2;
  }
  if (child == 0) {
    execvp(argv[1], argv + 1);
    fprintf(stderr, "bench_process: cannot run %s: %s\n", argv[1], strerror(errno));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0)
    if (errno != EINTR) {
      fprintf(stderr, "bench_process: wait4: %s\n", strerror(errno));
      return 2;
    }
  const double wall = nowMs() - start;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  printf("PROCESS wall_ms=%.3f user_ms=%.3f sys_ms=%.3f maxrss_kb=%ld\n", wall, msOf(usage.ru_utime),
         msOf(usage.ru_stime), usage.ru_maxrss);
  return WEXITSTATUS(status);
}
