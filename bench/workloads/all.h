// Every workload, by the name that the benchmark programs take as their
// first argument.
#ifndef QUORL_BENCH_WORKLOADS_ALL_H
#define QUORL_BENCH_WORKLOADS_ALL_H

#include "workloads/backward.h"
#include "workloads/circuits.h"
#include "workloads/cnf.h"
#include "workloads/life.h"
#include "workloads/puzzles.h"
#include "workloads/queens.h"
#include "workloads/sifting.h"
#include "workloads/startup.h"
#include "workloads/transition.h"

#include <cstring>

namespace bench {

// Runs the workload named by argv[1] on package P and prints its result
// line. Usage: PROGRAM WORKLOAD [--name CASE] [--node-mb N] [--cache-mb C]
// [--repeat R] [--expect MODELS] [workload options].
template <class P>
int runWorkload(int argc, char **argv) {
  struct Entry {
    const char *name;
    void (*run)(const Options &);
  };
  static const Entry kWorkloads[] = {
      {"queens", runQueens<P>},           {"circuit", runCircuit<P>},
      {"ring", runRing<P>},               {"philosophers", runPhilosophers<P>},
      {"tictactoe", runTictactoe<P>},     {"hamiltonian", runHamiltonian<P>},
      {"cnf", runCnf<P>},                 {"startup", runStartup<P>},
      {"sifting", runSifting<P>},         {"life", runLife<P>},
      {"ring-back", runRingBack<P>},      {"philosophers-back", runPhilosophersBack<P>},
      {"bare", runBare<P>},
  };
  if (argc >= 2)
    for (const Entry &w : kWorkloads)
      if (strcmp(argv[1], w.name) == 0) {
        w.run(Options{argc, argv});
        return 0;
      }
  std::string names;
  for (const Entry &w : kWorkloads) names += std::string(" ") + w.name;
  fail(std::string("usage: ") + argv[0] + " WORKLOAD [--option value ...]; workloads:" + names);
}

} // namespace bench

#endif
