// What every benchmark program shares: its options, the byte budgets, timing,
// peak memory, exact counts modulo 2^128 and the one result line that
// bench/run reads.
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

// Options: "--name value" pairs after the workload's name.
struct Options {
  int argc;
  char **argv;
  const char *str(const char *name, const char *fallback) const {
    for (int i = 1; i + 1 < argc; ++i)
      if (strcmp(argv[i], name) == 0) return argv[i + 1];
    return fallback;
  }
  long get(const char *name, long fallback) const {
    const char *s = str(name, nullptr);
    return s ? strtol(s, nullptr, 10) : fallback;
  }
};

[[noreturn]] inline void fail(const std::string &what) {
  fprintf(stderr, "bench: %s\n", what.c_str());
  exit(2);
}

// The largest prime not above n (n >= 2): the sizes of the tables.
inline long primeAtMost(long n) {
  for (;; --n) {
    bool prime = n >= 2;
    for (long d = 2; prime && d * d <= n; ++d)
      if (n % d == 0) prime = false;
    if (prime) return n;
  }
}

// Node and computed-table budgets in bytes, the same for every package; each
// package turns them into record counts with its own record sizes. The C++
// layer of libquorl also takes its collection policy from here: its unique
// table grows with the work and it collects by itself, unless --grow-table 0
// or --auto-collect 0 turn that off (to measure what each costs or saves).
struct Budget {
  long nodeBytes;
  long cacheBytes;
  bool growTable = true;
  bool autoCollect = true;
  static Budget from(const Options &o) {
    Budget b{o.get("--node-mb", 64) << 20, o.get("--cache-mb", 16) << 20};
    b.growTable = o.get("--grow-table", 1) != 0;
    b.autoCollect = o.get("--auto-collect", 1) != 0;
    return b;
  }
};

class Timer {
 public:
  Timer() : start_(std::chrono::steady_clock::now()) {}
  double ms() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
        .count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Peak resident set size of this process so far, in KiB.
inline long peakRssKb() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Counts are kept modulo 2^128: exact below 2^128, and a sound check of
// equality between packages above it.
using Count = unsigned __int128;

inline Count pow2(int k) { return k >= 128 ? 0 : static_cast<Count>(1) << k; }

inline std::string countText(Count v) {
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v);
  return s;
}

// One "key=value" pair of the result line.
inline std::string field(const char *key, const std::string &value) {
  return std::string(" ") + key + "=" + value;
}
inline std::string field(const char *key, long value) { return field(key, std::to_string(value)); }
inline std::string fieldMs(const char *key, double ms) {
  char text[32];
  snprintf(text, sizeof text, "%.3f", ms);
  return field(key, text);
}

} // namespace bench

#endif
