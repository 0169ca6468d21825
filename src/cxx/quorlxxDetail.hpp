// Helpers shared by the sources of the C++ layer. Everything here uses the
// public C interface only.
#ifndef QUORLXX_DETAIL_HPP
#define QUORLXX_DETAIL_HPP

#include "quorl.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorl::detail {

inline bool sameEdge(Quorl_Edge a, Quorl_Edge b) { return a.p == b.p && a.mark == b.mark; }
inline bool isConst(Quorl_Edge e) { return e.p == quorl_termTrue.p; }
inline bool isTrue(Quorl_Edge e) { return sameEdge(e, quorl_termTrue); }
inline bool isFalse(Quorl_Edge e) { return sameEdge(e, quorl_termFalse); }

// The position in the order of variable index v (the constant's index 0
// holds the largest).
inline int32_t orderOf(int32_t v) { return quorlVariableTable.table[v].order; }
inline int32_t topOrder(Quorl_Edge e) { return orderOf(e.p->v); }

// The cofactors of e's top variable with e's mark applied.
inline Quorl_Edge high(Quorl_Edge e) {
  return isConst(e) ? e : Quorl_TransferMark(e.p->thenEdge, e.mark);
}
inline Quorl_Edge low(Quorl_Edge e) {
  return isConst(e) ? e : Quorl_TransferMark(e.p->elseEdge, e.mark);
}
// The cofactors of e for variable index v whose order is at or above e's top.
inline Quorl_Edge cofactor(Quorl_Edge e, int32_t v, bool value) {
  if (isConst(e) || e.p->v != v) return e;
  return value ? high(e) : low(e);
}

// A key for edges: node address and mark.
inline std::size_t edgeKey(Quorl_Edge e) {
  return reinterpret_cast<std::uintptr_t>(e.p) | e.mark;
}
struct EdgeHash {
  std::size_t operator()(Quorl_Edge e) const noexcept {
    return std::hash<std::size_t>()(edgeKey(e));
  }
};
struct EdgeEq {
  bool operator()(Quorl_Edge a, Quorl_Edge b) const noexcept { return sameEdge(a, b); }
};
struct EdgePair {
  Quorl_Edge a, b;
};
struct EdgePairHash {
  std::size_t operator()(const EdgePair &k) const noexcept {
    std::size_t h = edgeKey(k.a) * 0x9E3779B97F4A7C15ull;
    return h ^ (edgeKey(k.b) + 0x7F4A7C15ull + (h << 6) + (h >> 2));
  }
};
struct EdgePairEq {
  bool operator()(const EdgePair &x, const EdgePair &y) const noexcept {
    return sameEdge(x.a, y.a) && sameEdge(x.b, y.b);
  }
};

template <class V> using EdgeMap = std::unordered_map<Quorl_Edge, V, EdgeHash, EdgeEq>;
template <class V>
using EdgePairMap = std::unordered_map<EdgePair, V, EdgePairHash, EdgePairEq>;
using NodeSet = std::unordered_set<const Quorl_Node *>;

// Node state as Quorl_isOK reads it: permanent or alive.
inline bool nodeOK(const Quorl_Node *p) { return p->count == 0 || p->count == quorlCount; }

// --- The session: the layer attached to the running manager -----------------
//
// The layer attaches itself to the running manager on first use (and a
// Manager attaches it at once): it registers purgeRoots with Quorl_AddCache,
// so that every collection refreshes the root set before it frees a node.
// The registration is also how the layer recognises the manager: Quorl_Init
// empties the purge registry, so when the function is missing, the manager
// the layer knew has ended, and every registered Bdd (which held its nodes)
// is made null.
struct Session {
  using Clock = std::chrono::steady_clock;

