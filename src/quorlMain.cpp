// The node manager and the Boolean operations of libquorl.
//
// The file reads top to bottom: the manager's data, failure reporting, edges
// and nodes, start-up and shut-down, node lifetime and collection, the unique
// table, variables, if-then-else, restriction and composition,
// quantification, and the selection traversals.

#include "quorlInternal.h"
#include "quorlStack.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

using quorl_detail::badArgument;
using quorl_detail::bucketIndex;
using quorl_detail::creationCounter;
using quorl_detail::creationNumber;
using quorl_detail::growPool;
using quorl_detail::insertInCreationOrder;
using quorl_detail::low32;
using quorl_detail::nodeOK;
using quorl_detail::outOfMemory;
using quorl_detail::saturatingIncrement;
using quorl_detail::onFreshStack;
using quorl_detail::setCreationNumber;
using quorl_detail::skewedBuckets;
using quorl_detail::stackLow;

// ---------------------------------------------------------------------------
// The manager's data
// ---------------------------------------------------------------------------

int32_t quorlBlockSize = 50021;
int32_t quorlIteCacheSize = 500057;
int32_t quorlEAxCacheSize = 100043;

Quorl_NodeTable quorlNodeTable;
Quorl_VariableTable quorlVariableTable;
Quorl_Cache quorlIteCache;
Quorl_Cache quorlEAxCache;
Quorl_CacheHook *quorlCacheList;
Quorl_Node *quorlFreeNodes;
Quorl_Node *quorlFirstNewNode;
Quorl_Node *quorlNewNodes;
Quorl_Node *quorlFreshNodes;
int32_t quorlCount;

Quorl_Edge quorl_termNull;
Quorl_Edge quorl_termTrue;
Quorl_Edge quorl_termFalse;

// The number given to the last node made (see quorlInternal.h).
uint32_t quorl_detail::creationCounter = 0;

// The order epoch (see quorlInternal.h); it only ever grows.
uint64_t quorl_detail::orderEpoch = 1;

// What the reorderings did (quorlReorder.cpp counts), reset by Quorl_Init.
Quorl_ReorderStats quorlReorderStats;

// The unique table's index (see quorlInternal.h).
bool quorl_detail::skewedBuckets = false;

// Set while a reordering runs, and the release of what an extension keeps
// (see quorlInternal.h).
bool quorl_detail::reorderingRuns = false;
void (*quorl_detail::releaseExtensionState)(void) = nullptr;

namespace {

// The client's hooks, all removed by Quorl_Init: the out-of-memory hook
// (Quorl_SetOutOfMemoryHook); the node limit and its handler
// (Quorl_SetNodeLimit) and the work hook with its count of computed-table
// misses (Quorl_SetWorkHook), which Quorl_ITE tests; and the stop test
// that sifting asks (Quorl_SetStopTest).
void (*outOfMemoryHook)(void);
int32_t nodeLimit = INT32_MAX;
void (*limitHandler)(void);
void (*workHook)(void);
int32_t workEvery = INT32_MAX;
int32_t workCountdown = INT32_MAX;
int (*stopTest)(void);

void resetHooks() {
  outOfMemoryHook = nullptr;
  nodeLimit = INT32_MAX;
  limitHandler = nullptr;
  workHook = nullptr;
  workEvery = workCountdown = INT32_MAX;
  stopTest = nullptr;
}

// An index of the variable table by name: open addressing over a power of
// two of slots, each holding a variable index or -1, at most half of them
// used. It gives the same answers as a scan of the table (names are
// distinct) in constant time. It is only an aid: until the table is large
// enough to need it, or when memory for it is missing, look-ups scan.
struct NameIndex {
  int32_t *slots = nullptr;
  uint32_t mask = 0;
  int32_t entries = 0; // variable-table entries it holds
} nameIndex;

void dropNameIndex() {
  free(nameIndex.slots);
  nameIndex = NameIndex();
}

} // namespace

// ---------------------------------------------------------------------------
// Failure reporting
// ---------------------------------------------------------------------------

// An invalid argument: the message on standard output, a pause, exit 1.
[[noreturn]] void quorl_detail::badArgument(const char *message) {
  fwrite(message, 1, strlen(message), stdout);
  fflush(stdout);
  sleep(5);
  exit(1);
}

// Exhausted memory while nodes or variables are added.
[[noreturn]] void quorl_detail::outOfMemory(const char *function, int32_t adding) {
  if (outOfMemoryHook && !reorderingRuns) outOfMemoryHook();
  fprintf(stderr, "\nQUORL (%s): Out of memory error!\n", function);
  fprintf(stderr, "Currently, there exist %d nodes.\n", quorlNodeTable.num + adding);
  exit(1);
}

void Quorl_SetOutOfMemoryHook(void (*hook)(void)) { outOfMemoryHook = hook; }

namespace {

// Exhausted memory at start-up: the message on standard error, exit 1.
[[noreturn]] void initOutOfMemory(const char *message) {
  fwrite(message, 1, strlen(message), stderr);
  exit(1);
}

inline Quorl_Node *constantNode() { return quorl_termTrue.p; }

// The node blocks, the bucket array and the computed tables are read at
// random. For the large ones, ask the system to back them with huge pages,
// which saves most of the address-translation misses of those reads. Only a
// hint: it must come before the first write to the memory, and nothing
// depends on whether the system follows it.
void adviseHugePages(void *memory, size_t bytes) {
#ifdef MADV_HUGEPAGE
  const uintptr_t huge = uintptr_t(2) << 20, page = 4096;
  if (bytes < huge) return;
  uintptr_t begin = (reinterpret_cast<uintptr_t>(memory) + page - 1) & ~(page - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(memory) + bytes) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)memory;
  (void)bytes;
#endif
}

} // namespace

// ---------------------------------------------------------------------------
// Edges and nodes
// ---------------------------------------------------------------------------

Quorl_Bool Quorl_isOK(Quorl_Edge f) { return f.p != nullptr && nodeOK(f.p); }

Quorl_Edge Quorl_GetThen(Quorl_Edge f) {
  return f.p ? f.p->thenEdge : quorl_termNull;
}

Quorl_Edge Quorl_GetElse(Quorl_Edge f) {
  return f.p ? f.p->elseEdge : quorl_termNull;
}

int32_t Quorl_GetVariable(Quorl_Edge f) { return f.p ? f.p->v : 0; }

void Quorl_SelectNode(Quorl_Edge f) {
  if (f.p && f.p->count >= 0) f.p->count = ~f.p->count;
}

void Quorl_DeselectNode(Quorl_Edge f) {
  if (f.p && f.p->count < 0) f.p->count = ~f.p->count;
}

