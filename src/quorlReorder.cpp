// Dynamic variable reordering: swaps of adjacent levels in place, sifting,
// and moving variables to given levels (quorl.h, "Extensions: variable
// reordering").
//
// A reordering lasts one call. It first reclaims every node that is neither
// permanent nor reachable from the edges the caller keeps (a new generation
// in which only those are refreshed, then a collection). Then it takes every
// node in use out of the unique table's chains and files it in a table of
// its own variable, a level table, with a reference count: one for each
// parent, one for each kept edge, and one more for a permanent node, which
// never dies. A swap rewrites nodes within these tables; a node whose count
// drops to zero dies at once, and with it whatever only it kept. At the end
// every node goes back into the chains of the unique table and onto the
// new-node list, and the manager is as consistent as after any other call.
//
// The fields of a node in use, during a reordering:
//   next   the link of its level table's chain (the chains of the unique
//          table are empty until the end)
//   list   its reference count
//   prev   the link of the short work lists of one swap (and, while the
//          interactions of the variables are worked out, a number)
//   count  its stamp, as always: 0 (permanent) or quorlCount (alive)
// and, in the four bytes behind count, whether this reordering made it.
// A node that dies gets an obsolete stamp. If it was there when the
// reordering began, it waits on a list of its own, linked through list,
// until the purge registry has run; only then does it join the free list, so
// that no computed table can mention a reused record. A node made by this
// reordering has never been seen by a computed table: its record goes back
// onto the free list at once, while it is still in the cache, and the next
// node made takes it.
//
// The file reads: the statistics, the node limit and the client's groups of
// variables, the level tables, the reordering itself (start, find or add,
// release, swap, sifting, groups of symmetric variables, moving to given
// levels, end), the upkeep of the client's groups, and the exported
// functions.

#include "quorlInternal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using quorl_detail::badArgument;
using quorl_detail::creationCounter;
using quorl_detail::creationNumber;
using quorl_detail::growPool;
using quorl_detail::insertInCreationOrder;
using quorl_detail::nodeOK;
using quorl_detail::outOfMemory;
using quorl_detail::saturatingIncrement;
using quorl_detail::setCreationNumber;

// The client's groups of variables (Quorl_GroupVariables): groupOf[v] is
// the number of variable v's group, 0 for none (and for every variable at
// or beyond groupCapacity). The members of a group always lie at adjacent
// levels. Their memory goes when the manager ends or starts again
// (releaseExtensionState).
namespace {
int32_t *groupOf;
int32_t groupCapacity;
int32_t groupsMade; // the last number given
int32_t groupCount; // groups that exist

inline int32_t groupOfVar(int32_t v) { return v < groupCapacity ? groupOf[v] : 0; }

void releaseGroups() {
  free(groupOf);
  groupOf = nullptr;
  groupCapacity = groupsMade = groupCount = 0;
}
} // namespace

namespace {

using Clock = std::chrono::steady_clock;

// Memory for the tables of one reordering; exhausted memory ends the process
// as it does when nodes are added.
template <class T> T *allocateZeroed(size_t count, const char *function) {
  T *p = static_cast<T *>(calloc(count ? count : 1, sizeof(T)));
  if (!p) outOfMemory(function);
  return p;
}

// ---------------------------------------------------------------------------
// Reference counts, kept in a node's list field
// ---------------------------------------------------------------------------

// The steps of a swap, each made for every node that moves, are inlined
// into it.
#define QUORL_HOT inline __attribute__((always_inline))

inline uintptr_t refs(const Quorl_Node *n) {
  uintptr_t r;
  memcpy(&r, &n->list, sizeof r);
  return r;
}

inline void setRefs(Quorl_Node *n, uintptr_t r) { memcpy(&n->list, &r, sizeof r); }

inline void addRef(Quorl_Node *n) { setRefs(n, refs(n) + 1); }

// Whether a node was made by this reordering, in the four bytes that the
// record's alignment leaves free behind count (no field lies there); set
// for every node when the reordering starts.
constexpr size_t kMadeHereOffset = offsetof(Quorl_Node, count) + sizeof(int32_t);
static_assert(kMadeHereOffset + sizeof(uint32_t) <= sizeof(Quorl_Node),
              "a node record has four free bytes behind its stamp");

inline bool madeHere(const Quorl_Node *n) {
  uint32_t m;
  memcpy(&m, reinterpret_cast<const char *>(n) + kMadeHereOffset, sizeof m);
  return m != 0;
}

inline void setMadeHere(Quorl_Node *n, uint32_t m) {
  memcpy(reinterpret_cast<char *>(n) + kMadeHereOffset, &m, sizeof m);
}

// Quorl_TransferMark within a swap, without a call across the library's
// interface.
inline Quorl_Edge withMark(Quorl_Edge f, unsigned char m) {
  f.mark = f.mark != m ? 1 : 0;
  return f;
}

// The constant node's count: it never reaches zero.
constexpr uintptr_t kPinned = uintptr_t(1) << 60;

// A variable's own node: "if v then 1 else 0".
inline bool isProjection(const Quorl_Node *n) {
  return n->thenEdge.p == quorl_termTrue.p && n->elseEdge.p == quorl_termTrue.p;
}

// ---------------------------------------------------------------------------
// Level tables
// ---------------------------------------------------------------------------

// The nodes of one variable, hashed on their two successors into a power of
// two of slots, chained through next.
struct LevelTable {
  Quorl_Node **slots;
  uint32_t slotCount;
  uint32_t shift; // 64 - log2(slotCount)
  int32_t keys;   // nodes in the table
};

constexpr uint32_t kMinSlots = 4;

inline uint32_t slotIndex(const LevelTable &t, Quorl_Edge e, Quorl_Edge th) {
  uint64_t a = reinterpret_cast<uintptr_t>(e.p) | e.mark;
  uint64_t b = reinterpret_cast<uintptr_t>(th.p);
  uint64_t h = (a * 0x9E3779B97F4A7C15ull + b) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<uint32_t>(h >> t.shift);
}

inline Quorl_Node **slotOf(LevelTable &t, const Quorl_Node *n) {
  return &t.slots[slotIndex(t, n->elseEdge, n->thenEdge)];
}

void allocateSlots(LevelTable &t, uint32_t count, const char *function) {
  t.slots = allocateZeroed<Quorl_Node *>(count, function);
  t.slotCount = count;
  t.shift = 64 - static_cast<uint32_t>(__builtin_ctz(count));
}

// Rehashes the table into count slots (a power of two).
void resizeTable(LevelTable &t, uint32_t count, const char *function) {
  Quorl_Node **old = t.slots;
  uint32_t oldCount = t.slotCount;
  allocateSlots(t, count, function);
  for (uint32_t s = 0; s < oldCount; ++s) {
    for (Quorl_Node *n = old[s]; n;) {
      Quorl_Node *next = n->next;
      Quorl_Node **slot = slotOf(t, n);
      n->next = *slot;
      *slot = n;
      n = next;
    }
  }
  free(old);
}

// Keeps between a quarter of a node and one node per slot on average: a
// swap visits every slot of the upper level, a look-up walks one chain,
// and a removal walks to the node it removes (with up to two a slot, those
// walks took a tenth of c499's sifting more). Shrinking waits for a
// quarter, so that a level that grows and shrinks again as a variable
// passes it is not rehashed at every swap.
void growIfFull(LevelTable &t, const char *function) {
  if (static_cast<uint32_t>(t.keys) > t.slotCount) resizeTable(t, t.slotCount * 2, function);
}

void shrinkIfSparse(LevelTable &t, const char *function) {
  if (t.slotCount > kMinSlots && static_cast<uint32_t>(t.keys) < t.slotCount / 4) {
    uint32_t count = t.slotCount;
    while (count > kMinSlots && static_cast<uint32_t>(t.keys) < count / 2) count /= 2;
    resizeTable(t, count, function);
  }
}

void insertNode(LevelTable &t, Quorl_Node *n, const char *function) {
  Quorl_Node **slot = slotOf(t, n);
  n->next = *slot;
  *slot = n;
  ++t.keys;
  growIfFull(t, function);
}

void removeNode(LevelTable &t, Quorl_Node *n) {
  Quorl_Node **link = slotOf(t, n);
  while (*link != n) link = &(*link)->next;
  *link = n->next;
  --t.keys;
}

// ---------------------------------------------------------------------------
// One reordering
// ---------------------------------------------------------------------------

class Reordering {
public:
  Reordering(const char *function, const Quorl_Edge *keep, int32_t nkeep);
  ~Reordering();
  Reordering(const Reordering &) = delete;
  Reordering &operator=(const Reordering &) = delete;

