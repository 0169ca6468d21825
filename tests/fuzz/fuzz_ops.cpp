// Fuzz target: the input is a program of library calls over at most six
// variables, run against a model that keeps the truth table of every diagram
// it holds as a 64-bit mask (bit j is the value under the assignment whose
// variable k is bit k of j).
//
// Layout of an input: three setting bytes (block size 2..16, ITE computed
// table 1..32 entries, EAx computed table 1..8 entries), one byte for the
// number of variables made at start-up (0..6; with its high bit the
// generation counter starts just below INT32_MAX), then instructions: an opcode
// byte followed by its operand bytes. A byte past the end reads as 0; the run
// ends when the input is used up or after kMaxSteps instructions. The sizes
// are tiny on purpose, so that collections, new node blocks and computed-table
// overwrites happen all the time.
//
// After every instruction the target checks the manager's invariants, that
// every held edge still denotes its truth table (by walking its diagram), and
// canonicity: two held edges with the same truth table are the same edge, and
// complementary truth tables share their node.
//
// The model follows the generation rules of quorl.h exactly, so no call ever
// receives an invalid argument: operations take only edges that are OK; after
// Quorl_IncCounter an edge whose function is not known to be permanent is
// "stale" until it is refreshed or fortified, and is dropped before the next
// call that may collect.
//
// Reordering operations (a swap of adjacent levels, sifting, a given order)
// keep a chosen subset of the held edges; the others are dropped, unless
// their function is known to be permanent. Every check below follows the
// variables' current order, not their indices.
#include "fuzzCheck.h"
#include "quorlTestSupport.h"
#include "wideTables.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kMaxVars = 6;
constexpr int kSlots = 12;
constexpr int kMaxSteps = 300;
// The functions' truth tables, over all the variables a program may make.
using Table = quorl_test::WideTable;
const quorl_test::WideTables kTables(kMaxVars);

std::string hex(const Table &t) {
  char buf[24];
  snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(t[0]));
  return buf;
}

struct Reader {
  const uint8_t *data;
  size_t size;
  size_t pos = 0;
  bool done() const { return pos >= size; }
  uint8_t byte() { return pos < size ? data[pos++] : 0; }
};

struct Operand {
  Quorl_Edge e;
  Table tt;
};

struct Held {
  enum State { Empty, Current, Stale } state = Empty;
  Quorl_Edge e{};
  Table tt = kTables.constant(false);
};

// The counters that only grow between Quorl_Init and Quorl_Exit.
struct Monotone {
  int32_t foa, compare, add, garbage, search, find, overwrite, numf, max;
  int32_t generated, blocknumber;
  static Monotone now() {
    const Quorl_NodeTable &nt = quorlNodeTable;
    return {nt.foa,           nt.compare,        nt.add,
            nt.garbage,       quorlIteCache.search, quorlIteCache.find,
            quorlIteCache.overwrite, nt.numf,    nt.max,
            nt.generated,     nt.blocknumber};
  }
};

class Program {
public:
  Program(const uint8_t *data, size_t size) : in{data, size} {}
  void run();

private:
  Reader in;
  int nvars = 0;
  Quorl_Edge var[kMaxVars]{};
  Held slot[kSlots];
  std::set<Table> permanent; // functions whose node is known permanent
  Monotone last{};
  int step = 0;
  std::unordered_map<const Quorl_Node *, Table> memo;

  [[noreturn]] void failAt(const std::string &what) {
    quorl_fuzz::fail(__FILE__, __LINE__,
                     "step " + std::to_string(step) + ": " + what);
  }
  void expect(bool cond, const std::string &what) {
    if (!cond) failAt(what);
  }

