// memory.cpp - limits, usage, and the exit guard.
#include "memory.h"

#include "clock.h"
#include "signals.h"
#include "status.h"

#include <quorl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace quorl_cli {

namespace {

// False until main calls exitingNormally. guard reads it to tell a return from main from an exit
// made elsewhere.
volatile bool normalExit = false;

// A number in a file of a few lines: the value after `field` (or the first
// number when field is empty), -1 if it cannot be read. "max" reads as -1.
// Reads with a fixed buffer: no allocation.
long long numberIn(const char *path, const char *field) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  char buf[4096];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0)
    return -1;
  buf[n] = '\0';
  const char *at = *field ? std::strstr(buf, field) : buf;
  if (!at)
    return -1;
  at += std::strlen(field);
  char *end = nullptr;
  const long long v = std::strtoll(at, &end, 10);
  return end == at ? -1 : v;
}

// A field of /proc/self/status in KiB ("VmSize:", "VmRSS:", "VmData:"), -1
// if it cannot be read.
long long statusKiB(const char *field) { return numberIn("/proc/self/status", field); }

// No limit and a failed call both give -1. A limit of 0 is a real value and is returned as such.
long long softLimit(int resource) {
  struct rlimit r;
  if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY)
    return -1;
  return static_cast<long long>(r.rlim_cur);
}

// memoryInUse into a fixed buffer: this runs when an allocation has just
// failed, so it allocates nothing.
void formatUse(char *buf, size_t size) {
  // snprintf returns the length it wanted, which can exceed the buffer. The tests of n against
  // size before each append keep size - n from wrapping around.
  int n = std::snprintf(buf, size, "%d nodes in use", Quorl_NodeTableNum());
  const long long vm = statusKiB("VmSize:"), rss = statusKiB("VmRSS:");
  if (vm >= 0 && rss >= 0 && n >= 0 && static_cast<size_t>(n) < size)
    n += std::snprintf(buf + n, size - static_cast<size_t>(n),
                       ", %.1f MiB of address space, %.1f MiB resident", vm / 1024.0,
                       rss / 1024.0);
  const long long as = softLimit(RLIMIT_AS);
  // ulimit -v counts in KiB while the limit is in bytes, hence the division.
  if (as >= 0 && n >= 0 && static_cast<size_t>(n) < size)
    std::snprintf(buf + n, size - static_cast<size_t>(n), " (ulimit -v %lld)", as / 1024);
}

void guard() {
  if (normalExit)
    return;
  const int e = errno;
  clearProgressLine();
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
  // -1 means that no bound is known yet. consider ignores negative values and otherwise keeps the
  // smallest.
  long long best = -1;
  auto consider = [&](long long bytes) {
    if (bytes >= 0 && (best < 0 || bytes < best))
      best = bytes;
  };
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && pageSize > 0)
    consider(static_cast<long long>(pages) * pageSize);
  const long long as = softLimit(RLIMIT_AS), size = statusKiB("VmSize:");
  // An unreadable size counts as nothing used. A limit of 1 GiB with VmSize at 262144 KiB leaves
  // 768 MiB. Use above the limit is clamped to 0, since consider would take a negative remainder
  // for an unknown one.
  if (as >= 0)
    consider(std::max<long long>(0, as - std::max<long long>(size, 0) * 1024));
  const long long data = softLimit(RLIMIT_DATA), used = statusKiB("VmData:");
  if (data >= 0)
    consider(std::max<long long>(0, data - std::max<long long>(used, 0) * 1024));
  return best;
}

std::string bytesText(long long bytes) {
  char buf[64];
  // Both bounds are inclusive: 1048576 gives "1.0 MiB", while 1048575 is still written as exact
  // bytes.
  if (bytes >= (1LL << 30))
    std::snprintf(buf, sizeof buf, "%.1f GiB", static_cast<double>(bytes) / (1LL << 30));
  else if (bytes >= (1LL << 20))
    std::snprintf(buf, sizeof buf, "%.1f MiB", static_cast<double>(bytes) / (1LL << 20));
  else
    std::snprintf(buf, sizeof buf, "%lld bytes", bytes);
  return buf;
}

// ---------------------------------------------------------------------------
// Budgets and the memory's budget

