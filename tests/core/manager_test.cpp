// Start-up, restart and shut-down of the manager; the purge registry and the
// purge functions of the two computed tables.
#include "coreFixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace quorl_core;

namespace {

struct Settings {
  int32_t block, ite, eax;
};

// Every global as Quorl_Init leaves it for these settings.
void expectFreshManager(const Settings &s) {
  const Quorl_NodeTable &nt = quorlNodeTable;
  Quorl_Node *one = quorl_termTrue.p;
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(quorl_termTrue, edge(one, 0));
  EXPECT_EQ(quorl_termFalse, edge(one, 1));
  EXPECT_EQ(quorl_termNull, edge(nullptr, 0));
  EXPECT_EQ(one->v, 0);
  EXPECT_EQ(one->elseEdge, quorl_termNull);
  EXPECT_EQ(one->thenEdge, quorl_termNull);
  EXPECT_EQ(one->count, 0);

  EXPECT_EQ(nt.size, s.block);
  EXPECT_EQ(counters(), (Counters{s.block, 1, 1, 1, 0, 0, 0, 0, s.block, 1}));
  EXPECT_EQ(std::count(nt.table, nt.table + nt.size, nullptr), nt.size);
  EXPECT_EQ(nt.table[nt.size], one);

  // The free list is the first block, threaded in address order.
  ASSERT_NE(nt.blocktable, nullptr);
  Quorl_Node *block = nt.blocktable[0];
  EXPECT_EQ(quorlFreeNodes, block);
  int32_t threaded = 0;
  for (Quorl_Node *n = quorlFreeNodes; n && threaded <= s.block; n = n->list) {
    if (n != block + threaded) break;
    ++threaded;
  }
  EXPECT_EQ(threaded, s.block);
  EXPECT_EQ(block[s.block - 1].list, nullptr);

  EXPECT_EQ(quorlFirstNewNode, one);
  EXPECT_EQ(quorlNewNodes, one);
  EXPECT_EQ(quorlFreshNodes, one);
  EXPECT_EQ(quorlCount, 1);

  ASSERT_EQ(quorlVariableTable.size, 1);
  const Quorl_VariableEntry &c = quorlVariableTable.table[0];
  EXPECT_STREQ(c.name, "1");
  EXPECT_EQ(c.order, 0);
  EXPECT_EQ(c.variable, quorl_termNull);
  EXPECT_EQ(c.flag, 1);

  struct {
    const Quorl_Cache &cache;
    int32_t size;
    size_t entryBytes, okOffset;
  } caches[] = {
      {quorlIteCache, s.ite, sizeof(Quorl_IteEntry), offsetof(Quorl_IteEntry, ok)},
      {quorlEAxCache, s.eax, sizeof(Quorl_EAxEntry), offsetof(Quorl_EAxEntry, ok)},
  };
  for (const auto &k : caches) {
    EXPECT_EQ(k.cache.size, k.size);
    EXPECT_EQ(k.cache.search, 0);
    EXPECT_EQ(k.cache.find, 0);
    EXPECT_EQ(k.cache.overwrite, 0);
    const unsigned char *bytes = static_cast<const unsigned char *>(k.cache.table);
    int32_t valid = 0;
    for (int32_t i = 0; i < k.size; ++i)
      valid += bytes[i * k.entryBytes + k.okOffset] != 0;
    EXPECT_EQ(valid, 0);
  }

  ASSERT_NE(quorlCacheList, nullptr);
  EXPECT_EQ(quorlCacheList->gc, &IteGarbage);
  ASSERT_NE(quorlCacheList->next, nullptr);
  EXPECT_EQ(quorlCacheList->next->gc, &EAxGarbage);
  EXPECT_EQ(quorlCacheList->next->next, nullptr);
  EXPECT_QUORL_INVARIANTS();
}

int clientPurges = 0;
void countPurge() { ++clientPurges; }

// Leaves a well-used manager behind: variables, nodes of two generations,
// a collection, every cache entry marked valid and a client purge function,
// so that the next start-up meets reused memory.
void useManager() {
  Quorl_Edge x = Quorl_FoaTerminal("x");
  Quorl_Edge y = Quorl_FoaTerminal("y");
  Quorl_Edge n = Quorl_FoaNode(1, quorl_termFalse, y);
  Quorl_AddCache(countPurge);
  Quorl_IncCounter();
  Quorl_Fresh(n);
  Quorl_FoaNode(1, y, quorl_termTrue);
  Quorl_IncCounter();
  Quorl_Garbage();
  Quorl_ITE(x, y, quorl_termFalse);
  auto *ite = static_cast<Quorl_IteEntry *>(quorlIteCache.table);
  for (int32_t i = 0; i < quorlIteCache.size; ++i) ite[i].ok = 1;
  auto *eax = static_cast<Quorl_EAxEntry *>(quorlEAxCache.table);
  for (int32_t i = 0; i < quorlEAxCache.size; ++i) eax[i].ok = 1;
}

} // namespace

