// Every workload on the BuDDy adapter.
#include "adapters/buddy.h"
#include "workloads/all.h"

int main(int argc, char **argv) { return bench::runWorkload<bench::BuddyPackage>(argc, argv); }
