// Every workload on the C++ layer at its default options.
#include "adapters/quorl_defaults.h"
#include "workloads/all.h"

int main(int argc, char **argv) { return bench::runWorkload<bench::QuorlDefaultsPackage>(argc, argv); }
