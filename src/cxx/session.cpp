// The layer and the running manager: the Manager object, the root set of
// every Bdd, the purge function that keeps the roots alive in every
// collection, and the safe points where the layer collects by itself.
#include "computedTable.hpp"
#include "session.hpp"
#include "stack.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace quorl {

namespace detail {

// The sentinel of the circular list of registered Bdd values; constant
// initialised, so that a Bdd may be registered before any dynamic
// initialisation runs.
constinit RootLink rootList{&rootList, &rootList};

Session session;

std::atomic<int> interruptFlag{0};

namespace {

int32_t saturate(int64_t n) { return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX)); }

// The entries of a computed table of about the given bytes: a power of two
// of 32-byte entries, at least 2^8 (0 for 0: the default size).
std::size_t tableEntriesFor(int64_t bytes) {
  if (bytes == 0) return 0;
  std::size_t n = std::size_t(1) << 8;
  while (static_cast<int64_t>(2 * n * sizeof(CacheEntry)) <= bytes && n < (std::size_t(1) << 40)) n *= 2;
  return n;
}

// The first threshold of each kind of safe point.
void setChecks() {
  session.innerAt = std::min(session.growAt, session.maxNodes);
  session.checkAt = std::min({session.collectAt, session.innerAt, session.reorderCheckAt});
}

// After a collection (whoever ran it): the next automatic one comes when
// the pool of node records the layer works in is four fifths used, and no
// earlier than collectMinimum and a quarter of the survivors made since. The
// pool is the largest of the first pool (blockSize records), the records
// made so far (they are never given back) and four times the survivors. So
// a collection, whose fixed cost is a scan of every computed table and whose
// hidden cost is the entries it purges, comes once for many steps of the
// work, never for each.
void rebase() {
  const int32_t live = quorlNodeTable.num;
  measureSurvival(live);
  session.live = live;
  session.overBudget = false;
  session.seenGarbage = quorlNodeTable.garbage;
  if (session.autoCollect) {
    const int64_t pool = session.recordLimit != INT32_MAX
                             ? session.recordLimit
                             : std::max<int64_t>({session.poolRecords, quorlNodeTable.generated,
                                                  4 * int64_t(live)});
    const int64_t gap = std::max<int64_t>(session.collectMinimum, live / 4);
    session.collectAt = saturate(std::max<int64_t>(live + gap, pool * 4 / 5));
  } else {
    session.collectAt = INT32_MAX;
  }
  session.reorderCheckAt = reorderCheckAfter(live);
  setChecks();
}

// Blocks that grow with the pool start at this many records (a prime, so
// that Quorl_Init's buckets of as many are a good size too) and stop
// doubling at kMostBlock: a block is written whole when it is added.
constexpr int32_t kFirstBlock = 4099;
constexpr int32_t kMostBlock = 1 << 20;
constexpr int32_t kStartBuckets = 4093;
// The buckets grow eightfold (fourfold under a memory budget): each
// rebuild walks every node in use, and 8 bytes a bucket are little beside
// a node's record. (Doubling from a million buckets on saved a sixth of the
// memory of the largest runs, but its further rebuilds made c2670's 8.8
// million nodes take a third longer.)
int64_t bucketGrowth() { return session.maxBytes > 0 ? 4 : 8; }

void setGrowAt() {
  session.growAt = std::min(session.bucketsAt, session.blockAt);
  setChecks();
}

// The records of the next node block (quorlBlockSize, which Quorl_FoaNode
// reads when it adds one): as many as the pool holds, within the block
// bounds, and within what the memory budget leaves room for.
void sizeNextBlock() {
  const Quorl_NodeTable &nt = quorlNodeTable;
  int64_t records = quorlBlockSize;
  if (session.growBlocks) records = std::clamp<int64_t>(nt.generated, kFirstBlock, kMostBlock);
  if (session.maxBytes > 0)
    records = std::clamp<int64_t>(int64_t(session.memoryNodes) - nt.generated, 2, records);
  quorlBlockSize = static_cast<int32_t>(records);
  session.blockAt = session.growBlocks || session.maxBytes > 0 ? nt.generated : INT32_MAX;
  setGrowAt();
}