Quorl_Bool Quorl_isSelected(Quorl_Edge f) { return f.p && f.p->count < 0; }

Quorl_Edge Quorl_NOT(Quorl_Edge f) {
  f.mark = f.mark ? 0 : 1;
  return f;
}

Quorl_Edge Quorl_TransferMark(Quorl_Edge f, unsigned char m) {
  f.mark = f.mark != m ? 1 : 0;
  return f;
}

void exchangeEdges(Quorl_Edge &a, Quorl_Edge &b) {
  Quorl_Edge t = a;
  a = b;
  b = t;
}

void complExchangeEdges(Quorl_Edge &a, Quorl_Edge &b) {
  Quorl_Edge t = a;
  a = Quorl_NOT(b);
  b = Quorl_NOT(t);
}

// ---------------------------------------------------------------------------
// Start-up and shut-down
// ---------------------------------------------------------------------------

namespace {

// A settings value below its limit ends the process before anything is
// allocated.
void checkSetting(const char *name, int32_t value, int32_t least) {
  if (value < least) {
    fprintf(stderr, "Quorl_Init: %s is %d, must be at least %d\n", name,
            value, least);
    exit(1);
  }
}

// Threads count fresh node records through list, in address order.
Quorl_Node *threadBlock(Quorl_Node *block, int32_t count) {
  for (int32_t i = 0; i + 1 < count; ++i) block[i].list = &block[i + 1];
  block[count - 1].list = nullptr;
  return block;
}

// Diagram algorithms recurse as deep as there are variables.
void raiseStackLimit() {
  struct rlimit unlimited;
  unlimited.rlim_cur = RLIM_INFINITY;
  unlimited.rlim_max = RLIM_INFINITY;
  if (setrlimit(RLIMIT_STACK, &unlimited) != 0) {
    fputs("ERROR: setrlimit\n", stderr);
    perror("setrlimit");
    exit(1);
  }
}

// The soft limit up to the hard one, when it is lower; a refusal changes
// nothing, since every recursion keeps within the stack it has.
void raiseSoftStackLimit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_STACK, &limit);
}

// Bucket array: slots 1..size-1 hold chains, slot size the constant node.
// calloc gives memory that is already zero, which the system hands out
// without touching it: a large table costs nothing until it is used.
void allocateBuckets() {
  Quorl_NodeTable &nt = quorlNodeTable;
  nt.size = quorlBlockSize;
  nt.table = static_cast<Quorl_Node **>(
      calloc(static_cast<size_t>(nt.size) + 1, sizeof(Quorl_Node *)));
  if (!nt.table) initOutOfMemory("Quorl_Init (Node table): Out of memoy!\n");
  adviseHugePages(nt.table, (static_cast<size_t>(nt.size) + 1) * sizeof(Quorl_Node *));
}

// The variable table with the constant's entry alone.
void startVariableTable() {
  quorlVariableTable.size = 1;
  quorlVariableTable.table =
      static_cast<Quorl_VariableEntry *>(malloc(sizeof(Quorl_VariableEntry)));
  if (!quorlVariableTable.table)
    initOutOfMemory("Quorl_Init (Variable table): Out of memoy!\n");
  char *one = static_cast<char *>(malloc(2));
  if (!one) initOutOfMemory("Quorl_Init (Variable name): Out of memoy!\n");
  one[0] = '1';
  one[1] = '\0';
  quorlVariableTable.table[0].name = one;
  quorlVariableTable.table[0].order = 0;
  quorlVariableTable.table[0].variable = quorl_termNull;
  quorlVariableTable.table[0].flag = 1;
}

// The constant node, outside the node blocks and every chain, in the bucket
// array's last slot; the constant edges lead to it.
Quorl_Node *makeConstantNode() {
  Quorl_Node *c = static_cast<Quorl_Node *>(malloc(sizeof(Quorl_Node)));
  if (!c) initOutOfMemory("Quorl_Init (Constant node): Out of memoy!\n");
  c->prev = c->next = c->list = nullptr;
  c->v = 0;
  c->elseEdge = quorl_termNull;
  c->thenEdge = quorl_termNull;
  c->count = 0;
  quorlNodeTable.table[quorlNodeTable.size] = c;
  quorl_termTrue.p = c;
  quorl_termTrue.mark = 0;
  quorl_termFalse.p = c;
  quorl_termFalse.mark = 1;
  return c;
}

// The first node block, all of it on the free list.
void allocateFirstBlock() {
  Quorl_NodeTable &nt = quorlNodeTable;
  Quorl_Node *block = static_cast<Quorl_Node *>(
      malloc(static_cast<size_t>(quorlBlockSize) * sizeof(Quorl_Node)));
  if (!block) initOutOfMemory("Quorl_Init (Nodes): Out of memoy!\n");
  adviseHugePages(block, static_cast<size_t>(quorlBlockSize) * sizeof(Quorl_Node));
  quorlFreeNodes = block;
  nt.blocktable = static_cast<Quorl_Node **>(malloc(sizeof(Quorl_Node *)));
  if (!nt.blocktable) initOutOfMemory("Quorl_Init (Block table): Out of memoy!\n");
  nt.blocktable[0] = block;
  threadBlock(block, quorlBlockSize);
  nt.blocknumber = 1;
  nt.generated = quorlBlockSize;
}

// Both computed tables, from zeroed memory: every entry's ok is 0 from the
// start. An empty EAx table is allowed (the library never fills it): one
// entry is allocated all the same, so that a null result always means
// failure.
void allocateComputedTables() {
  quorlIteCache.size = quorlIteCacheSize;
  quorlIteCache.overwrite = quorlIteCache.find = quorlIteCache.search = 0;
  Quorl_IteEntry *ite = static_cast<Quorl_IteEntry *>(
      calloc(static_cast<size_t>(quorlIteCacheSize), sizeof(Quorl_IteEntry)));
  if (!ite) initOutOfMemory("Quorl_Init (ITE CACHE): Out of memoy!\n");
  adviseHugePages(ite, static_cast<size_t>(quorlIteCacheSize) * sizeof(Quorl_IteEntry));
  quorlIteCache.table = ite;
  Quorl_AddCache(IteGarbage);

  quorlEAxCache.size = quorlEAxCacheSize;
  quorlEAxCache.overwrite = quorlEAxCache.find = quorlEAxCache.search = 0;
  size_t eaxEntries = quorlEAxCacheSize > 0 ? static_cast<size_t>(quorlEAxCacheSize) : 1;
  Quorl_EAxEntry *eax =
      static_cast<Quorl_EAxEntry *>(calloc(eaxEntries, sizeof(Quorl_EAxEntry)));
  if (!eax) initOutOfMemory("Quorl_Init (EAx CACHE): Out of memoy!\n");
  quorlEAxCache.table = eax;
  Quorl_AddCache(EAxGarbage);
}

} // namespace