using ManagerState = Manager;

// The defaults, the smallest accepted settings and other small ones, each
// started after a used manager was shut down.
TEST_F(ManagerState, InitSetsEveryGlobalAfreshFromTheCurrentSettings) {
  expectFreshManager({kDefaultBlock, kDefaultIte, kDefaultEAx});
  const Settings table[] = {
      {2, 1, 0}, {2, 1, 1}, {5, 7, 3}, {3, 2, 11}, {kDefaultBlock, kDefaultIte, kDefaultEAx}};
  for (const Settings &s : table) {
    SCOPED_TRACE(testing::Message() << "block " << s.block << ", ite " << s.ite
                                    << ", eax " << s.eax);
    useManager();
    restart(s.block, s.ite, s.eax);
    expectFreshManager(s);
  }
  // A purge function of an earlier manager is gone with it.
  clientPurges = 0;
  Quorl_FoaTerminal("a");
  Quorl_FoaNode(1, quorl_termFalse, Quorl_FoaTerminal("b"));
  Quorl_IncCounter();
  Quorl_Garbage();
  EXPECT_EQ(Quorl_NodeTableGarbage(), 1);
  EXPECT_EQ(clientPurges, 0);
}

TEST_F(ManagerState, AboutReturnsAFreshCopyOfTheVersion) {
  char *a = Quorl_About();
  char *b = Quorl_About();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_STREQ(a, "1.0");
  EXPECT_STREQ(b, "1.0");
  EXPECT_STREQ(a, QUORL_VERSION_STRING);
  EXPECT_EQ(std::to_string(QUORL_VERSION_MAJOR) + "." + std::to_string(QUORL_VERSION_MINOR), a);
  EXPECT_EQ(QUORL_VERSION_PATCH, 0);
  free(a);
  free(b);
}

// ---------------------------------------------------------------------------
// The purge registry
// ---------------------------------------------------------------------------

namespace {

std::string purgeLog;
bool tablesPurgedFirst = false;

// Notes whether both computed tables had forgotten their entry 0 (which
// mentions an obsolete node) by the time the client's function ran.
void purgeA() {
  purgeLog += 'A';
  tablesPurgedFirst = static_cast<Quorl_IteEntry *>(quorlIteCache.table)[0].ok == 0 &&
                      static_cast<Quorl_EAxEntry *>(quorlEAxCache.table)[0].ok == 0;
}
void purgeB() { purgeLog += 'B'; }

std::vector<void (*)()> registry() {
  std::vector<void (*)()> gcs;
  for (Quorl_CacheHook *h = quorlCacheList; h; h = h->next) gcs.push_back(h->gc);
  return gcs;
}

} // namespace

using PurgeRegistry = LargePool;