// The nodes in use at which a unique table of the given buckets grows: as
// many as its buckets, and twice as many while it has the buckets the
// client gave (chains of two nodes on average cost little beside the
// buckets the client chose not to have: queens 12 under a budget of 13.4 M
// records and as many buckets passes them at 17.7 M nodes, and growing
// there (eightfold then, doubling now) took 860 MB, or 215 MB).
int32_t bucketsFull(int32_t size) {
  if (size > INT32_MAX / 2) return INT32_MAX;
  return size == session.givenBuckets ? 2 * size : size;
}

// The bucket count that the nodes in use ask for next.
void setGrowth() {
  session.bucketsAt = session.growTable ? bucketsFull(quorlNodeTable.size) : INT32_MAX;
  sizeNextBlock();
}

// About eight times the buckets (Quorl_ResizeUniqueTable rounds up to a
// prime), and at least half a bucket for every node in use. When memory
// for a larger bucket array is short, the table stays and tries again at twice
// the nodes; when the memory budget has no room for it, it stays until the
// budget changes.
void growBuckets() {
  const int32_t size = quorlNodeTable.size;
  const int64_t wanted = std::min<int64_t>(
      std::max<int64_t>(bucketGrowth() * static_cast<int64_t>(size), quorlNodeTable.num / 2), INT32_MAX / 2);
  if (!memoryAllows((Quorl_NextPrime(static_cast<int32_t>(wanted)) - int64_t(size)) *
                    static_cast<int64_t>(sizeof(Quorl_Node *)))) {
    session.bucketsAt = INT32_MAX;
  } else if (Quorl_ResizeUniqueTable(static_cast<int32_t>(wanted)) == 0) {
    session.bucketsAt = bucketsFull(quorlNodeTable.size);
    budgetChanged();
  } else {
    session.bucketsAt = session.bucketsAt <= INT32_MAX / 2 ? 2 * session.bucketsAt : INT32_MAX;
  }
  setGrowAt();
}

} // namespace

void growthChanged() { setGrowth(); }

StartSizes startSizes(const ManagerOptions &options) {
  // Every size a prime (see ManagerOptions); the C library judges the
  // values it is given.
  auto prime = [](int32_t n) { return n >= 2 ? Quorl_NextPrime(n) : n; };
  StartSizes s;
  s.buckets = prime(options.buckets > 0 ? options.buckets : std::min(options.blockSize, kStartBuckets));
  const bool fixedBlocks = options.blockRecords >= 2 && options.blockRecords < options.blockSize;
  s.growBlocks = options.blockRecords == 0 && options.blockSize > kFirstBlock;
  s.records = fixedBlocks ? prime(options.blockRecords) : s.growBlocks ? kFirstBlock : prime(options.blockSize);
  // Under a memory budget the default ITE table takes at most a sixteenth.
  int64_t ite = options.iteCacheSize;
  if (options.maxBytes > 0 && ite == ManagerOptions().iteCacheSize)
    ite = std::clamp<int64_t>(options.maxBytes / 16 / int64_t(sizeof(Quorl_IteEntry)), 1, ite);
  s.ite = prime(static_cast<int32_t>(ite));
  s.eax = prime(options.eaxCacheSize);
  s.tableEntries = tableStartEntries(tableEntriesFor(options.tableBytes));
  return s;
}

int64_t startBytes(const ManagerOptions &options) {
  const StartSizes s = startSizes(options);
  const int64_t node = sizeof(Quorl_Node), pointer = sizeof(Quorl_Node *);
  const int32_t buckets = s.buckets >= 2 ? s.buckets : s.records;
  // As memoryInUse counts them right after the start: the first block and
  // the constant, the buckets with the constant's slot and the block table,
  // both computed tables (the EAx one has one entry at least) and the
  // layer's table.
  return (int64_t(s.records) + 1) * node + (int64_t(buckets) + 2) * pointer +
         int64_t(s.ite) * int64_t(sizeof(Quorl_IteEntry)) +
         int64_t(std::max(s.eax, 1)) * int64_t(sizeof(Quorl_EAxEntry)) +
         static_cast<int64_t>(s.tableEntries * sizeof(CacheEntry));
}