  void start();
  void addVariable();
  void markPermanent(const Table &tt) {
    permanent.insert(tt);
    permanent.insert(kTables.negate(tt));
  }
  std::vector<Operand> operands() const;
  Operand pick(const std::vector<Operand> &list) {
    uint8_t b = in.byte();
    Operand o = list[(b & 0x7f) % list.size()];
    if (b & 0x80) {
      o.e = Quorl_NOT(o.e);
      o.tt = kTables.negate(o.tt);
    }
    return o;
  }
  std::vector<int> heldSlots() const {
    std::vector<int> r;
    for (int i = 0; i < kSlots; ++i)
      if (slot[i].state != Held::Empty) r.push_back(i);
    return r;
  }
  int pickVariableIndex() { return in.byte() % (nvars + 1); } // 0 included
  int32_t orderOf(int32_t v) const { return quorlVariableTable.table[v].order; }
  void dropStale() {
    for (Held &h : slot)
      if (h.state == Held::Stale) h.state = Held::Empty;
  }
  void store(Quorl_Edge e, const Table &tt) {
    Held &h = slot[in.byte() % kSlots];
    h.state = Held::Current;
    h.e = e;
    h.tt = tt;
  }

  Table nodeFunction(const Quorl_Node *n, int depth);
  Table edgeFunction(Quorl_Edge e, int depth = 0) {
    Table f = nodeFunction(e.p, depth);
    return e.mark ? kTables.negate(f) : f;
  }
  void reachable(const Quorl_Node *n, std::unordered_set<const Quorl_Node *> &seen) {
    if (!seen.insert(n).second || n == quorl_termTrue.p) return;
    reachable(n->elseEdge.p, seen);
    reachable(n->thenEdge.p, seen);
  }
  int32_t maxLevel(const Quorl_Node *n) {
    if (n == quorl_termTrue.p) return 1;
    return 1 + std::max(maxLevel(n->elseEdge.p), maxLevel(n->thenEdge.p));
  }
  void avgLevel(const Quorl_Node *n, float &sum, int32_t &count, int32_t depth) {
    ++depth;
    sum += static_cast<float>(depth);
    ++count;
    if (n == quorl_termTrue.p) return;
    avgLevel(n->elseEdge.p, sum, count, depth);
    avgLevel(n->thenEdge.p, sum, count, depth);
  }

  void opIte();
  void opNot();
  void opRestrict();
  void opCompose();
  void opQuantify(bool exists);
  void opFoaNode();
  void opIncCounter();
  void opFresh();
  void opFortify();
  void opGarbage();
  void opSelectRepair();
  void opMeasures();
  void opTableStatistics();
  void opBlockSize();
  void opLookups();
  void opRestart();
  std::vector<Quorl_Edge> keepSome();
  void opSwap();
  void opSift();
  void opSetOrder();
  void opNodeLimit();

  void verify();
};

void Program::start() {
  quorlBlockSize = 2 + in.byte() % 15;
  quorlIteCacheSize = 1 + in.byte() % 32;
  quorlEAxCacheSize = 1 + in.byte() % 8;
  uint8_t b = in.byte();
  int initial = (b & 0x7f) % (kMaxVars + 1);
  Quorl_Init();
  nvars = 0;
  for (Held &h : slot) h.state = Held::Empty;
  permanent.clear();
  markPermanent(kTables.constant(true));
  last = Monotone::now();
  expect(quorlCount == 1, "generation after Quorl_Init is not 1");
  expect(Quorl_NodeTableNum() == 1 && Quorl_NodeTableBlockNumber() == 1,
         "fresh manager does not hold just the constant node and one block");
  // With the high bit, the generation counter starts a few steps below its
  // largest value (no node carries a stamp yet), so that Quorl_IncCounter
  // soon renumbers the stamps of a populated manager.
  if (b & 0x80) quorlCount = INT32_MAX - 3;
  for (int i = 0; i < initial; ++i) addVariable();
}

void Program::addVariable() {
  dropStale(); // Quorl_FoaTerminal may collect
  std::string name = "x" + std::to_string(nvars);
  int32_t numf = quorlNodeTable.numf;
  Quorl_Edge e = Quorl_FoaTerminal(name.c_str());
  expect(e.p && e.mark == 0, "a new variable's edge carries a mark");
  expect(e.p->count == 0, "a new variable's node is not permanent");
  expect(Quorl_GetVariable(e) == nvars + 1, "a new variable has the wrong index");
  expect(Quorl_GetVariableOrder(e) == nvars, "a new variable is not last in the order");
  expect(quorlNodeTable.numf == numf + 1, "numf does not count a new variable");
  var[nvars] = e;
  markPermanent(kTables.variable(nvars + 1));
  ++nvars;
}

