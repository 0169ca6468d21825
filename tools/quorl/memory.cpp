// memory.cpp - limits, usage, and the exit guard.
#include "memory.h"

#include "status.h"

#include <quorl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace quorl_cli {

namespace {

volatile bool normalExit = false;

// A field of /proc/self/status in KiB ("VmSize:", "VmRSS:", "VmData:"), -1
// if it cannot be read. Reads with a fixed buffer: no allocation.
long long statusKiB(const char *field) {
  int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  char buf[4096];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0)
    return -1;
  buf[n] = '\0';
  const char *at = std::strstr(buf, field);
  if (!at)
    return -1;
  return std::strtoll(at + std::strlen(field), nullptr, 10);
}

long long softLimit(int resource) {
  struct rlimit r;
  if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY)
    return -1;
  return static_cast<long long>(r.rlim_cur);
}

// memoryInUse into a fixed buffer: this runs when an allocation has just
// failed, so it allocates nothing.
void formatUse(char *buf, size_t size) {
  int n = std::snprintf(buf, size, "%d nodes in use", Quorl_NodeTableNum());
  const long long vm = statusKiB("VmSize:"), rss = statusKiB("VmRSS:");
  if (vm >= 0 && rss >= 0 && n >= 0 && static_cast<size_t>(n) < size)
    n += std::snprintf(buf + n, size - static_cast<size_t>(n),
                       ", %.1f MiB of address space, %.1f MiB resident", vm / 1024.0,
                       rss / 1024.0);
  const long long as = softLimit(RLIMIT_AS);
  if (as >= 0 && n >= 0 && static_cast<size_t>(n) < size)
    std::snprintf(buf + n, size - static_cast<size_t>(n), " (ulimit -v %lld)", as / 1024);
}

void guard() {
  if (normalExit)
    return;
  const int e = errno;
  std::fflush(stdout);
  char use[256];
  formatUse(use, sizeof use);
  if (e == ENOMEM)
    std::fprintf(stderr, "quorl: out of memory: %s\n", use);
  else
    std::fprintf(stderr, "quorl: the library ended the run (see its message above); %s\n",
                 use);
  std::fflush(stderr);
  _exit(exitCode(ExitStatus::Error));
}

} // namespace

void installExitGuard() { std::atexit(guard); }

void exitingNormally() { normalExit = true; }

long long availableBytes() {
  long long best = -1;
  auto consider = [&](long long bytes) {
    if (bytes >= 0 && (best < 0 || bytes < best))
      best = bytes;
  };
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && pageSize > 0)
    consider(static_cast<long long>(pages) * pageSize);
  const long long as = softLimit(RLIMIT_AS), size = statusKiB("VmSize:");
  if (as >= 0)
    consider(std::max<long long>(0, as - std::max<long long>(size, 0) * 1024));
  const long long data = softLimit(RLIMIT_DATA), used = statusKiB("VmData:");
  if (data >= 0)
    consider(std::max<long long>(0, data - std::max<long long>(used, 0) * 1024));
  return best;
}

std::string bytesText(long long bytes) {
  char buf[64];
  if (bytes >= (1LL << 30))
    std::snprintf(buf, sizeof buf, "%.1f GiB", static_cast<double>(bytes) / (1LL << 30));
  else if (bytes >= (1LL << 20))
    std::snprintf(buf, sizeof buf, "%.1f MiB", static_cast<double>(bytes) / (1LL << 20));
  else
    std::snprintf(buf, sizeof buf, "%lld bytes", bytes);
  return buf;
}

std::string memoryInUse() {
  char buf[256];
  formatUse(buf, sizeof buf);
  return buf;
}

} // namespace quorl_cli
