// The older interface of the benchmark programs written before the
// workloads moved to bench/workloads (growth_cxx): common.h and the
// result line in their own format. New programs use driver.h.
#ifndef QUORL_BENCH_COMMON_H_OLD
#define QUORL_BENCH_COMMON_H_OLD

#include "common.h"

#include <cstdio>
#include <string>

namespace bench {

// The result line: "RESULT case=... package=... ms=... rss_kb=... nodes=..."
// and the program's further fields.
inline void report(const char *workload, const char *package, double ms, long nodes,
                   const std::string &extra) {
  printf("RESULT case=%s package=%s ms=%.3f rss_kb=%ld nodes=%ld %s\n", workload, package, ms,
         peakRssKb(), nodes, extra.c_str());
  fflush(stdout);
}

} // namespace bench

#endif