TEST_F(PurgeRegistry, CollectionsRunTheTablesPurgesThenClientsInRegistrationOrder) {
  Quorl_AddCache(purgeA);
  Quorl_AddCache(purgeB);
  Quorl_AddCache(purgeA);
  EXPECT_EQ(registry(), (std::vector<void (*)()>{IteGarbage, EAxGarbage, purgeA,
                                                 purgeB, purgeA}));
  purgeLog.clear();
  Quorl_Garbage(); // nothing older than the boundary yet
  Quorl_IncCounter();
  Quorl_Garbage(); // head and boundary are both the constant node
  EXPECT_EQ(purgeLog, "");
  EXPECT_EQ(Quorl_NodeTableGarbage(), 0);

  Quorl_FoaTerminal("x");
  Quorl_Edge y = Quorl_FoaTerminal("y");
  Quorl_Edge old = Quorl_FoaNode(1, quorl_termFalse, y);
  Quorl_IncCounter();
  Quorl_FoaNode(1, y, quorl_termTrue);
  Quorl_IncCounter();
  auto &ite = static_cast<Quorl_IteEntry *>(quorlIteCache.table)[0];
  ite = {old.p, y.p, y.p, y, 0, 1};
  auto &eax = static_cast<Quorl_EAxEntry *>(quorlEAxCache.table)[0];
  eax = {old.p, 1, y, 1};
  Quorl_Garbage();
  EXPECT_EQ(purgeLog, "ABA");
  EXPECT_TRUE(tablesPurgedFirst);
  EXPECT_EQ(Quorl_NodeTableGarbage(), 1);
  Quorl_Garbage(); // right after a collection: nothing to do
  EXPECT_EQ(purgeLog, "ABA");
  EXPECT_EQ(Quorl_NodeTableGarbage(), 1);
  EXPECT_QUORL_INVARIANTS();
}

TEST_F(PurgeRegistry, AFunctionRegisteredBeforeInitDoesNotSurviveIt) {
  Quorl_Exit();
  quorlCacheList = nullptr; // as in a process that has started no manager
  Quorl_AddCache(purgeB);
  Quorl_CacheHook *early = quorlCacheList;
  ASSERT_NE(early, nullptr);
  Quorl_Init();
  free(early); // the registry forgot it; the record is the test's to release
  EXPECT_EQ(registry(), (std::vector<void (*)()>{IteGarbage, EAxGarbage}));
  purgeLog.clear();
  Quorl_FoaTerminal("x");
  Quorl_FoaNode(1, quorl_termFalse, Quorl_FoaTerminal("y"));
  Quorl_IncCounter();
  Quorl_Garbage();
  EXPECT_EQ(Quorl_NodeTableGarbage(), 1);
  EXPECT_EQ(purgeLog, "");
}

// ---------------------------------------------------------------------------
// The purge functions, on entries filled by hand
// ---------------------------------------------------------------------------

namespace {

enum State { kPermanent, kAlive, kObsolete, kSelected, kNone };

struct Nodes {
  Quorl_Node *of[4];
};

// A node of each state: a variable's (permanent), one made in this
// generation, one of the generation before, and a selected alive one.
Nodes nodesOfEachState() {
  Quorl_Edge x = Quorl_FoaTerminal("x");
  Quorl_Edge y = Quorl_FoaTerminal("y");
  Quorl_Edge obsolete = Quorl_FoaNode(1, quorl_termFalse, y);
  Quorl_IncCounter();
  Quorl_Edge alive = Quorl_FoaNode(1, y, quorl_termTrue);
  Quorl_Edge selected = Quorl_FoaNode(1, quorl_termTrue, y);
  Quorl_SelectNode(selected);
  return {{x.p, alive.p, obsolete.p, selected.p}};
}

} // namespace

