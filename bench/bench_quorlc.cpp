// Every workload on the libquorl adapter through the C interface.
#include "adapters/quorl_c.h"
#include "workloads/all.h"

int main(int argc, char **argv) { return bench::runWorkload<bench::QuorlCPackage>(argc, argv); }