void growTableNow() {
  if (quorlNodeTable.num > session.bucketsAt) growBuckets();
  if (quorlNodeTable.num > session.blockAt) {
    // A block was added since the last sizing: the pool and the budget's
    // room have changed.
    budgetChanged();
    sizeNextBlock();
  }
}

namespace {

double secondsUsed() {
  return std::chrono::duration<double>(Session::Clock::now() - session.start).count();
}

// The poll is called at most once a millisecond.
constexpr auto kPollEvery = std::chrono::milliseconds(1);

void setTicking() {
  session.polling = static_cast<bool>(session.poll);
  session.ticking = session.timed || session.polling;
  session.ticks = kTicks;
}

// The library's hooks, set whenever the layer attaches. In Quorl_ITE, every
// kIteMisses misses: inside an operation of the layer, the budgets, an
// interrupt and the poll end it there as at an inner safe point (the
// operation is run by budgeted(), which catches NodeBudgetHit).
constexpr int32_t kIteMisses = 256;

void libraryWork() {
  if (session.working == 0) return;
  if (quorlNodeTable.num > session.maxNodes) {
    if (session.retrying) requireNodeBudget();
    throw NodeBudgetHit{};
  }
  if (session.ticking || interruptPending()) checkWork();
}

// Between two moves of sifting: an interrupt, the node budget or an
// exception of the poll ends it (the poll's exception is thrown once
// sifting is over, see siftRoots).
int siftStop() {
  if (session.working == 0) return 0;
  if (interruptPending() || session.pendingError) return 1;
  if (quorlNodeTable.num > session.maxNodes) return 1;
  if (session.polling && Session::Clock::now() >= session.nextPoll) {
    session.nextPoll = Session::Clock::now() + kPollEvery;
    try {
      session.poll();
    } catch (...) {
      session.pendingError = std::current_exception();
      return 1;
    }
  }
  return 0;
}

// Memory runs out inside the library: inside an operation of the layer,
// std::bad_alloc abandons it (the library has changed nothing yet).
void libraryOutOfMemory() {
  if (session.working > 0) throw std::bad_alloc();
}

void setLibraryHooks() {
  Quorl_SetWorkHook(kIteMisses, libraryWork);
  Quorl_SetStopTest(siftStop);
  Quorl_SetOutOfMemoryHook(libraryOutOfMemory);
}

// Budgets are counted in nodes in use (within the library's int32_t) and
// seconds (at most about 30 years, so that the deadline is representable).
void checkBudgets(int64_t maxNodes, double maxSeconds, const char *op) {
  if (maxNodes < 0 || !(maxSeconds >= 0))
    throw std::invalid_argument(std::string("quorl::") + op + ": a budget cannot be negative");
}

void setBudgets(int64_t maxNodes, double maxSeconds) {
  session.userMaxNodes = maxNodes == 0 ? INT32_MAX : static_cast<int32_t>(std::min<int64_t>(maxNodes, INT32_MAX));
  session.maxNodes = std::min(session.userMaxNodes, session.memoryNodes);
  session.timed = maxSeconds > 0;
  session.maxSeconds = maxSeconds;
  session.start = Session::Clock::now();
  session.deadline = session.start + std::chrono::duration_cast<Session::Clock::duration>(
                                         std::chrono::duration<double>(std::min(maxSeconds, 1e9)));
  setTicking();
  setChecks();
}

// Run by every collection before it frees a node: the roots first, so that
// the layer's tables keep the entries that mention them.
void purgeRoots() {
  Roots::refreshAll();
  purgeTables();
}

} // namespace

bool attachedHere() {
  for (const Quorl_CacheHook *h = quorlCacheList; h; h = h->next)
    if (h->gc == purgeRoots) return true;
  return false;
}

void attachSlow() {
  // The layer knew another manager: its Bdds hold freed nodes.
  if (session.attached) Roots::dropAll();
  resetTables();
  allocateTable();
  Quorl_AddCache(purgeRoots);
  setLibraryHooks();
  session.attached = true;
  session.synced = quorlCount;
  rebase();
  setGrowth();
}

