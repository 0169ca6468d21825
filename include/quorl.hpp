// quorl.hpp - the C++ interface of libquorl.
//
// A layer of its own over the manager of quorl.h (library target
// quorl::quorlxx): diagrams as quorl::Bdd values that a root set keeps
// alive, its own binary operators, quantification, substitution, counting
// and computed table, budgets on nodes and time, and automatic reordering by
// sifting over the root set. It works through the public C interface and its
// extensions alone: the C library stays exactly as it is, and C and C++ code
// can share one manager.
//
//   #include <quorl.hpp>
//   quorl::Manager m;                        // Quorl_Init ... Quorl_Exit
//   quorl::Bdd x = quorl::var("x"), y = quorl::var("y");
//   quorl::Bdd f = (x & ~y) | (quorl::var("z") ^ x);
//   quorl::BigUint n = quorl::count(f, 3);   // models over x, y and z
//   auto a = quorl::sat_one(f);              // one satisfying path
//
// ---------------------------------------------------------------------------
// Lifetime: every Bdd keeps its diagram
// ---------------------------------------------------------------------------
// The C library collects by generations, not reference counts; this layer
// puts a root set on top of it, so that a Bdd value never dangles:
//
//   * Every Bdd that holds a diagram is registered with the layer (an
//     intrusive doubly linked list: constructing, copying, moving, assigning
//     and destroying a Bdd each cost O(1)). The registry is exact at every
//     moment, so Bdd values may live anywhere: in containers, in members, in
//     temporaries. A null Bdd is not registered.
//   * The layer collects by itself at safe points: on entry to each of its
//     operations that can make nodes (never inside a recursion), it starts a
//     new generation, refreshes every registered Bdd and collects, when four
//     fifths of its pool of node records are in use, and no earlier than
//     when ManagerOptions::collectMinimum nodes and a quarter of the
//     survivors of the last collection have been made since. The pool is
//     the largest of blockSize records, the records made so far and four
//     times the survivors of the last collection. So the fixed cost of
//     a collection (it scans the ITE table and this layer's table) and its
//     hidden cost (the computed-table entries it purges, which the next
//     steps of the work would have found) come once for many operations,
//     never for each step of an iteration.
//   * Every collection, whoever starts it (this layer, the C library's own
//     collection inside Quorl_FoaNode when the pool runs low, or a C client's
//     Quorl_Garbage), first refreshes every registered Bdd (through a purge
//     function registered with Quorl_AddCache). So no collection frees a node
//     that a Bdd can reach, and whenever a C++ operation runs, every
//     registered diagram is alive or permanent.
//   * Intermediate results inside one operation belong to the current
//     generation, and a collection frees obsolete nodes only, so nothing an
//     operation holds is freed under it.
//   * A Bdd that outlives its Manager is harmless: ~Manager makes every
//     registered Bdd null (so using one throws std::invalid_argument, and
//     destroying it touches nothing of the old manager).
//
// Raw edges. A Quorl_Edge taken from a Bdd (Bdd::edge()) is valid as long as
// that Bdd (or another one, or fortify) keeps the diagram: a Bdd's diagram is
// never freed while the Bdd holds it. A raw edge that no Bdd holds (a result
// the client keeps only as a Quorl_Edge) obeys the C library's generation
// rules, and it stays valid only until the next C++ operation that may
// collect (every operation that can make nodes: the operators except ~, ite,
// restrict, constrain, compose, the quantifiers, and_exists, substitute,
// cube, at_most, at_least, exactly, var(name), load, new_generation,
// new_var, reorder, set_order; the read-only operations, the comparisons
// <= < >= > among them, never collect). Wrap it in a Bdd to keep it.
//
// Mixing with the C interface. C code may call the C interface between C++
// operations on the same manager; its own edges obey the generation rules as
// always, with one addition: every C++ operation that may collect may also
// start a new generation. ManagerOptions::autoCollect = false turns the
// automatic collection off, leaving every generation to the client (the
// registered Bdds stay safe in every collection all the same). A C client
// that calls Quorl_IncCounter itself makes the registered diagrams obsolete
// for a moment; the next C++ operation refreshes them all before it runs.
// A C client that ends the manager itself (Quorl_Exit) invalidates every Bdd
// like every edge; destroying those Bdds is harmless, and the layer makes
// them null when it next meets the (new) manager.
// C code may also change the order (Quorl_SetOrder, Quorl_Sift,
// Quorl_SwapLevels, Quorl_FoaTerminalAt), keeping the registered diagrams
// (root_edges()) as its keep list: what the layer keeps about the order is
// worked out again when the library's order epoch (Quorl_OrderEpoch) has
// moved, so every result stays exact. The layer sets the library's work,
// stop and out-of-memory hooks (Quorl_SetWorkHook, Quorl_SetStopTest,
// Quorl_SetOutOfMemoryHook) when it attaches; they act only while one of
// its operations runs, so C code calling the library between them sees the
// library's own behaviour. A C client must not set them itself while the
// layer is in use.
//
// Explicit control. new_generation starts a generation (every node that no
// Bdd holds and that is not permanent becomes obsolete), collect frees the
// obsolete nodes, fortify makes a diagram permanent, refresh brings a raw
// edge's obsolete diagram back into the current generation. So
// new_generation(); collect(); frees every node that no Bdd holds and that is
// not permanent.
//
// Operations that make nodes (operators, ite, restrict, constrain, compose,
// exists, and_exists, load, ...), ~ and the comparisons require operands
// (the cube of a quantification too) that are alive or permanent, and throw
// std::invalid_argument for a null operand, or for one that is not
// Quorl_isOK even after the roots are refreshed (a node a C client selected
// with Quorl_NodeSelect and has not repaired). Operations that only read a
// diagram (count, support, cubes, sat_one, node_count, write_dot, save)
// accept any registered diagram and throw for a null one.
//
// Computed tables. The binary operators (&, |, ^, -, implies, iff: a
// conjunction or an exclusive or with complements), quantification over
// sets (exists, forall), the relational product (and_exists,
// and_exists_substitute), substitute, restrict (by a variable or by a care
// set), constrain, compose and the comparisons keep their results in the
// layer's own computed table, as Quorl_ITE keeps its own (ite and compose's
// last step use Quorl_ITE), so that repeated calls (the steps of an image
// computation, say) reuse what earlier calls found. The operators run their
// own recursion over Quorl_FoaNode: their results are the edges Quorl_ITE
// would give, and they leave the ITE table and its counters alone. The
// table has a power of two of buckets of two 32-byte entries (a cache line
// each; a new entry goes first and pushes the older one out of the second
// place), keyed by node addresses and marks, the operation and the
// variable set, substitution map or variable (for the cofactors by a care
// set, the order of the variables). A set is
// known by its variables (a list and the cube of the same variables share
// the entries); a map by its pairs of variable and function edge. Since the
// table loses entries, each call of the memoised operations (all but the
// operators) keeps the entries of its own that leave the table in an exact
// memo: a look-up that misses in the table asks the memo when its bucket
// has lost an entry of the running call. So each call computes each node (or
// pair of nodes) at most once, and its cost is linear in the nodes visited,
// not in the paths. The operators called by one of those operations count
// as part of its call; called by the client, an operator keeps no memo, like
// Quorl_ITE.
//
//   * The table is allocated by the Manager (or when the layer first meets a
//     manager that C code started), small, from zeroed memory that costs
//     nothing until it is used, and grows while that pays, up to
//     ManagerOptions::tableBytes (see there); growing keeps every entry. It
//     is freed by ~Manager.
//   * It registers a purge function with Quorl_AddCache: every collection
//     forgets each entry that mentions a node that is not Quorl_isOK (and
//     each map whose functions it frees), before any node is freed. So an
//     entry never outlives its nodes, and the entries hold no diagram alive.
//   * A hit may find a result of an earlier generation that is not freed
//     yet; it is refreshed into the current generation before it is returned.
//   * A new manager (Quorl_Init after Quorl_Exit, through Manager or not)
//     starts with an empty table; nothing of an earlier manager is used.
//   * The memo of a call is a hash table reused from call to call (starting
//     a call costs nothing). It grows by doubling so that the running call's
//     entries (32 bytes each) fill at most half of it, keeps the size of the
//     largest call so far, and is freed by ~Manager. Its entries are never
//     read after their call, so they need no purge.
// Within a call the recursion keeps edges across steps that may collect. That
// is safe: the operands are alive or permanent, every node the recursion
// makes or finds belongs to the current generation, and a collection frees
// only obsolete nodes. The operations that only read (count, support, cubes,
// node_count) keep a memo for the call alone.
//
// Like the C library, this layer is not thread-safe; any one thread at a
// time may use it. Every recursion of the library and of this layer works
// at any depth on any thread: when the thread's own stack runs low, it goes
// on on stacks of the library's own (quorl.h, "Extensions: deep
// recursion"; see "Deep recursion" below for a client's own recursions).
//
// ---------------------------------------------------------------------------
// The saved format ("quorl-bdd 1")
// ---------------------------------------------------------------------------
// A line-oriented text file, every line ended by '\n':
//
//   quorl-bdd 1                      header: format name and version
//   variables V                      V variable names follow, top first
//   <name>                           one whole line each, pairwise distinct,
//   ...                              not "1", no '\n' or '\r' in a name
//   nodes N                          N nodes follow, bottom-up
//   <id> <var> <else> <emark> <then> <tmark>
//   ...
//   roots R                          R named roots follow
//   <node> <mark> <name>             the name is the rest of the line, may be
//   ...                              empty (then "<node> <mark>" alone)
//   end
//
// Node 0 is the constant node (an edge to it with mark 0 is true, mark 1
// false); node lines define nodes 1..N in that order, so <id> is the line's
// position. <var> is a position in the variable list (0 is the top variable).
// A child is a node id below the node's own id, with a mark of 0 or 1; the
// variable of a non-constant child must come after <var> in the list. Numbers
// are unsigned decimals without sign or leading zeros, separated by one space.
// save writes the variables of the roots' support only, in the manager's
// order, and each distinct node once (then marks are always 0).
//
// load maps the file's variables by name onto the current manager, creating
// the missing ones (below every existing variable, in the file's order). When
// the manager's order of those variables agrees with the file's, nodes are
// rebuilt one to one; otherwise (for instance when the manager created the
// variables in another order) every node is rebuilt as ite(var, then, else),
// which gives the same functions under any order, at a cost that can grow
// with the difference of the orders. load reads and checks the whole file
// before it creates anything: a malformed file throws quorl::LoadError, whose
// message is "line L: <fault>", and creates no variable and returns nothing.
// (A fault in the stream itself, such as a read error, is reported the same
// way, with the line where it happened.)
//
// ---------------------------------------------------------------------------
#ifndef QUORL_HPP
#define QUORL_HPP