  bool attached = false;
  bool managerLive = false; // a quorl::Manager exists
  // The collection policy (a Manager's options; none without a Manager).
  bool autoCollect = false;
  int32_t collectMinimum = 1 << 18;
  // The pool of node records the automatic collection works in: the
  // records of the byte budget (recordLimit; INT32_MAX without one), or at
  // least poolRecords (see rebase in session.cpp).
  int32_t recordLimit = INT32_MAX;
  int32_t poolRecords = 1 << 17;
  // The entries of the layer's computed table (0: sized from the ITE table).
  std::size_t tableEntries = 0;
  // The library's node limit (automatic reordering, the watcher of work),
  // which the layer's own operators keep too (see reorder.cpp).
  int32_t opLimit = INT32_MAX;
  // quorlCount when the roots were last refreshed; quorlNodeTable.garbage
  // when the layer last looked; the nodes in use after the last collection.
  int32_t synced = 0;
  int32_t seenGarbage = 0;
  int32_t live = 0;
  // The nodes in use that start the next automatic collection.
  int32_t collectAt = INT32_MAX;
  // The unique table grows to about twice its buckets when the nodes in use
  // pass growAt (twice the buckets; never when growth is off).
  bool growTable = false;
  int32_t growAt = INT32_MAX;
  // The budgets: nodes in use (INT32_MAX: none) and a deadline; the clock
  // is read at every safe point of an operation's entry, and at every
  // kTicks-th inner one.
  int32_t maxNodes = INT32_MAX;
  bool timed = false;
  double maxSeconds = 0;
  Clock::time_point start, deadline;
  int ticks = 0;
  // The first of checkAt (the entry's) and innerAt (inside a recursion).
  int32_t checkAt = INT32_MAX;
  int32_t innerAt = INT32_MAX;
  // An operation runs again after a collection (see budgeted()); the node
  // budget was found spent since the last collection.
  bool retrying = false;
  bool overBudget = false;
  // Automatic reordering (reorder.cpp): the method (None: off), the first
  // threshold and the growth bound of sifting. A collection that leaves
  // more than reorderAt nodes in use sifts; while it is on, the layer
  // collects when reorderAt nodes are made since the last collection
  // (reorderCheckAt). reorderArmed while an operator's Quorl_ITE runs under
  // the library's node limit, which abandons it when it alone makes
  // reorderAt nodes.
  ReorderMethod autoReorder = ReorderMethod::None;
  int32_t reorderFirst = 50000;
  double maxGrowth = 1.2;
  int32_t reorderAt = INT32_MAX;
  int32_t reorderCheckAt = INT32_MAX;
  bool reorderArmed = false;
  // watch_work (reorder.cpp): the observer, how many nodes apart it is
  // called within an operation, and the nodes in use of its next call.
  std::function<void(const WorkEvent &)> observe;
  int64_t observeEvery = 0;
  int64_t observeAt = INT32_MAX;
};
extern Session session;

// Walks the purge registry for the layer's function.
bool attachedHere();
// Attaches the layer to the running manager (see above).
void attachSlow();
inline void attach() {
  if (!session.attached || !attachedHere()) attachSlow();
}

// The layer's access to the root set (Bdd's private links).
struct Roots {
  static Bdd adopt(Quorl_Edge e) noexcept { return Bdd(e, Bdd::Adopt{}); }
  static Quorl_Edge &edgeOf(RootLink *l) noexcept { return static_cast<Bdd *>(l)->e_; }
  // Quorl_Fresh of every registered diagram that is not OK.
  static void refreshAll();
  // Makes every registered Bdd null and empties the list.
  static void dropAll();
};

// A Bdd of an edge below a registered diagram: obsolete only when C code
// started a generation since the roots were last refreshed.
inline Bdd wrap(Quorl_Edge e) { return e.p && !nodeOK(e.p) ? Bdd(e) : Roots::adopt(e); }

// A safe point, on entry to an operation that can make nodes, before any
// node is made: attaches the layer, refreshes the roots when C code started a
// generation, collects when the policy says so, grows the unique table, and
// throws ResourceExhausted when a budget is spent.
void safePointSlow();
inline void safePoint() {
  attach();
  const Quorl_NodeTable &nt = quorlNodeTable;
  if (nt.num > session.checkAt || quorlCount != session.synced ||
      nt.garbage != session.seenGarbage || session.timed)
    safePointSlow();
}
// A new generation, every registered diagram refreshed, a collection.
void collectNow();

// The unique table grows now (the nodes in use have passed session.growAt).
void growTableNow();

// Automatic reordering (reorder.cpp). An operator (Quorl_ITE, or one of the
// layer's binary operators with a third operand it ignores): under the node
// limit when automatic reordering is on (or work is watched), made again
// after the layer reordered. The operands must be edges of registered Bdds.
using Operator = Quorl_Edge (*)(Quorl_Edge, Quorl_Edge, Quorl_Edge);
Quorl_Edge reordering(Operator op, Quorl_Edge f, Quorl_Edge g, Quorl_Edge h);
inline Quorl_Edge reorderingIte(Quorl_Edge f, Quorl_Edge g, Quorl_Edge h) {
  return reordering(Quorl_ITE, f, g, h);
}
// The layer's operators call it on a miss when the nodes in use reach
// session.opLimit, as Quorl_ITE calls the library's node-limit handler.
void opLimitReached();
// After a collection at a safe point: sifts when the nodes in use pass the
// threshold.
void reorderIfDue();
// The thresholds of automatic reordering after a collection that left live
// nodes in use.
int32_t reorderCheckAfter(int32_t live);