std::vector<Operand> Program::operands() const {
  std::vector<Operand> r{{quorl_termTrue, kTables.constant(true)},
                         {quorl_termFalse, kTables.constant(false)}};
  for (int k = 0; k < nvars; ++k) r.push_back({var[k], kTables.variable(k + 1)});
  for (const Held &h : slot)
    if (h.state == Held::Current) r.push_back({h.e, h.tt});
  return r;
}

// ---------------------------------------------------------------------------
// Operations that make diagrams
// ---------------------------------------------------------------------------

void Program::opIte() {
  dropStale();
  std::vector<Operand> ops = operands();
  Operand f = pick(ops), g = pick(ops), h = pick(ops);
  store(Quorl_ITE(f.e, g.e, h.e), kTables.ite(f.tt, g.tt, h.tt));
}

void Program::opNot() {
  std::vector<int> held = heldSlots();
  if (held.empty()) return;
  const Held src = slot[held[in.byte() % held.size()]];
  bool viaTransfer = in.byte() & 1;
  Quorl_Edge e = viaTransfer ? Quorl_TransferMark(src.e, 1) : Quorl_NOT(src.e);
  expect(e.p == src.e.p && e.mark == (src.e.mark ^ 1), "complement changed the node");
  Held &dst = slot[in.byte() % kSlots];
  dst = src;
  dst.e = e;
  dst.tt = kTables.negate(src.tt);
}

void Program::opRestrict() {
  dropStale();
  Operand f = pick(operands());
  int v = pickVariableIndex();
  bool value = in.byte() & 1;
  Table tt = v == 0 ? f.tt : kTables.cofactor(f.tt, v, value);
  store(Quorl_Restrict(f.e, v, value), tt);
}

void Program::opCompose() {
  dropStale();
  std::vector<Operand> ops = operands();
  Operand f = pick(ops);
  int v = pickVariableIndex();
  Operand g = pick(ops);
  Table tt = v == 0 ? f.tt
                    : kTables.ite(g.tt, kTables.cofactor(f.tt, v, true),
                                  kTables.cofactor(f.tt, v, false));
  store(Quorl_Compose(f.e, v, g.e), tt);
}

void Program::opQuantify(bool exists) {
  dropStale();
  Operand f = pick(operands());
  int v = pickVariableIndex();
  Table tt = f.tt;
  if (v != 0) {
    Table t = kTables.cofactor(f.tt, v, true), e = kTables.cofactor(f.tt, v, false);
    tt = exists ? kTables.ite(t, kTables.constant(true), e)
                : kTables.ite(t, e, kTables.constant(false));
  }
  store(exists ? Quorl_E(f.e, v) : Quorl_A(f.e, v), tt);
}

// Quorl_FoaNode with children whose variables lie below v in the current
// order, so that the result is an ordered diagram.
void Program::opFoaNode() {
  if (nvars == 0) return;
  dropStale();
  int32_t v = 1 + in.byte() % nvars;
  std::vector<Operand> below;
  for (const Operand &o : operands()) {
    int32_t top = Quorl_GetVariable(o.e);
    if (top == 0 || orderOf(top) > orderOf(v)) below.push_back(o);
  }
  Operand pf = pick(below), pt = pick(below);
  int32_t add = quorlNodeTable.add;
  Quorl_Edge r = Quorl_FoaNode(v, pf.e, pt.e);
  if (pf.e.p == pt.e.p && pf.e.mark == pt.e.mark)
    expect(r.p == pf.e.p && r.mark == pf.e.mark && quorlNodeTable.add == add,
           "Quorl_FoaNode with equal children did not return them");
  else
    expect(Quorl_GetVariable(r) == v && Quorl_GetThen(r).mark == 0,
           "Quorl_FoaNode returned a node of the wrong variable or a marked then edge");
  slot[in.byte() % kSlots] = {Held::Current, r,
                               kTables.ite(kTables.variable(v), pt.tt, pf.tt)};
}

// ---------------------------------------------------------------------------
// Node lifetime
// ---------------------------------------------------------------------------