#if __cplusplus < 201703L
#error "quorl.hpp needs C++17 or later (-std=c++17; quorl::quorlxx asks for it)"
#endif

#include "quorl.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorl {

// ---------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------

// The base of the exceptions this layer throws for faults in data (misuse of
// the interface, such as an obsolete operand, throws std::invalid_argument).
class Error : public std::runtime_error {
public:
  explicit Error(const std::string &what) : std::runtime_error(what) {}
};

// A budget of the manager (ManagerOptions::maxNodes, maxSeconds, maxBytes,
// or set_budgets and set_memory_budget) is spent; see "Budgets" at
// ManagerOptions. what() is
//   "quorl: node budget exhausted: U nodes in use, budget L"
//   "quorl: time budget exhausted: U s used, budget L s"
//   "quorl: memory budget exhausted: U bytes in use, budget L bytes"
// used() and limit() give U and L (nodes, seconds, or bytes).
class ResourceExhausted : public Error {
public:
  enum class Budget { Nodes, Time, Memory };
  ResourceExhausted(Budget budget, double used, double limit);
  Budget budget() const noexcept { return budget_; }
  double used() const noexcept { return used_; }
  double limit() const noexcept { return limit_; }

private:
  Budget budget_;
  double used_, limit_;
};

// An interrupt was requested (request_interrupt): the operation that met it
// was abandoned, as for a budget. what() is "interrupted".
class Interrupted : public Error {
public:
  Interrupted();
};

// A saved file could not be loaded. what() is "line L: <fault>".
class LoadError : public Error {
public:
  LoadError(long line, const std::string &fault);
  long line() const noexcept { return line_; }
  const std::string &fault() const noexcept { return fault_; }

private:
  long line_;
  std::string fault_;
};

// ---------------------------------------------------------------------------
// Manager: Quorl_Init on construction, Quorl_Exit on destruction
// ---------------------------------------------------------------------------

// Dynamic reordering: none, sifting, or sifting repeated while it still
// makes the diagrams smaller (see "Variable order and reordering").
enum class ReorderMethod { None, Sift, Converge };

// The sizes and policies of a Manager.
//
// Sizes are rounded up to primes (Quorl_NextPrime): a node's bucket in the
// unique table and an ITE entry's slot are remainders of sums of node
// addresses by the size, and node addresses share small factors (they are
// multiples of the record size), so a size with small factors leaves most
// buckets or slots unused. (This layer's own tables are powers of two
// indexed by a hash that mixes all address bits, so they need no prime.)
//
// The defaults start small and grow with the work, so that a small piece of
// work touches little memory and a large one is not held back: the unique
// table starts with 4093 buckets (32 KB) and grows with the nodes in use
// (growTable); the node pool starts with a block of 4099 records (288 KB)
// and each later block has as many records as the pool holds (it doubles)
// up to 2^20 records (72 MB) a block, while automatic collection counts a
// pool of blockSize records (131071) from the start; the layer's computed
// table starts with 2^12 entries (128 KB) and grows (tableBytes); the ITE
// table, which serves ite and compose only (the operators have their own
// table), has 65521 entries (3 MB, fixed for the manager's life); the EAx
// table, which the library never fills, is empty. maxBytes caps them all.
struct ManagerOptions {
  // The pool of node records that automatic collection counts (see
  // "Lifetime"); also the unique table's buckets at the start and the
  // records of each block when these are smaller than their defaults: a
  // blockSize below 4096 gives that many buckets and blocks of that many
  // records (quorlBlockSize), as the C library's own setting does.
  int32_t blockSize = 131071;
  // The unique table's buckets at the start (0: the smaller of blockSize and
  // 4093), apart from the pool that collection counts.
  int32_t buckets = 0;
  // The records of each node block, when fewer than blockSize (0: blocks that
  // grow with the pool, as above). Quorl_Init writes every record of the
  // first block (it threads them all onto the free list), so a large block
  // costs start-up time and memory that the work may never use; with smaller
  // blocks the manager starts quickly and the pool grows a block at a time
  // as the work needs it.
  int32_t blockRecords = 0;
  int32_t iteCacheSize = 65521; // quorlIteCacheSize
  int32_t eaxCacheSize = 0;     // quorlEAxCacheSize
  // The most bytes of the layer's own computed table (see "Computed
  // tables"), rounded down to a power of two of 32-byte entries (at least
  // 2^8 of them); 0: 2^26 entries (2 GiB). The table starts with 2^12
  // entries (or the cap, when smaller) and, each time it has been missed as
  // many times as it has entries, doubles (up to the cap) when that pays:
  // when two thirds of its look-ups since hit, when those misses made fewer
  // than one new node for eight (they found again results the table had
  // lost: a table too small for the diagrams makes the operators' cost grow
  // with the paths instead of the nodes), or when the nodes in use
  // outnumber its entries eightfold (threefold when tableBytes is given and
  // most misses come from quantification, the relational products,
  // substitution or restriction: the bytes a client sets aside are used as
  // the diagrams grow, so that the steps of an image computation find each
  // other's products). A larger table than that
  // costs more in memory latency than its hits save. Doubling keeps every
  // entry and, where the system can extend the table's mapping, never holds
  // the old table beside the new one.
  int64_t tableBytes = 0;
  // Automatic collection at the layer's safe points (see "Lifetime").
  bool autoCollect = true;
  // The layer collects no earlier than at this many nodes made since the
  // last collection (see "Lifetime" for when it collects).
  int32_t collectMinimum = 1 << 18;
  // The unique table starts with `buckets` buckets and, at the layer's safe
  // points (those inside its own recursions too), grows to a prime about
  // eight times as large (four times under a memory budget) whenever the
  // nodes in use pass its buckets (twice the buckets while it has those
  // that `buckets` gave) (Quorl_ResizeUniqueTable), so that chains stay
  // short (one node a bucket on average, two in a table the client sized)
  // however large the work grows; each rebuild walks the nodes in use.
  bool growTable = true;
  // Budgets (0: none): the nodes in use, and the seconds from the Manager's
  // construction. Negative values throw std::invalid_argument.
  int64_t maxNodes = 0;
  double maxSeconds = 0;
  // The memory budget in bytes (0: none; negative values throw
  // std::invalid_argument): a cap on what the node pool and the tables take
  // (memory_in_use), not an allocation. The tables and the pool grow as the
  // work needs them and never past it (the unique table's buckets and the
  // layer's table stop growing, and the layer's table takes at most a
  // quarter of the budget; the default ITE table takes at most a
  // sixteenth); when the work needs more node records than the budget
  // leaves room for, the layer collects, and throws ResourceExhausted with
  // Budget::Memory when that does not make room, as for the node budget
  // (see "Budgets"); the nodes a recursion makes on its way back up to its
  // next check may take a smallest block (two records) a level past the
  // budget. A budget below what the manager takes at the start throws
  // ResourceExhausted from the constructor.
  int64_t maxBytes = 0;
  // Automatic reordering, off by default (see "Variable order and
  // reordering"): the method, the nodes in use that start the first
  // reordering (at least 1), and the growth a variable may cause while it is
  // sifted, relative to the best size seen (at least 1). Out-of-range values
  // throw std::invalid_argument.
  ReorderMethod autoReorder = ReorderMethod::None;
  int32_t reorderFirst = 4004;
  double maxGrowth = 1.2;
};