void Roots::refreshAll() {
  for (RootLink *l = rootList.next; l != &rootList; l = l->next) {
    Quorl_Edge e = edgeOf(l);
    if (!nodeOK(e.p)) Quorl_Fresh(e);
  }
  session.synced = quorlCount;
}

void Roots::dropAll() {
  for (RootLink *l = rootList.next; l != &rootList;) {
    RootLink *next = l->next;
    edgeOf(l) = Quorl_Edge{nullptr, 0};
    l->prev = l->next = nullptr;
    l = next;
  }
  rootList.prev = rootList.next = &rootList;
}

void collectNow() {
  Quorl_IncCounter();
  Roots::refreshAll();
  Quorl_Garbage();
  rebase();
}

void requireNodeBudget() {
  if (quorlNodeTable.num <= session.maxNodes) return;
  session.overBudget = true;
  if (session.maxNodes < session.userMaxNodes)
    throw ResourceExhausted(ResourceExhausted::Budget::Memory, static_cast<double>(memoryInUse()),
                            static_cast<double>(session.maxBytes));
  throw ResourceExhausted(ResourceExhausted::Budget::Nodes, quorlNodeTable.num, session.maxNodes);
}

void safePointSlow() {
  if (quorlNodeTable.garbage != session.seenGarbage) rebase();
  if (quorlCount != session.synced) Roots::refreshAll();
  const Quorl_NodeTable &nt = quorlNodeTable;
  bool collected = false;
  if (nt.num > session.collectAt || nt.num > session.reorderCheckAt) {
    collectNow();
    collected = true;
  }
  if (collected) reorderIfDue();
  if (nt.num > session.maxNodes) {
    // Garbage may be among the nodes in use: new nodes, or diagrams that no
    // Bdd holds any more since the client met the exception. Near the
    // budget that would be a collection at nearly every operation: between
    // two, a sixteenth of the budget at least is made.
    if (!collected && (session.overBudget || nt.num - session.live > session.maxNodes / 16))
      collectNow();
    requireNodeBudget();
  }
  if (nt.num > session.growAt) growTableNow();
  session.ticks = kTicks;
  checkWork();
}

void innerPointSlow() {
  if (quorlNodeTable.num > session.growAt) growTableNow();
  if (quorlNodeTable.num > session.maxNodes) {
    if (session.retrying) requireNodeBudget();
    throw NodeBudgetHit{};
  }
  if (interruptPending() || (session.ticking && session.ticks <= 0)) {
    session.ticks = kTicks;
    checkWork();
  }
}

void beginReading() {
  session.readingTimed = session.timed && Session::Clock::now() <= session.deadline;
}

void throwIfInterrupted() {
  if (interruptFlag.exchange(0, std::memory_order_relaxed) != 0) throw Interrupted();
}

namespace {

// An interrupt, the poll, and the time budget when `timed`.
void checkWorkWith(bool timed) {
  throwIfInterrupted();
  if (!session.ticking) return;
  const Session::Clock::time_point now = Session::Clock::now();
  if (session.polling && now >= session.nextPoll) {
    session.nextPoll = now + kPollEvery;
    session.poll();
  }
  if (timed && now > session.deadline)
    throw ResourceExhausted(ResourceExhausted::Budget::Time, secondsUsed(), session.maxSeconds);
}

} // namespace

void workPointSlow() {
  session.ticks = kTicks;
  checkWorkWith(session.readingTimed);
}

void checkWork() { checkWorkWith(session.timed); }

} // namespace detail

using namespace detail;

// --- Manager ---------------------------------------------------------------