  void swap(int32_t level);
  void sift(const Quorl_SiftOptions &options);
  void moveToLevels(const int32_t *vars, int32_t count);

private:
  const char *function_; // the exported function, for messages
  int32_t nvars_;
  LevelTable *tables_;   // by variable index, 1 .. nvars_
  int32_t *varAt_;       // the variable index at each level
  // Row v - 1 holds a bit w - 1 for each variable w that some kept function
  // depends on together with v; swaps of variables that do not interact
  // change no node.
  uint64_t *interact_ = nullptr;
  size_t rowWords_ = 0;
  // Without interact_: variables joined by a node of one with a successor
  // at the other share a component (component_[v], a variable of it); two
  // variables interact only if they share one.
  int32_t *component_ = nullptr;
  int32_t *componentSize_ = nullptr; // variables in the component led by v
  int64_t live_ = 0;     // nodes in the level tables
  int64_t peak_ = 0;     // the most there were
  int64_t made_ = 0;     // nodes made since the counters were synchronised
  int64_t madeInCall_ = 0; // nodes made by this reordering
  int32_t stamp_;        // quorlCount, the stamp of alive nodes
  Quorl_Node *reclaimed_ = nullptr; // dead, waiting for the purge registry
  Quorl_Node *lastReclaimed_ = nullptr;
  int64_t reclaimedCount_ = 0;
  int64_t swaps_ = 0;
  Clock::time_point start_;
  // For the time limit: how long filing the nodes took (the end puts every
  // node back, which takes about as long a node), and the nodes at both
  // levels of every swap that changed nodes.
  double filingSeconds_ = 0;
  int64_t filed_ = 0;
  int64_t swapped_ = 0;

  int32_t levelOf(int32_t v) const { return quorlVariableTable.table[v].order; }
  void reclaimUnkept(const Quorl_Edge *keep, int32_t nkeep);
  void fileNodes();
  void countReferences(const Quorl_Edge *keep, int32_t nkeep);
  void computeInteractions();
  void findComponents();
  bool interacts(int32_t v, int32_t w) const {
    if (!interact_) return component_[v] == component_[w];
    size_t bit = static_cast<size_t>(w - 1);
    return interact_[static_cast<size_t>(v - 1) * rowWords_ + bit / 64] >> (bit % 64) & 1;
  }
  int64_t shrinkable(int32_t v) const { return tables_[v].keys - 1; }
  void reclaim(Quorl_Node *n);
  void recycle();
  Quorl_Node *takeRecord();
  Quorl_Node *refill();
  Quorl_Edge findOrAdd(int32_t v, Quorl_Edge e, Quorl_Edge t, bool permanent);
  void release(Quorl_Node *n);
  void bury(Quorl_Node *n);
  void rewrite(Quorl_Node *n, int32_t x, int32_t y);
  void syncCounters();
  uint32_t nextCreationNumber();
  void renumberCreations();
  void relinkIntoUniqueTable();

  // Sifting.
  struct Limits;
  struct Block;
  struct Best;
  bool siftPass(const Quorl_SiftOptions &options, Limits &limits);
  Block siftGroup(int32_t g, const Quorl_SiftOptions &options, Limits &limits);
  void moveDown(Block &b);
  void moveUp(Block &b);
  bool interactsWith(const Block &b, int32_t w) const;
  int64_t shrinkable(const Block &b) const;
  void siftDown(Block &b, Best &best, const Quorl_SiftOptions &options, Limits &limits);
  void siftUp(Block &b, Best &best, const Quorl_SiftOptions &options, Limits &limits);
  bool limitReached(Limits &limits, int64_t swaps, int64_t nodes) const;
  int64_t nodesOf(int32_t top, int32_t size) const;
  bool record(const Block &b, Best &best, const Quorl_SiftOptions &options) const;