// Budgets. At every safe point (the entry of each operation that can make
// nodes), when the nodes in use exceed maxNodes the layer first collects,
// and when they still exceed it the operation throws ResourceExhausted
// before it makes a node; when the time is up, it throws at once. So that
// near the budget the layer does not collect at nearly every operation, it
// collects there only when a sixteenth of the budget has been made since
// the last collection, or when the budget was found spent since (the
// client has met the exception and may have dropped diagrams): the nodes in
// use that stop an operation may include that much garbage. Inside every
// long operation the budgets are checked between the steps too: the layer's
// own recursions (the operators, exists, forall, and_exists, substitute,
// restrict, constrain, compose, load) at each step that misses the
// computed table, every Quorl_ITE call (ite, compose, and the library's
// steps inside the others) every 256 misses of its computed table, through
// the library's work hook (quorl.h, Quorl_SetWorkHook), and counting at
// each node (a count, which makes no node, stops at the deadline only when
// it began before it: what was finished before a budget ran out can still
// be counted). When the nodes in use pass maxNodes there, the operation is
// abandoned, the layer collects (garbage of earlier operations may be among
// those nodes) and runs it once more, and throws when it passes the budget
// again; so the nodes in use pass the budget by a few hundred at most. The
// clock is read every 256 steps, about every few microseconds of work.
// Sifting ends by the deadline, and as soon as the nodes in use pass
// maxNodes (it grows the diagrams by maxGrowth at most while it moves a
// variable). After the exception the manager stays usable and every Bdd
// keeps its diagram; the nodes of the abandoned operation are garbage. The
// time budget stays spent: every later operation that can make nodes throws
// again, until set_budgets gives a new one (the operations that only read
// work as always).
//
// Memory that runs out inside the library while one of these operations
// runs (a new node block, a new variable) throws std::bad_alloc the same
// way, with the manager usable (the library's out-of-memory hook, quorl.h).
//
// set_budgets replaces both budgets of the running manager (0: none) and
// starts the clock of the time budget again.
void set_budgets(int64_t maxNodes, double maxSeconds);

// The memory budget of the running manager (ManagerOptions::maxBytes; 0:
// none; negative throws std::invalid_argument). A budget below what is in
// use now makes every later operation that needs more nodes or a larger
// table throw, until a collection or a larger budget makes room.
void set_memory_budget(int64_t bytes);
// The bytes the running manager's node pool and tables take now: the node
// blocks, the unique table's buckets, the ITE and EAx tables, the layer's
// computed table and the memo of its calls.
int64_t memory_in_use();

// Interrupts. request_interrupt asks the running operation, or the next
// one that can make nodes, to stop: at its next safe point (the same as the
// budgets', so within microseconds, inside a single Quorl_ITE call,
// counting and sifting too) it throws Interrupted, and the request is
// consumed. The manager stays usable and every Bdd keeps its diagram, as
// after a budget. It is async-signal-safe: a signal handler may call it.
// clear_interrupt withdraws a request that no operation has met yet.
void request_interrupt() noexcept;
void clear_interrupt() noexcept;

// A poll, called at the same safe points about every millisecond of work
// (an empty function: none). It may throw any exception, which abandons the
// operation as a budget does (the manager usable, every Bdd valid); while
// the library sifts, an exception ends sifting and is thrown when it is
// over. It must not make or change diagrams. It stays set across managers.
void set_poll(std::function<void()> poll);

// The sizes are checked before anything is allocated: blockSize from 2 to
// 2^30, blockRecords 0 or from 2 to 2^30, iteCacheSize from 1 to 2^30,
// eaxCacheSize from 0 to 2^30 and tableBytes not negative, or the
// constructor throws std::invalid_argument naming the option, e.g.
//   "quorl::Manager: blockSize is 0, must be from 2 to 1073741824"
// And tables that cannot fit (startup_bytes above the physical memory, or
// above what the limits on address space and data, ulimit -v and -d, leave
// the process) throw std::bad_alloc instead of ending the process in
// Quorl_Init.
//
// startup_bytes gives the bytes that a Manager with these options takes at
// its start: the bucket array, the first node block, the ITE and EAx
// tables and the layer's computed table (the work adds node blocks and
// memos later). It checks the sizes as the constructor does (the messages
// name quorl::startup_bytes).
int64_t startup_bytes(const ManagerOptions &options);

// The constructor starts the manager with Quorl_InitWithinStackLimit: the
// stack's soft limit is raised as far as the hard limit allows, and a finite
// hard limit is no failure.
//
// One manager per process (the C library's rule): at most one Manager may
// exist at a time; constructing a second one while the first lives throws
// std::logic_error and leaves the first untouched. (A manager that C code
// started with Quorl_Init cannot be detected: do not construct a Manager
// while one runs.) The destructor makes every registered Bdd null, calls
// Quorl_Exit and puts the three configuration values back to what they were
// before the constructor.
class Manager {
public:
  Manager();
  explicit Manager(const ManagerOptions &options);
  ~Manager();
  Manager(const Manager &) = delete;
  Manager &operator=(const Manager &) = delete;

private:
  void endManager();
  int32_t savedBlock_, savedIte_, savedEAx_;
};

// ---------------------------------------------------------------------------
// Bdd: one diagram, a value wrapping one Quorl_Edge, registered in the root set
// ---------------------------------------------------------------------------

class Bdd;

namespace detail {
// A link of the root set, the circular doubly linked list of every Bdd that
// holds a diagram, through the sentinel rootList.
struct RootLink {
  RootLink *prev;
  RootLink *next;
};
extern RootLink rootList;
struct Roots; // the layer's access to the list
} // namespace detail