void Program::opIncCounter() {
  int32_t before = quorlCount;
  Quorl_IncCounter();
  // Past INT32_MAX the stamps are renumbered: obsolete 1, alive 2, then the
  // new generation is 3.
  expect(quorlCount == (before == INT32_MAX ? 3 : before + 1),
         "Quorl_IncCounter did not advance the generation");
  expect(quorlFreshNodes == quorlNewNodes, "boundary not at the tail after Quorl_IncCounter");
  for (Held &h : slot) {
    if (h.state != Held::Current) continue;
    if (permanent.count(h.tt)) {
      expect(Quorl_isOK(h.e), "a permanent function is not OK after Quorl_IncCounter");
    } else {
      h.state = Held::Stale;
      if (h.e.p->count != 0)
        expect(!Quorl_isOK(h.e), "an alive node is still OK after Quorl_IncCounter");
    }
  }
}

// Refreshes one held edge, or with the operand's high bit every held edge,
// as a client does with the roots it keeps.
void Program::opFresh() {
  std::vector<int> held = heldSlots();
  if (held.empty()) return;
  uint8_t b = in.byte();
  if (b & 0x80) {
    for (int i : held) {
      Quorl_Fresh(slot[i].e);
      slot[i].state = Held::Current;
    }
    return;
  }
  Held &h = slot[held[b % held.size()]];
  int32_t before = h.e.p->count;
  bool wasOK = Quorl_isOK(h.e);
  Quorl_Fresh(h.e);
  if (wasOK) expect(h.e.p->count == before, "Quorl_Fresh changed an OK node");
  expect(Quorl_isOK(h.e), "not OK after Quorl_Fresh");
  h.state = Held::Current;
}

void Program::opFortify() {
  std::vector<int> held = heldSlots();
  if (held.empty()) return;
  Held &h = slot[held[in.byte() % held.size()]];
  std::unordered_set<const Quorl_Node *> nodes;
  reachable(h.e.p, nodes);
  int32_t notPermanent = 0;
  for (const Quorl_Node *n : nodes) notPermanent += n->count != 0;
  int32_t numf = quorlNodeTable.numf;
  Quorl_Fortify(h.e);
  expect(quorlNodeTable.numf == numf + notPermanent,
         "numf did not grow by the nodes Quorl_Fortify made permanent");
  memo.clear();
  for (const Quorl_Node *n : nodes) {
    expect(n->count == 0, "a node below a fortified edge is not permanent");
    markPermanent(nodeFunction(n, 0));
  }
  h.state = Held::Current;
}

void Program::opGarbage() {
  dropStale();
  bool runs = quorlFirstNewNode != quorlFreshNodes;
  int32_t garbage = quorlNodeTable.garbage;
  Quorl_Garbage();
  expect(quorlNodeTable.garbage == garbage + (runs ? 1 : 0),
         "garbage does not count the collections that ran");
  expect(quorlFirstNewNode == quorlFreshNodes,
         "the older part of the new-node list is not empty after a collection");
}

// ---------------------------------------------------------------------------
// Traversals and statistics
// ---------------------------------------------------------------------------

void Program::opSelectRepair() {
  std::vector<Operand> all = operands();
  for (const Held &h : slot)
    if (h.state == Held::Stale) all.push_back({h.e, h.tt});
  Operand f = pick(all);
  std::unordered_set<const Quorl_Node *> nodes;
  reachable(f.e.p, nodes);
  std::unordered_map<const Quorl_Node *, int32_t> stamps;
  for (const Quorl_Node *n : nodes) stamps[n] = n->count;
  Quorl_NodeSelect(f.e);
  for (const Quorl_Node *n : nodes)
    expect(Quorl_isSelected(Quorl_Edge{const_cast<Quorl_Node *>(n), 0}),
           "a reachable node is not selected after Quorl_NodeSelect");
  expect(!Quorl_isOK(f.e), "a selected node is OK");
  Quorl_NodeRepair(f.e);
  for (const Quorl_Node *n : nodes)
    expect(n->count == stamps[n], "Quorl_NodeRepair did not restore a stamp");
}

