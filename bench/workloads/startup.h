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

} // namespace bench

#endif
