// The part of every benchmark program that does not depend on the workload:
// a timed build in a fresh manager, the counts that compare packages, and
// the result line.
//
// A workload is a function template over a package adapter P (bench/adapters)
// that builds its diagrams with P's operations only, so that every package
// runs exactly the same sequence of operations, and returns the roots it
// built. Besides the operations, an adapter offers:
//   P(budget, nvars)     start-up with nvars variables, index k at level k;
//   keepForever(f)       f stays valid to the end;
//   safePoint(roots...)  the listed diagrams (handles or vectors of them)
//                        are all that the workload still needs; libquorl may
//                        start a new generation here, BuDDy's reference
//                        counts need nothing;
//   key, isConst, isTrue, level, low, high   reading a diagram without
//                        complement edges (for the counts below);
//   ownNodes, peakNodes, setupText           the package's own figures.
#ifndef QUORL_BENCH_DRIVER_H
#define QUORL_BENCH_DRIVER_H

#include "common.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace bench {

// What a workload hands back from one build.
template <class P>
struct Built {
  std::vector<typename P::Bdd> roots;
  int countVars = 0;       // models are counted over variables 0 .. countVars - 1,
  std::vector<char> counted; // or over those with counted[level] set, when given
  std::string expected;    // the known model count (sum over the roots), if any
  std::string extra;       // further " key=value" fields
  // False when the packages may end in different variable orders (the
  // sifting workload): the node counts are then not compared ("-").
  bool sameOrder = true;
};

// Distinct nodes of the roots without complement edges, constants excluded:
// the number that a package without complement edges has.
template <class P>
long plainNodes(const P &p, const std::vector<typename P::Bdd> &roots) {
  std::unordered_set<uint64_t> seen;
  std::vector<typename P::Bdd> stack(roots.begin(), roots.end());
  while (!stack.empty()) {
    typename P::Bdd f = stack.back();
    stack.pop_back();
    if (p.isConst(f) || !seen.insert(p.key(f)).second) continue;
    stack.push_back(p.low(f));
    stack.push_back(p.high(f));
  }
  return static_cast<long>(seen.size());
}

// Satisfying assignments of f, modulo 2^128, over the counted variables
// among 0 .. n - 1 (all of them when counted is empty). f must not depend on
// a variable that is not counted.
template <class P>
class ModelCounter {
 public:
  ModelCounter(const P &p, int n, const std::vector<char> &counted) : p_(p), n_(n), before_(1, 0) {
    for (int l = 0; l < n; ++l)
      before_.push_back(before_.back() + (counted.empty() || counted[static_cast<size_t>(l)] ? 1 : 0));
  }
  Count count(const typename P::Bdd &f) { return below(f) * pow2(before(f)); }

 private:
  // The number of counted variables above f's level.
  int before(const typename P::Bdd &f) const {
    return before_[static_cast<size_t>(p_.isConst(f) ? n_ : p_.level(f))];
  }
  // Models of f over the counted variables from f's level down.
  Count below(const typename P::Bdd &f) {
    if (p_.isConst(f)) return p_.isTrue(f) ? 1 : 0;
    auto it = memo_.find(p_.key(f));
    if (it != memo_.end()) return it->second;
    const int above = before(f);
    if (before_[static_cast<size_t>(p_.level(f)) + 1] == above) fail("a diagram depends on a variable that its count leaves out");
    typename P::Bdd lo = p_.low(f), hi = p_.high(f);
    Count sum = below(lo) * pow2(before(lo) - above - 1) + below(hi) * pow2(before(hi) - above - 1);
    memo_.emplace(p_.key(f), sum);
    return sum;
  }
  const P &p_;
  int n_;
  std::vector<int> before_; // before_[l]: counted variables at levels 0 .. l - 1
  std::unordered_map<uint64_t, Count> memo_;
};

// One build in a fresh manager: start-up, the timed build, then the counts.
struct Measured {
  double initMs = 0, buildMs = 0;
  long baseKb = 0, rssKb = 0, peakNodes = 0, nodes = 0, ownNodes = 0;
  Count models = 0;
  std::string expected, extra, setup, counters;
  bool sameOrder = true;
};