// A safe point inside one of the layer's own recursions, between two calls
// of the C library: nothing may be collected there (the recursion holds
// edges that no Bdd holds), but the unique table may grow, and a spent
// budget ends the operation (see budgeted()).
constexpr int kTicks = 256;
void innerPointSlow();
inline void innerPoint() {
  if (quorlNodeTable.num > session.innerAt || (session.timed && --session.ticks <= 0))
    innerPointSlow();
}

// Thrown by an inner safe point when the nodes in use pass the node budget:
// garbage of earlier operations may be among them, so budgeted() collects
// and runs the operation once more before it gives up.
struct NodeBudgetHit {};
// Throws ResourceExhausted when the nodes in use are over the budget.
void requireNodeBudget();
class RetryScope {
public:
  RetryScope() { session.retrying = true; }
  ~RetryScope() { session.retrying = false; }
  RetryScope(const RetryScope &) = delete;
  RetryScope &operator=(const RetryScope &) = delete;
};
// Runs compute (the body of an operation whose recursion has inner safe
// points) and returns its result; when the recursion passes the node budget,
// collects, and runs it again once.
template <class Compute> auto budgeted(Compute &&compute) -> decltype(compute()) {
  if (session.maxNodes == INT32_MAX || session.retrying) return compute();
  try {
    return compute();
  } catch (const NodeBudgetHit &) {
  }
  collectNow();
  requireNodeBudget();
  RetryScope retry;
  return compute();
}

// Argument checks; they throw std::invalid_argument naming the operation.
// requireLive: not null and Quorl_isOK, after the roots are refreshed if C
// code started a generation (for operations that make nodes, and ~).
void requireLiveSlow(const Bdd &f, const char *op, const char *what);
inline void requireLive(const Bdd &f, const char *op, const char *what = "operand") {
  if (!f.edge().p || !nodeOK(f.edge().p)) requireLiveSlow(f, op, what);
}
// requireNode: not null (for operations that only read).
void requireNode(const Bdd &f, const char *op, const char *what = "operand");
void requireIndex(int v, const char *op);
// The index of a Bdd that must be a variable's diagram, and of each in a
// list; throw std::invalid_argument otherwise.
int32_t indexOfVariable(const Bdd &v, const char *op);
std::vector<int> indicesOf(const std::vector<Bdd> &vars, const char *op);

// The number of distinct nodes below e (Quorl_NodeNumber).
std::size_t nodesOf(Quorl_Edge e);
// The most memory that the counts keep from one call to the next (count.cpp).
extern std::size_t countMemoryKept;

// --- The binary operators ------------------------------------------------------
//
// Conjunction, disjunction and exclusive or of two edges that are alive or
// permanent, by the layer's own recursion over Quorl_FoaNode and its
// computed table (apply.cpp). The results are the edges Quorl_ITE would
// give. They may make nodes, so the layer must be attached.
Quorl_Edge andEdges(Quorl_Edge f, Quorl_Edge g);
Quorl_Edge orEdges(Quorl_Edge f, Quorl_Edge g);
Quorl_Edge xorEdges(Quorl_Edge f, Quorl_Edge g);