namespace {

// The largest size of each table: the library counts in int32_t, and the
// bucket array has one slot more than its buckets.
constexpr int32_t kMostEntries = int32_t(1) << 30;

void requireSize(const char *op, const char *name, int32_t value, int32_t least) {
  if (value < least || value > kMostEntries)
    throw std::invalid_argument(std::string("quorl::") + op + ": " + name + " is " +
                                std::to_string(value) + ", must be from " + std::to_string(least) +
                                " to " + std::to_string(kMostEntries));
}

void checkSizes(const ManagerOptions &o, const char *op) {
  requireSize(op, "blockSize", o.blockSize, 2);
  if (o.blockRecords != 0) requireSize(op, "blockRecords", o.blockRecords, 2);
  requireSize(op, "iteCacheSize", o.iteCacheSize, 1);
  requireSize(op, "eaxCacheSize", o.eaxCacheSize, 0);
  if (o.tableBytes < 0)
    throw std::invalid_argument(std::string("quorl::") + op + ": tableBytes cannot be negative");
}

// The bytes the process may still take: the least of its limits on address
// space and data (less what it has mapped now) and the physical memory.
int64_t memoryLeft() {
  int64_t left = INT64_MAX;
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0) left = int64_t(pages) * page;
  int64_t mapped = 0;
  if (FILE *f = fopen("/proc/self/statm", "r")) {
    long long size = 0;
    if (fscanf(f, "%lld", &size) == 1 && page > 0) mapped = size * page;
    fclose(f);
  }
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit r;
    if (getrlimit(resource, &r) == 0 && r.rlim_cur != RLIM_INFINITY)
      left = std::min<int64_t>(left, std::max<int64_t>(0, int64_t(r.rlim_cur) - mapped));
  }
  return left;
}

} // namespace

int64_t startup_bytes(const ManagerOptions &options) {
  checkSizes(options, "startup_bytes");
  // What memory_in_use counts right after the start (the tables, the first
  // block and the constant node, the block table), and the constant's
  // variable-table entry and name and the purge registry's records.
  return startBytes(options) + int64_t(sizeof(Quorl_VariableEntry) + 2 + 3 * sizeof(Quorl_CacheHook));
}

Manager::Manager() : Manager(ManagerOptions()) {}

Manager::Manager(const ManagerOptions &options)
    : savedBlock_(quorlBlockSize), savedIte_(quorlIteCacheSize), savedEAx_(quorlEAxCacheSize) {
  if (session.managerLive)
    throw std::logic_error("quorl::Manager: a manager is already running (the library has one "
                           "manager per process: destroy the first Manager before making another)");
  checkBudgets(options.maxNodes, options.maxSeconds, "Manager");
  if (options.maxBytes < 0) throw std::invalid_argument("quorl::Manager: a budget cannot be negative");
  checkSizes(options, "Manager");
  if (options.reorderFirst < 1 || !(options.maxGrowth >= 1) || std::isinf(options.maxGrowth))
    throw std::invalid_argument("quorl::Manager: reorderFirst must be at least 1 and maxGrowth "
                                "at least 1 and finite");
  // Quorl_Init ends the process when memory runs out: tables that cannot
  // fit are refused before anything is allocated.
  if (startup_bytes(options) > memoryLeft()) throw std::bad_alloc();
  // Every size a prime (see ManagerOptions).
  const StartSizes start = startSizes(options);
  const int32_t buckets = start.buckets;
  const bool growBlocks = start.growBlocks;
  quorlBlockSize = start.records;
  quorlIteCacheSize = start.ite;
  quorlEAxCacheSize = start.eax;
  Quorl_InitWithinStackLimit();
  forgetStackWindow(); // the stack limit may have changed
  // Quorl_Init made as many buckets as records in the first block: the
  // bucket array is made again at its size while it holds the constant only
  // (when memory for it is short, the table grows as the work needs it).
  if (quorlNodeTable.size != buckets && buckets >= 2) Quorl_ResizeUniqueTable(buckets);
  // Whatever the layer held belonged to an earlier manager.
  Roots::dropAll();
  session.attached = false;
  session.managerLive = true;
  session.autoCollect = options.autoCollect;
  session.collectMinimum = options.collectMinimum;
  session.poolRecords = std::max(options.blockSize, 1);
  session.tableEntries = tableEntriesFor(options.tableBytes);
  session.growTable = options.growTable;
  session.givenBuckets = options.buckets > 0 ? buckets : 0;
  session.growBlocks = growBlocks;
  session.maxBytes = options.maxBytes;
  session.autoReorder = options.autoReorder;
  session.reorderFirst = options.reorderFirst;
  session.maxGrowth = options.maxGrowth;
  session.reorderAt = options.reorderFirst;
  attachSlow();
  if (session.maxBytes > 0 && memoryInUse() > session.maxBytes) {
    const double used = static_cast<double>(memoryInUse());
    endManager();
    throw ResourceExhausted(ResourceExhausted::Budget::Memory, used,
                            static_cast<double>(options.maxBytes));
  }
  budgetChanged();
  setGrowth();
  setBudgets(options.maxNodes, options.maxSeconds);
}

