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

// Automatic reordering (reorder.cpp). Quorl_ITE for an operator: under the
// node limit when automatic reordering is on (or work is watched), made
// again after the layer reordered. The operands must be edges of registered
// Bdds.
Quorl_Edge reorderingIte(Quorl_Edge f, Quorl_Edge g, Quorl_Edge h);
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

// --- Persistent computed tables ----------------------------------------------
//
// The memoised operations that clients call again and again (quantification
// over sets, the relational product, substitution, restriction) keep their
// results across calls in direct-mapped tables, one per family, as the C
// library keeps its ITE table. An entry holds one or two operand edges, an
// operation tag and a key (a variable set, a substitution map or a variable,
// by a number of this layer's own), and the result edge.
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
//   * A new manager starts with empty tables and registries: attaching the
//     layer to it (see the session above) empties them.

// Operation tags.
enum : unsigned char {
  kOpExists = 1,
  kOpRelProd,
  kOpSubstitute,
  kOpRestrict0,
  kOpRestrict1,
};

struct MemoEntry {
  Quorl_Node *a; // first operand's node; null: empty slot
  Quorl_Node *b; // second operand's node; null for one-operand operations
  Quorl_Node *r; // the result's node
  uint32_t key;
  unsigned char amark, bmark, rmark, op;
};

// The hash of an entry's key, shared by the persistent tables and the memos
// of one call.
inline uint64_t memoHash(Quorl_Edge a, Quorl_Edge b, uint32_t key, unsigned char op) {
  uint64_t h = (reinterpret_cast<std::uintptr_t>(a.p) | a.mark) * 0x9E3779B97F4A7C15ull;
  h ^= (reinterpret_cast<std::uintptr_t>(b.p) | b.mark) * 0xC2B2AE3D27D4EB4Full;
  h ^= ((static_cast<uint64_t>(key) << 8) | op) * 0x165667B19E3779F9ull;
  return h ^ (h >> 32);
}

class MemoTable {
public:
  // The result stored for the operands, refreshed into the current
  // generation; false when there is none.
  bool find(Quorl_Edge a, Quorl_Edge b, uint32_t key, unsigned char op, Quorl_Edge &result) {
    if (slots_.empty()) allocate();
    const MemoEntry &e = slots_[slot(a, b, key, op)];
    if (e.a != a.p || e.b != b.p || e.key != key || e.op != op || e.amark != a.mark ||
        e.bmark != b.mark)
      return false;
    result = Quorl_Edge{e.r, e.rmark};
    if (!nodeOK(e.r)) Quorl_Fresh(result);
    return true;
  }
  // Stores a result; its slot is found again here, since a collection may
  // have run since the look-up. a, b and result must be alive or permanent.
  void store(Quorl_Edge a, Quorl_Edge b, uint32_t key, unsigned char op, Quorl_Edge result) {
    MemoEntry &e = slots_[slot(a, b, key, op)];
    if (!e.a) ++used_;
    e = MemoEntry{a.p, b.p, result.p, key, a.mark, b.mark, result.mark, op};
  }
  // Forgets the entries that mention a node that is not Quorl_isOK.
  void purge();
  // Forgets everything (and releases the memory when release).
  void clear(bool release);

private:
  std::size_t slot(Quorl_Edge a, Quorl_Edge b, uint32_t key, unsigned char op) const {
    return static_cast<std::size_t>(memoHash(a, b, key, op) & mask_);
  }
  void allocate();

  std::vector<MemoEntry> slots_;
  std::size_t mask_ = 0;
  std::size_t used_ = 0; // slots holding an entry
};

// --- The exact memo of one call ---------------------------------------------------
//
// A direct-mapped table forgets an entry when another takes its slot, so
// within one call a pair could be computed again and again (and the cost grow
// with the paths). Each family therefore also keeps an exact memo of the
// running call: an open-addressing hash table (linear probing) that is kept
// from call to call and never purged. Every entry carries the number of the
// call (the epoch) that made it; an entry of another epoch is an empty slot,
// so starting a call is one increment. The table doubles when the current
// call's entries fill half of it, taking only those entries along.
//
// An entry needs no purge: it is read only during the call that made it, and
// nothing it mentions can be freed during that call (the operands are alive
// or permanent, the nodes the call makes or finds are alive, and a collection
// frees obsolete nodes only). A call that begins inside another call of the
// same family (CallScope counts the depth) continues the outer epoch; the
// keys hold the operation and its set, map or variable, so the entries of
// both stay apart.
struct CallEntry {
  std::uintptr_t a; // first operand: node address | mark
  std::uintptr_t b; // second operand (0 for one-operand operations)
  std::uintptr_t r; // result
  uint32_t key;
  uint32_t tag; // the call that made the entry (epoch, 24 bits) << 8 | op
};

class CallMemo {
public:
  bool find(Quorl_Edge a, Quorl_Edge b, uint32_t key, unsigned char op, Quorl_Edge &result) const {
    if (slots_.empty()) return false;
    const uint32_t tag = epoch_ << 8 | op;
    for (std::size_t i = memoHash(a, b, key, op) & mask_;; i = (i + 1) & mask_) {
      const CallEntry &e = slots_[i];
      if (e.tag >> 8 != epoch_) return false;
      if (e.tag == tag && e.a == edgeKey(a) && e.b == edgeKey(b) && e.key == key) {
        result = Quorl_Edge{reinterpret_cast<Quorl_Node *>(e.r & ~std::uintptr_t(1)),
                            static_cast<unsigned char>(e.r & 1u)};
        return true;
      }
    }
  }
  void store(Quorl_Edge a, Quorl_Edge b, uint32_t key, unsigned char op, Quorl_Edge result);
  // Releases the memory.
  void clear();

private:
  friend class CallScope;
  void begin();
  void grow();

  std::vector<CallEntry> slots_;
  std::size_t mask_ = 0;
  std::size_t live_ = 0; // entries of the current epoch
  uint32_t epoch_ = 0;   // 1 .. 2^24 - 1 during a call; 0 marks an unused slot
  unsigned depth_ = 0;
};

// Marks one call of a family: the outermost starts a new epoch.
class CallScope {
public:
  explicit CallScope(CallMemo &m) : m_(m) {
    if (m_.depth_++ == 0) m_.begin();
  }
  ~CallScope() { --m_.depth_; }
  CallScope(const CallScope &) = delete;
  CallScope &operator=(const CallScope &) = delete;

private:
  CallMemo &m_;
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

struct MemoTables {
  MemoTable quant;   // exists and forall over sets
  MemoTable relprod; // and_exists
  MemoTable replace; // substitute and restrict
  // The memos of the running call, one per family.
  CallMemo quantCall, relprodCall, replaceCall;
};

// The tables of the running manager (attaching the layer first).
MemoTables &tables();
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
// Works out again what the registered sets and maps keep about the order
// (their lowest level), after the order changed.
void orderChanged();

} // namespace quorl::detail

#endif
