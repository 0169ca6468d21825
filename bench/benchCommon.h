// Shared helpers of the benchmark programs: options, timing, peak memory and
// the one result line that bench/run reads.
#ifndef QUORL_BENCH_COMMON_H
#define QUORL_BENCH_COMMON_H

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>

namespace bench {

// Options: "--name value" pairs, read once.
struct Options {
  int argc;
  char **argv;
  long get(const char *name, long fallback) const {
    for (int i = 1; i + 1 < argc; ++i)
      if (strcmp(argv[i], name) == 0) return strtol(argv[i + 1], nullptr, 10);
    return fallback;
  }
  const char *str(const char *name, const char *fallback) const {
    for (int i = 1; i + 1 < argc; ++i)
      if (strcmp(argv[i], name) == 0) return argv[i + 1];
    return fallback;
  }
};

// The largest prime not above n (n >= 2): the sizes of the tables.
inline long primeAtMost(long n) {
  for (;; --n) {
    bool prime = n >= 2;
    for (long d = 2; prime && d * d <= n; ++d)
      if (n % d == 0) prime = false;
    if (prime) return n;
  }
}

// Node and cache budgets in bytes, the same for both packages; each package
// turns them into record counts with its own record sizes.
struct Budget {
  long nodeBytes;
  long cacheBytes;
  static Budget from(const Options &o) {
    return {o.get("--node-mb", 256) << 20, o.get("--cache-mb", 32) << 20};
  }
};

class Timer {
 public:
  Timer() : start_(std::chrono::steady_clock::now()) {}
  double ms() const {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now() - start_)
        .count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Peak resident set size of this process in KiB.
inline long peakRssKb() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The result line: "RESULT key=value ...", parsed by bench/run.
inline void report(const char *workload, const char *package, double ms,
                   long nodes, const std::string &extra) {
  printf("RESULT case=%s package=%s ms=%.3f rss_kb=%ld nodes=%ld %s\n",
         workload, package, ms, peakRssKb(), nodes, extra.c_str());
  fflush(stdout);
}

[[noreturn]] inline void fail(const char *what) {
  fprintf(stderr, "bench: %s\n", what);
  exit(2);
}

} // namespace bench

#endif
