// Micro-benchmarks of libquorl's hot paths: Quorl_FoaNode when the node
// exists (hit) and when it is added (miss), and Quorl_ITE answered from the
// computed table.
#include "quorl.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

struct Manager {
  std::vector<Quorl_Edge> vars;
  explicit Manager(int nvars) {
    Quorl_Init();
    char name[16];
    for (int i = 0; i < nvars; ++i) {
      snprintf(name, sizeof name, "v%d", i);
      vars.push_back(Quorl_FoaTerminal(name));
    }
  }
  ~Manager() { Quorl_Exit(); }
};

// Finds one of 64 existing nodes over and over: hash, chain walk, match.
void FoaNodeHit(benchmark::State &state) {
  Manager m(66);
  std::vector<Quorl_Edge> made;
  for (int i = 0; i < 64; ++i)
    made.push_back(Quorl_FoaNode(1, m.vars[i + 2], quorl_termTrue));
  size_t k = 0;
  for (auto _ : state) {
    Quorl_Edge e = Quorl_FoaNode(1, m.vars[k + 2], quorl_termTrue);
    benchmark::DoNotOptimize(e);
    k = (k + 1) & 63;
  }
}
BENCHMARK(FoaNodeHit);

// Adds a new node on every call: a chain that grows by one node each time,
// restarted (outside the timing) every 2^20 nodes.
void FoaNodeMiss(benchmark::State &state) {
  Manager *m = new Manager(2);
  Quorl_Edge chain = m->vars[1];
  long made = 0;
  for (auto _ : state) {
    chain = Quorl_FoaNode(1, chain, quorl_termTrue);
    benchmark::DoNotOptimize(chain);
    if (++made == (1 << 20)) {
      state.PauseTiming();
      delete m;
      m = new Manager(2);
      chain = m->vars[1];
      made = 0;
      state.ResumeTiming();
    }
  }
  delete m;
}
BENCHMARK(FoaNodeMiss);

// Conjunctions of variable pairs whose results are in the computed table:
// argument checks, normalisation, one look-up, a refresh of the result.
void IteCacheHit(benchmark::State &state) {
  Manager m(16);
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j)
      if (i != j) Quorl_ITE(m.vars[i], m.vars[j], quorl_termFalse);
  int i = 0, j = 1;
  int32_t search = quorlIteCache.search, find = quorlIteCache.find;
  for (auto _ : state) {
    Quorl_Edge e = Quorl_ITE(m.vars[i], m.vars[j], quorl_termFalse);
    benchmark::DoNotOptimize(e);
    j = (j + 1) & 15;
    if (j == i) {
      i = (i + 1) & 15;
      j = (i + 1) & 15;
    }
  }
  // The 240 triples may share slots, depending on where the nodes lie; the
  // share of look-ups that hit tells whether a run measured hits.
  state.counters["hits"] = static_cast<double>(quorlIteCache.find - find) /
                           static_cast<double>(quorlIteCache.search - search);
}
BENCHMARK(IteCacheHit);

// A terminal case: ITE(f, true, false) is f, no table involved.
void IteTerminal(benchmark::State &state) {
  Manager m(2);
  for (auto _ : state) {
    Quorl_Edge e = Quorl_ITE(m.vars[0], quorl_termTrue, quorl_termFalse);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(IteTerminal);

} // namespace

BENCHMARK_MAIN();
