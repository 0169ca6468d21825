#include "quorlTestSupport.h"

#include "quorlInternal.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/capability.h>
#include <map>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace quorl_test {

std::string invariantViolation() {
  const char *violation = Quorl_CheckInvariants();
  return violation ? violation : "";
}

namespace {

// Holds both descriptors open until finish() reads and closes them.
struct Running {
  pid_t pid;
  int outFd, errFd;
  std::chrono::steady_clock::time_point start;
};

Running start(const std::function<void()> &body,
              unsigned long long addressSpaceLimit) {
  // Text still buffered at the fork would be copied into the child and flushed into its captured
  // output as well.
  fflush(stdout);
  fflush(stderr);
  char outName[] = "/tmp/quorl-test-out-XXXXXX";
  char errName[] = "/tmp/quorl-test-err-XXXXXX";
  int outFd = mkstemp(outName);
  int errFd = mkstemp(errName);
  // The files live on through their descriptors and vanish once these are closed, even if a test
  // is cut short.
  unlink(outName);
  unlink(errName);
  auto started = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(outFd, 1);
    dup2(errFd, 2);
    // Zero means no limit. It is set after the fork, so the parent keeps its own address space
    // limit.
    if (addressSpaceLimit) {
      struct rlimit limit;
      limit.rlim_cur = limit.rlim_max = addressSpaceLimit;
      setrlimit(RLIMIT_AS, &limit);
    }
    body();
    fflush(stdout);
    fflush(stderr);
    // Skips the exit handlers and static destructors inherited from the test program, which is why
    // the streams are flushed by hand first.
    _exit(0);
  }
  return Running{pid, outFd, errFd, started};
}

ChildResult finish(const Running &child) {
  int status = 0;
  waitpid(child.pid, &status, 0);
  ChildResult r;
  // Measured when the child is reaped, not when it ends: after waiting 5 seconds for an earlier
  // child, one that ran for 1 second reports about 5.
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                            child.start)
                  .count();
  r.exited = WIFEXITED(status);
  if (r.exited) r.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  auto slurp = [](int fd) {
    std::string s;
    // The child wrote through the same open file, which left the shared offset at the end of its
    // output.
    lseek(fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t k;
    while ((k = read(fd, buf, sizeof buf)) > 0) s.append(buf, k);
    close(fd);
    return s;
  };
  r.out = slurp(child.outFd);
  r.err = slurp(child.errFd);
  return r;
}

} // namespace

ChildResult runInChild(const std::function<void()> &body,
                       unsigned long long addressSpaceLimit) {
  return finish(start(body, addressSpaceLimit));
}

std::vector<ChildResult>
runInChildren(const std::vector<std::function<void()>> &bodies,
              unsigned long long addressSpaceLimit) {
  std::vector<Running> children;
  // Every child is started before the first is waited for, so the batch takes about as long as its
  // slowest body. Results keep the order of the bodies.
  for (const auto &body : bodies) children.push_back(start(body, addressSpaceLimit));
  std::vector<ChildResult> results;
  for (const Running &child : children) results.push_back(finish(child));
  return results;
}

bool forbidRaisingTheStackLimit(unsigned long long hardBytes) {
  struct rlimit old, lower;
  if (getrlimit(RLIMIT_STACK, &old) != 0) return false;
  lower.rlim_max = old.rlim_max < hardBytes ? old.rlim_max : hardBytes;
  lower.rlim_cur = old.rlim_cur < lower.rlim_max ? old.rlim_cur : lower.rlim_max;
  if (setrlimit(RLIMIT_STACK, &lower) != 0) return false;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) == 0) {
    const unsigned bit = 1u << (CAP_SYS_RESOURCE % 32);
    data[CAP_SYS_RESOURCE / 32].effective &= ~bit;
    data[CAP_SYS_RESOURCE / 32].permitted &= ~bit;
    data[CAP_SYS_RESOURCE / 32].inheritable &= ~bit;
    syscall(SYS_capset, &header, data);
  }
  struct rlimit up;
  up.rlim_cur = up.rlim_max = RLIM_INFINITY;
  return setrlimit(RLIMIT_STACK, &up) != 0 && errno == EPERM;
}

unsigned long long addressSpace() {
  unsigned long long pages = 0;
  if (FILE *f = fopen("/proc/self/statm", "r")) {
    if (fscanf(f, "%llu", &pages) != 1) pages = 0;
    fclose(f);
  }
  return pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
}

} // namespace quorl_test
