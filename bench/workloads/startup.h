// Start-up: a manager with the budget's tables and one variable, and
// nothing built. Its figure is the start-up time (init_ms).
#ifndef QUORL_BENCH_WORKLOADS_STARTUP_H
#define QUORL_BENCH_WORKLOADS_STARTUP_H

#include "driver.h"

namespace bench {

template <class P>
void runStartup(const Options &o) {
  measure<P>(o, 1, [](P &p) {
    Built<P> b;
    b.roots = {p.var(0)};
    b.countVars = 1;
    b.expected = "1";
    return b;
  });
}

// The bare process: no manager at all, only the result line, so that the
// runner sees what the program costs before any work (its peak resident
// memory is the base of the memory targets).
template <class P>
void runBare(const Options &o) {
  printf("RESULT%s%s\n", field("case", o.str("--name", "bare")).c_str(), field("package", P::name).c_str());
  fflush(stdout);
}

} // namespace bench

#endif