  // The groups of a sifting pass: leader_[v] is the top member of v's
  // group, groupSize_[v] the size of the group v leads; moves of whole
  // groups keep both valid.
  int32_t *leader_ = nullptr;
  int32_t *groupSize_ = nullptr;
  int32_t groupSizeAt(int32_t level) const { return groupSize_[leader_[varAt_[level]]]; }
  bool formGroups(bool symmetry);
  void joinAt(int32_t level);
  bool symmetricAt(int32_t level);
};

// An invalid argument of the exported function: "ERROR (function): what".
[[noreturn]] void fail(const char *function, const char *what) {
  char message[128];
  snprintf(message, sizeof message, "ERROR (%s): %s\n", function, what);
  badArgument(message);
}

// Starting: the collection, then every node in use filed in its level table
// with its reference count.
Reordering::Reordering(const char *function, const Quorl_Edge *keep, int32_t nkeep)
    : function_(function), nvars_(quorlVariableTable.size - 1), start_(Clock::now()) {
  quorl_detail::reorderingRuns = true;
  reclaimUnkept(keep, nkeep);
  stamp_ = quorlCount;
  tables_ = allocateZeroed<LevelTable>(static_cast<size_t>(nvars_) + 1, function_);
  for (int32_t v = 1; v <= nvars_; ++v) allocateSlots(tables_[v], kMinSlots, function_);
  varAt_ = allocateZeroed<int32_t>(static_cast<size_t>(nvars_), function_);
  for (int32_t v = 1; v <= nvars_; ++v) varAt_[levelOf(v)] = v;
  const Clock::time_point filing = Clock::now();
  fileNodes();
  countReferences(keep, nkeep);
  filingSeconds_ = std::chrono::duration<double>(Clock::now() - filing).count();
  filed_ = live_;
  computeInteractions();
  peak_ = live_;
  syncCounters();
  quorlReorderStats.sizeBefore = quorlNodeTable.num;
}

void Reordering::reclaimUnkept(const Quorl_Edge *keep, int32_t nkeep) {
  Quorl_IncCounter();
  for (int32_t i = 0; i < nkeep; ++i) Quorl_Fresh(keep[i]);
  Quorl_Garbage();
}

// Takes every node out of the chains of the unique table. The collection
// leaves the last node of its sweep unexamined; if that one is not OK, its
// successors may be gone already, so it is reclaimed without looking at
// them.
void Reordering::fileNodes() {
  Quorl_NodeTable &nt = quorlNodeTable;
  for (int32_t h = 0; h < nt.size; ++h) {
    Quorl_Node *n = nt.table[h];
    nt.table[h] = nullptr;
    while (n) {
      Quorl_Node *next = n->next;
      if (n->count < 0) fail(function_, "Selected node");
      if (nodeOK(n)) {
        setRefs(n, n->count == 0 ? 1 : 0);
        setMadeHere(n, 0);
        insertNode(tables_[n->v], n, function_);
        ++live_;
      } else {
        reclaim(n);
      }
      n = next;
    }
  }
}

void Reordering::countReferences(const Quorl_Edge *keep, int32_t nkeep) {
  setRefs(quorl_termTrue.p, kPinned);
  for (int32_t v = 1; v <= nvars_; ++v) {
    const LevelTable &t = tables_[v];
    for (uint32_t s = 0; s < t.slotCount; ++s)
      for (Quorl_Node *n = t.slots[s]; n; n = n->next) {
        addRef(n->elseEdge.p);
        addRef(n->thenEdge.p);
      }
  }
  for (int32_t i = 0; i < nkeep; ++i)
    if (keep[i].p) addRef(keep[i].p);
}

// The support of every node, bottom-up, as a row of bits; the nodes are
// numbered through prev for the time being. The supports of the nodes that
// have no parent (the kept and the permanent ones) give the interactions:
// every other node's support lies within one of theirs.
//
// That takes a row of nvars bits per variable and per node: with many
// variables (a wide gate's hundred thousand, say) more than the nodes
// themselves many times over. Beyond a few times the nodes' own memory
// (and 64 MiB), only the components of variables joined through nodes are
// found (component_), and any two variables of one component are taken to
// interact: the swaps are the same, only some shortcuts are lost.
void Reordering::computeInteractions() {
  rowWords_ = (static_cast<size_t>(nvars_) + 63) / 64;
  size_t count = static_cast<size_t>(live_);
  const double bytes = (double(nvars_) + double(count)) * double(rowWords_) * sizeof(uint64_t);
  const double allowed = std::max(64.0 * 1024 * 1024, 8.0 * double(count) * sizeof(Quorl_Node));
  if (bytes > allowed) {
    findComponents();
    return;
  }
  interact_ = allocateZeroed<uint64_t>(static_cast<size_t>(nvars_) * rowWords_, function_);
  uint64_t *support = allocateZeroed<uint64_t>(count * rowWords_, function_);
  unsigned char *hasParent = allocateZeroed<unsigned char>(count, function_);
  Quorl_Node *one = quorl_termTrue.p;
  auto rowOf = [](const Quorl_Node *n) {
    uintptr_t r;
    memcpy(&r, &n->prev, sizeof r);
    return static_cast<size_t>(r);
  };
  size_t row = 0;
  for (int32_t level = nvars_ - 1; level >= 0; --level) {
    int32_t v = varAt_[level];
    const LevelTable &t = tables_[v];
    for (uint32_t s = 0; s < t.slotCount; ++s)
      for (Quorl_Node *n = t.slots[s]; n; n = n->next, ++row) {
        uintptr_t r = row;
        memcpy(&n->prev, &r, sizeof r);
        uint64_t *own = support + row * rowWords_;
        own[static_cast<size_t>(v - 1) / 64] |= uint64_t(1) << ((v - 1) % 64);
        for (const Quorl_Node *child : {n->elseEdge.p, n->thenEdge.p}) {
          if (child == one) continue;
          size_t c = rowOf(child);
          hasParent[c] = 1;
          for (size_t w = 0; w < rowWords_; ++w) own[w] |= support[c * rowWords_ + w];
        }
      }
  }
  for (size_t r = 0; r < count; ++r) {
    if (hasParent[r]) continue;
    const uint64_t *own = support + r * rowWords_;
    for (size_t w = 0; w < rowWords_; ++w)
      for (uint64_t bits = own[w]; bits; bits &= bits - 1) {
        size_t v = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
        for (size_t k = 0; k < rowWords_; ++k) interact_[v * rowWords_ + k] |= own[k];
      }
  }
  free(hasParent);
  free(support);
}

// Union-find over the variables, by the successors of every node.
void Reordering::findComponents() {
  component_ = allocateZeroed<int32_t>(static_cast<size_t>(nvars_) + 1, function_);
  componentSize_ = allocateZeroed<int32_t>(static_cast<size_t>(nvars_) + 1, function_);
  for (int32_t v = 1; v <= nvars_; ++v) component_[v] = v;
  auto find = [this](int32_t v) {
    while (component_[v] != v) v = component_[v] = component_[component_[v]];
    return v;
  };
  Quorl_Node *one = quorl_termTrue.p;
  for (int32_t v = 1; v <= nvars_; ++v) {
    const LevelTable &t = tables_[v];
    for (uint32_t s = 0; s < t.slotCount; ++s)
      for (const Quorl_Node *n = t.slots[s]; n; n = n->next)
        for (const Quorl_Node *child : {n->elseEdge.p, n->thenEdge.p})
          if (child != one) {
            int32_t a = find(v), b = find(child->v);
            if (a != b) component_[std::max(a, b)] = std::min(a, b);
          }
  }
  for (int32_t v = 1; v <= nvars_; ++v) ++componentSize_[component_[v] = find(v)];
}

// A node that has left its level table waits for the purge registry with an
// obsolete stamp (quorlCount is at least 2 after the collection).
void Reordering::reclaim(Quorl_Node *n) {
  n->count = stamp_ - 1;
  n->list = reclaimed_;
  if (!reclaimed_) lastReclaimed_ = n;
  reclaimed_ = n;
  ++reclaimedCount_;
}

// The counters of the unique table follow the level tables: num counts the
// nodes in use and the constant node, max the most there were, add the
// nodes made. During a reordering they are brought up to date before
// anything outside this file reads them.
void Reordering::syncCounters() {
  Quorl_NodeTable &nt = quorlNodeTable;
  nt.num = static_cast<int32_t>(live_ + 1);
  if (peak_ + 1 > nt.max) nt.max = static_cast<int32_t>(peak_ + 1);
  int64_t add = int64_t(nt.add) + made_;
  nt.add = add > INT32_MAX ? INT32_MAX : static_cast<int32_t>(add);
  made_ = 0;
}

// The purge registry runs, so that no computed table mentions a reclaimed
// node any more, and the reclaimed nodes join the free list. It counts as a
// collection.
void Reordering::recycle() {
  saturatingIncrement(quorlNodeTable.garbage);
  for (Quorl_CacheHook *h = quorlCacheList; h; h = h->next) h->gc();
  lastReclaimed_->list = quorlFreeNodes;
  quorlFreeNodes = reclaimed_;
  reclaimed_ = lastReclaimed_ = nullptr;
  reclaimedCount_ = 0;
}

// A node made by a swap, or rewritten into a node of another variable, is
// numbered as made now: the nodes of one variable stand in a chain of the
// unique table in the order of their creation numbers. Should the counter
// run out, the nodes in use are numbered again from 1, in their order.
QUORL_HOT uint32_t Reordering::nextCreationNumber() {
  if (creationCounter == UINT32_MAX) renumberCreations();
  return ++creationCounter;
}

void Reordering::renumberCreations() {
  struct Numbered {
    uint32_t number;
    Quorl_Node *node;
  };
  size_t count = static_cast<size_t>(live_), k = 0;
  Numbered *nodes = allocateZeroed<Numbered>(count, function_);
  for (int32_t v = 1; v <= nvars_; ++v)
    for (uint32_t s = 0; s < tables_[v].slotCount; ++s)
      for (Quorl_Node *n = tables_[v].slots[s]; n; n = n->next)
        nodes[k++] = {creationNumber(n), n};
  std::sort(nodes, nodes + k,
            [](const Numbered &a, const Numbered &b) { return a.number < b.number; });
  creationCounter = 0;
  for (size_t i = 0; i < k; ++i) setCreationNumber(nodes[i].node, ++creationCounter);
  free(nodes);
}

// A record for a new node, from the free list; the next one is fetched
// while this one is filled, since free records are cold.
QUORL_HOT Quorl_Node *Reordering::takeRecord() {
  Quorl_Node *r = quorlFreeNodes ? quorlFreeNodes : refill();
  quorlFreeNodes = r->list;
  if (quorlFreeNodes) __builtin_prefetch(quorlFreeNodes, 1);
  return r;
}

// The free list is empty: the reclaimed nodes are recycled once they number
// an eighth of the computed tables' entries that the purge visits (at least
// kRecycleAt), so that a purge costs about eight entries a record, less than
// the cache misses of a cold record that reusing these recently used ones
// saves; otherwise the pool grows.
constexpr int64_t kRecycleAt = 1024;

Quorl_Node *Reordering::refill() {
  int64_t tables = int64_t(quorlIteCache.size) + quorlEAxCache.size;
  if (reclaimedCount_ > 0 && reclaimedCount_ >= std::max(kRecycleAt, tables / 8))
    recycle();
  if (!quorlFreeNodes) {
    syncCounters();
    growPool(function_);
  }
  return quorlFreeNodes;
}

// The edge of "if v then t else e" in the level table of v, which holds one
// reference more for the caller. A node found below a permanent parent
// becomes permanent, a node made there is permanent; their successors are
// the parent's descendants, permanent already.
QUORL_HOT Quorl_Edge Reordering::findOrAdd(int32_t v, Quorl_Edge e, Quorl_Edge t,
                                          bool permanent) {
  if (e.p == t.p && e.mark == t.mark) {
    addRef(e.p);
    return e;
  }
  unsigned char mark = t.mark;
  e = withMark(e, mark);
  t.mark = 0;

  LevelTable &table = tables_[v];
  Quorl_Node **slot = &table.slots[slotIndex(table, e, t)];
  for (Quorl_Node *n = *slot; n; n = n->next) {
    if (n->elseEdge.p == e.p && n->elseEdge.mark == e.mark && n->thenEdge.p == t.p) {
      addRef(n);
      if (permanent && n->count != 0) {
        n->count = 0;
        ++quorlNodeTable.numf;
        addRef(n);
      }
      return Quorl_Edge{n, mark};
    }
  }

  Quorl_Node *r = takeRecord();
  setCreationNumber(r, nextCreationNumber());
  r->v = v;
  r->elseEdge = e;
  r->thenEdge = t;
  r->count = permanent ? 0 : stamp_;
  setMadeHere(r, 1);
  if (permanent) ++quorlNodeTable.numf;
  setRefs(r, permanent ? 2 : 1);
  addRef(e.p);
  addRef(t.p);
  r->next = *slot;
  *slot = r;
  ++table.keys;
  growIfFull(table, function_);
  ++made_;
  ++madeInCall_;
  if (++live_ > peak_) peak_ = live_;
  return Quorl_Edge{r, mark};
}

// Drops one reference to n.
QUORL_HOT void Reordering::release(Quorl_Node *n) {
  uintptr_t r = refs(n) - 1;
  setRefs(n, r);
  if (r == 0) bury(n);
}

// Drops one reference to a successor of a dying node; true when that was
// the last.
inline bool lastReference(Quorl_Node *n) {
  uintptr_t r = refs(n) - 1;
  setRefs(n, r);
  return r == 0;
}

// n has no references left: it dies, and so do the nodes below it that only
// it kept; they are taken through a work list linked through prev.
void Reordering::bury(Quorl_Node *n) {
  Quorl_Node *work = nullptr;
  for (;;) {
    removeNode(tables_[n->v], n);
    --live_;
    Quorl_Node *e = n->elseEdge.p, *t = n->thenEdge.p;
    if (madeHere(n)) {
      n->count = stamp_ - 1;
      n->list = quorlFreeNodes;
      quorlFreeNodes = n;
    } else {
      reclaim(n);
    }
    if (lastReference(e)) {
      e->prev = work;
      work = e;
    }
    if (lastReference(t)) {
      t->prev = work;
      work = t;
    }
    if (!work) return;
    n = work;
    work = n->prev;
  }
}

// Node n of x, whose successors depend on y (the variable just below), is
// rewritten in place into a node of y with successors of x:
//   x ? (y ? f11 : f10) : (y ? f01 : f00) = y ? (x ? f11 : f01) : (x ? f10 : f00).
// The new successors are referenced before the old ones are released, so
// that nothing they share dies on the way. The then edge of n stays without
// a mark, since f11 comes from n's then side, which has none.
QUORL_HOT void Reordering::rewrite(Quorl_Node *n, int32_t x, int32_t y) {
  Quorl_Edge f1 = n->thenEdge, f0 = n->elseEdge;
  Quorl_Edge f11 = f1, f10 = f1, f01 = f0, f00 = f0;
  if (f1.p->v == y) {
    f11 = f1.p->thenEdge;
    f10 = f1.p->elseEdge;
  }
  if (f0.p->v == y) {
    f01 = withMark(f0.p->thenEdge, f0.mark);
    f00 = withMark(f0.p->elseEdge, f0.mark);
  }
  // The grandchildren's counts are written when a new node takes them:
  // fetch them while the look-ups run.
  __builtin_prefetch(&f11.p->list, 1);
  __builtin_prefetch(&f10.p->list, 1);
  __builtin_prefetch(&f01.p->list, 1);
  __builtin_prefetch(&f00.p->list, 1);
  bool permanent = n->count == 0;
  Quorl_Edge t = findOrAdd(x, f01, f11, permanent);
  Quorl_Edge e = findOrAdd(x, f00, f10, permanent);
  release(f1.p);
  release(f0.p);
  n->v = y;
  n->thenEdge = t;
  n->elseEdge = e;
  setCreationNumber(n, nextCreationNumber());
  insertNode(tables_[y], n, function_);
}

// Exchanges the variables at level and level + 1. The nodes of the upper
// variable x that depend on the lower one y leave x's table first (through a
// work list linked through prev), so that looking up x's new nodes meets
// only the nodes of x that stay.
void Reordering::swap(int32_t level) {
  int32_t x = varAt_[level], y = varAt_[level + 1];
  varAt_[level] = y;
  varAt_[level + 1] = x;
  quorlVariableTable.table[x].order = level + 1;
  quorlVariableTable.table[y].order = level;
  ++swaps_;
  ++quorl_detail::orderEpoch;
  if (!interacts(x, y)) return;
  LevelTable &tx = tables_[x];
  swapped_ += tx.keys + tables_[y].keys;
  Quorl_Node *moving = nullptr;
  for (uint32_t s = 0; s < tx.slotCount; ++s) {
    Quorl_Node **link = &tx.slots[s];
    while (Quorl_Node *n = *link) {
      if (n->thenEdge.p->v == y || n->elseEdge.p->v == y) {
        *link = n->next;
        --tx.keys;
        n->prev = moving;
        moving = n;
      } else {
        link = &n->next;
      }
    }
  }
  while (moving) {
    Quorl_Node *n = moving;
    moving = n->prev;
    // The next node's successors are read first by its rewrite.
    if (moving) {
      __builtin_prefetch(moving->thenEdge.p);
      __builtin_prefetch(moving->elseEdge.p);
    }
    rewrite(n, x, y);
  }
  shrinkIfSparse(tx, function_);
  shrinkIfSparse(tables_[y], function_);
}

// ---------------------------------------------------------------------------
// Sifting
// ---------------------------------------------------------------------------

// Converging passes end after a pass that made more nodes than this for
// each node it saved (see sift).
constexpr int64_t kMadePerNodeSaved = 1000;

// The swap and time limits of one call.
struct Reordering::Limits {
  int64_t maxSwaps;
  double maxSeconds;
  Clock::time_point start;
  int64_t swapsAtStart;
  Clock::time_point moving = Clock::now(); // the first move
  int64_t swappedAtStart = 0;
  bool reached = false;
  // Reached by the time limit or the stop test rather than the swaps: no
  // time is left to bring a variable back (moving it back past large
  // levels can take as long as moving it there).
  bool outOfTime = false;
};

// Sifting (Rudell) moves blocks of adjacent levels: the groups of one pass.
// Each variable in turn, those with the most nodes first, goes with its
// group to the nearer end of the order, then to the farther one, past
// whole groups, and comes back to the level where the nodes in use were
// fewest. A direction ends early once the nodes exceed maxGrowth times the
// fewest seen. Converging, passes go on while they still make the diagrams
// smaller.
void Reordering::sift(const Quorl_SiftOptions &options) {
  // The time limit counts from the start of the call: the collection and
  // the filing of the nodes take their share of it.
  Limits limits{options.maxSwaps, options.maxSeconds, start_, swaps_};
  limits.swappedAtStart = swapped_;
  leader_ = allocateZeroed<int32_t>(static_cast<size_t>(nvars_) + 1, function_);
  groupSize_ = allocateZeroed<int32_t>(static_cast<size_t>(nvars_) + 1, function_);
  // With symmetry, converging passes alternate between plain and grouped
  // ones, plain first, and end when a pass of each kind has made nothing
  // smaller since the last that did. A pass that makes nothing smaller
  // leaves the order as it was, and a grouped pass that finds no groups is
  // a plain one. (Grouped first, c17 ends a node larger than plain sifting
  // leaves it, and c2670 at 3,583 nodes instead of 3,812; plain passes
  // alone leave c2670 at 5,585.)
  //
  // The passes after the first plain and the first grouped one refine an
  // order those have mostly settled: each variable may let the nodes grow
  // half as much. (From the second pass on, a 24-bit adder ended at 742
  // nodes instead of 172: its grouped pass needs the room.) And a pass
  // that made more than kMadePerNodeSaved nodes for each node it saved ends
  // the passes, unless it was a plain one and groups form for the grouped
  // one next (a 64-bit adder's plain pass saves 1 % of its nodes, the
  // grouped one after it 86 %). On the circuits of ../shared/circuits this
  // leaves every final size as it was, with up to a third fewer swaps
  // (c499 4,861 -> 3,339, c2670 313,000 -> 264,058).
  Quorl_SiftOptions pass = options;
  if (options.converge) pass.symmetry = 0;
  bool plainFailed = false, groupedFailed = !options.symmetry;
  int passes = 0;
  for (;;) {
    const int64_t before = live_, madeBefore = madeInCall_;
    bool grouped = siftPass(pass, limits);
    if (!options.converge || limits.reached) break;
    if (++passes == 2) pass.maxGrowth = 1 + (options.maxGrowth - 1) / 2;
    const int64_t saved = before - live_;
    if (saved > 0 && saved * kMadePerNodeSaved < madeInCall_ - madeBefore) {
      if (pass.symmetry || !options.symmetry || !formGroups(true)) break;
      plainFailed = true;
      groupedFailed = false;
    } else if (saved > 0) {
      plainFailed = false;
      groupedFailed = !options.symmetry;
    } else if (grouped) {
      groupedFailed = true;
    } else {
      plainFailed = groupedFailed = true;
    }
    if (plainFailed && groupedFailed) break;
    if (options.symmetry) pass.symmetry = !pass.symmetry;
  }
}

// A group is a block of levels; leader_ and groupSize_ describe it.
struct Reordering::Block {
  int32_t top, size; // levels top .. top + size - 1
};

// Returns whether the pass found a group of more than one variable.
bool Reordering::siftPass(const Quorl_SiftOptions &options, Limits &limits) {
  if (nvars_ < 2) return false;
  bool grouped = formGroups(options.symmetry != 0);
  int32_t *vars = allocateZeroed<int32_t>(static_cast<size_t>(nvars_), function_);
  for (int32_t v = 1; v <= nvars_; ++v) vars[v - 1] = v;
  // Largest levels first; equal ones nearer the root first.
  std::sort(vars, vars + nvars_, [this](int32_t u, int32_t w) {
    if (tables_[u].keys != tables_[w].keys) return tables_[u].keys > tables_[w].keys;
    return levelOf(u) < levelOf(w);
  });
  int32_t count = options.maxVariables > 0 && options.maxVariables < nvars_
                      ? options.maxVariables : nvars_;
  unsigned char *sifted = allocateZeroed<unsigned char>(static_cast<size_t>(nvars_) + 1, function_);
  for (int32_t k = 0; k < count && !limits.reached; ++k) {
    if (sifted[vars[k]]) continue;
    Block b = siftGroup(leader_[vars[k]], options, limits);
    for (int32_t level = b.top; level < b.top + b.size; ++level) sifted[varAt_[level]] = 1;
  }
  free(sifted);
  free(vars);
  return grouped;
}

// The fewest nodes seen while one group moves, and its top level then.
struct Reordering::Best {
  int64_t size;
  int32_t level;
};

// The group led by g, from where it is; returns the block it ends in.
Reordering::Block Reordering::siftGroup(int32_t g, const Quorl_SiftOptions &options,
                                        Limits &limits) {
  Block b{levelOf(g), groupSize_[g]};
  // A variable that no other variable interacts with changes no node
  // wherever it goes.
  if (!interact_ && b.size == 1 && componentSize_[component_[g]] == 1) return b;
  Best best{live_, b.top};
  if (b.top > nvars_ - b.top - b.size) {
    siftDown(b, best, options, limits);
    siftUp(b, best, options, limits);
  } else {
    siftUp(b, best, options, limits);
    siftDown(b, best, options, limits);
  }
  // Back to the best level, whatever the swap limit says; out of time, the
  // variable stays where it is, which is as valid an order.
  if (limits.outOfTime) return b;
  while (b.top < best.level) moveDown(b);
  while (b.top > best.level) moveUp(b);
  return b;
}

// The group b changes places with the group below it, or above it; the
// order within each stays. Moving n levels past m costs n * m swaps.
void Reordering::moveDown(Block &b) {
  int32_t past = groupSizeAt(b.top + b.size);
  for (int32_t j = 0; j < past; ++j)
    for (int32_t level = b.top + b.size + j - 1; level >= b.top + j; --level) swap(level);
  b.top += past;
}

void Reordering::moveUp(Block &b) {
  int32_t past = groupSizeAt(b.top - 1);
  Block above{b.top - past, past};
  b.top -= past;
  for (int32_t j = 0; j < b.size; ++j)
    for (int32_t level = above.top + past + j - 1; level >= above.top + j; --level) swap(level);
}

bool Reordering::interactsWith(const Block &b, int32_t w) const {
  // The members of a group share a component (they interact).
  if (!interact_) return component_[varAt_[b.top]] == component_[w];
  for (int32_t level = b.top; level < b.top + b.size; ++level)
    if (interacts(varAt_[level], w)) return true;
  return false;
}

// The nodes at levels top .. top + size - 1.
int64_t Reordering::nodesOf(int32_t top, int32_t size) const {
  int64_t n = 0;
  for (int32_t level = top; level < top + size; ++level) n += tables_[varAt_[level]].keys;
  return n;
}

int64_t Reordering::shrinkable(const Block &b) const {
  int64_t n = 0;
  for (int32_t level = b.top; level < b.top + b.size; ++level) n += shrinkable(varAt_[level]);
  return n;
}

// Moving b down changes only its own levels and those of the variables
// below it that interact with it, and each level keeps at least its
// variable's own node: so the nodes in use cannot fall below live_ - below
// - what b's levels could lose, where below sums what the interacting
// levels below b could lose. Once that bound reaches the best size, or no
// interacting variable is left below (moving past the others changes no
// node), going on cannot help.
void Reordering::siftDown(Block &b, Best &best, const Quorl_SiftOptions &options,
                          Limits &limits) {
  int64_t below = 0;
  int32_t interacting = 0;
  for (int32_t level = b.top + b.size; level < nvars_; ++level)
    if (interactsWith(b, varAt_[level])) {
      below += shrinkable(varAt_[level]);
      ++interacting;
    }
  while (interacting > 0 && live_ - below - shrinkable(b) < best.size &&
         !limitReached(limits, int64_t(b.size) * groupSizeAt(b.top + b.size),
                       groupSizeAt(b.top + b.size) * nodesOf(b.top, b.size) +
                           b.size * nodesOf(b.top + b.size, groupSizeAt(b.top + b.size)))) {
    for (int32_t level = b.top + b.size; level < b.top + b.size + groupSizeAt(b.top + b.size);
         ++level)
      if (interactsWith(b, varAt_[level])) {
        below -= shrinkable(varAt_[level]);
        --interacting;
      }
    moveDown(b);
    if (!record(b, best, options)) break;
  }
}

// The same upwards, with what the interacting levels above b could lose.
void Reordering::siftUp(Block &b, Best &best, const Quorl_SiftOptions &options,
                        Limits &limits) {
  int64_t above = 0;
  int32_t interacting = 0;
  for (int32_t level = 0; level < b.top; ++level)
    if (interactsWith(b, varAt_[level])) {
      above += shrinkable(varAt_[level]);
      ++interacting;
    }
  while (interacting > 0 && live_ - above - shrinkable(b) < best.size &&
         !limitReached(limits, int64_t(b.size) * groupSizeAt(b.top - 1),
                       groupSizeAt(b.top - 1) * nodesOf(b.top, b.size) +
                           b.size * nodesOf(b.top - groupSizeAt(b.top - 1), groupSizeAt(b.top - 1)))) {
    for (int32_t level = b.top - groupSizeAt(b.top - 1); level < b.top; ++level)
      if (interactsWith(b, varAt_[level])) {
        above -= shrinkable(varAt_[level]);
        --interacting;
      }
    moveUp(b);
    if (!record(b, best, options)) break;
  }
}

// True once the limits are reached or the client's stop test says so, or
// when a move of the given swaps would pass the swap limit. A move of
// large levels can take long, and so can the end of the call: with a time
// limit, the next move is made only if it and the end fit into what is
// left, as the swaps so far (nodes swapped a second) and the filing of the
// nodes at the start (nodes a second) let it be foreseen. nodes are those
// at the levels of the move's swaps, summed over the swaps.
bool Reordering::limitReached(Limits &limits, int64_t swaps, int64_t nodes) const {
  if (limits.reached) return true;
  bool outOfTime = quorl_detail::stopRequested();
  if (!outOfTime && limits.maxSeconds > 0) {
    const Clock::time_point now = Clock::now();
    const int64_t swapped = swapped_ - limits.swappedAtStart;
    double ahead = filed_ > 0 ? filingSeconds_ * double(live_) / double(filed_) : 0;
    if (swapped > 0)
      ahead += std::chrono::duration<double>(now - limits.moving).count() * double(nodes) / double(swapped);
    outOfTime = std::chrono::duration<double>(now - limits.start).count() + ahead >= limits.maxSeconds;
  }
  if (outOfTime)
    limits.reached = limits.outOfTime = true;
  else if (limits.maxSwaps > 0 && swaps_ - limits.swapsAtStart + swaps > limits.maxSwaps)
    limits.reached = true;
  return limits.reached;
}

// Notes a new best level; false when the nodes grew past the bound, which
// ends the direction.
bool Reordering::record(const Block &b, Best &best, const Quorl_SiftOptions &options) const {
  if (live_ < best.size) best = Best{live_, b.top};
  return static_cast<double>(live_) <= options.maxGrowth * static_cast<double>(best.size);
}

// ---------------------------------------------------------------------------
// Groups of symmetric variables
// ---------------------------------------------------------------------------

// Every variable alone; with symmetry, adjacent symmetric variables joined
// (true when any were).
// The groups last for the pass: joining groups that come to rest next to
// symmetric ones as well made larger blocks, which sifted into worse orders
// (a mixture of 32-bit adders and comparators ended 2.9 times as large).
//
// The client's groups (Quorl_GroupVariables) are groups of every pass, and
// symmetry joins only variables outside them.
bool Reordering::formGroups(bool symmetry) {
  for (int32_t v = 1; v <= nvars_; ++v) {
    leader_[v] = v;
    groupSize_[v] = 1;
  }
  for (int32_t level = 0; level + 1 < nvars_; ++level) {
    const int32_t g = groupOfVar(varAt_[level]);
    if (g && groupOfVar(varAt_[level + 1]) == g) joinAt(level);
  }
  bool joined = false;
  if (symmetry)
    for (int32_t level = 0; level + 1 < nvars_; ++level)
      if (!groupOfVar(varAt_[level]) && !groupOfVar(varAt_[level + 1]) && symmetricAt(level)) {
        joinAt(level);
        joined = true;
      }
  return joined;
}

// The group that ends at level and the group that starts below it become
// one, led by the upper one's leader.
void Reordering::joinAt(int32_t level) {
  int32_t upper = leader_[varAt_[level]], lower = leader_[varAt_[level + 1]];
  for (int32_t l = level + 1; l <= level + groupSize_[lower]; ++l) leader_[varAt_[l]] = upper;
  groupSize_[upper] += groupSize_[lower];
  groupSize_[lower] = 0;
}

inline bool sameEdge(Quorl_Edge a, Quorl_Edge b) { return a.p == b.p && a.mark == b.mark; }

// Whether the variables x at level and y at level + 1 are to move as one:
// every node of x but x's own node has y below it on one side at least,
// and either f(x=0, y=1) = f(1, 0) at every such node (f01 = f10) or
// f(0, 0) = f(1, 1) at every one; and nothing but x's nodes refers to y's
// nodes, y's own node excepted. The variables' own nodes are left out on
// purpose: clients keep every variable to build with, and a variable used
// alone (as a successor, or kept) says nothing about how x and y are best
// ordered. So the kept functions are symmetric in x and y except where a
// variable stands alone; grouping only decides which levels move together,
// and any grouping leaves every function as it was.
bool Reordering::symmetricAt(int32_t level) {
  int32_t x = varAt_[level], y = varAt_[level + 1];
  if (!interacts(x, y)) return false;
  bool plain = true, negated = true;
  int64_t arcs = 0;
  const LevelTable &tx = tables_[x];
  for (uint32_t s = 0; s < tx.slotCount; ++s)
    for (const Quorl_Node *f = tx.slots[s]; f; f = f->next) {
      if (isProjection(f)) continue;
      Quorl_Edge f1 = f->thenEdge, f0 = f->elseEdge;
      bool y1 = f1.p->v == y, y0 = f0.p->v == y;
      if (!y1 && !y0) return false;
      arcs += int64_t(y1 && !isProjection(f1.p)) + int64_t(y0 && !isProjection(f0.p));
      Quorl_Edge f11 = f1, f10 = f1, f01 = f0, f00 = f0;
      if (y1) {
        f11 = f1.p->thenEdge;
        f10 = f1.p->elseEdge;
      }
      if (y0) {
        f01 = Quorl_TransferMark(f0.p->thenEdge, f0.mark);
        f00 = Quorl_TransferMark(f0.p->elseEdge, f0.mark);
      }
      plain = plain && sameEdge(f01, f10);
      negated = negated && sameEdge(f11, f00);
      if (!plain && !negated) return false;
    }
  // Every reference to one of y's other nodes must be one of those arcs;
  // a permanent node has one reference of its own.
  const LevelTable &ty = tables_[y];
  for (uint32_t s = 0; s < ty.slotCount; ++s)
    for (const Quorl_Node *n = ty.slots[s]; n; n = n->next)
      if (!isProjection(n)) arcs -= int64_t(refs(n)) - (n->count == 0 ? 1 : 0);
  return arcs == 0;
}

// ---------------------------------------------------------------------------
// Given levels, and the end
// ---------------------------------------------------------------------------

// vars[k] goes to level k, one by one from the top: each rises by swaps
// past the variables that are not placed yet, which keep their relative
// order.
void Reordering::moveToLevels(const int32_t *vars, int32_t count) {
  for (int32_t k = 0; k < count; ++k)
    while (levelOf(vars[k]) > k) swap(levelOf(vars[k]) - 1);
}

// Every node goes back into the chain of its bucket, in creation order
// among the nodes of its variable, and, unless permanent, onto the new-node
// list. The new-node list starts at the constant node, which is also its
// boundary: nothing is older than this call.
void Reordering::relinkIntoUniqueTable() {
  Quorl_NodeTable &nt = quorlNodeTable;
  Quorl_Node *one = quorl_termTrue.p;
  Quorl_Node *tail = one;
  for (int32_t v = 1; v <= nvars_; ++v) {
    LevelTable &t = tables_[v];
    for (uint32_t s = 0; s < t.slotCount; ++s) {
      for (Quorl_Node *n = t.slots[s]; n;) {
        Quorl_Node *next = n->next;
        insertInCreationOrder(nt.table, nt.size, n);
        if (n->count != 0) {
          tail->list = n;
          tail = n;
        }
        n = next;
      }
    }
  }
  quorlFirstNewNode = quorlFreshNodes = one;
  quorlNewNodes = tail;
}

Reordering::~Reordering() {
  if (reclaimed_) recycle();
  syncCounters();
  relinkIntoUniqueTable();
  for (int32_t v = 1; v <= nvars_; ++v) free(tables_[v].slots);
  free(tables_);
  free(varAt_);
  free(interact_);
  free(component_);
  free(componentSize_);
  free(leader_);
  free(groupSize_);
  Quorl_ReorderStats &s = quorlReorderStats;
  saturatingIncrement(s.reorderings);
  s.swaps += swaps_;
  s.seconds += std::chrono::duration<double>(Clock::now() - start_).count();
  s.sizeAfter = quorlNodeTable.num;
  quorl_detail::reorderingRuns = false;
}

// ---------------------------------------------------------------------------
// The client's groups
// ---------------------------------------------------------------------------

// Dissolves every group whose members no longer lie at adjacent levels
// (after given swaps or a given order): one pass finds each group's top and
// bottom level and its members, another clears the scattered ones.
void dissolveScatteredGroups(const char *function) {
  if (groupCount == 0) return;
  const int32_t n = quorlVariableTable.size - 1;
  const size_t groups = static_cast<size_t>(groupsMade) + 1;
  int32_t *top = allocateZeroed<int32_t>(groups, function);
  int32_t *bottom = allocateZeroed<int32_t>(groups, function);
  int32_t *members = allocateZeroed<int32_t>(groups, function);
  for (int32_t v = 1; v <= n; ++v) {
    const int32_t g = groupOfVar(v), level = quorlVariableTable.table[v].order;
    if (!g) continue;
    if (members[g]++ == 0 || level < top[g]) top[g] = level;
    if (members[g] == 1 || level > bottom[g]) bottom[g] = level;
  }
  for (int32_t g = 1; g <= groupsMade; ++g)
    if (members[g] && bottom[g] - top[g] + 1 != members[g]) {
      members[g] = -1;
      --groupCount;
    }
  for (int32_t v = 1; v <= n; ++v)
    if (groupOfVar(v) && members[groupOf[v]] < 0) groupOf[v] = 0;
  free(top);
  free(bottom);
  free(members);
}

void checkKeep(const char *function, const Quorl_Edge *keep, int32_t nkeep) {
  if (nkeep < 0 || (nkeep > 0 && !keep)) fail(function, "Bad keep");
}

} // namespace