namespace {

// Quorl_Init with the given step for the stack limit.
void startManager(void (*stackLimit)()) {
  checkSetting("quorlBlockSize", quorlBlockSize, 2);
  checkSetting("quorlIteCacheSize", quorlIteCacheSize, 1);
  checkSetting("quorlEAxCacheSize", quorlEAxCacheSize, 0);
  stackLimit();
  quorl_detail::forgetThreadStack();
  allocateBuckets();
  startVariableTable();
  Quorl_Node *c = makeConstantNode();

  Quorl_NodeTable &nt = quorlNodeTable;
  nt.numf = nt.max = nt.num = 1;
  nt.foa = nt.compare = nt.add = nt.garbage = 0;
  allocateFirstBlock();

  quorlNewNodes = quorlFirstNewNode = quorlFreshNodes = c;
  quorlCount = 1;
  creationCounter = 0;
  skewedBuckets = false;
  dropNameIndex();
  memset(&quorlReorderStats, 0, sizeof quorlReorderStats);
  quorl_detail::reorderingRuns = false;
  if (quorl_detail::releaseExtensionState) quorl_detail::releaseExtensionState();
  resetHooks();
  quorlCacheList = nullptr;
  allocateComputedTables();
}

} // namespace

void Quorl_Init(void) { startManager(raiseStackLimit); }

void Quorl_InitWithinStackLimit(void) { startManager(raiseSoftStackLimit); }

void Quorl_Exit(void) {
  Quorl_NodeTable &nt = quorlNodeTable;
  free(nt.table[nt.size]);
  for (int32_t i = 0; i < nt.blocknumber; ++i) free(nt.blocktable[i]);
  free(nt.blocktable);
  free(nt.table);
  for (Quorl_CacheHook *h = quorlCacheList; h;) {
    Quorl_CacheHook *next = h->next;
    free(h);
    h = next;
  }
  free(quorlIteCache.table);
  free(quorlEAxCache.table);
  for (int32_t i = 0; i < quorlVariableTable.size; ++i)
    free(quorlVariableTable.table[i].name);
  free(quorlVariableTable.table);
  dropNameIndex();
  if (quorl_detail::releaseExtensionState) quorl_detail::releaseExtensionState();
}

void Quorl_AddCache(void (*gc)(void)) {
  if (!gc) badArgument("ERROR (Quorl_AddCache): gc = NULL!\n");
  Quorl_CacheHook **link = &quorlCacheList;
  while (*link) link = &(*link)->next;
  Quorl_CacheHook *hook =
      static_cast<Quorl_CacheHook *>(malloc(sizeof(Quorl_CacheHook)));
  if (!hook) {
    fputs("Quorl_AddCache: Out of memoy!\n", stdout);
    exit(1);
  }
  *link = hook;
  hook->gc = gc;
  hook->next = nullptr;
}

char *Quorl_About(void) {
  char *s = static_cast<char *>(malloc(sizeof QUORL_VERSION_STRING));
  if (s) memcpy(s, QUORL_VERSION_STRING, sizeof QUORL_VERSION_STRING);
  return s;
}

void IteGarbage() {
  Quorl_IteEntry *t = static_cast<Quorl_IteEntry *>(quorlIteCache.table);
  for (int32_t i = 0; i < quorlIteCache.size; ++i) {
    Quorl_IteEntry &e = t[i];
    if (!e.ok) continue;
    if (!nodeOK(e.f) || !nodeOK(e.g) || !nodeOK(e.h) || !nodeOK(e.result.p))
      e.ok = 0;
  }
}

void EAxGarbage() {
  Quorl_EAxEntry *t = static_cast<Quorl_EAxEntry *>(quorlEAxCache.table);
  for (int32_t i = 0; i < quorlEAxCache.size; ++i) {
    Quorl_EAxEntry &e = t[i];
    if (!e.ok) continue;
    if (!nodeOK(e.f) || !nodeOK(e.result.p)) e.ok = 0;
  }
}

// ---------------------------------------------------------------------------
// Node lifetime and collection
// ---------------------------------------------------------------------------

namespace {

// Gives every node in use a small stamp that keeps its state: obsolete 1,
// alive 2, permanent 0; selected nodes keep their selection. Afterwards the
// current generation is 2.
void renumberGenerations() {
  Quorl_NodeTable &nt = quorlNodeTable;
  for (int32_t i = 0; i < nt.size; ++i) {
    for (Quorl_Node *n = nt.table[i]; n; n = n->next) {
      int32_t c = n->count;
      bool selected = c < 0;
      if (selected) c = ~c;
      if (c != 0) c = c == quorlCount ? 2 : 1;
      n->count = selected ? ~c : c;
    }
  }
  quorlCount = 2;
}

// A selected node is judged by the stamp it had before its selection, and
// keeps its selection: refreshing a diagram that a traversal has marked must
// neither strip permanent nodes of their permanence nor lose the marks that
// Quorl_NodeRepair will clear.
void freshNode(Quorl_Node *n) {
  if (stackLow()) return onFreshStack("Quorl_Fresh", [=] { freshNode(n); });
  if (!n || nodeOK(n)) return;
  if (n->count < 0) {
    int32_t stamp = ~n->count;
    if (stamp == 0 || stamp == quorlCount) return;
    n->count = ~quorlCount;
  } else {
    n->count = quorlCount;
  }
  freshNode(n->elseEdge.p);
  freshNode(n->thenEdge.p);
}

void fortifyNode(Quorl_Node *n) {
  if (stackLow()) return onFreshStack("Quorl_Fortify", [=] { fortifyNode(n); });
  if (!n || n->count == 0) return;
  n->count = 0;
  ++quorlNodeTable.numf;
  fortifyNode(n->elseEdge.p);
  fortifyNode(n->thenEdge.p);
}

} // namespace

void Quorl_IncCounter(void) {
  if (quorlCount == INT32_MAX) renumberGenerations();
  ++quorlCount;
  quorlFreshNodes = quorlNewNodes;
}

void Quorl_Fresh(Quorl_Edge f) { freshNode(f.p); }

void Quorl_Fortify(Quorl_Edge f) { fortifyNode(f.p); }