class Bdd : private detail::RootLink {
public:
  // The null diagram (no node at all); only is_null, edge, ==, != and
  // assignment may be used on it.
  Bdd() noexcept : RootLink{nullptr, nullptr}, e_{nullptr, 0} {}
  // Takes a raw edge of the running manager into the root set. The edge must
  // not have been freed: alive, permanent, or obsolete since no collection
  // (then it is refreshed into the current generation here).
  explicit Bdd(Quorl_Edge e);

  Bdd(const Bdd &f) noexcept : RootLink{nullptr, nullptr}, e_(f.e_) {
    if (e_.p) link();
  }
  Bdd(Bdd &&f) noexcept : RootLink{nullptr, nullptr}, e_(f.e_) {
    if (e_.p) takePlaceOf(f);
  }
  Bdd &operator=(const Bdd &f) noexcept {
    if (f.e_.p && !e_.p)
      link();
    else if (!f.e_.p && e_.p)
      unlink();
    e_ = f.e_;
    return *this;
  }
  Bdd &operator=(Bdd &&f) noexcept {
    if (this != &f) {
      *this = static_cast<const Bdd &>(f);
      f.clear();
    }
    return *this;
  }
  ~Bdd() {
    if (e_.p) unlink();
  }

  Quorl_Edge edge() const noexcept { return e_; }
  bool is_null() const noexcept { return e_.p == nullptr; }
  // Quorl_isOK: alive or permanent (false for the null diagram).
  bool is_valid() const noexcept { return Quorl_isOK(e_) != 0; }

  bool is_true() const noexcept;
  bool is_false() const noexcept;
  bool is_const() const noexcept;

  // The top variable's index (0 for a constant), its name and its order.
  int top_var() const noexcept { return static_cast<int>(Quorl_GetVariable(e_)); }
  std::string top_var_name() const;
  int top_order() const noexcept;

  // The cofactors for the top variable true (high) and false (low), with
  // this edge's mark applied; a constant is its own cofactor.
  Bdd high() const;
  Bdd low() const;

  // Boolean operations (the layer's conjunction or exclusive or, with
  // complements; ~ only flips the mark).
  Bdd operator~() const;
  // Side effects: may collect, may reorder (when automatic), counts (statistics).
  Bdd operator&(const Bdd &g) const;
  Bdd operator|(const Bdd &g) const;
  Bdd operator^(const Bdd &g) const;
  Bdd operator-(const Bdd &g) const; // difference: this AND NOT g
  Bdd &operator&=(const Bdd &g) { return *this = *this & g; }
  Bdd &operator|=(const Bdd &g) { return *this = *this | g; }
  Bdd &operator^=(const Bdd &g) { return *this = *this ^ g; }
  Bdd &operator-=(const Bdd &g) { return *this = *this - g; }
  Bdd implies(const Bdd &g) const; // NOT this OR g
  Bdd iff(const Bdd &g) const;     // this XNOR g

  // Equal edges are equal functions: constant time.
  bool operator==(const Bdd &g) const noexcept {
    return e_.p == g.e_.p && e_.mark == g.e_.mark;
  }
  bool operator!=(const Bdd &g) const noexcept { return !(*this == g); }

  // The implication order of functions: f <= g when f implies g (every
  // model of f is one of g), f < g when f implies g and differs from it;
  // f >= g and f > g the same the other way round. A partial order: two
  // functions may be neither (x <= y and y <= x are both false), so it is
  // no order for sorting or for ordered containers; those take
  // std::less<quorl::Bdd> (the default of std::map and std::set) or
  // quorl::BddOrder, an arbitrary but fixed total order (see below). The
  // test makes no node: a recursion over the pairs of nodes of f and g,
  // which stops at the first model of f that is not one of g, memoised in
  // the layer's computed table (at most the product of the two sizes). Each
  // throws std::invalid_argument for a null operand or one that is not
  // alive or permanent, naming itself and the operand ("quorl::operator>:
  // right operand is null").
  bool operator<=(const Bdd &g) const;
  bool operator<(const Bdd &g) const;
  bool operator>=(const Bdd &g) const;
  bool operator>(const Bdd &g) const;

  // This diagram with a variable fixed to value; with g put in the place of
  // a variable; quantified over a variable. The variable is an index
  // (1 .. num_vars()) or a Bdd that is a variable's diagram (var("x")); the
  // quantifiers also take a positive cube of several variables (x & y), as
  // the free functions do. Memoised in the layer's computed table (linear
  // in the nodes). Throw std::invalid_argument for an index out of range or
  // a Bdd that is not a variable (nor, for the quantifiers, a cube).
  // Side effects: may collect, may reorder (when automatic), counts (statistics).
  Bdd restrict(int v, bool value) const;
  Bdd restrict(const Bdd &x, bool value) const;
  Bdd compose(int v, const Bdd &g) const;
  Bdd compose(const Bdd &x, const Bdd &g) const;
  Bdd exists(int v) const;
  Bdd exists(const Bdd &vars) const;
  Bdd forall(int v) const;
  Bdd forall(const Bdd &vars) const;

  // The generalised cofactors by a care set c (see constrain and restrict
  // below, the free functions).
  // Side effects: may collect, may reorder (when automatic), counts (statistics).
  Bdd constrain(const Bdd &c) const;
  Bdd restrict(const Bdd &c) const;

  // Distinct nodes, the constant node included (Quorl_NodeNumber); throws
  // std::invalid_argument for the null diagram.
  std::size_t node_count() const;

private:
  friend struct detail::Roots;
  struct Adopt {};
  // An edge the layer knows to be alive or permanent.
  Bdd(Quorl_Edge e, Adopt) noexcept : RootLink{nullptr, nullptr}, e_(e) {
    if (e_.p) link();
  }
  void link() noexcept {
    prev = &detail::rootList;
    next = detail::rootList.next;
    next->prev = this;
    detail::rootList.next = this;
  }
  void unlink() noexcept {
    prev->next = next;
    next->prev = prev;
  }
  void takePlaceOf(Bdd &f) noexcept {
    prev = f.prev;
    next = f.next;
    prev->next = this;
    next->prev = this;
    f.e_ = Quorl_Edge{nullptr, 0};
  }
  void clear() noexcept {
    if (e_.p) unlink();
    e_ = Quorl_Edge{nullptr, 0};
  }

  Quorl_Edge e_;
};

// ---------------------------------------------------------------------------
// Constants and variables
// ---------------------------------------------------------------------------

Bdd bdd_true();
Bdd bdd_false();
inline Bdd constant(bool value) { return value ? bdd_true() : bdd_false(); }

// The variable named name, created below every existing variable if absent.
// Throws std::invalid_argument for the name "1" (the constant's) and for a
// name containing '\0'.
// Side effects: may collect, may reorder (when automatic), counts (statistics).
Bdd var(const std::string &name);
// The variable of index i (1 .. num_vars()); throws std::invalid_argument
// for any other index.
Bdd var(int index);
// Look-ups that never create a variable, so that a misspelt name cannot
// add one: find_var gives nothing when there is no variable of that name;
// existing_var throws std::invalid_argument ("quorl::existing_var: no
// variable named \"NAME\"").
std::optional<Bdd> find_var(const std::string &name);
Bdd existing_var(const std::string &name);
// The index of the variable named name, or -1 when there is none.
int var_index(const std::string &name);
// The name and the order (0 = top) of variable index i; throw
// std::invalid_argument for an index outside 1 .. num_vars().
std::string var_name(int index);
int var_order(int index);
// The number of variables; the indices are 1 .. num_vars().
int num_vars();
// Every variable index, top first.
std::vector<int> vars_in_order();

// Side effects: may collect, may reorder (when automatic), counts (statistics).
Bdd ite(const Bdd &f, const Bdd &g, const Bdd &h);
inline Bdd implies(const Bdd &f, const Bdd &g) { return f.implies(g); }

