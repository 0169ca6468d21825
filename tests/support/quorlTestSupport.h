// Helpers shared by the tests: the manager's invariant checker and a runner
// that executes a piece of code in a child process and captures what it
// writes and how it ends.
#ifndef QUORL_TEST_SUPPORT_H
#define QUORL_TEST_SUPPORT_H

#include "quorl.h"

#include <functional>
#include <string>
#include <vector>

// Defined when the tests run under AddressSanitizer, whose shadow memory
// does not allow address-space limits (RLIMIT_AS).
#if defined(__SANITIZE_ADDRESS__)
#define QUORL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORL_TEST_ASAN 1
#endif
#endif

namespace quorl_test {

// Quorl_CheckInvariants: a description of the first broken invariant of
// the manager, or an empty string when all hold.
std::string invariantViolation();

// The outcome of runInChild.
struct ChildResult {
  bool exited = false;  // ended through exit() or by returning
  int exitCode = -1;    // exit status when exited
  int signal = 0;       // terminating signal otherwise
  std::string out;      // everything written to standard output
  std::string err;      // everything written to standard error
  double seconds = 0;   // wall-clock time from fork to end
};

// Runs body in a forked child with standard output and standard error
// captured. If body returns, the child exits with status 0. When
// addressSpaceLimit is non-zero, RLIMIT_AS is set to that many bytes in the
// child before body runs (to force exhausted memory).
ChildResult runInChild(const std::function<void()> &body,
                       unsigned long long addressSpaceLimit = 0);

// Runs every body in a child process of its own, all at once, and returns
// their outcomes in the same order: a table of cases that each end the
// process after a pause takes the time of one case, not of all.
std::vector<ChildResult>
runInChildren(const std::vector<std::function<void()>> &bodies,
              unsigned long long addressSpaceLimit = 0);

// For a child process: lowers the hard stack limit to at most hardBytes
// (the soft one with it), gives up CAP_SYS_RESOURCE (with which root may
// raise it again), and tells whether raising it is refused now.
bool forbidRaisingTheStackLimit(unsigned long long hardBytes = 16ull << 20);

// The address space this process has mapped, in bytes (0 if it cannot be
// read).
unsigned long long addressSpace();

// True when two edges are equal (same node, same mark).
inline bool sameEdge(Quorl_Edge a, Quorl_Edge b) {
  return a.p == b.p && a.mark == b.mark;
}

} // namespace quorl_test

// Fails the current test with the violation, if any.
#define EXPECT_QUORL_INVARIANTS()                                            \
  do {                                                                       \
    std::string quorl_violation_ = ::quorl_test::invariantViolation();       \
    EXPECT_TRUE(quorl_violation_.empty()) << quorl_violation_;               \
  } while (0)

#endif