void Program::opMeasures() {
  std::vector<int> held = heldSlots();
  Quorl_Edge e = quorl_termTrue;
  if (!held.empty()) e = slot[held[in.byte() % held.size()]].e;
  std::unordered_set<const Quorl_Node *> nodes;
  reachable(e.p, nodes);
  expect(Quorl_NodeNumber(e) == static_cast<int32_t>(nodes.size()),
         "Quorl_NodeNumber differs from the reachable nodes");
  expect(Quorl_NodeNumber(Quorl_NOT(e)) == static_cast<int32_t>(nodes.size()),
         "Quorl_NodeNumber differs on the complement");
  for (const Quorl_Node *n : nodes)
    expect(n->count >= 0, "Quorl_NodeNumber left a node selected");
  expect(Quorl_NodeMaxLevel(e) == maxLevel(e.p), "Quorl_NodeMaxLevel is wrong");
  float sum = 0;
  int32_t count = 0;
  avgLevel(e.p, sum, count, 0);
  float avg = Quorl_NodeAvgLevel(e);
  expect(avg == sum / static_cast<float>(count), "Quorl_NodeAvgLevel is wrong");
  expect(Quorl_NodeNumber(quorl_termNull) == 0 && Quorl_NodeMaxLevel(quorl_termNull) == 0 &&
             std::isnan(Quorl_NodeAvgLevel(quorl_termNull)),
         "measures of the null edge are wrong");
}

void Program::opTableStatistics() {
  const Quorl_NodeTable &nt = quorlNodeTable;
  expect(Quorl_NodeTableSize() == nt.size && Quorl_NodeTableMax() == nt.max &&
             Quorl_NodeTableNum() == nt.num && Quorl_NodeTableNumF() == nt.numf &&
             Quorl_NodeTableFOA() == nt.foa && Quorl_NodeTableCompare() == nt.compare &&
             Quorl_NodeTableAdd() == nt.add && Quorl_NodeTableGarbage() == nt.garbage &&
             Quorl_NodeTableGenerated() == nt.generated &&
             Quorl_NodeTableBlockNumber() == nt.blocknumber &&
             Quorl_IteCacheFind() == quorlIteCache.find &&
             Quorl_IteCacheOverwrite() == quorlIteCache.overwrite,
         "a statistics accessor differs from its field");
  int32_t used = 0, longest = 0;
  float sum = 0;
  for (int32_t i = 0; i < nt.size; ++i) {
    if (!nt.table[i]) continue;
    ++used;
    int32_t length = 0;
    for (const Quorl_Node *n = nt.table[i]; n; n = n->next) {
      ++length;
      sum += 1.0f;
    }
    longest = std::max(longest, length);
  }
  expect(Quorl_ListUsed() == used, "Quorl_ListUsed is wrong");
  expect(Quorl_ListMaxLength() == longest, "Quorl_ListMaxLength is wrong");
  float avg = Quorl_ListAvgLength(), want = sum / static_cast<float>(used);
  expect(used == 0 ? std::isnan(avg) : avg == want, "Quorl_ListAvgLength is wrong");
  expect(quorlIteCache.find <= quorlIteCache.search &&
             quorlIteCache.overwrite <= quorlIteCache.search,
         "ITE computed-table counters out of proportion");
  expect(nt.numf >= nvars + 1, "numf below the permanent nodes made at start");
  expect(nt.add >= nt.num - 1, "fewer nodes added than in use");
}

void Program::opBlockSize() { quorlBlockSize = 2 + in.byte() % 15; }