// One node, "if v then high else low", found or added in the unique table
// directly (Quorl_FoaNode: no if-then-else, no computed table), for a client
// that builds a diagram from the bottom up, level by level. The children
// come in the C interface's order, else (low) before then (high), and must
// lie below v in the current order: each is a constant or has a top
// variable whose order is greater than v's. The result is the function
// ite(v, high, low) in its reduced form: equal children give that child (no
// node), and a complemented high child gives the complement of the node
// with both children complemented. Throws std::invalid_argument, and makes
// nothing, when a child is not below v ("quorl::make_node: the low child's
// top variable b is not below variable a"), for an index outside
// 1 .. num_vars(), a Bdd given as v that is not a variable, and a child that
// is null or not alive.
Bdd make_node(int v, const Bdd &low, const Bdd &high);
Bdd make_node(const Bdd &v, const Bdd &low, const Bdd &high);

// An arbitrary but fixed total order of diagrams (by node address, then
// mark), for sorting and for ordered containers: std::less<quorl::Bdd> is
// this order, so std::map<Bdd, T> and std::set<Bdd> work as they are, and
// std::sort(v.begin(), v.end(), quorl::BddOrder()) sorts. (Bdd's own <, <=,
// > and >= are implication, which is not a total order.) The order of two
// diagrams stays while both exist, but it can differ from run to run; a
// null Bdd comes first. std::hash<quorl::Bdd> hashes the edge (equal
// functions, equal hashes), so std::unordered_map<Bdd, T> and
// std::unordered_set<Bdd> work as they are too.
struct BddOrder {
  bool operator()(const Bdd &f, const Bdd &g) const noexcept;
};

// ---------------------------------------------------------------------------
// Generalised cofactors
// ---------------------------------------------------------------------------
// Simplifying f where only the points of a care set c matter (the reached
// states, say): both give a function that agrees with f wherever c holds,
// and is free to differ elsewhere.
//
// constrain(f, c): the generalised cofactor. Guarantees
// constrain(f, c) & c == f & c; constrain(f, true) == f; constrain(f, c) is
// f after the mapping that sends each point to its nearest point in c (a
// variable nearer the root weighs more than all those below it together),
// so, for c not false, it commutes with the Boolean operators
// (constrain(f & g, c) == constrain(f, c) & constrain(g, c)) and
// constrain(f, c) == true exactly when c implies f; and constrain(f, false)
// == false. Its support may include variables of c that
// f does not depend on, and it can be larger than f.
//
// restrict(f, c): the restrict operator, which aims at a smaller diagram.
// Guarantees restrict(f, c) & c == f & c; restrict(f, true) == f;
// restrict(f, false) == false; its support is within f's (the variables of
// c that f does not depend on are quantified out of c first, and again
// wherever the recursion meets one); and it is never larger than f: when
// the result would have more nodes than f, it is f itself.
//
// Both depend on the order of the variables: after a reordering they give
// the cofactors under the new order (nothing found under an earlier order
// is reused). Both are memoised in the layer's computed table (see
// "Computed tables"), linear in the pairs of nodes of f and c they meet; they make nodes, so
// their operands must be alive or permanent (else std::invalid_argument),
// and they run under the budgets like the quantifiers. The one-variable
// restriction is Bdd::restrict(v, value).
// Side effects: may collect, may reorder (when automatic), counts (statistics).
Bdd constrain(const Bdd &f, const Bdd &c);
Bdd restrict(const Bdd &f, const Bdd &c);


// ---------------------------------------------------------------------------
// Lifetime helpers
// ---------------------------------------------------------------------------

// Quorl_IncCounter, then a refresh of every registered Bdd (the kept ones are
// registered like every Bdd; the lists are accepted for code written before
// the root set). Afterwards only the diagrams that a Bdd holds, the
// permanent ones, and those that C code refreshes survive the next
// collection.
void new_generation(std::initializer_list<Bdd> keep = {});
void new_generation(const std::vector<Bdd> &keep);
void new_generation(const std::vector<std::pair<std::string, Bdd>> &keep);
// Quorl_Fresh of one diagram (bring an obsolete, not yet freed diagram into
// the current generation).
void refresh(const Bdd &f);
// Quorl_Fortify: f stays valid until the manager ends.
void fortify(const Bdd &f);
// Quorl_Garbage: free the obsolete nodes now (the registered diagrams are
// refreshed first, as in every collection).
// Side effects: collects; counts the collections.
void collect();

// The root set, for code that rebuilds diagrams in place (variable
// reordering): for_each_root calls visit once for every registered Bdd with
// a reference to its edge, which visit may replace by an edge of the same
// function (the Bdd then holds the new edge); root_edges gives a copy of
// every registered edge (shared diagrams once per Bdd). visit must not make,
// copy or destroy Bdd values. A reordering pass takes root_edges() (or
// for_each_root) as the diagrams to keep, rebuilds, and writes each new
// edge back through for_each_root.
void for_each_root(const std::function<void(Quorl_Edge &)> &visit);
std::vector<Quorl_Edge> root_edges();
// The number of registered Bdd values.
std::size_t root_count();

// ---------------------------------------------------------------------------
// Variable order and reordering
// ---------------------------------------------------------------------------
// The order of the variables decides the size of the diagrams. Each
// variable has a level, its position in the order (var_order; level 0 is
// nearest the root). Reordering changes the levels while the diagrams exist
// (the library's in-place swaps of adjacent levels, quorl.h): every Bdd
// keeps its edge and its function, indices and names stay, and the
// operations follow the new order. A reordering starts a new generation and
// collects, like new_generation(); collect(): afterwards only the diagrams
// that a Bdd holds and the permanent ones are left (a raw edge that no Bdd
// holds is invalid, and C code must refresh its own edges before it; see
// "Mixing with the C interface").
//
// Automatic reordering (ManagerOptions::autoReorder, set_auto_reorder) sifts
// at the layer's safe points: when a collection leaves more than a
// threshold of nodes in use besides the variables' own nodes, which no
// order removes, and when one Boolean operation (the operators, ite,
// compose's last step) makes that many nodes by itself: the operation is
// then abandoned, the layer collects and sifts, and makes it again. The
// first threshold is reorderFirst (4,004 by default, so that small
// diagrams are reordered too); after each automatic reordering it is four
// times the nodes left when the reordering removed less than an eighth of
// the nodes it found (the order was near what sifting reaches), else a
// quarter more than the nodes left when they are at most 20,000 (such a
// reordering is cheap, and the diagrams then end at most a quarter larger
// than the order was made for) and twice them when they are more; never
// less than reorderFirst. An automatic reordering makes at most 2,000,000
// swaps (a move of a group that would pass that is not made), so that it
// serves the work in progress however large the levels are. While it is
// on, the layer also collects to count the live nodes once the nodes in
// use (garbage included) pass the threshold and, at the rate the nodes
// made since the collection before survived, the live ones may have passed
// it too, and an eighth of the live ones has been made since; when few
// survive (small results dropped at once), it waits for collectMinimum
// nodes made, or a quarter of the records a collection scans (the node
// pool and the tables) when that is fewer, so that a low threshold never
// costs a collection for every threshold's worth of nodes made. Inside the
// layer's own recursions (quantification, substitution, ...) nothing is
// reordered.
//
// The layer's computed tables stay correct: a reordering changes no
// function, the entries of the nodes it frees go with every collection, and
// what the layer keeps about a variable set or a substitution that depends
// on the order is worked out again.

// Sifts now over every registered Bdd (None does nothing). A pass moves at
// most the 1,000 variables with the largest levels (all of them when there
// are fewer), so that a reordering among a hundred thousand variables stays
// far from quadratic; automatic reordering sifts the same way.
// Side effects: collects; reorders; counts reorder_stats().
void reorder(ReorderMethod method = ReorderMethod::Sift);
// Turns automatic reordering on (Sift, Converge) or off (None); the next
// threshold is ManagerOptions::reorderFirst.
void set_auto_reorder(ReorderMethod method);
// The same with a new first threshold (ManagerOptions::reorderFirst, at least
// 1, else std::invalid_argument), which later calls keep.
void set_auto_reorder(ReorderMethod method, int32_t first);
// Pauses automatic reordering (paused true) and resumes it (false) with its
// method and its threshold as they were, for work that sifting in its
// middle would only confuse; pauses nest (each true needs its false). While
// paused, nothing is reordered automatically and no operation is abandoned
// for it; set_auto_reorder still chooses the method for the resumption.
void pause_auto_reorder(bool paused);