void Quorl_Garbage(void) {
  if (quorlFirstNewNode == quorlFreshNodes) return;
  saturatingIncrement(quorlNodeTable.garbage);
  for (Quorl_CacheHook *h = quorlCacheList; h; h = h->next) h->gc();

  // Sweep the older part of the new-node list. A selected node is judged by
  // the stamp it had before its selection, so that a collection never frees a
  // permanent or alive node that some traversal has marked.
  while (quorlFirstNewNode != quorlFreshNodes) {
    Quorl_Node *n = quorlFirstNewNode;
    int32_t stamp = n->count < 0 ? ~n->count : n->count;
    if (stamp == 0) {
      quorlFirstNewNode = n->list;
    } else if (stamp == quorlCount) {
      quorlNewNodes->list = n;
      quorlFirstNewNode = n->list;
      quorlNewNodes = n;
    } else {
      n->prev->next = n->next;
      if (n->next) n->next->prev = n->prev;
      quorlFirstNewNode = n->list;
      n->list = quorlFreeNodes;
      quorlFreeNodes = n;
      --quorlNodeTable.num;
    }
  }
}

// ---------------------------------------------------------------------------
// The unique table
// ---------------------------------------------------------------------------

namespace {

// The position that, taken as a node, has its next field exactly on bucket
// slot h, so that the first node of a chain is linked and unlinked like any
// other. Only its next field is ever touched.
inline Quorl_Node *bucketNode(uint32_t h) {
  char *slot = reinterpret_cast<char *>(&quorlNodeTable.table[h]);
  return reinterpret_cast<Quorl_Node *>(slot - offsetof(Quorl_Node, next));
}

// Gives the nodes in use the numbers 1, 2, ... in the order of their current
// numbers, so that the counter can go on without wrapping around. Should the
// memory for that be missing, numbering simply starts again: the numbers
// decide nothing but the order of nodes within a chain.
struct NumberedNode {
  uint32_t number;
  Quorl_Node *node;
};

int byNumber(const void *a, const void *b) {
  uint32_t x = static_cast<const NumberedNode *>(a)->number;
  uint32_t y = static_cast<const NumberedNode *>(b)->number;
  return x < y ? -1 : x > y ? 1 : 0;
}

void renumberCreations() {
  const Quorl_NodeTable &nt = quorlNodeTable;
  NumberedNode *nodes =
      static_cast<NumberedNode *>(malloc(static_cast<size_t>(nt.num) * sizeof(NumberedNode)));
  creationCounter = 0;
  if (!nodes) return;
  size_t k = 0;
  for (int32_t i = 1; i < nt.size; ++i)
    for (Quorl_Node *n = nt.table[i]; n; n = n->next) nodes[k++] = {creationNumber(n), n};
  qsort(nodes, k, sizeof(NumberedNode), byNumber);
  for (size_t i = 0; i < k; ++i) setCreationNumber(nodes[i].node, ++creationCounter);
  free(nodes);
}

inline uint32_t nextCreationNumber() {
  if (creationCounter == UINT32_MAX) renumberCreations();
  return ++creationCounter;
}

} // namespace

// Adds a node block of quorlBlockSize records (at least one) and makes it the
// free list. Should memory run out, nothing has changed (a larger block
// table is harmless) when outOfMemory runs.
void quorl_detail::growPool(const char *function, int32_t adding) {
  Quorl_NodeTable &nt = quorlNodeTable;
  int32_t count = quorlBlockSize < 1 ? 1 : quorlBlockSize;
  Quorl_Node **blocks = static_cast<Quorl_Node **>(realloc(
      nt.blocktable, (static_cast<size_t>(nt.blocknumber) + 1) * sizeof(Quorl_Node *)));
  if (!blocks) outOfMemory(function, adding);
  nt.blocktable = blocks;
  Quorl_Node *block = static_cast<Quorl_Node *>(
      malloc(static_cast<size_t>(count) * sizeof(Quorl_Node)));
  if (!block) outOfMemory(function, adding);
  adviseHugePages(block, static_cast<size_t>(count) * sizeof(Quorl_Node));
  blocks[nt.blocknumber++] = block;
  quorlFreeNodes = threadBlock(block, count);
  nt.generated += count;
}

namespace {

// The remainder by the bucket count.
quorl_detail::Remainder bucketRemainder;

// bucketIndex for the bucket array in use.
inline uint32_t bucketSlot(int32_t v, const Quorl_Node *pf, const Quorl_Node *pt) {
  const uint32_t h = bucketRemainder.of(quorl_detail::bucketSum(v, pf, pt),
                                        static_cast<uint32_t>(quorlNodeTable.size));
  return h == 0 ? 1 : h;
}

// Takes a record from the free list (adding a block when it is empty) and
// puts it into its chain right behind pred and at the tail of the new-node
// list, as the node "if v then pt else pf" of the current generation. The
// pool grows first, so that exhausted memory meets the manager unchanged.
Quorl_Node *addNode(Quorl_Node *pred, int32_t v, Quorl_Edge pf, Quorl_Edge pt) {
  Quorl_NodeTable &nt = quorlNodeTable;
  if (!quorlFreeNodes) growPool("Quorl_FoaNode", 1);
  saturatingIncrement(nt.add);
  ++nt.num;
  if (nt.num > nt.max) nt.max = nt.num;
  // Numbered before it enters a chain: numbering the nodes again (before the
  // counter wraps) reads the number of every node in the chains.
  const uint32_t born = nextCreationNumber();
  Quorl_Node *r = quorlFreeNodes;
  quorlFreeNodes = r->list;

  r->next = pred->next;
  pred->next = r;
  r->prev = pred;
  if (r->next) r->next->prev = r;

  quorlNewNodes->list = r;
  quorlNewNodes = r;

  r->elseEdge = pf;
  r->thenEdge = pt;
  r->v = v;
  r->count = quorlCount;
  setCreationNumber(r, born);
  return r;
}

// Quorl_FoaNode once its arguments are known to be OK.
Quorl_Edge foaNode(int32_t v, Quorl_Edge pf, Quorl_Edge pt) {
  Quorl_NodeTable &nt = quorlNodeTable;
  saturatingIncrement(nt.foa);
  if (pf.p == pt.p && pf.mark == pt.mark) return pf;

  // The then edge of a node never carries a mark: a complement on pt moves
  // onto the result.
  Quorl_Edge result;
  result.mark = 0;
  if (pt.mark) {
    pf.mark = pf.mark ? 0 : 1;
    pt.mark = 0;
    result.mark = 1;
  }

  // Collect when at most one free record is left (the free list holds
  // generated + 1 - num records) and there is something to examine. The test
  // comes before the search, on every call that passes the reduction, for two
  // reasons: a collection unlinks nodes from the chains, so it must not run
  // between the search and the insertion behind the node it stopped at; and
  // a node the search finds must not be freed before it is returned. It is
  // made whether or not the call will need a new node, so that it never sits
  // between those two steps. pf and pt are alive or permanent, so the
  // collection never frees them.
  if (nt.num >= nt.generated && quorlFirstNewNode != quorlFreshNodes)
    Quorl_Garbage();

  // The chain is ordered by variable, largest first, then by creation: pass
  // the larger variables, then look among the nodes of v. pred ends as the
  // node the new one would follow.
  Quorl_Node *pred = bucketNode(bucketSlot(v, pf.p, pt.p));
  Quorl_Node *n = pred->next;
  while (n && n->v > v) {
    saturatingIncrement(nt.compare);
    pred = n;
    n = n->next;
  }
  while (n && n->v == v) {
    if (n->elseEdge.p == pf.p && n->thenEdge.p == pt.p &&
        n->elseEdge.mark == pf.mark && n->thenEdge.mark == pt.mark) {
      if (!nodeOK(n)) freshNode(n);
      result.p = n;
      return result;
    }
    saturatingIncrement(nt.compare);
    pred = n;
    n = n->next;
  }
  result.p = addNode(pred, v, pf, pt);
  return result;
}

} // namespace