namespace {

// What one more node costs: its record, its share of the unique table
// (which doubles as the nodes grow, the old and new buckets side by side
// for a moment) and of the blocks that the pool adds.
constexpr long long kNodeBytes = static_cast<long long>(sizeof(Quorl_Node)) + 24;
// Kept free of nodes: the program's own data, the reports, the counts.
constexpr long long kReserveBytes = 48LL << 20;
// How often the memory is read again.
constexpr auto kWatchEvery = std::chrono::milliseconds(5);

struct BudgetState {
  bool active = false;
  long long userNodes = 0;                // the budget asked for, 0: none
  bool timed = false;                     // a time budget runs
  Clock::time_point deadline;             // its end
  long long memoryNodes = 0;              // the memory's, 0: none
  long long countBytes = 0;               // kept for each node in use
  bool low = false;                       // no memory left for more nodes
  long long nodesSeen = 0;                // the nodes in use at the last look
  bool forCounts = false;                 // the build is over (memoryForCounts)
  Clock::time_point countsEnd;            // and when the counts' time ends
  long long applied = -1;                 // the node budget the manager has
  Clock::time_point lastLook;
  double userSeconds = 0;                 // the command line's time budget
  Clock::time_point userStart;            // and when it started
};
BudgetState state;

long long effectiveNodes() {
  if (state.memoryNodes && (!state.userNodes || state.memoryNodes < state.userNodes))
    return state.memoryNodes;
  return state.userNodes;
}

double secondsLeft() {
  if (!state.timed)
    return 0;
  const double left = std::chrono::duration<double>(state.deadline - Clock::now()).count();
  return std::max(left, 1e-3);
}

// Reads the memory and works out its node budget.
void lookAtMemory() {
  state.lastLook = Clock::now();
  if (state.forCounts)
    return;
  const long long room = headroomBytes();
  if (room < 0) {
    state.memoryNodes = 0;
    return;
  }
  // A quarter of what is left stays free: a single operation grows between
  // two looks at the memory.
  const long long inUse = state.active ? Quorl_NodeTableNum() : 0;
  state.nodesSeen = inUse;
  const long long usable = room * 3 / 4 - kReserveBytes - inUse * state.countBytes;
  state.low = usable <= 0;
  state.memoryNodes = std::max<long long>(
      2, inUse + std::max<long long>(0, usable) / (kNodeBytes + state.countBytes));
}

void apply() {
  const long long nodes = effectiveNodes();
  state.applied = nodes;
  quorl::set_budgets(nodes, secondsLeft());
}

} // namespace

long long headroomBytes(const char **limitedBy) {
  long long best = -1;
  const char *by = "";
  auto consider = [&](long long bytes, const char *what) {
    if (bytes >= 0 && (best < 0 || bytes < best)) {
      best = bytes;
      by = what;
    }
  };
  // Of physical memory, a thirty-second stays for the system: the kernel
  // starts ending processes before the last of it is taken.
  const long long available = numberIn("/proc/meminfo", "MemAvailable:");
  const long long total = numberIn("/proc/meminfo", "MemTotal:");
  if (available >= 0)
    consider(std::max<long long>(0, available - std::max<long long>(total, 0) / 32) * 1024,
             "physical memory");
  const long long as = softLimit(RLIMIT_AS), size = statusKiB("VmSize:");
  if (as >= 0)
    consider(std::max<long long>(0, as - std::max<long long>(size, 0) * 1024), "ulimit -v");
  const long long data = softLimit(RLIMIT_DATA), used = statusKiB("VmData:");
  if (data >= 0)
    consider(std::max<long long>(0, data - std::max<long long>(used, 0) * 1024), "ulimit -d");
  // A cgroup's use counts the page cache too; its inactive part is given
  // back before the cgroup's limit ends a process, so it counts as free.
  const long long cgroupMax = numberIn("/sys/fs/cgroup/memory.max", "");
  long long cgroupNow = numberIn("/sys/fs/cgroup/memory.current", "");
  if (cgroupMax > 0 && cgroupNow >= 0) {
    const long long inactiveFile = numberIn("/sys/fs/cgroup/memory.stat", "\ninactive_file ");
    if (inactiveFile > 0)
      cgroupNow = std::max<long long>(0, cgroupNow - inactiveFile);
    consider(std::max<long long>(0, cgroupMax - cgroupNow), "the memory cgroup");
  }
  if (limitedBy)
    *limitedBy = by;
  return best;
}