// --- The computed table of the layer -------------------------------------------
//
// The layer's own operations keep their results across calls in one
// computed table, as the C library keeps its ITE table: the binary
// operators (conjunction and exclusive or, which give every other
// connective through complements), quantification over sets and the
// relational product, substitution and restriction. An entry holds one or
// two operand edges, the operation and a key (a variable set, a
// substitution map or a variable, by a number of this layer's own), and the
// result edge. The table has a power of two of buckets of two entries, one
// cache line each; a new entry goes first in its bucket and pushes the
// older one out of the second place.
//
// The rules that keep an entry sound:
//   * Every collection runs purgeTables (registered with Quorl_AddCache)
//     before it frees a node, and it forgets each entry that mentions a node
//     that is not Quorl_isOK. So every node an entry mentions has stayed in
//     use since the entry was made, and an address in an entry never belongs
//     to a node made later at the same place.
//   * A hit returns a result that may be obsolete (from an earlier generation,
//     not freed because no collection ran since): the hit refreshes it, as the
//     ITE table's hits do.
//   * A new manager starts with an empty table and registries: attaching the
//     layer to it (see the session above) empties them.
//
// The exact families. A table loses entries, so within one call of
// quantification, the relational product, substitution or restriction a
// pair could be computed again and again, and the cost grow with the paths
// instead of the nodes. Each such call therefore has a number (its epoch),
// and the entries stored while it runs carry it (those of the binary
// operators it calls too); when a store pushes an entry of the running call
// out of the table, that entry moves into the call's memo, an exact hash
// table, and the entry that takes its place carries the epoch too (so a
// bucket that has lost an entry of the call keeps saying so). A look-up
// that misses in its bucket asks the memo only when the bucket holds an
// entry of the running call: one look-up for most new pairs, and each call
// computes each pair at most once. No collection inside a call can forget an
// entry of that call (its nodes are the operands' descendants or made in
// the current generation). Outside these calls, the operators' entries
// carry no epoch and are simply replaced.

// Operations.
enum : unsigned char {
  kOpAnd = 1,
  kOpXor,
  kOpRelProd, // quantification (second operand true) and the relational product
  kOpSubstitute,
  kOpRestrict0,
  kOpRestrict1,
  kOpRenamedProduct, // the relational product of a renamed first operand
};

inline Quorl_Edge edgeOfKey(std::uintptr_t k) {
  return Quorl_Edge{reinterpret_cast<Quorl_Node *>(k & ~std::uintptr_t(1)),
                    static_cast<unsigned char>(k & 1u)};
}

struct CacheEntry {
  std::uintptr_t a; // first operand: node address | mark; 0: empty
  std::uintptr_t b; // second operand (0 for one-operand operations)
  std::uintptr_t r; // result
  uint32_t key;
  uint32_t tag; // epoch << 8 | op; epoch 0: no call of an exact family
};
struct alignas(64) CacheBucket {
  CacheEntry e[2];
};
static_assert(sizeof(CacheBucket) == 64, "a bucket is one cache line");

// The bucket of a key. Operands met one after the other in a recursion are
// mostly nodes made close together (a node's children are made before it,
// from the same block), so the index follows their addresses linearly: the
// look-ups of a recursion stay within a few pages and often within the
// lines the previous ones fetched, where a random hash would send each to
// memory. The second operand counts 65,541 times the first: with a small
// factor (five, say) the pairs of a large product, a grid of addresses,
// fall onto the few buckets of one line (c2670 in depth-first order made
// 80 times the nodes' look-ups and ran 25 times longer), where this factor
// moves each second operand's row of first operands to buckets of its
// own, and neighbours of the first operand stay neighbours; the operation
// and the key only move the whole pattern.
inline uint64_t cacheHash(std::uintptr_t a, std::uintptr_t b, uint32_t key, unsigned char op) {
  return (a >> 3) + (b >> 3) * 0x10005 + ((static_cast<uint64_t>(key) << 8) | op) * 0x9E3779B1ull;
}

// The exact memo of the running call: the entries the table lost during it,
// in an open-addressing hash table (linear probing) that is kept from call
// to call. An entry of another epoch is an empty slot, so starting a call
// costs nothing. It doubles when the call's entries fill half of it.
class CallMemo {
public:
  bool find(const CacheEntry &k, uint64_t hash, uint32_t epoch, Quorl_Edge &result) const;
  void store(const CacheEntry &e, uint64_t hash, uint32_t epoch);
  // A new epoch: the entries of earlier ones count as empty.
  void begin() { live_ = 0; }
  // Every slot empty (when the epochs start again from 1).
  void forget();
  void clear();

private:
  std::size_t slot(uint64_t hash) const {
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
  }
  void grow(uint32_t epoch);

  std::vector<CacheEntry> slots_;
  std::size_t mask_ = 0;
  std::size_t live_ = 0; // entries of the running epoch
};

class Cache {
public:
  Cache() = default;
  Cache(const Cache &) = delete;
  Cache &operator=(const Cache &) = delete;
  ~Cache() { release(); }