Manager::~Manager() { endManager(); }

void Manager::endManager() {
  Roots::dropAll();
  resetTables();
  // The poll belongs to the process (a binding sets it once), not to one
  // manager.
  std::function<void()> poll = std::move(session.poll);
  session = Session();
  set_poll(std::move(poll));
  Quorl_Exit();
  quorlBlockSize = savedBlock_;
  quorlIteCacheSize = savedIte_;
  quorlEAxCacheSize = savedEAx_;
}

// --- Budgets -------------------------------------------------------------------

namespace {

std::string budgetMessage(ResourceExhausted::Budget budget, double used, double limit) {
  char text[160];
  if (budget == ResourceExhausted::Budget::Nodes)
    snprintf(text, sizeof text,
             "quorl: node budget exhausted: %.0f nodes in use, budget %.0f",
             used, limit);
  else if (budget == ResourceExhausted::Budget::Memory)
    snprintf(text, sizeof text, "quorl: memory budget exhausted: %.0f bytes in use, budget %.0f bytes",
             used, limit);
  else
    snprintf(text, sizeof text, "quorl: time budget exhausted: %.2f s used, budget %g s", used,
             limit);
  return text;
}

} // namespace

ResourceExhausted::ResourceExhausted(Budget budget, double used, double limit)
    : Error(budgetMessage(budget, used, limit)), budget_(budget), used_(used), limit_(limit) {}

Interrupted::Interrupted() : Error("interrupted") {}

void request_interrupt() noexcept { interruptFlag.store(1, std::memory_order_relaxed); }

void clear_interrupt() noexcept { interruptFlag.store(0, std::memory_order_relaxed); }

void set_poll(std::function<void()> poll) {
  session.poll = std::move(poll);
  session.nextPoll = Session::Clock::now();
  setTicking();
}

void set_budgets(int64_t maxNodes, double maxSeconds) {
  checkBudgets(maxNodes, maxSeconds, "set_budgets");
  setBudgets(maxNodes, maxSeconds);
}

// --- The root set ------------------------------------------------------------

Bdd::Bdd(Quorl_Edge e) : RootLink{nullptr, nullptr}, e_(e) {
  if (!e_.p) return;
  attach();
  if (!nodeOK(e_.p)) Quorl_Fresh(e_);
  link();
}

void for_each_root(const std::function<void(Quorl_Edge &)> &visit) {
  for (RootLink *l = rootList.next; l != &rootList; l = l->next) visit(Roots::edgeOf(l));
}

std::vector<Quorl_Edge> root_edges() {
  std::vector<Quorl_Edge> edges;
  for (RootLink *l = rootList.next; l != &rootList; l = l->next) edges.push_back(Roots::edgeOf(l));
  return edges;
}

std::size_t root_count() {
  std::size_t n = 0;
  for (RootLink *l = rootList.next; l != &rootList; l = l->next) ++n;
  return n;
}

// --- Lifetime ------------------------------------------------------------------

void new_generation(std::initializer_list<Bdd>) {
  attach();
  Quorl_IncCounter();
  Roots::refreshAll();
}

void new_generation(const std::vector<Bdd> &) { new_generation(); }

void new_generation(const std::vector<std::pair<std::string, Bdd>> &) { new_generation(); }

void refresh(const Bdd &f) {
  requireNode(f, "refresh");
  Quorl_Fresh(f.edge());
}

void fortify(const Bdd &f) {
  requireNode(f, "fortify");
  Quorl_Fortify(f.edge());
}

void collect() {
  attach();
  Quorl_Garbage();
}

} // namespace quorl