TEST_F(PurgeRegistry, IteGarbageForgetsEntriesThatMentionANodeNotOK) {
  Nodes n = nodesOfEachState();
  struct Row {
    State f, g, h, result;
    unsigned char hmark, resultMark, okBefore, okAfter;
  };
  const Row rows[] = {
      {kPermanent, kPermanent, kPermanent, kPermanent, 0, 0, 1, 1},
      {kAlive, kAlive, kAlive, kAlive, 1, 1, 1, 1}, // marks play no part
      {kPermanent, kAlive, kPermanent, kAlive, 0, 1, 1, 1},
      {kAlive, kAlive, kAlive, kObsolete, 0, 0, 1, 0}, // only the result
      {kAlive, kAlive, kObsolete, kAlive, 1, 0, 1, 0}, // only h
      {kAlive, kObsolete, kAlive, kAlive, 0, 0, 1, 0}, // only g
      {kObsolete, kAlive, kAlive, kAlive, 0, 0, 1, 0}, // only f
      {kPermanent, kPermanent, kPermanent, kSelected, 0, 0, 1, 0},
      {kSelected, kPermanent, kPermanent, kPermanent, 0, 0, 1, 0},
      {kNone, kNone, kNone, kNone, 0, 0, 0, 0}, // invalid: never read
  };
  auto *t = static_cast<Quorl_IteEntry *>(quorlIteCache.table);
  auto p = [&](State s) { return s == kNone ? nullptr : n.of[s]; };
  const size_t k = std::size(rows);
  ASSERT_LE(k, static_cast<size_t>(quorlIteCache.size));
  for (size_t i = 0; i < k; ++i) {
    const Row &r = rows[i];
    t[i] = {p(r.f), p(r.g), p(r.h), edge(p(r.result), r.resultMark), r.hmark, r.okBefore};
  }
  std::vector<Quorl_IteEntry> before(t, t + k);
  IteGarbage();
  for (size_t i = 0; i < k; ++i) {
    SCOPED_TRACE(testing::Message() << "entry " << i);
    EXPECT_EQ(t[i].ok, rows[i].okAfter);
    // Only ok changes.
    EXPECT_EQ(t[i].f, before[i].f);
    EXPECT_EQ(t[i].g, before[i].g);
    EXPECT_EQ(t[i].h, before[i].h);
    EXPECT_EQ(t[i].result, before[i].result);
    EXPECT_EQ(t[i].hmark, before[i].hmark);
  }
  // However far the generation advances, a permanent entry stays.
  for (int i = 0; i < 5; ++i) Quorl_IncCounter();
  IteGarbage();
  EXPECT_EQ(t[0].ok, 1);
  EXPECT_EQ(t[1].ok, 0);
  Quorl_DeselectNode(edge(n.of[kSelected]));
}

TEST_F(PurgeRegistry, EAxGarbageForgetsEntriesThatMentionANodeNotOK) {
  Nodes n = nodesOfEachState();
  struct Row {
    State f, result;
    unsigned char okBefore, okAfter;
  };
  const Row rows[] = {
      {kPermanent, kPermanent, 1, 1}, {kAlive, kPermanent, 1, 1},
      {kPermanent, kAlive, 1, 1},     {kObsolete, kPermanent, 1, 0},
      {kPermanent, kObsolete, 1, 0},  {kSelected, kAlive, 1, 0},
      {kAlive, kSelected, 1, 0},      {kNone, kNone, 0, 0},
  };
  auto *t = static_cast<Quorl_EAxEntry *>(quorlEAxCache.table);
  auto p = [&](State s) { return s == kNone ? nullptr : n.of[s]; };
  const size_t k = std::size(rows);
  ASSERT_LE(k, static_cast<size_t>(quorlEAxCache.size));
  for (size_t i = 0; i < k; ++i)
    t[i] = {p(rows[i].f), 7, edge(p(rows[i].result), 1), rows[i].okBefore};
  EAxGarbage();
  for (size_t i = 0; i < k; ++i) {
    SCOPED_TRACE(testing::Message() << "entry " << i);
    EXPECT_EQ(t[i].ok, rows[i].okAfter);
    EXPECT_EQ(t[i].f, p(rows[i].f));
    EXPECT_EQ(t[i].result, edge(p(rows[i].result), 1));
  }
  Quorl_DeselectNode(edge(n.of[kSelected]));
}