// ---------------------------------------------------------------------------
// The exported functions
// ---------------------------------------------------------------------------

void Quorl_SiftDefaults(Quorl_SiftOptions *options) {
  options->maxGrowth = 1.2;
  options->maxSwaps = 0;
  options->maxSeconds = 0;
  options->maxVariables = 0;
  options->converge = 0;
  options->symmetry = 1;
}

void Quorl_SwapLevels(int32_t level, const Quorl_Edge *keep, int32_t nkeep) {
  checkKeep("Quorl_SwapLevels", keep, nkeep);
  if (level < 0 || level >= quorlVariableTable.size - 2)
    fail("Quorl_SwapLevels", "Bad level");
  {
    Reordering r("Quorl_SwapLevels", keep, nkeep);
    r.swap(level);
  }
  dissolveScatteredGroups("Quorl_SwapLevels");
}

void Quorl_Sift(const Quorl_Edge *keep, int32_t nkeep, const Quorl_SiftOptions *options) {
  checkKeep("Quorl_Sift", keep, nkeep);
  Quorl_SiftOptions o;
  Quorl_SiftDefaults(&o);
  if (options) o = *options;
  if (!(o.maxGrowth >= 1.0) || std::isinf(o.maxGrowth) || o.maxSwaps < 0 ||
      !(o.maxSeconds >= 0) || o.maxVariables < 0)
    fail("Quorl_Sift", "Bad options");
  Reordering r("Quorl_Sift", keep, nkeep);
  r.sift(o);
}