long long startBudgets(const quorl::ManagerOptions &m, long long countBytes,
                       double userSeconds) {
  state = BudgetState();
  state.countBytes = countBytes;
  state.userNodes = m.maxNodes;
  state.userSeconds = userSeconds;
  state.userStart = programStart();
  state.timed = m.maxSeconds > 0;
  if (state.timed)
    state.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(m.maxSeconds));
  lookAtMemory();
  state.applied = effectiveNodes();
  return state.applied;
}

void budgetsActive(bool on) {
  state.active = on;
  if (on)
    watchMemory();
}

void setBudgets(long long maxNodes, double seconds) {
  state.userNodes = maxNodes;
  state.timed = seconds > 0;
  if (state.timed)
    state.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds));
  lookAtMemory();
  const long long nodes = effectiveNodes();
  state.applied = nodes;
  quorl::set_budgets(nodes, seconds);
}

void watchMemory() {
  if (!state.active || Clock::now() - state.lastLook < kWatchEvery)
    return;
  lookAtMemory();
  const long long nodes = effectiveNodes();
  // A small move is not worth a call.
  if (nodes != state.applied &&
      (state.applied <= 0 || nodes <= 0 || std::llabs(nodes - state.applied) > state.applied / 32))
    apply();
}

void installMemoryPoll() {
  // Only an operation that makes nodes is stopped: the counts that follow
  // a stop make none, and take the memory kept for them.
  quorl::set_poll([]() {
    if (!state.active || Clock::now() - state.lastLook < kWatchEvery)
      return;
    const long long before = state.nodesSeen;
    lookAtMemory();
    if (state.low && state.nodesSeen > before)
      throw quorl::ResourceExhausted(quorl::ResourceExhausted::Budget::Nodes,
                                     static_cast<double>(state.nodesSeen),
                                     static_cast<double>(state.memoryNodes));
  });
}

void memoryForCounts() {
  state.forCounts = true;
  state.memoryNodes = 0;
  state.countsEnd = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(std::max(secondsLeft(), 1.0)));
  if (!state.active)
    return;
  // The counts report what the build finished: they get what is left of
  // the time, and at least a second.
  state.applied = state.userNodes;
  quorl::set_budgets(state.userNodes, state.timed ? std::max(secondsLeft(), 1.0) : 0);
}

bool isMemoryStop(const quorl::ResourceExhausted &e) {
  return e.budget() == quorl::ResourceExhausted::Budget::Nodes &&
         (!state.userNodes || e.limit() < static_cast<double>(state.userNodes));
}

double userSecondsLeft() {
  if (state.userSeconds <= 0)
    return std::numeric_limits<double>::infinity();
  return state.userSeconds - secondsSince(state.userStart);
}

void checkTimeBudget() {
  if (state.userSeconds <= 0)
    return;
  const Clock::time_point now = Clock::now();
  const double used = std::chrono::duration<double>(now - state.userStart).count();
  if (state.forCounts ? now > state.countsEnd : used > state.userSeconds)
    throw quorl::ResourceExhausted(quorl::ResourceExhausted::Budget::Time, used,
                                   state.userSeconds);
}

std::string timeReason(const quorl::ResourceExhausted &e) {
  char buf[128];
  if (state.userSeconds > 0)
    std::snprintf(buf, sizeof buf, "time budget exhausted: %.2f s used, budget %g s",
                  std::chrono::duration<double>(Clock::now() - state.userStart).count(),
                  state.userSeconds);
  else
    std::snprintf(buf, sizeof buf, "time budget exhausted: %.2f s used, budget %g s", e.used(),
                  e.limit());
  return buf;
}

std::string memoryReason(const quorl::ResourceExhausted &e) {
  char buf[256];
  const char *by = "";
  const long long rss = statusKiB("VmRSS:"), room = headroomBytes(&by);
  std::snprintf(buf, sizeof buf, "memory running low: %.0f nodes in use, %s resident, %s left "
                                 "(%s)",
                e.used(), bytesText(std::max<long long>(rss, 0) * 1024).c_str(),
                bytesText(std::max<long long>(room, 0)).c_str(), by);
  return buf;
}

std::string memoryInUse() {
  char buf[256];
  formatUse(buf, sizeof buf);
  return buf;
}

} // namespace quorl_cli
