// Every workload on libquorl's C++ layer at its default options.
#include "adapters/quorl_cxx_user.h"
#include "workloads/all.h"

int main(int argc, char **argv) { return bench::runWorkload<bench::QuorlDefaultPackage>(argc, argv); }