Quorl_Edge Quorl_FoaNode(int32_t v, Quorl_Edge pf, Quorl_Edge pt) {
  if (!Quorl_isOK(pf)) badArgument("ERROR (Quorl_FoaNode): Bad pf\n");
  if (!Quorl_isOK(pt)) badArgument("ERROR (Quorl_FoaNode): Bad pt\n");
  return foaNode(v, pf, pt);
}

// ---------------------------------------------------------------------------
// Rebuilding the bucket array (extension)
// ---------------------------------------------------------------------------

namespace {

bool isPrime(int64_t n) {
  if (n < 2) return false;
  if (n % 2 == 0) return n == 2;
  for (int64_t d = 3; d * d <= n; d += 2)
    if (n % d == 0) return false;
  return true;
}

} // namespace

// Puts node n into its chain of the bucket array table (size buckets):
// behind the nodes of larger variables and the older nodes of its own.
void quorl_detail::insertInCreationOrder(Quorl_Node **table, int32_t size, Quorl_Node *n) {
  uint32_t h = bucketIndex(n->v, n->elseEdge.p, n->thenEdge.p, size);
  char *slot = reinterpret_cast<char *>(&table[h]);
  Quorl_Node *pred = reinterpret_cast<Quorl_Node *>(slot - offsetof(Quorl_Node, next));
  const uint32_t born = creationNumber(n);
  for (Quorl_Node *m = pred->next;
       m && (m->v > n->v || (m->v == n->v && creationNumber(m) < born)); m = m->next)
    pred = m;
  n->next = pred->next;
  pred->next = n;
  n->prev = pred;
  if (n->next) n->next->prev = n;
}

int32_t Quorl_NextPrime(int32_t n) {
  // INT32_MAX is prime, so the search always ends within the type.
  int64_t p = n < 2 ? 2 : n;
  while (!isPrime(p)) ++p;
  return static_cast<int32_t>(p);
}

namespace {

// The chains are crowded when the chain a node stands in holds, on average
// over the nodes, more than this many times what an index spreading them
// evenly would give (1 + nodes / buckets; the workloads measured give 1.0 to
// 1.5 with the classic index, multiplexers 2 to 6).
constexpr double kCrowded = 1.75;
// Judged from this many buckets at most, evenly spaced, and only when they
// hold enough nodes for the figure to mean something.
constexpr int32_t kCrowdingSample = 1 << 16;
constexpr double kCrowdingNodes = 1000;

bool chainsCrowded() {
  const Quorl_NodeTable &nt = quorlNodeTable;
  if (nt.num < kCrowdingNodes) return false; // and the buckets stay untouched
  const int32_t step = nt.size / kCrowdingSample + 1;
  double buckets = 0, nodes = 0, squares = 0;
  for (int32_t i = 1; i < nt.size; i += step) {
    double length = 0;
    for (const Quorl_Node *n = nt.table[i]; n; n = n->next) ++length;
    ++buckets;
    nodes += length;
    squares += length * length;
  }
  return nodes >= kCrowdingNodes && squares / nodes > kCrowded * (1 + nodes / buckets);
}

} // namespace

int Quorl_ResizeUniqueTable(int32_t buckets) {
  if (buckets < 2) return -1;
  Quorl_NodeTable &nt = quorlNodeTable;
  const int32_t size = Quorl_NextPrime(buckets);
  Quorl_Node **table = static_cast<Quorl_Node **>(
      calloc(static_cast<size_t>(size) + 1, sizeof(Quorl_Node *)));
  if (!table) return -1;
  adviseHugePages(table, (static_cast<size_t>(size) + 1) * sizeof(Quorl_Node *));
  table[size] = nt.table[nt.size];
  if (!skewedBuckets && chainsCrowded()) skewedBuckets = true;
  for (int32_t i = 1; i < nt.size; ++i) {
    for (Quorl_Node *n = nt.table[i]; n;) {
      Quorl_Node *next = n->next;
      insertInCreationOrder(table, size, n);
      n = next;
    }
  }
  free(nt.table);
  nt.table = table;
  nt.size = size;
  return 0;
}

// ---------------------------------------------------------------------------
// Variables
// ---------------------------------------------------------------------------

namespace {

// The name index is built once the table has this many entries.
constexpr int32_t kIndexedTableSize = 32;

uint32_t nameHash(const char *x) {
  uint32_t h = 2166136261u; // FNV-1a
  for (const unsigned char *c = reinterpret_cast<const unsigned char *>(x); *c; ++c)
    h = (h ^ *c) * 16777619u;
  return h;
}

void indexName(int32_t i) {
  uint32_t k = nameHash(quorlVariableTable.table[i].name) & nameIndex.mask;
  while (nameIndex.slots[k] >= 0) k = (k + 1) & nameIndex.mask;
  nameIndex.slots[k] = i;
}

// Brings the index up to date with the variable table, rebuilding it twice
// as large when it would be more than half full.
void updateNameIndex() {
  const int32_t size = quorlVariableTable.size;
  if (size < kIndexedTableSize) return;
  if (!nameIndex.slots || 2 * static_cast<int64_t>(size) > int64_t(nameIndex.mask) + 1) {
    uint32_t slots = 64;
    while (slots < 4 * static_cast<uint32_t>(size)) slots *= 2;
    dropNameIndex();
    nameIndex.slots = static_cast<int32_t *>(malloc(slots * sizeof(int32_t)));
    if (!nameIndex.slots) return;
    memset(nameIndex.slots, 0xff, slots * sizeof(int32_t));
    nameIndex.mask = slots - 1;
  }
  for (; nameIndex.entries < size; ++nameIndex.entries) indexName(nameIndex.entries);
}

// The index of the entry named x, or -1.
int32_t findVariable(const char *x) {
  const Quorl_VariableTable &vt = quorlVariableTable;
  if (nameIndex.slots && nameIndex.entries == vt.size) {
    for (uint32_t k = nameHash(x) & nameIndex.mask;; k = (k + 1) & nameIndex.mask) {
      int32_t i = nameIndex.slots[k];
      if (i < 0) return -1;
      if (strcmp(vt.table[i].name, x) == 0) return i;
    }
  }
  for (int32_t i = 0; i < vt.size; ++i)
    if (strcmp(vt.table[i].name, x) == 0) return i;
  return -1;
}

} // namespace

