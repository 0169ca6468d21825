// The session of the C++ layer (the layer attached to the running
// manager), its safe points and budgets, automatic reordering of its
// operators, and the argument checks.
#ifndef QUORLXX_SESSION_HPP
#define QUORLXX_SESSION_HPP

#include "edges.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

namespace quorl::detail {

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
  // records of the memory budget (recordLimit; INT32_MAX without one), or at
  // least poolRecords (see rebase in session.cpp).
  int32_t recordLimit = INT32_MAX;
  int32_t poolRecords = 1 << 17;
  // The most entries of the layer's computed table (0: the default cap).
  std::size_t tableEntries = 0;
  // The memory budget in bytes (0: none), see memory.cpp. Under a budget
  // the node budget maxNodes is the smaller of the client's (userMaxNodes)
  // and the nodes the budget leaves room for (memoryNodes).
  int64_t maxBytes = 0;
  int32_t userMaxNodes = INT32_MAX;
  int32_t memoryNodes = INT32_MAX;
  // Node blocks that grow with the pool (growBlocks): each new block has as
  // many records as the pool holds, so that it doubles, up to kMostBlock.
  // blockAt: the records of the pool when the next block's size was set.
  bool growBlocks = false;
  int32_t blockAt = INT32_MAX;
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
  // The unique table grows when the nodes in use pass bucketsAt (the
  // buckets; never when growth is off). growAt is the first of bucketsAt
  // and blockAt: something grows there.
  bool growTable = false;
  // The buckets that ManagerOptions::buckets gave (0: none given).
  int32_t givenBuckets = 0;
  int32_t bucketsAt = INT32_MAX;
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
  // more than reorderAt nodes in use (beyond the variables') sifts; while
  // it is on, the layer collects to see whether they do when the nodes in
  // use may have passed reorderAt, and the share of the nodes made that
  // outlived the latest collection says they likely have (reorderCheckAt,
  // see reorderCheckAfter). survival is that share, measured at each
  // collection from the nodes made since the one before (addAtRebase:
  // quorlNodeTable.add then; reorderingsAtRebase: the library's reorderings
  // then, since a reordering's swaps make nodes too). reorderArmed while an
  // operator's Quorl_ITE runs under the library's node limit, which
  // abandons it when it alone makes reorderAt nodes.
  ReorderMethod autoReorder = ReorderMethod::None;
  int reorderPaused = 0; // pause_auto_reorder, nested
  int32_t reorderFirst = 4004;
  double maxGrowth = 1.2;
  int32_t reorderAt = INT32_MAX;
  int32_t reorderCheckAt = INT32_MAX;
  double survival = 1;
  int32_t addAtRebase = 0;
  int32_t reorderingsAtRebase = 0;
  bool reorderArmed = false;
  // watch_work (reorder.cpp): the observer, how many nodes apart it is
  // called within an operation, and the nodes in use of its next call.
  std::function<void(const WorkEvent &)> observe;
  int64_t observeEvery = 0;
  int64_t observeAt = INT32_MAX;
  // set_poll: the function (polling while there is one) and the earliest
  // time of its next call; ticking while the clock is read (a time budget
  // or polling).
  std::function<void()> poll;
  bool polling = false;
  bool ticking = false;
  Clock::time_point nextPoll;
  // An exception of the poll while the library sifted (it cannot pass
  // through the library there): thrown once sifting has ended.
  std::exception_ptr pendingError;
  // The reading work in progress stops at the deadline (beginReading).
  bool readingTimed = false;
  // The layer's operations running, nested (see Working): inside them the
  // library's hooks may throw.
  int working = 0;
};
extern Session session;

// request_interrupt's flag: set by a signal handler, consumed by the safe
// point that throws Interrupted.
extern std::atomic<int> interruptFlag;
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may set the flag");
inline bool interruptPending() { return interruptFlag.load(std::memory_order_relaxed) != 0; }