void Program::opLookups() {
  std::string none = "y" + std::to_string(in.byte());
  expect(Quorl_FindTerminal(none.c_str()).p == nullptr, "Quorl_FindTerminal found a missing name");
  expect(Quorl_FoaTerminal("1").p == nullptr, "the constant's name gave a diagram");
  expect(strcmp(Quorl_GetIthVariableName(0), "1") == 0, "entry 0 is not named 1");
  expect(Quorl_GetIthVariableName(-1) == nullptr &&
             Quorl_GetIthVariableName(nvars + 1) == nullptr,
         "a name for an index outside the table");
  expect(Quorl_GetVariableOrder(quorl_termTrue) == nvars, "the constant is not last in the order");
  const Quorl_Edge null = quorl_termNull;
  Quorl_SelectNode(null);
  Quorl_DeselectNode(null);
  Quorl_Fresh(null);
  Quorl_Fortify(null);
  expect(!Quorl_isOK(null) && !Quorl_isSelected(null) && Quorl_GetThen(null).p == nullptr &&
             Quorl_GetElse(null).p == nullptr && Quorl_GetVariable(null) == 0 &&
             Quorl_GetVariableName(null) == nullptr && Quorl_GetVariableChar(null) == '\0' &&
             Quorl_GetVariableOrder(null) == -1,
         "an accessor on the null edge");
  char *about = Quorl_About();
  expect(about && strcmp(about, "1.0") == 0, "Quorl_About");
  free(about);
  if (nvars == 0) return;
  int k = in.byte() % nvars;
  std::string name = "x" + std::to_string(k);
  Quorl_Edge e = var[k];
  Quorl_Edge found = Quorl_FindTerminal(name.c_str());
  Quorl_Edge again = Quorl_FoaTerminal(name.c_str());
  expect(found.p == e.p && found.mark == e.mark && again.p == e.p && again.mark == e.mark,
         "a variable's name does not give its diagram");
  std::vector<int32_t> order(static_cast<size_t>(nvars));
  Quorl_GetOrder(order.data());
  int32_t level = Quorl_GetVariableOrder(e);
  expect(Quorl_GetVariableName(e) == name && Quorl_GetIthVariableName(k + 1) == name &&
             Quorl_GetVariableChar(e) == 'x' && level >= 0 && level < nvars &&
             order[static_cast<size_t>(level)] == k + 1,
         "a variable's name or order read back wrong");
  expect(quorlVariableTable.size == nvars + 1, "Quorl_FoaTerminal of a known name added one");
}

// With QUORL_FUZZ_TRACE set, each manager reports on standard error what the
// run made it do, to see whether the inputs reach collections, new blocks and
// computed-table overwrites.
void traceManager(int steps) {
  static const bool trace = getenv("QUORL_FUZZ_TRACE") != nullptr;
  if (!trace) return;
  fprintf(stderr, "steps %d vars %d nodes %d max %d collections %d blocks %d "
          "ite-search %d find %d overwrite %d\n", steps, quorlVariableTable.size - 1,
          quorlNodeTable.num, quorlNodeTable.max, quorlNodeTable.garbage,
          quorlNodeTable.blocknumber, quorlIteCache.search, quorlIteCache.find,
          quorlIteCache.overwrite);
}

// ---------------------------------------------------------------------------
// Reordering
// ---------------------------------------------------------------------------

// The held edges that a reordering keeps, chosen by two mask bytes: stale
// ones included, since the reordering refreshes what it keeps. The others
// are dropped unless their function is known to be permanent.
std::vector<Quorl_Edge> Program::keepSome() {
  unsigned mask = in.byte() | (unsigned(in.byte()) << 8);
  std::vector<Quorl_Edge> keep;
  for (int i = 0; i < kSlots; ++i) {
    Held &h = slot[i];
    if (h.state == Held::Empty) continue;
    if (mask >> i & 1) {
      keep.push_back(h.e);
      h.state = Held::Current;
    } else if (h.state == Held::Current && permanent.count(h.tt)) {
      // still valid: its node is permanent
    } else {
      h.state = Held::Empty;
    }
  }
  // With the top bits, a null edge and a constant are kept as well.
  if (mask & 0x8000) keep.push_back(quorl_termNull);
  if (mask & 0x4000) keep.push_back(quorl_termFalse);
  return keep;
}

void Program::opSwap() {
  if (nvars < 2) return;
  int32_t level = in.byte() % (nvars - 1);
  std::vector<int32_t> before(static_cast<size_t>(nvars)), after(before);
  Quorl_GetOrder(before.data());
  std::vector<Quorl_Edge> keep = keepSome();
  int64_t swaps = quorlReorderStats.swaps;
  Quorl_SwapLevels(level, keep.data(), static_cast<int32_t>(keep.size()));
  Quorl_GetOrder(after.data());
  std::swap(before[static_cast<size_t>(level)], before[static_cast<size_t>(level) + 1]);
  expect(after == before, "Quorl_SwapLevels did not exchange the two levels");
  expect(quorlReorderStats.swaps == swaps + 1, "a swap not counted");
  expect(quorlFirstNewNode == quorlFreshNodes, "a collection has something to examine after a swap");
}