// The package's counters (--stats) are read only when asked for: reading
// libquorl's walks its whole unique table, which would weigh on the time of
// the whole process.
template <class P, class Build>
Measured measureOnce(const Budget &budget, int nvars, const Build &build, bool counters) {
  Measured m;
  m.baseKb = peakRssKb();
  Timer init;
  P p(budget, nvars);
  m.initMs = init.ms();
  Timer timer;
  Built<P> b = build(p);
  m.buildMs = timer.ms();
  m.rssKb = peakRssKb();
  m.peakNodes = p.peakNodes();
  m.nodes = plainNodes(p, b.roots);
  m.ownNodes = p.ownNodes(b.roots);
  ModelCounter<P> counter(p, b.countVars, b.counted);
  for (const typename P::Bdd &f : b.roots) m.models += counter.count(f);
  m.expected = b.expected;
  m.extra = b.extra;
  m.sameOrder = b.sameOrder;
  m.setup = p.setupText();
  if (counters) m.counters = p.countersText();
  return m;
}

// One build of a case: the number of variables and the workload.
template <class P>
struct Job {
  int nvars;
  std::function<Built<P>(P &)> build;
};

// Builds every job once, each in its own manager, --repeat times over; the
// result line gives the total build time, the fastest start-up, the highest
// peaks and the counts of one pass summed over the jobs.
template <class P>
void measure(const Options &o, const std::vector<Job<P>> &jobs) {
  const Budget budget = Budget::from(o);
  const long repeat = std::max(1L, o.get("--repeat", 1));
  Measured total;
  total.baseKb = peakRssKb();
  for (long r = 0; r < repeat; ++r) {
    total.nodes = total.ownNodes = 0;
    total.models = 0;
    for (const Job<P> &job : jobs) {
      Measured m = measureOnce<P>(budget, job.nvars, job.build, o.get("--stats", 0) != 0);
      total.buildMs += m.buildMs;
      total.initMs = total.initMs == 0 ? m.initMs : std::min(total.initMs, m.initMs);
      total.rssKb = std::max(total.rssKb, m.rssKb);
      total.peakNodes = std::max(total.peakNodes, m.peakNodes);
      total.nodes += m.nodes;
      total.ownNodes += m.ownNodes;
      total.models += m.models;
      total.expected = jobs.size() == 1 ? m.expected : "";
      total.extra = m.extra;
      total.setup = m.setup;
      total.counters = m.counters;
      total.sameOrder = total.sameOrder && m.sameOrder;
    }
  }
  std::string check = "none";
  if (const char *expect = o.str("--expect", nullptr)) total.expected = expect;
  if (!total.expected.empty()) check = countText(total.models) == total.expected ? "ok" : "FAILED";
  std::string line = "RESULT" + field("case", o.str("--name", "unnamed")) + field("package", P::name) +
                     fieldMs("ms", total.buildMs) + fieldMs("init_ms", total.initMs) +
                     field("rss_kb", total.rssKb) + field("base_kb", total.baseKb) +
                     field("peak_nodes", total.peakNodes) +
                     field("nodes", total.sameOrder ? std::to_string(total.nodes) : "-") +
                     field("own_nodes", total.ownNodes) + field("models", countText(total.models)) +
                     field("check", check) + field("repeat", repeat) + field("jobs", static_cast<long>(jobs.size())) +
                     field("budget_bytes", budget.nodeBytes + budget.cacheBytes) + total.setup + total.extra;
  printf("%s\n", line.c_str());
  fflush(stdout);
  // The package's counters of the last build, for profiling.
  if (o.get("--stats", 0)) fprintf(stderr, "STATS%s\n", total.counters.c_str());
}

// The same for a case of one build.
template <class P, class Build>
void measure(const Options &o, int nvars, Build build) {
  measure<P>(o, std::vector<Job<P>>{Job<P>{nvars, build}});
}

} // namespace bench

#endif