// Throws Interrupted when an interrupt is requested (consuming it), calls
// the poll when it is due (about every millisecond), and throws
// ResourceExhausted when the time budget is spent.
void checkWork();
// Throws Interrupted when an interrupt is requested (consuming it).
void throwIfInterrupted();

// One operation of the layer running (budgeted() and the operators):
// inside it, the library's work and out-of-memory hooks throw (the node
// budget, the clock, interrupts, the poll; std::bad_alloc), outside it
// (C code calling the library directly) they leave the library to its own
// ways.
class Working {
public:
  Working() { ++session.working; }
  ~Working() { --session.working; }
  Working(const Working &) = delete;
  Working &operator=(const Working &) = delete;
};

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
      nt.garbage != session.seenGarbage || session.ticking || interruptPending())
    safePointSlow();
}
// A new generation, every registered diagram refreshed, a collection.
void collectNow();

// The unique table or the pool's next block grows now (the nodes in use
// have passed session.growAt).
void growTableNow();
// The thresholds of growth worked out again (the memory budget changed).
void growthChanged();

// The sizes a Manager with these options starts with (session.cpp), and
// the bytes memoryInUse gives right after its start.
struct StartSizes {
  int32_t buckets = 0, records = 0, ite = 0, eax = 0;
  bool growBlocks = false;
  std::size_t tableEntries = 0; // the layer's table
};
StartSizes startSizes(const ManagerOptions &options);
int64_t startBytes(const ManagerOptions &options);

// Memory (memory.cpp): the bytes the manager's pool and tables take now;
// whether a table may take extra bytes more within the memory budget; the
// node budget worked out again after the pool or a table changed.
int64_t memoryInUse();
bool memoryAllows(int64_t extra);
void budgetChanged();

// Automatic reordering (reorder.cpp). Runs an operator (one of the layer's
// binary operators, or Quorl_ITE) under the node limit when automatic
// reordering is on (or work is watched), and runs it again after the layer
// reordered. The operands must be edges of registered Bdds.
using BinaryOperator = Quorl_Edge (*)(Quorl_Edge, Quorl_Edge);
Quorl_Edge runAndRedoAfterReorder(BinaryOperator op, Quorl_Edge f, Quorl_Edge g);
Quorl_Edge iteAndRedoAfterReorder(Quorl_Edge f, Quorl_Edge g, Quorl_Edge h);
// The layer's operators call it on a miss when the nodes in use reach
// session.opLimit, as Quorl_ITE calls the library's node-limit handler.
void opLimitReached();
// Automatic reordering is on (and not paused).
bool autoReordering();
// After a collection at a safe point: sifts when the nodes in use pass the
// threshold.
void reorderIfDue();
// The nodes in use at which the layer collects to see whether automatic
// reordering is due, after a collection that left live nodes in use.
int32_t reorderCheckAfter(int32_t live);
// At every collection, before reorderCheckAfter: the share of the nodes
// made since the collection before that are still in use.
void measureSurvival(int32_t live);

// A safe point inside one of the layer's own recursions, between two calls
// of the C library: nothing may be collected there (the recursion holds
// edges that no Bdd holds), but the unique table may grow, and a spent
// budget, an interrupt or the poll ends the operation (see budgeted()). The
// clock is read every kTicks of them.
constexpr int kTicks = 256;
void innerPointSlow();
inline void innerPoint() {
  if (quorlNodeTable.num > session.innerAt || interruptPending() ||
      (session.ticking && --session.ticks <= 0))
    innerPointSlow();
}
// The same for work that only reads (counting): interrupts, the poll, and
// the time budget when it was not spent yet as the work began (see
// beginReading), so that what was finished before a budget ran out can
// still be counted and reported.
void workPointSlow();
inline void workPoint() {
  if (interruptPending() || (session.ticking && --session.ticks <= 0)) workPointSlow();
}
void beginReading();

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
  Working working;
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

} // namespace quorl::detail

#endif
