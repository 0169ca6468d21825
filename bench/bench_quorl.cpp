// Every workload on the libquorl adapter through the C++ layer.
#include "adapters/quorl_cxx.h"
#include "workloads/all.h"

int main(int argc, char **argv) { return bench::runWorkload<bench::QuorlCxxPackage>(argc, argv); }