// The variable's node is made before its entry counts, and the name copy is
// released when an out-of-memory hook throws there (a longjmp leaves it
// behind): exhausted memory meets the variable table as it was (with room
// for one more entry, which is harmless).
Quorl_Edge Quorl_FoaTerminal(const char *x) {
  if (!x) badArgument("ERROR (Quorl_FoaTerminal): x = NULL!\n");
  int32_t found = findVariable(x);
  if (found >= 0) return quorlVariableTable.table[found].variable;

  Quorl_VariableTable &vt = quorlVariableTable;
  int32_t i = vt.size;
  Quorl_VariableEntry *entries = static_cast<Quorl_VariableEntry *>(realloc(
      vt.table, (static_cast<size_t>(i) + 1) * sizeof(Quorl_VariableEntry)));
  if (!entries) outOfMemory("Quorl_FoaTerminal");
  vt.table = entries;
  size_t length = strlen(x) + 1;
  char *name = static_cast<char *>(malloc(length));
  if (!name) outOfMemory("Quorl_FoaTerminal");
  memcpy(name, x, length);

  Quorl_Edge variable;
  try {
    variable = Quorl_FoaNode(i, quorl_termFalse, quorl_termTrue);
  } catch (...) {
    free(name);
    throw;
  }
  vt.size = i + 1;
  Quorl_VariableEntry &e = vt.table[i];
  e.name = name;
  e.order = vt.table[0].order;
  ++vt.table[0].order;
  ++quorl_detail::orderEpoch;
  e.variable = variable;
  e.variable.p->count = 0;
  ++quorlNodeTable.numf;
  e.flag = 0;
  updateNameIndex();
  return e.variable;
}

Quorl_Edge Quorl_FindTerminal(const char *x) {
  if (!x) badArgument("ERROR (Quorl_FindTerminal): x = NULL!\n");
  int32_t found = findVariable(x);
  return found >= 0 ? quorlVariableTable.table[found].variable : quorl_termNull;
}

const char *Quorl_GetVariableName(Quorl_Edge f) {
  return f.p ? quorlVariableTable.table[f.p->v].name : nullptr;
}

char Quorl_GetVariableChar(Quorl_Edge f) {
  return f.p ? quorlVariableTable.table[f.p->v].name[0] : '\0';
}

const char *Quorl_GetIthVariableName(int32_t i) {
  if (i < 0 || i >= quorlVariableTable.size) return nullptr;
  return quorlVariableTable.table[i].name;
}

int32_t Quorl_GetVariableOrder(Quorl_Edge f) {
  return f.p ? quorlVariableTable.table[f.p->v].order : -1;
}

// ---------------------------------------------------------------------------
// If-then-else
// ---------------------------------------------------------------------------