void Program::opSift() {
  uint8_t b = in.byte();
  Quorl_SiftOptions options;
  Quorl_SiftDefaults(&options);
  static const double growth[4] = {1.0, 1.2, 1.5, 4.0};
  options.maxGrowth = growth[b & 3];
  options.converge = (b >> 2) & 1;
  if (b & 0x08) options.maxSwaps = 1 + (b >> 4);
  if (b & 0x80) options.maxVariables = 1 + ((b >> 4) & 3);
  std::vector<Quorl_Edge> keep = keepSome();
  int32_t reorderings = quorlReorderStats.reorderings;
  int64_t swaps = quorlReorderStats.swaps;
  Quorl_Sift(keep.data(), static_cast<int32_t>(keep.size()), &options);
  expect(quorlReorderStats.reorderings == reorderings + 1, "a sift not counted");
  // A limit stops sifting, which then only takes the variable it is moving
  // back to its best level.
  if (options.maxSwaps > 0)
    expect(quorlReorderStats.swaps - swaps <= options.maxSwaps + nvars,
           "sifting went past its swap limit");
  expect(quorlReorderStats.sizeAfter == quorlNodeTable.num, "sizeAfter is not the nodes in use");
}

// A prefix of a permutation of the variables goes to the top, the rest keeps
// its order below.
void Program::opSetOrder() {
  std::vector<int32_t> vars;
  for (int v = 1; v <= nvars; ++v) vars.push_back(v);
  for (int i = nvars - 1; i > 0; --i) std::swap(vars[static_cast<size_t>(i)], vars[in.byte() % (i + 1)]);
  int32_t listed = nvars == 0 ? 0 : in.byte() % (nvars + 1);
  std::vector<int32_t> before(static_cast<size_t>(nvars)), after(before);
  Quorl_GetOrder(before.data());
  std::vector<Quorl_Edge> keep = keepSome();
  Quorl_SetOrder(vars.data(), listed, keep.data(), static_cast<int32_t>(keep.size()));
  Quorl_GetOrder(after.data());
  std::vector<int32_t> expected(vars.begin(), vars.begin() + listed);
  for (int32_t v : before)
    if (std::find(expected.begin(), expected.end(), v) == expected.end()) expected.push_back(v);
  expect(after == expected, "Quorl_SetOrder left another order");
}

// An ITE under a node limit a few nodes away, whose handler leaves by
// longjmp: the operation may be abandoned half-way, which must leave the
// manager consistent and every held edge as it was.
jmp_buf *limitJump;
void leaveAtLimit() { longjmp(*limitJump, 1); }

void Program::opNodeLimit() {
  dropStale();
  std::vector<Operand> ops = operands();
  Operand f = pick(ops), g = pick(ops), h = pick(ops);
  volatile int32_t limit = quorlNodeTable.num + in.byte() % 4;
  jmp_buf here;
  limitJump = &here;
  if (setjmp(here) == 0) {
    Quorl_SetNodeLimit(limit, leaveAtLimit);
    Quorl_Edge r = Quorl_ITE(f.e, g.e, h.e);
    Quorl_SetNodeLimit(0, nullptr);
    store(r, kTables.ite(f.tt, g.tt, h.tt));
  } else {
    Quorl_SetNodeLimit(0, nullptr);
    expect(quorlNodeTable.num >= limit, "the node limit stopped an operation below it");
  }
}

void Program::opRestart() {
  traceManager(step);
  Quorl_Exit();
  start();
}

// ---------------------------------------------------------------------------
// The checks after every instruction
// ---------------------------------------------------------------------------

