// Every workload on the C++ layer at its default options with a memory
// budget of the bytes the peer is given (nodes and caches together).
#define QUORL_BENCH_MEMORY_BUDGET 1
#include "adapters/quorl_defaults.h"
#include "workloads/all.h"

int main(int argc, char **argv) { return bench::runWorkload<bench::QuorlBudgetPackage>(argc, argv); }