namespace {

inline int32_t orderOf(int32_t v) { return quorlVariableTable.table[v].order; }

// Node addresses serve as numbers to choose one triple among equivalent
// ones; this is only about addresses, not about the variable order.
inline bool higherAddress(const Quorl_Node *a, const Quorl_Node *b) {
  return reinterpret_cast<uintptr_t>(a) > reinterpret_cast<uintptr_t>(b);
}

// e, with its mark flipped when flip holds.
inline Quorl_Edge flipMarkIf(Quorl_Edge e, bool flip) {
  if (flip) e.mark = e.mark ? 0 : 1;
  return e;
}

// Fetches the fields of a node that the argument checks and the top-variable
// choice read first: its stamp and its variable.
inline void prefetchNode(const Quorl_Node *n) {
  __builtin_prefetch(&n->count);
  __builtin_prefetch(&n->v);
}

// Null arguments are reported before obsolete ones, f before g before h.
inline void checkIteArguments(Quorl_Edge f, Quorl_Edge g, Quorl_Edge h) {
  if (!f.p) badArgument("ERROR (Quorl_ITE): f = NULL!\n");
  if (!g.p) badArgument("ERROR (Quorl_ITE): g = NULL!\n");
  if (!h.p) badArgument("ERROR (Quorl_ITE): h = NULL!\n");
  if (!nodeOK(f.p)) badArgument("ERROR (Quorl_ITE): Bad f\n");
  if (!nodeOK(g.p)) badArgument("ERROR (Quorl_ITE): Bad g\n");
  if (!nodeOK(h.p)) badArgument("ERROR (Quorl_ITE): Bad h\n");
}

// Rewrites (f, g, h) into the standard one of its equivalent triples, so
// that they share one computed-table entry. Each rule is tried once, in this
// order; rules 3 to 5 put the lower of two addresses first.
inline void standardTriple(Quorl_Edge &f, Quorl_Edge &g, Quorl_Edge &h) {
  Quorl_Node *const one = constantNode();
  // 1. ite(f, f, h) = ite(f, 1, h) = f | h;  ite(f, ~f, h) = ite(f, 0, h) = ~f & h
  if (f.p == g.p) {
    g.p = one;
    g.mark = f.mark != g.mark ? 1 : 0;
  }
  // 2. ite(f, g, f) = ite(f, g, 0) = f & g;  ite(f, g, ~f) = ite(f, g, 1) = ~f | g
  if (f.p == h.p) {
    h.p = one;
    h.mark = f.mark == h.mark ? 1 : 0;
  }
  // 3. ite(f, 1, h) = ite(h, 1, f) = f | h;  ite(f, 0, h) = ite(~h, 0, ~f) = ~f & h
  if (g.p == one && higherAddress(f.p, h.p)) {
    if (g.mark == 0)
      exchangeEdges(f, h);
    else
      complExchangeEdges(f, h);
  }
  // 4. ite(f, g, 0) = ite(g, f, 0) = f & g;  ite(f, g, 1) = ite(~g, ~f, 1) = ~f | g
  if (h.p == one && higherAddress(f.p, g.p)) {
    if (h.mark == 1)
      exchangeEdges(f, g);
    else
      complExchangeEdges(f, g);
  }
  // 5. ite(f, g, ~g) = ite(g, f, ~f) = f <-> g
  if (g.p == h.p && g.mark != h.mark && higherAddress(f.p, h.p)) {
    h = Quorl_NOT(f);
    exchangeEdges(f, g);
  }
}

// The cases answered without a look-up; true with the answer in result.
inline bool terminalCase(Quorl_Edge f, Quorl_Edge g, Quorl_Edge h, Quorl_Edge &result) {
  // ite(1, g, h) = g;  ite(0, g, h) = h
  if (f.p == constantNode()) {
    result = f.mark == 0 ? g : h;
    return true;
  }
  if (g.p != h.p) return false;
  // ite(f, g, g) = g
  if (g.mark == h.mark) {
    result = g;
    return true;
  }
  // ite(f, 1, 0) = f;  ite(f, 0, 1) = ~f
  if (g.p == constantNode()) {
    result = flipMarkIf(f, g.mark != 0);
    return true;
  }
  return false;
}

// Leaves f and g without a mark; true when the result of the new triple
// must be complemented to answer the old one.
inline bool normaliseComplements(Quorl_Edge &f, Quorl_Edge &g, Quorl_Edge &h) {
  if (f.mark) {
    // ite(~f, g, h) = ite(f, h, g)
    f.mark = 0;
    if (!h.mark) {
      exchangeEdges(g, h);
      return false;
    }
    // ... = ~ite(f, ~h, ~g), when h carries the mark that g would get
    complExchangeEdges(g, h);
    return true;
  }
  if (g.mark) {
    // ite(f, ~g, h) = ~ite(f, g, ~h)
    g.mark = 0;
    h.mark = h.mark ? 0 : 1;
    return true;
  }
  return false;
}

// The variable of least order among f's and those of g and h that are not
// the constant (f is not the constant here). Equal orders mean the same
// variable.
inline int32_t topVariable(Quorl_Edge f, Quorl_Edge g, Quorl_Edge h) {
  Quorl_Node *const one = constantNode();
  int32_t topF = f.p->v, topG = g.p->v, topH = h.p->v;
  int32_t oF = orderOf(topF), oG = orderOf(topG), oH = orderOf(topH);
  if (oF < oG || g.p == one) return (oF < oH || h.p == one) ? topF : topH;
  return (oH >= oG || h.p == one) ? topG : topH;
}

// The remainder by the computed table's size.
quorl_detail::Remainder iteRemainder;

// The slot of a standard triple in the direct-mapped computed table.
inline Quorl_IteEntry &iteSlot(Quorl_Edge f, Quorl_Edge g, Quorl_Edge h) {
  const uint32_t index = iteRemainder.of((low32(f.p) << 16) + (low32(g.p) << 8) + low32(h.p),
                                         static_cast<uint32_t>(quorlIteCache.size));
  return static_cast<Quorl_IteEntry *>(quorlIteCache.table)[index];
}

Quorl_Edge ite(Quorl_Edge f, Quorl_Edge g, Quorl_Edge h);

// A standard triple that missed the computed table: the cofactors for the
// top variable v, the two recursive calls, the result node and its entry.
// Part of ite, written apart for the stack test on its way (see ite).
inline __attribute__((always_inline)) Quorl_Edge expand(Quorl_Edge f, Quorl_Edge g,
                                                       Quorl_Edge h) {
  // After normalisation only h may carry a mark, which its cofactors
  // inherit.
  const int32_t v = topVariable(f, g, h);
  Quorl_Edge f1 = f, f0 = f, g1 = g, g0 = g, h1 = h, h0 = h;
  if (f.p->v == v) {
    f1 = f.p->thenEdge;
    f0 = f.p->elseEdge;
    prefetchNode(f0.p);
  }
  if (g.p->v == v) {
    g1 = g.p->thenEdge;
    g0 = g.p->elseEdge;
    prefetchNode(g0.p);
  }
  if (h.p->v == v) {
    h1 = flipMarkIf(h.p->thenEdge, h.mark != 0);
    h0 = flipMarkIf(h.p->elseEdge, h.mark != 0);
    prefetchNode(h0.p);
  }
  // The prefetches above fetch the else side's nodes, read only after the
  // whole then side, so that their misses overlap with that work.
  Quorl_Edge t = ite(f1, g1, h1);
  Quorl_Edge e = ite(f0, g0, h0);
  Quorl_Edge r = foaNode(v, e, t);

  // The slot is taken as it is now: the recursion or a collection may have
  // written or cleared it since the look-up.
  Quorl_IteEntry &slot = iteSlot(f, g, h);
  if (slot.ok)
    saturatingIncrement(quorlIteCache.overwrite);
  else
    slot.ok = 1;
  slot.f = f.p;
  slot.g = g.p;
  slot.h = h.p;
  slot.hmark = h.mark;
  slot.result = r;
  return r;
}

Quorl_Edge ite(Quorl_Edge f, Quorl_Edge g, Quorl_Edge h) {
  checkIteArguments(f, g, h);
  standardTriple(f, g, h);
  Quorl_Edge result;
  if (terminalCase(f, g, h, result)) return result;
  const bool complement = normaliseComplements(f, g, h);

  saturatingIncrement(quorlIteCache.search);
  {
    Quorl_IteEntry &e = iteSlot(f, g, h);
    if (e.ok && e.f == f.p && e.g == g.p && e.h == h.p && e.hmark == h.mark) {
      saturatingIncrement(quorlIteCache.find);
      freshNode(e.result.p);
      return flipMarkIf(e.result, complement);
    }
  }

  // The client's node limit is tested here, where nothing of this call has
  // been written yet, so that its handler may abandon the operation; the
  // work hook at the same point.
  if (quorlNodeTable.num >= nodeLimit && limitHandler) limitHandler();
  if (--workCountdown <= 0) {
    workCountdown = workEvery;
    if (workHook) workHook();
  }

  // Only a miss recurses, so only a miss tests the stack.
  const Quorl_Edge r =
      stackLow() ? onFreshStack("Quorl_ITE", [=] { return expand(f, g, h); }) : expand(f, g, h);
  return flipMarkIf(r, complement);
}

} // namespace

Quorl_Edge Quorl_ITE(Quorl_Edge f, Quorl_Edge g, Quorl_Edge h) {
  return ite(f, g, h);
}

void Quorl_SetNodeLimit(int32_t limit, void (*reached)(void)) {
  nodeLimit = reached ? limit : INT32_MAX;
  limitHandler = reached;
}

void Quorl_SetWorkHook(int32_t every, void (*work)(void)) {
  if (work && every < 1) badArgument("ERROR (Quorl_SetWorkHook): Bad every\n");
  workHook = work;
  workEvery = work ? every : INT32_MAX;
  workCountdown = workEvery;
}