Table Program::nodeFunction(const Quorl_Node *n, int depth) {
  expect(n != nullptr, "walked into a null node");
  if (n == quorl_termTrue.p) return kTables.constant(true);
  auto it = memo.find(n);
  if (it != memo.end()) return it->second;
  expect(depth < nvars, "a path longer than the number of variables");
  Quorl_Edge self{const_cast<Quorl_Node *>(n), 0};
  int32_t v = Quorl_GetVariable(self);
  expect(v >= 1 && v <= nvars, "a node with a variable index outside the table");
  Quorl_Edge t = Quorl_GetThen(self), e = Quorl_GetElse(self);
  expect(t.p && e.p, "a node with a null successor");
  expect(t.mark == 0, "a then edge carries a mark");
  expect(!(t.p == e.p && t.mark == e.mark), "a node with equal successors");
  int32_t vt = Quorl_GetVariable(t), ve = Quorl_GetVariable(e);
  expect((vt == 0 || orderOf(vt) > orderOf(v)) && (ve == 0 || orderOf(ve) > orderOf(v)),
         "successor not below in the order");
  Table ft = edgeFunction(t, depth + 1), fe = edgeFunction(e, depth + 1);
  Table f = kTables.ite(kTables.variable(v), ft, fe);
  memo[n] = f;
  return f;
}

void Program::verify() {
  std::string violation = quorl_test::invariantViolation();
  expect(violation.empty(), violation);

  memo.clear();
  std::map<Table, Quorl_Edge> canonical;
  auto check = [&](Quorl_Edge e, const Table &tt, const std::string &what) {
    Table got = edgeFunction(e);
    expect(got == tt, what + " denotes " + hex(got) + ", expected " + hex(tt));
    auto same = canonical.find(tt);
    if (same != canonical.end())
      expect(same->second.p == e.p && same->second.mark == e.mark,
             "two edges for the function " + hex(tt));
    auto compl_ = canonical.find(kTables.negate(tt));
    if (compl_ != canonical.end())
      expect(compl_->second.p == e.p && compl_->second.mark != e.mark,
             "a function and its complement on different nodes: " + hex(tt));
    canonical.emplace(tt, e);
    if (permanent.count(tt)) expect(e.p->count == 0, "a permanent function lost its node");
  };
  check(quorl_termTrue, kTables.constant(true), "true");
  check(quorl_termFalse, kTables.constant(false), "false");
  for (int k = 0; k < nvars; ++k)
    check(var[k], kTables.variable(k + 1), "variable " + std::to_string(k));
  for (int i = 0; i < kSlots; ++i) {
    const Held &h = slot[i];
    if (h.state == Held::Empty) continue;
    check(h.e, h.tt, "slot " + std::to_string(i));
    if (h.state == Held::Current) expect(Quorl_isOK(h.e), "a current edge is not OK");
  }

  Monotone now = Monotone::now();
  expect(now.foa >= last.foa && now.compare >= last.compare && now.add >= last.add &&
             now.garbage >= last.garbage && now.search >= last.search &&
             now.find >= last.find && now.overwrite >= last.overwrite &&
             now.numf >= last.numf && now.max >= last.max,
         "a counter went down");
  expect(now.blocknumber >= last.blocknumber &&
             now.generated - last.generated ==
                 (now.blocknumber - last.blocknumber) * quorlBlockSize,
         "generated does not follow the blocks added");
  last = now;
}

void Program::run() {
  start();
  verify();
  while (!in.done() && step < kMaxSteps) {
    ++step;
    switch (in.byte() % 24) {
    case 0: case 1: case 2: case 3: opIte(); break;
    case 4: opNot(); break;
    case 5: opRestrict(); break;
    case 6: opCompose(); break;
    case 7: opQuantify(true); break;
    case 8: opQuantify(false); break;
    case 9: opFoaNode(); break;
    case 10: opIncCounter(); break;
    case 11: opFresh(); break;
    case 12: opFortify(); break;
    case 13: opGarbage(); break;
    case 14: opSelectRepair(); break;
    case 15: opMeasures(); break;
    case 16: opTableStatistics(); break;
    case 17: opBlockSize(); break;
    case 18: if (nvars < kMaxVars) addVariable(); else opLookups(); break;
    case 19: if (in.byte() % 8 == 0) opRestart(); else opLookups(); break;
    case 20: opSwap(); break;
    case 21: opSift(); break;
    case 22: opSetOrder(); break;
    case 23: opNodeLimit(); break;
    }
    verify();
  }
  traceManager(step);
  Quorl_Exit();
  quorlBlockSize = 50021;
  quorlIteCacheSize = 500057;
  quorlEAxCacheSize = 100043;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Program(data, size).run();
  return 0;
}
