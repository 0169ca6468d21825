// Quorl_Exit gives back every block that the manager allocated since its
// Quorl_Init, however the manager was used, and any number of Init/Exit
// cycles leak nothing.
//
// A leak checker cannot show this by itself: Quorl_Exit resets no global, so
// a block it forgot to free would still be pointed to by a stale global and
// count as reachable. This program is linked with --wrap for malloc, realloc
// and free instead, and keeps the set of blocks that are allocated while a
// manager is running and not yet freed; after Quorl_Exit that set must be
// empty.
#include "quorlTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace {
bool tracking = false;
std::set<void *> *live = nullptr; // blocks allocated while tracking
} // namespace

extern "C" void *__real_malloc(size_t size);
extern "C" void *__real_realloc(void *p, size_t size);
extern "C" void __real_free(void *p);

extern "C" void *__wrap_malloc(size_t size) {
  void *p = __real_malloc(size);
  if (tracking && p) live->insert(p);
  return p;
}

extern "C" void *__wrap_realloc(void *p, size_t size) {
  void *q = __real_realloc(p, size);
  if (live && q) {
    bool known = p && live->erase(p);
    if (tracking || known) live->insert(q);
  }
  return q;
}

extern "C" void __wrap_free(void *p) {
  if (live && p) live->erase(p);
  __real_free(p);
}

namespace {

const int32_t kDefaults[3] = {50021, 500057, 100043};

class InitExit : public ::testing::Test {
protected:
  void SetUp() override {
    live = &blocks;
    blocks.clear();
  }
  void TearDown() override {
    tracking = false;
    live = nullptr;
    quorlBlockSize = kDefaults[0];
    quorlIteCacheSize = kDefaults[1];
    quorlEAxCacheSize = kDefaults[2];
  }
  void init(int32_t block, int32_t ite, int32_t eax) {
    quorlBlockSize = block;
    quorlIteCacheSize = ite;
    quorlEAxCacheSize = eax;
    tracking = true;
    Quorl_Init();
    ASSERT_FALSE(blocks.empty()) << "the allocations of Quorl_Init were not seen";
  }
  // Quorl_Exit, then the number of blocks still held.
  size_t exitAndCount() {
    Quorl_Exit();
    tracking = false;
    return blocks.size();
  }
  std::set<void *> blocks;
};

void noPurge() {}

// A manager used for everything that allocates: variables (table entries
// and name copies), node blocks added as the pool grows, collections,
// purge-registry records of a client, and a generation of refreshed and
// dropped diagrams.
void workout(int round) {
  Quorl_Edge v[8];
  for (int i = 0; i < 8; ++i) {
    std::string name = "v" + std::to_string(round) + "_" + std::to_string(i);
    v[i] = Quorl_FoaTerminal(name.c_str());
  }
  Quorl_AddCache(noPurge);
  Quorl_AddCache(noPurge);
  Quorl_Edge keep = quorl_termFalse;
  for (int g = 0; g < 6; ++g) {
    Quorl_Edge f = quorl_termTrue;
    for (int i = 0; i < 8; ++i)
      f = Quorl_ITE(v[(i + g) % 8], Quorl_NOT(f), Quorl_ITE(v[i], f, keep));
    keep = Quorl_E(Quorl_Compose(f, 1 + g % 8, v[7]), 2);
    Quorl_IncCounter();
    Quorl_Fresh(keep);
    Quorl_Garbage();
  }
  Quorl_Fortify(keep);
  char *about = Quorl_About();
  free(about);
}

TEST_F(InitExit, ExitReleasesEveryBlockOfTheManager) {
  struct Row {
    int32_t block, ite, eax;
  } rows[] = {{2, 1, 1}, {5, 7, 3}, {97, 1009, 13}, {kDefaults[0], kDefaults[1], kDefaults[2]}};
  int round = 0;
  for (const Row &r : rows) {
    SCOPED_TRACE("block " + std::to_string(r.block));
    init(r.block, r.ite, r.eax);
    workout(round++);
    EXPECT_TRUE(quorl_test::invariantViolation().empty());
    EXPECT_GT(Quorl_NodeTableBlockNumber(), r.block < 100 ? 1 : 0);
    EXPECT_EQ(exitAndCount(), 0u) << "blocks left after Quorl_Exit";
  }
}

TEST_F(InitExit, ManyCyclesLeakNothing) {
  for (int cycle = 0; cycle < 200; ++cycle) {
    init(2 + cycle % 11, 1 + cycle % 5, 1 + cycle % 3);
    if (cycle % 2) workout(cycle);
    ASSERT_EQ(exitAndCount(), 0u) << "cycle " << cycle;
  }
}

TEST_F(InitExit, AnUnusedManagerLeavesNothing) {
  init(kDefaults[0], kDefaults[1], kDefaults[2]);
  EXPECT_EQ(exitAndCount(), 0u);
}

} // namespace