void Quorl_SetStopTest(int (*stop)(void)) { stopTest = stop; }

bool quorl_detail::stopRequested() { return stopTest && stopTest() != 0; }

// ---------------------------------------------------------------------------
// Restriction and composition
// ---------------------------------------------------------------------------

namespace {

// An index outside the variable table is refused, but only for a
// non-constant f: a constant is returned unchanged whatever v is, without
// reading the table.
inline bool validIndex(int32_t v) {
  return v >= 0 && v < quorlVariableTable.size;
}

Quorl_Edge restrictRec(Quorl_Edge f, int32_t v, bool value) {
  if (stackLow()) return onFreshStack("Quorl_Restrict", [=] { return restrictRec(f, v, value); });
  if (!Quorl_isOK(f)) badArgument("ERROR (Quorl_Restrict): Bad f\n");
  if (f.p == constantNode()) return f;
  int32_t top = f.p->v;
  if (orderOf(top) > orderOf(v)) return f;
  if (top == v)
    return Quorl_TransferMark(value ? f.p->thenEdge : f.p->elseEdge, f.mark);
  Quorl_Edge e = restrictRec(f.p->elseEdge, v, value);
  Quorl_Edge t = restrictRec(f.p->thenEdge, v, value);
  return Quorl_TransferMark(foaNode(top, e, t), f.mark);
}

// The levels above v are combined through ITE on the level's variable, not
// by building the node directly: g may depend on variables above v, and only
// ITE keeps the result ordered then.
Quorl_Edge composeRec(Quorl_Edge f, int32_t v, Quorl_Edge g) {
  if (stackLow()) return onFreshStack("Quorl_Compose", [=] { return composeRec(f, v, g); });
  if (!Quorl_isOK(f)) badArgument("ERROR (Quorl_Compose): Bad f\n");
  if (f.p == constantNode()) return f;
  int32_t top = f.p->v;
  if (orderOf(top) > orderOf(v)) return f;
  if (top == v) {
    Quorl_Edge t = f.p->thenEdge;
    Quorl_Edge e = f.p->elseEdge;
    return Quorl_TransferMark(ite(g, t, e), f.mark);
  }
  Quorl_Edge e = composeRec(f.p->elseEdge, v, g);
  Quorl_Edge t = composeRec(f.p->thenEdge, v, g);
  Quorl_Edge x = quorlVariableTable.table[top].variable;
  return Quorl_TransferMark(ite(x, t, e), f.mark);
}

} // namespace

Quorl_Edge Quorl_Restrict(Quorl_Edge f, int32_t v, Quorl_Bool value) {
  if (!Quorl_isOK(f)) badArgument("ERROR (Quorl_Restrict): Bad f\n");
  if (f.p == constantNode()) return f;
  if (!validIndex(v)) badArgument("ERROR (Quorl_Restrict): Bad v\n");
  return restrictRec(f, v, value != 0);
}

Quorl_Edge Quorl_Compose(Quorl_Edge f, int32_t v, Quorl_Edge g) {
  if (!Quorl_isOK(f)) badArgument("ERROR (Quorl_Compose): Bad f\n");
  if (f.p == constantNode()) return f;
  if (!validIndex(v)) badArgument("ERROR (Quorl_Compose): Bad v\n");
  return composeRec(f, v, g);
}

// ---------------------------------------------------------------------------
// Quantification
// ---------------------------------------------------------------------------

namespace {

// Existential (exists) or universal quantification of f over v. The mark of
// f is pushed into both cofactors, since quantification does not commute
// with complement.
Quorl_Edge quantify(Quorl_Edge f, int32_t v, bool exists) {
  if (stackLow())
    return onFreshStack(exists ? "Quorl_E" : "Quorl_A", [=] { return quantify(f, v, exists); });
  if (!Quorl_isOK(f))
    badArgument(exists ? "ERROR (Quorl_E): Bad f\n" : "ERROR (Quorl_A): Bad f\n");
  if (f.p == constantNode()) return f;
  int32_t top = f.p->v;
  if (orderOf(top) > orderOf(v)) return f;
  if (top == v) {
    Quorl_Edge t = Quorl_TransferMark(f.p->thenEdge, f.mark);
    Quorl_Edge e = Quorl_TransferMark(f.p->elseEdge, f.mark);
    return exists ? ite(t, quorl_termTrue, e) : ite(t, e, quorl_termFalse);
  }
  Quorl_Edge e = quantify(Quorl_TransferMark(f.p->elseEdge, f.mark), v, exists);
  Quorl_Edge t = quantify(Quorl_TransferMark(f.p->thenEdge, f.mark), v, exists);
  return ite(quorlVariableTable.table[top].variable, t, e);
}

} // namespace

Quorl_Edge Quorl_E(Quorl_Edge f, int32_t v) {
  if (!Quorl_isOK(f)) badArgument("ERROR (Quorl_E): Bad f\n");
  if (f.p == constantNode()) return f;
  if (!validIndex(v)) badArgument("ERROR (Quorl_E): Bad v\n");
  return quantify(f, v, true);
}

Quorl_Edge Quorl_A(Quorl_Edge f, int32_t v) {
  if (!Quorl_isOK(f)) badArgument("ERROR (Quorl_A): Bad f\n");
  if (f.p == constantNode()) return f;
  if (!validIndex(v)) badArgument("ERROR (Quorl_A): Bad v\n");
  return quantify(f, v, false);
}

// ---------------------------------------------------------------------------
// Selection traversals
// ---------------------------------------------------------------------------

void Quorl_NodeSelect(Quorl_Edge f) {
  if (stackLow()) return onFreshStack("Quorl_NodeSelect", [=] { Quorl_NodeSelect(f); });
  if (!f.p) return;
  Quorl_SelectNode(f);
  Quorl_Edge e = f.p->elseEdge;
  if (e.p && !Quorl_isSelected(e)) Quorl_NodeSelect(e);
  Quorl_Edge t = f.p->thenEdge;
  if (t.p && !Quorl_isSelected(t)) Quorl_NodeSelect(t);
}

void Quorl_NodeRepair(Quorl_Edge f) {
  if (stackLow()) return onFreshStack("Quorl_NodeRepair", [=] { Quorl_NodeRepair(f); });
  if (!f.p) return;
  Quorl_DeselectNode(f);
  Quorl_Edge e = f.p->elseEdge;
  if (e.p && Quorl_isSelected(e)) Quorl_NodeRepair(e);
  Quorl_Edge t = f.p->thenEdge;
  if (t.p && Quorl_isSelected(t)) Quorl_NodeRepair(t);
}