// The variables vars (indices) go to levels 0, 1, ... in this order; the
// others keep their order below them. Throws std::invalid_argument for an
// index outside 1 .. num_vars() and for one given twice. A group of
// variables (below) stays a group when its members still lie at adjacent
// levels afterwards (in the order among themselves that vars gives them),
// and is dissolved otherwise.
// Side effects: collects; reorders; counts reorder_stats().
void set_order(const std::vector<int> &vars);

// Groups of variables that reordering keeps together: a present-state
// variable and its next-state partner, the bits of a word. The variables
// of a group lie at adjacent levels, and sifting (reorder, and automatic
// reordering) moves the whole block through the levels as one unit, by
// swaps of adjacent blocks: afterwards its members still lie at adjacent
// levels, in the same order among themselves. Groups are flat (a variable
// belongs to one group at most); a variable outside every group sifts
// alone as before (or, with symmetry, joins symmetric neighbours outside
// the groups for one pass). set_order keeps the groups it leaves at
// adjacent levels and dissolves the others; so does new_var, for a level
// between two members of a group. A new Manager starts without groups.
//
// group_vars makes one group of variables (Bdd values or indices, listed in
// any order) that lie at adjacent levels now. Throws std::invalid_argument
// ("quorl::group_vars: ...") for an empty list, an index out of range, a
// Bdd that is not a variable, a variable given twice or already in a group,
// and variables that are not at adjacent levels; nothing changes then.
class VarList;
void group_vars(const VarList &vars);
void group_vars(const std::vector<int> &vars);
// Every group, in the order of the levels, each with its variables top
// first.
std::vector<std::vector<int>> var_groups();
// Dissolves every group.
void ungroup_vars();
// The variable index at a level (0 .. num_vars() - 1, else
// std::invalid_argument). vars_in_order() gives every level's.
int var_at_level(int level);
// A new variable named name at the given level (0 .. num_vars()): the
// variables at that level and below move one level down. Throws
// std::invalid_argument when the name exists or is not a valid name (as
// var), and for a level out of range.
// Side effects: may collect; moves the levels below; counts the unique table.
Bdd new_var(const std::string &name, int level);

// What the reorderings of this manager did (quorlReorderStats): their
// number (explicit, automatic and set_order together), the swaps of
// adjacent levels they made, their time, and the nodes in use before and
// after the latest one (after its collection; the constant included).
struct ReorderStats {
  int reorderings = 0;
  int64_t swaps = 0;
  double seconds = 0;
  int64_t sizeBefore = 0;
  int64_t sizeAfter = 0;
};
ReorderStats reorder_stats();

// The layer's own computed table (see "Computed tables"), which the
// operators, quantification, substitution and the relational products use
// (Quorl_ITE keeps its own, quorlIteCache): its entries and bytes, and its
// look-ups and hits (in the table or in the exact memo of a running call)
// since the manager started.
struct TableStats {
  std::size_t entries = 0;
  std::size_t bytes = 0;
  uint64_t lookups = 0;
  uint64_t hits = 0;
};
TableStats table_stats();

// Watching long work, for a progress display: observe is called while one
// operation makes many nodes (about every `every` nodes made, from inside
// the library: it may read the layer's and the library's state but call
// neither), and before and after each reordering. An empty function stops
// it.
struct WorkEvent {
  enum class Kind { Nodes, ReorderStart, ReorderEnd };
  Kind kind;
  int64_t nodesInUse; // Quorl_NodeTableNum() now
  // ReorderEnd: the nodes in use before and after the reordering (after its
  // collection, the constant included) and its time.
  int64_t before = 0, after = 0;
  double seconds = 0;
};
void watch_work(std::function<void(const WorkEvent &)> observe, int64_t every = 100000);

// ---------------------------------------------------------------------------
// BigUint: an exact unsigned integer of any size
// ---------------------------------------------------------------------------

class BigUint {
public:
  BigUint() = default;
  BigUint(uint64_t v); // NOLINT: implicit on purpose, like a built-in integer
  // Parses an unsigned decimal; throws std::invalid_argument otherwise.
  static BigUint from_string(const std::string &decimal);
  static BigUint pow2(unsigned exponent);

  std::string to_string() const; // decimal
  double to_double() const;      // nearest double (inf when too large)
  bool is_zero() const noexcept { return limbs_.empty(); }
  bool fits_uint64() const noexcept { return limbs_.size() <= 2; }
  uint64_t to_uint64() const; // throws std::overflow_error when too large
  // The number of significant bits (0 for zero).
  unsigned bit_length() const noexcept;
  // The digits in base 2^32, least significant first, without leading zero
  // digits (empty for zero): for exact conversions into other integer types.
  const std::vector<uint32_t> &digits() const noexcept { return limbs_; }

  BigUint &operator+=(const BigUint &b);
  BigUint &operator-=(const BigUint &b); // throws std::underflow_error if b > *this
  BigUint &operator*=(const BigUint &b);
  BigUint &operator<<=(unsigned n);
  BigUint &operator>>=(unsigned n);
  friend BigUint operator+(BigUint a, const BigUint &b) { return a += b; }
  friend BigUint operator-(BigUint a, const BigUint &b) { return a -= b; }
  friend BigUint operator*(BigUint a, const BigUint &b) { return a *= b; }
  friend BigUint operator<<(BigUint a, unsigned n) { return a <<= n; }
  friend BigUint operator>>(BigUint a, unsigned n) { return a >>= n; }

  // -1, 0 or 1.
  static int compare(const BigUint &a, const BigUint &b) noexcept;
  friend bool operator==(const BigUint &a, const BigUint &b) noexcept {
    return a.limbs_ == b.limbs_;
  }
  friend bool operator!=(const BigUint &a, const BigUint &b) noexcept { return !(a == b); }
  friend bool operator<(const BigUint &a, const BigUint &b) noexcept { return compare(a, b) < 0; }
  friend bool operator>(const BigUint &a, const BigUint &b) noexcept { return compare(a, b) > 0; }
  friend bool operator<=(const BigUint &a, const BigUint &b) noexcept { return compare(a, b) <= 0; }
  friend bool operator>=(const BigUint &a, const BigUint &b) noexcept { return compare(a, b) >= 0; }

private:
  void trim() noexcept;
  std::vector<uint32_t> limbs_; // little-endian base 2^32, no leading zero limbs
};

std::ostream &operator<<(std::ostream &os, const BigUint &n);

// ---------------------------------------------------------------------------
// Quantification over sets of variables, relational product, substitution
// ---------------------------------------------------------------------------
// A list of variables as Bdd values, made from a braced list ({x, y}) or a
// std::vector<Bdd>. (A class of its own, so that {1} stays a list of
// indices.)
class VarList {
public:
  VarList(std::initializer_list<Bdd> vars) : vars_(vars) {}
  VarList(std::vector<Bdd> vars) : vars_(std::move(vars)) {} // NOLINT: implicit on purpose
  const std::vector<Bdd> &vars() const noexcept { return vars_; }

private:
  std::vector<Bdd> vars_;
};

// A set of variables is a list of variables as Bdd values (exists(f, {x, y})),
// a list of indices (exists(f, {1, 2}); any order, repeats allowed), or a
// positive cube (a conjunction of variables, e.g. x & y). A list entry that
// is not a variable, an index outside 1 .. num_vars() and a Bdd that is not
// a positive cube throw std::invalid_argument.