void Quorl_SetOrder(const int32_t *vars, int32_t nvars, const Quorl_Edge *keep,
                    int32_t nkeep) {
  checkKeep("Quorl_SetOrder", keep, nkeep);
  int32_t total = quorlVariableTable.size - 1;
  if (nvars < 0 || (nvars > 0 && !vars) || nvars > total) fail("Quorl_SetOrder", "Bad vars");
  unsigned char *seen = allocateZeroed<unsigned char>(static_cast<size_t>(total) + 1, "Quorl_SetOrder");
  for (int32_t k = 0; k < nvars; ++k) {
    if (vars[k] < 1 || vars[k] > total || seen[vars[k]]) {
      free(seen);
      fail("Quorl_SetOrder", "Bad vars");
    }
    seen[vars[k]] = 1;
  }
  free(seen);
  {
    Reordering r("Quorl_SetOrder", keep, nkeep);
    r.moveToLevels(vars, nvars);
  }
  dissolveScatteredGroups("Quorl_SetOrder");
}

uint64_t Quorl_OrderEpoch(void) { return quorl_detail::orderEpoch; }

// A new variable has no node but its own, whose successors are the
// constants: moving it up shifts the levels at and below level by one and
// changes no node.
Quorl_Edge Quorl_FoaTerminalAt(const char *x, int32_t level) {
  if (!x) badArgument("ERROR (Quorl_FoaTerminalAt): x = NULL!\n");
  Quorl_VariableTable &vt = quorlVariableTable;
  if (level < 0 || level > vt.size - 1) fail("Quorl_FoaTerminalAt", "Bad level");
  int32_t before = vt.size;
  Quorl_Edge e = Quorl_FoaTerminal(x);
  if (vt.size == before) return e;
  int32_t made = vt.size - 1;
  for (int32_t v = 1; v < made; ++v)
    if (vt.table[v].order >= level) ++vt.table[v].order;
  vt.table[made].order = level; // the epoch moved with the new variable
  // A variable made between two members of a group splits it.
  dissolveScatteredGroups("Quorl_FoaTerminalAt");
  return e;
}