  // The result stored for the operands, refreshed into the current
  // generation; false when there is none. During a call of an exact family,
  // the memo of the call is asked too when the bucket has lost an entry of
  // the call.
  bool find(Quorl_Edge a, Quorl_Edge b, uint32_t key, unsigned char op, Quorl_Edge &result) {
    const std::uintptr_t ka = edgeKey(a), kb = edgeKey(b);
    const uint64_t h = cacheHash(ka, kb, key, op);
    CacheBucket &k = bucket(h);
    if (hit(k, ka, kb, key, op, result)) return true;
    if (depth_ == 0 || (k.e[0].tag >> 8 != epoch_ && k.e[1].tag >> 8 != epoch_)) return false;
    if (!memo_.find(CacheEntry{ka, kb, 0, key, op}, h, epoch_, result)) return false;
    if (!nodeOK(result.p)) Quorl_Fresh(result);
    return true;
  }
  // Stores a result; a, b and result must be alive or permanent.
  void store(Quorl_Edge a, Quorl_Edge b, uint32_t key, unsigned char op, Quorl_Edge result);

  // Forgets the entries that mention a node that is not Quorl_isOK.
  void purge();
  // Allocates an empty table of the given number of entries (a power of
  // two, at least 2), or forgets everything and releases the memory.
  void allocate(std::size_t entries);
  void release();
  std::size_t entries() const { return 2 * (mask_ + 1); }
  std::size_t bytes() const { return buckets_ ? entries() * sizeof(CacheEntry) : 0; }

private:
  friend class CallScope;
  CacheBucket &bucket(uint64_t h) { return buckets_[h & mask_]; }
  bool hit(CacheBucket &k, std::uintptr_t a, std::uintptr_t b, uint32_t key, unsigned char op,
           Quorl_Edge &result) {
    for (int i = 0; i < 2; ++i) {
      const CacheEntry &e = k.e[i];
      if (e.a == a && e.b == b && e.key == key && static_cast<unsigned char>(e.tag) == op) {
        result = edgeOfKey(e.r);
        if (i == 1) std::swap(k.e[0], k.e[1]);
        if (!nodeOK(result.p)) Quorl_Fresh(result);
        return true;
      }
    }
    return false;
  }
  void beginCall();

  CacheBucket *buckets_ = nullptr;
  void *memory_ = nullptr;
  std::size_t mask_ = 0;
  std::size_t used_ = 0; // entries held
  CallMemo memo_;
  uint32_t epoch_ = 0; // the running (or last) call of an exact family, 1 .. 2^24 - 1
  unsigned depth_ = 0; // calls of exact families running, nested
};

// Marks one call of an exact family: the outermost starts a new epoch; a
// call inside another continues its epoch (the keys hold the operation and
// its set, map or variable, so the entries of both stay apart).
class CallScope {
public:
  explicit CallScope(Cache &c) : c_(c) {
    if (c_.depth_++ == 0) c_.beginCall();
  }
  ~CallScope() { --c_.depth_; }
  CallScope(const CallScope &) = delete;
  CallScope &operator=(const CallScope &) = delete;

private:
  Cache &c_;
};

// A registered set of variables: its number, membership by variable index
// and the lowest position in the order among its variables.
struct VarSet {
  uint32_t id = 0;
  std::vector<char> in;
  int32_t last = -1;

  bool contains(int32_t v) const {
    return static_cast<std::size_t>(v) < in.size() && in[static_cast<std::size_t>(v)] != 0;
  }
};

// A registered substitution: its number, the function put in place of each
// variable index (null: keep it) and the lowest position among the variables
// replaced.
struct SubstMap {
  uint32_t id = 0;
  std::vector<Quorl_Edge> with;
  int32_t last = -1;
};

// The table of the running manager (the layer must be attached).
Cache &cache();
// Allocates the table for a new manager: session.tableEntries entries, or
// as many as the ITE table's bytes hold.
void allocateTable();
// Forgets every entry that mentions a node that is not Quorl_isOK (run by
// every collection, after the roots are refreshed).
void purgeTables();
// Empties the tables and the registries of sets and maps and releases their
// memory (a new manager, or the end of one).
void resetTables();
// The set of the given variable indices (valid ones, any order, repeats
// allowed), registered under a number that stays the same for the same set
// as long as the manager runs.
const VarSet &varSet(std::vector<int32_t> vars);
// The same for a substitution: the pairs (variable index, live function),
// each variable at most once.
const SubstMap &substMap(const std::vector<std::pair<int, Bdd>> &map);
// The number of a relational product over a set followed by a renaming.
uint32_t productKey(const VarSet &set, const SubstMap &map);
// Works out again what the registered sets and maps keep about the order
// (their lowest level), after the order changed.
void orderChanged();

} // namespace quorl::detail

#endif