// Side effects: may collect, may reorder (when automatic), counts (statistics).
Bdd exists(const Bdd &f, const VarList &vars);
Bdd exists(const Bdd &f, const std::vector<int> &vars);
Bdd exists(const Bdd &f, const Bdd &cube);
Bdd forall(const Bdd &f, const VarList &vars);
Bdd forall(const Bdd &f, const std::vector<int> &vars);
Bdd forall(const Bdd &f, const Bdd &cube);
// exists vars . f AND g, in one recursion (f AND g is never built). These
// and substitute keep their results across calls (see "Computed tables").
// Side effects: may collect, may reorder (when automatic), counts (statistics).
Bdd and_exists(const Bdd &f, const Bdd &g, const VarList &vars);
Bdd and_exists(const Bdd &f, const Bdd &g, const std::vector<int> &vars);
Bdd and_exists(const Bdd &f, const Bdd &g, const Bdd &cube);

// substitute(and_exists(f, g, vars), map): the image of a set of states
// under a transition relation, with the next-state variables renamed to the
// present-state ones. When every function of the map is a variable and the
// renaming keeps the order among the variables that may remain (those not
// in vars: their new variables lie in the same order as they do), it is
// one recursion that makes each node of the result with its new variable at
// once, so the image over the old variables is never built; otherwise
// and_exists and substitute run one after the other. Throws as and_exists
// and substitute do.
// Side effects: may collect, may reorder (when automatic), counts (statistics).
Bdd and_exists_substitute(const Bdd &f, const Bdd &g, const VarList &vars,
                          const std::vector<std::pair<Bdd, Bdd>> &map);
Bdd and_exists_substitute(const Bdd &f, const Bdd &g, const std::vector<int> &vars,
                          const std::vector<std::pair<int, Bdd>> &map);
Bdd and_exists_substitute(const Bdd &f, const Bdd &g, const Bdd &cube,
                          const std::vector<std::pair<Bdd, Bdd>> &map);
Bdd and_exists_substitute(const Bdd &f, const Bdd &g, const Bdd &cube,
                          const std::vector<std::pair<int, Bdd>> &map);

// The backward step, the pre-image: and_exists(substitute(f, map), g, vars),
// the states (f over the present-state variables, renamed by the map to the
// next-state ones) that the relation g leads from, with the next-state
// variables quantified. When every function of the map is a variable and
// the renaming keeps the order along f's paths (the new variables of the
// variables on each path lie strictly in the same order as they do), it is
// one recursion that reads each node of f at its new variable, so the
// renamed copy of f is never built; otherwise substitute and and_exists run
// one after the other (when the recursion meets a node whose renaming breaks
// the order, after the work it did so far). Either way the result is the same function, the results
// are kept in the layer's table across calls (the steps of a backward
// fixpoint reuse them), and it throws as substitute and and_exists do.
Bdd substitute_and_exists(const Bdd &f, const std::vector<std::pair<Bdd, Bdd>> &map,
                          const Bdd &g, const VarList &vars);
Bdd substitute_and_exists(const Bdd &f, const std::vector<std::pair<int, Bdd>> &map,
                          const Bdd &g, const std::vector<int> &vars);
Bdd substitute_and_exists(const Bdd &f, const std::vector<std::pair<Bdd, Bdd>> &map,
                          const Bdd &g, const Bdd &cube);
Bdd substitute_and_exists(const Bdd &f, const std::vector<std::pair<int, Bdd>> &map,
                          const Bdd &g, const Bdd &cube);

// The positive cube of a list of variables (true for an empty list).
// Side effects: may collect, may reorder (when automatic), counts (statistics).
Bdd cube(const VarList &vars);
Bdd cube(const std::vector<int> &vars);

// Simultaneous substitution: every variable of the map (a Bdd value or an
// index) is replaced by its Bdd in one pass (so {{a, b}, {b, a}} swaps a and
// b). Variables not in the map stay. Useful for renaming next-state to
// present-state variables. Throws std::invalid_argument when a variable
// appears twice in the map, or when a key is not a variable.
// Side effects: may collect, may reorder (when automatic), counts (statistics).
Bdd substitute(const Bdd &f, const std::vector<std::pair<Bdd, Bdd>> &map);
Bdd substitute(const Bdd &f, const std::vector<std::pair<int, Bdd>> &map);

// Cardinality constraints over a list of distinct variables: at most,
// at least and exactly k of them are true (at_most(1, vars) and
// exactly(1, vars) are the usual at-most-one and exactly-one). Built
// directly, level by level, in at most (k + 1) nodes a variable: O(n * k)
// nodes and time, no if-then-else. A negative k gives false, true and false
// (and k above the number of variables true, false, false). A variable given
// twice throws std::invalid_argument.
// Side effects: may collect, may reorder (when automatic), counts (statistics).
Bdd at_most(int k, const VarList &vars);
Bdd at_most(int k, const std::vector<int> &vars);
Bdd at_least(int k, const VarList &vars);
Bdd at_least(int k, const std::vector<int> &vars);
Bdd exactly(int k, const VarList &vars);
Bdd exactly(int k, const std::vector<int> &vars);

// ---------------------------------------------------------------------------
// Support and node counts
// ---------------------------------------------------------------------------

// The variables f depends on, as indices sorted by order (top first).
std::vector<int> support(const Bdd &f);
// The same for several diagrams together.
std::vector<int> support(const std::vector<Bdd> &fs);
// Distinct nodes of several diagrams together, shared ones counted once, the
// constant node included (0 for an empty list; null entries are skipped).
std::size_t node_count(const std::vector<Bdd> &fs);

// ---------------------------------------------------------------------------
// Counting models
// ---------------------------------------------------------------------------

// The number of satisfying assignments of f. The number depends on the
// variables it is counted over, so say which:
//   count(f, nvars)       over nvars variables that include the support: the
//                         count over the support times 2^(nvars - support
//                         size); for a problem over n variables, count(f, n)
//                         whatever f's support is (throws
//                         std::invalid_argument if nvars is smaller than the
//                         support);
//   count(f, vars)        over the listed variables (Bdd values or indices,
//                         repeats ignored), which must include the support
//                         (else invalid_argument);
//   count(f)              over the variables of f's support only: x counts
//                         1 and x OR y counts 3, whatever other variables
//                         the problem has.
// Exact at any size; linear in the nodes of f (in 64-bit and 128-bit
// arithmetic while the support has at most 64 or 128 variables).
BigUint count(const Bdd &f, int nvars);
BigUint count(const Bdd &f, const VarList &vars);
BigUint count(const Bdd &f, const std::vector<int> &vars);
BigUint count(const Bdd &f);
// The same as a double (may round; inf beyond the double range).
double count_estimate(const Bdd &f, int nvars);
// The count as packages that count in floating point give it for any nvars:
// the density of f (the fraction of all assignments that satisfy it, which
// does not depend on the variables counted over) times 2^nvars. For an
// nvars that holds f's support it equals count_estimate(f, nvars); for a
// smaller one, which count and count_estimate refuse, it is still that
// product and no longer a number of assignments (x AND y over 1 variable
// gives 0.5). Rounded to a double (the densities are summed in long
// double, so that a support of thousands of variables does not underflow);
// 0 or inf beyond the double range. Throws std::invalid_argument for a negative
// nvars ("quorl::count_density: -1 variables") and a null f.
double count_density(const Bdd &f, int nvars);

// Several diagrams at once, in one pass over their nodes (each node shared by
// several of them is visited once): each one's models over nvars variables
// that include the support of all of them together (else
// std::invalid_argument; a null entry throws too), in the order given.
std::vector<BigUint> count(const std::vector<Bdd> &fs, int nvars);

// What count(fs, nvars), each one's node_count() and node_count(fs) give,
// from one pass over the nodes of fs.
struct Counts {
  std::vector<BigUint> models;    // per diagram, as count(fs, nvars)
  std::vector<std::size_t> nodes; // per diagram, as Bdd::node_count
  std::size_t shared = 0;         // node_count(fs)
};
Counts counts(const std::vector<Bdd> &fs, int nvars);

// ---------------------------------------------------------------------------
// Satisfying assignments and cubes
// ---------------------------------------------------------------------------

// A literal: variable index and value. A cube: literals sorted by order (top
// first), each variable at most once; absent variables are don't cares.
using Literal = std::pair<int, bool>;
using Cube = std::vector<Literal>;