void Quorl_GetOrder(int32_t *vars) {
  // With no variable there is nothing to write, and an empty array may be null.
  if (!vars && quorlVariableTable.size > 1) badArgument("ERROR (Quorl_GetOrder): vars = NULL!\n");
  for (int32_t v = 1; v < quorlVariableTable.size; ++v)
    vars[quorlVariableTable.table[v].order] = v;
}

void Quorl_GroupVariables(const int32_t *vars, int32_t nvars) {
  Quorl_VariableTable &vt = quorlVariableTable;
  const int32_t total = vt.size - 1;
  if (nvars < 1 || !vars || nvars > total) fail("Quorl_GroupVariables", "Bad vars");
  int32_t top = INT32_MAX, bottom = -1;
  unsigned char *seen = allocateZeroed<unsigned char>(static_cast<size_t>(total) + 1, "Quorl_GroupVariables");
  bool bad = false;
  for (int32_t k = 0; k < nvars && !bad; ++k) {
    const int32_t v = vars[k];
    bad = v < 1 || v > total || seen[v] || groupOfVar(v) != 0;
    if (bad) break;
    seen[v] = 1;
    top = std::min(top, vt.table[v].order);
    bottom = std::max(bottom, vt.table[v].order);
  }
  free(seen);
  if (bad || bottom - top + 1 != nvars) fail("Quorl_GroupVariables", "Bad vars");
  if (groupCapacity < vt.size) {
    int32_t capacity = std::max(vt.size, 2 * groupCapacity);
    int32_t *grown = static_cast<int32_t *>(realloc(groupOf, sizeof(int32_t) * static_cast<size_t>(capacity)));
    if (!grown) outOfMemory("Quorl_GroupVariables");
    for (int32_t v = groupCapacity; v < capacity; ++v) grown[v] = 0;
    groupOf = grown;
    groupCapacity = capacity;
    quorl_detail::releaseExtensionState = releaseGroups;
  }
  ++groupsMade;
  ++groupCount;
  for (int32_t k = 0; k < nvars; ++k) groupOf[vars[k]] = groupsMade;
}

int32_t Quorl_VariableGroup(int32_t v) {
  if (v < 1 || v >= quorlVariableTable.size) fail("Quorl_VariableGroup", "Bad variable");
  return groupOfVar(v);
}

void Quorl_UngroupVariables(void) {
  for (int32_t v = 0; v < groupCapacity; ++v) groupOf[v] = 0;
  groupCount = groupsMade = 0;
}