// The conjunction of a cube's literals (true for the empty cube).
// Side effects: may collect, may reorder (when automatic), counts (statistics).
Bdd cube(const Cube &literals);

// One satisfying path of f (a partial assignment: every completion satisfies
// f), or nothing when f is false. Prefers the else side.
std::optional<Cube> sat_one(const Bdd &f);
// A full assignment: the path of sat_one extended with the value false for
// every listed variable not on it (the result assigns each listed variable
// and each variable of the path, sorted by order).
std::optional<Cube> sat_one(const Bdd &f, const std::vector<int> &vars);

// The values of a cube as one entry per variable index 0 .. num_vars(): 1, 0
// or -1 for a don't care (entry 0, the constant's, is always -1).
std::vector<signed char> cube_values(const Cube &c);

// Calls visit for each satisfying cube of f: the disjoint paths from the root
// to true, else sides first. Stops early when visit returns false. The cubes
// are produced one at a time (memory proportional to the depth of f); the
// total count of cubes can be exponential. Returns the number of cubes
// visited.
std::size_t for_each_cube(const Bdd &f, const std::function<bool(const Cube &)> &visit);

// The same as an input range: for (const quorl::Cube &c : quorl::cubes(f)).
// An iterator holds f, so f's diagram stays while it is used. The order may
// change between two steps (reorder, set_order, new_var, automatic
// reordering, or C code's Quorl_SetOrder and the like): the next step then
// goes on with the assignments of f that no cube yielded so far covers,
// taken from the diagram in the new order. So every cube is an implicant of
// f, and the cubes together cover f exactly once, however often the order
// changes; the step after a change makes nodes (like an operator, it may
// throw ResourceExhausted). for_each_cube is the same walk, so visit may
// change the order too.
class CubeIterator {
public:
  using iterator_category = std::input_iterator_tag;
  using value_type = Cube;
  using difference_type = std::ptrdiff_t;
  using pointer = const Cube *;
  using reference = const Cube &;

  CubeIterator() = default; // the end
  explicit CubeIterator(const Bdd &f);
  reference operator*() const;
  pointer operator->() const { return &**this; }
  CubeIterator &operator++();
  void operator++(int) { ++*this; }
  bool operator==(const CubeIterator &o) const noexcept { return state_ == o.state_; }
  bool operator!=(const CubeIterator &o) const noexcept { return state_ != o.state_; }

  struct State;

private:
  std::shared_ptr<State> state_; // null at the end
};

class CubeRange {
public:
  explicit CubeRange(const Bdd &f) : f_(f) {}
  CubeIterator begin() const { return CubeIterator(f_); }
  CubeIterator end() const { return CubeIterator(); }

private:
  Bdd f_;
};

inline CubeRange cubes(const Bdd &f) { return CubeRange(f); }

// ---------------------------------------------------------------------------
// Evaluation and printing
// ---------------------------------------------------------------------------

// The value of f at an assignment: a list of variables (indices or Bdd
// variables) with their values, eval(f, {{x, true}, {y, false}}). It must
// give a value to every variable on the path it takes through f (a
// variable f does not depend on may be left out, and extra variables are
// ignored); a missing value, a variable given twice, an index out of range
// or a Bdd that is not a variable throws std::invalid_argument. Linear in
// the depth of f; makes no node.
bool eval(const Bdd &f, const std::vector<Literal> &assignment);
bool eval(const Bdd &f, const std::vector<std::pair<Bdd, bool>> &assignment);

// Writes f for people to read: "true" and "false" for the constants,
// "null" for the null diagram, and otherwise, when f has at most 16 disjoint
// cubes (those of for_each_cube), their disjunction in the syntax of this
// header's operators, with variable names and a space around each binary
// operator: "x & ~y | z" (a cube of one literal alone, "~x"). A larger f
// is summarised as "<bdd: N nodes, V variables>" (node_count() and the size
// of its support). Makes no node.
std::ostream &operator<<(std::ostream &os, const Bdd &f);

// ---------------------------------------------------------------------------
// Pictures and files
// ---------------------------------------------------------------------------

using NamedBdd = std::pair<std::string, Bdd>;

// Graphviz DOT for one or several diagrams: one digraph, each node drawn
// once (shared ones too) and labelled with its variable's name, the constant
// node as a box "1", each root as a plain-text label with its name pointing
// at its diagram. Then edges are solid, else edges dashed, and an edge with a
// complement mark ends in a hollow dot (arrowhead=odot).
void write_dot(std::ostream &os, const std::vector<NamedBdd> &roots);
void write_dot(std::ostream &os, const Bdd &f, const std::string &name = "f");

// What write_dot may do beyond that.
struct DotOptions {
  // The label of the nodes of variable index v: labels[v] where that entry
  // exists and is not empty, the variable's name otherwise.
  std::vector<std::string> labels;
  // A comment line "  // N nodes" after the first line: the nodes drawn,
  // the constant's box included (node_count of the roots).
  bool countLine = false;
};
void write_dot(std::ostream &os, const std::vector<NamedBdd> &roots, const DotOptions &options);

// Writes the diagrams in the format described at the top of this header.
// Throws std::invalid_argument for a null root or a root name containing
// '\n' or '\r' (nothing is written then), quorl::Error when a variable name
// cannot be written or the stream fails.
void save(std::ostream &os, const std::vector<NamedBdd> &roots);
// Reads the diagrams back (see above); throws quorl::LoadError.
// Side effects: may collect, may reorder (when automatic), counts (statistics).
std::vector<NamedBdd> load(std::istream &is);

// ---------------------------------------------------------------------------
// Deep recursion
// ---------------------------------------------------------------------------
// A client's own recursion over diagrams can go as deep as the library's on
// any thread by beginning with
//   if (quorl::stack_low()) return quorl::on_fresh_stack([&, e] { return walk(e); });
// stack_low() tells whether the calling thread's current stack has less
// room left than the library keeps in reserve; on_fresh_stack(call) makes
// the call on the next of the stacks the library lends the thread and
// returns what it returns (a reference too). An exception the call throws
// comes out of on_fresh_stack; std::bad_alloc when there is no memory for
// the stack. Nothing of the recursion's step may have happened before the
// test, since the call makes it again from the start.
bool stack_low() noexcept;

namespace detail {
// Quorl_RunOnFreshStack; throws std::bad_alloc when it returns -1.
void runOnFreshStack(void (*fn)(void *), void *arg);
} // namespace detail

template <class Call>
__attribute__((noinline, cold)) decltype(auto) on_fresh_stack(Call &&call) {
  using Fn = std::remove_reference_t<Call>;
  using Result = decltype(call());
  if constexpr (std::is_void_v<Result>) {
    detail::runOnFreshStack([](void *c) { (*static_cast<Fn *>(c))(); }, &call);
  } else if constexpr (std::is_reference_v<Result>) {
    struct Frame {
      Fn &call;
      std::remove_reference_t<Result> *result;
    } frame{call, nullptr};
    detail::runOnFreshStack(
        [](void *f) {
          Frame &fr = *static_cast<Frame *>(f);
          fr.result = &fr.call();
        },
        &frame);
    return static_cast<Result>(*frame.result);
  } else {
    struct Frame {
      Fn &call;
      std::optional<Result> result;
    } frame{call, std::nullopt};
    detail::runOnFreshStack(
        [](void *f) {
          Frame &fr = *static_cast<Frame *>(f);
          fr.result.emplace(fr.call());
        },
        &frame);
    return Result(std::move(*frame.result));
  }
}

} // namespace quorl

namespace std {
template <> struct less<quorl::Bdd> {
  bool operator()(const quorl::Bdd &f, const quorl::Bdd &g) const noexcept {
    return quorl::BddOrder()(f, g);
  }
};
template <> struct hash<quorl::Bdd> {
  std::size_t operator()(const quorl::Bdd &f) const noexcept {
    return std::hash<const void *>()(f.edge().p) ^ f.edge().mark;
  }
};
} // namespace std

#endif // QUORL_HPP
