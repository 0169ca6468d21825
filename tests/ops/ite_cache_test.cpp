// Quorl_ITE: the standard triple, the terminal cases, and the computed table
// with its counters, its collisions, its use across generations and its purge.
#include "opsTestSupport.h"

#include <climits>
#include <vector>

using namespace ops_test;
using quorl_test::sameEdge;

namespace {

const Quorl_Edge &T = quorl_termTrue;
const Quorl_Edge &F = quorl_termFalse;

struct Counters {
  int32_t search, find, overwrite, num, add;
  static Counters now() {
    return {quorlIteCache.search, quorlIteCache.find, quorlIteCache.overwrite,
            quorlNodeTable.num, quorlNodeTable.add};
  }
};

// Three variables x, y, z created in this order, so x lies above y and y
// above z.
class ThreeVariables : public DefaultManager {
protected:
  void SetUp() override {
    DefaultManager::SetUp();
    x = Quorl_FoaTerminal("x");
    y = Quorl_FoaTerminal("y");
    z = Quorl_FoaTerminal("z");
  }
  Quorl_Edge x{}, y{}, z{};
};

// The same with a computed table of a single slot, so that every triple
// falls on the same index.
class ThreeVariablesOneSlotTable : public ThreeVariables {
protected:
  int32_t iteCacheSize() const override { return 1; }
};

} // namespace

TEST_F(ThreeVariables, TerminalCasesAnswerWithoutTouchingTheTable) {
  Quorl_Edge a = AND(x, y);  // a node that is not a variable's
  const Counters before = Counters::now();
  for (Quorl_Edge f : {x, Quorl_NOT(x), a, Quorl_NOT(a)}) {
    SCOPED_TRACE(testing::Message() << "f on v" << f.p->v << " mark " << int(f.mark));
    const Quorl_Edge g = Quorl_NOT(z), h = y;
    struct { Quorl_Edge f, g, h, expected; const char *what; } cases[] = {
        {T, g, h, g, "ITE(true, g, h) is g"},
        {F, g, h, h, "ITE(false, g, h) is h"},
        {f, g, g, g, "ITE(f, g, g) is g"},
        {f, T, F, f, "ITE(f, true, false) is f"},
        {f, F, T, Quorl_NOT(f), "ITE(f, false, true) is NOT f"},
        {f, Quorl_NOT(f), F, F, "f AND NOT f"},
        {f, T, Quorl_NOT(f), T, "f OR NOT f"},
        {f, f, Quorl_NOT(f), T, "ITE(f, f, NOT f)"},
        {f, Quorl_NOT(f), f, F, "ITE(f, NOT f, f)"},
        {f, f, F, f, "f AND f"},
        {f, T, f, f, "f OR f"},
        {f, f, f, f, "ITE(f, f, f)"},
        {f, Quorl_NOT(f), Quorl_NOT(f), Quorl_NOT(f), "ITE(f, NOT f, NOT f)"},
    };
    for (const auto &c : cases) {
      EXPECT_TRUE(sameEdge(Quorl_ITE(c.f, c.g, c.h), c.expected)) << c.what;
      const Counters after = Counters::now();
      EXPECT_EQ(after.search, before.search) << c.what;
      EXPECT_EQ(after.find, before.find) << c.what;
      EXPECT_EQ(after.overwrite, before.overwrite) << c.what;
      EXPECT_EQ(after.num, before.num) << c.what;
      EXPECT_EQ(after.add, before.add) << c.what;
    }
  }
  EXPECT_QUORL_INVARIANTS();
}

TEST_F(ThreeVariables, ConjunctionOfTwoVariablesIsOneLookupAndOneNode) {
  const int32_t num = quorlNodeTable.num;
  Quorl_Edge r = Quorl_ITE(x, y, F);
  EXPECT_EQ(quorlIteCache.search, 1);
  EXPECT_EQ(Quorl_IteCacheFind(), 0);
  EXPECT_EQ(Quorl_IteCacheOverwrite(), 0);
  EXPECT_EQ(quorlNodeTable.num, num + 1);
  EXPECT_EQ(r.mark, 0);
  EXPECT_EQ(Quorl_GetVariable(r), Quorl_GetVariable(x));
  EXPECT_TRUE(sameEdge(Quorl_GetThen(r), y));
  EXPECT_TRUE(sameEdge(Quorl_GetElse(r), F));
  EXPECT_TRUE(Quorl_isOK(r));

  EXPECT_TRUE(sameEdge(Quorl_ITE(x, y, F), r));
  EXPECT_EQ(quorlIteCache.search, 2);
  EXPECT_EQ(Quorl_IteCacheFind(), 1);
  EXPECT_EQ(quorlNodeTable.num, num + 1);
  EXPECT_QUORL_INVARIANTS();
}

// Each pair of triples normalises to one entry: the second call is answered
// by a single lookup that hits, whichever of the two comes first and however
// the nodes happen to lie in memory.
namespace {

enum Operand { X, NX, Y, NY, Z, NZ, TRUE_, FALSE_ };

struct SharedEntry {
  const char *what;
  Operand first[3], second[3];
  bool complemented;  // the second result is the complement of the first
};

void PrintTo(const SharedEntry &c, std::ostream *os) { *os << c.what; }

class ThreeVariablesSharedEntry : public ThreeVariables,
                           public testing::WithParamInterface<SharedEntry> {
protected:
  Quorl_Edge edge(Operand o) const {
    switch (o) {
    case X: return x;
    case NX: return Quorl_NOT(x);
    case Y: return y;
    case NY: return Quorl_NOT(y);
    case Z: return z;
    case NZ: return Quorl_NOT(z);
    case TRUE_: return T;
    case FALSE_: return F;
    }
    return quorl_termNull;
  }
  static Table table(Operand o) {
    switch (o) {
    case X: return variableTable(1);
    case NX: return ~variableTable(1);
    case Y: return variableTable(2);
    case NY: return ~variableTable(2);
    case Z: return variableTable(3);
    case NZ: return ~variableTable(3);
    case TRUE_: return Table().set();
    case FALSE_: return Table();
    }
    return Table();
  }
};

} // namespace

TEST_P(ThreeVariablesSharedEntry, SecondTripleHitsTheFirstOnesEntry) {
  const SharedEntry &c = GetParam();
  const Operand *a = c.first, *b = c.second;
  Quorl_Edge r1 = Quorl_ITE(edge(a[0]), edge(a[1]), edge(a[2]));
  const Counters mid = Counters::now();
  EXPECT_EQ(mid.find, 0);
  EXPECT_EQ(tableOf(r1), iteTable(table(a[0]), table(a[1]), table(a[2])));
  Quorl_Edge r2 = Quorl_ITE(edge(b[0]), edge(b[1]), edge(b[2]));
  const Counters after = Counters::now();
  EXPECT_EQ(after.search, mid.search + 1);
  EXPECT_EQ(after.find, mid.find + 1);
  EXPECT_EQ(after.num, mid.num);
  EXPECT_TRUE(sameEdge(r2, c.complemented ? Quorl_NOT(r1) : r1));
  EXPECT_QUORL_INVARIANTS();
}

INSTANTIATE_TEST_SUITE_P(
    Normalisation, ThreeVariablesSharedEntry,
    testing::Values(
        SharedEntry{"conjunction, either order", {X, Y, FALSE_}, {Y, X, FALSE_}, false},
        SharedEntry{"conjunction, reversed", {Y, X, FALSE_}, {X, Y, FALSE_}, false},
        SharedEntry{"disjunction, either order", {X, TRUE_, Y}, {Y, TRUE_, X}, false},
        SharedEntry{"disjunction, reversed", {Y, TRUE_, X}, {X, TRUE_, Y}, false},
        SharedEntry{"exclusive or and its complement", {X, NY, Y}, {X, Y, NY}, true},
        SharedEntry{"exclusive or, operands exchanged", {X, NY, Y}, {Y, NX, X}, false},
        SharedEntry{"exclusive or, exchanged and complemented", {Y, NX, X}, {X, Y, NY}, true},
        SharedEntry{"ITE(NOT x, y, z) after ITE(x, z, y)", {X, Z, Y}, {NX, Y, Z}, false},
        SharedEntry{"ITE(x, z, y) after ITE(NOT x, y, z)", {NX, Y, Z}, {X, Z, Y}, false},
        SharedEntry{"ITE(x, NOT z, NOT y) after ITE(NOT x, y, z)", {NX, Y, Z}, {X, NZ, NY}, true},
        SharedEntry{"ITE(x, NOT y, NOT z) after ITE(x, y, z)", {X, Y, Z}, {X, NY, NZ}, true},
        SharedEntry{"ITE(f, f, h) as ITE(f, true, h)", {X, X, Y}, {X, TRUE_, Y}, false},
        SharedEntry{"ITE(f, NOT f, h) as ITE(f, false, h)", {X, NX, Y}, {X, FALSE_, Y}, false},
        SharedEntry{"ITE(f, g, f) as ITE(f, g, false)", {X, Y, X}, {X, Y, FALSE_}, false},
        SharedEntry{"ITE(f, g, NOT f) as ITE(f, g, true)", {X, Y, NX}, {X, Y, TRUE_}, false},
        SharedEntry{"ITE(f, false, h) as ITE(NOT h, false, NOT f)", {X, FALSE_, Y}, {NY, FALSE_, NX}, false},
        SharedEntry{"ITE(f, g, true) as ITE(NOT g, NOT f, true)", {X, Y, TRUE_}, {NY, NX, TRUE_}, false}));

TEST_F(ThreeVariables, ThenSideIsBuiltBeforeElseSide) {
  // ITE(y, x, z) splits on x: the then side is y OR z, the else side
  // NOT y AND z; each makes one node, and the root comes last.
  Quorl_Edge r = Quorl_ITE(y, x, z);
  std::vector<const Quorl_Node *> list;
  for (const Quorl_Node *n = quorlFirstNewNode;; n = n->list) {
    list.push_back(n);
    if (n == quorlNewNodes) break;
  }
  ASSERT_GE(list.size(), 3u);
  const size_t k = list.size();
  EXPECT_EQ(list[k - 3], Quorl_GetThen(r).p);
  EXPECT_EQ(list[k - 2], Quorl_GetElse(r).p);
  EXPECT_EQ(list[k - 1], r.p);
  EXPECT_EQ(tableOf(r), iteTable(variableTable(2), variableTable(1), variableTable(3)));
}

TEST_F(ThreeVariables, HitAfterANewGenerationRevivesTheResult) {
  // The arguments are variables, permanent from their creation.
  Quorl_Edge r = Quorl_ITE(x, Quorl_NOT(y), z);
  Quorl_Edge s = AND(y, z);
  Quorl_IncCounter();
  EXPECT_FALSE(Quorl_isOK(r));
  EXPECT_FALSE(Quorl_isOK(s));
  const Counters before = Counters::now();
  Quorl_Edge again = Quorl_ITE(x, Quorl_NOT(y), z);
  EXPECT_EQ(Quorl_IteCacheFind(), before.find + 1);
  EXPECT_EQ(quorlIteCache.search, before.search + 1);
  EXPECT_TRUE(sameEdge(again, r));
  EXPECT_TRUE(Quorl_isOK(again));
  // Every node below the result is OK again, and only those.
  EXPECT_TRUE(Quorl_isOK(Quorl_GetThen(again)));
  EXPECT_TRUE(Quorl_isOK(Quorl_GetElse(again)));
  EXPECT_FALSE(Quorl_isOK(s));
  EXPECT_QUORL_INVARIANTS();
}

TEST_F(ThreeVariables, CollectionPurgesEntriesOfObsoleteNodes) {
  Quorl_Edge kept = AND(x, y);
  Quorl_Fortify(kept);
  Quorl_Edge refreshed = XOR(y, z);
  Quorl_Edge dropped = OR(x, z);
  Quorl_Edge droppedToo = Quorl_ITE(x, Quorl_NOT(y), z);
  (void)dropped;
  (void)droppedToo;
  Quorl_IncCounter();
  Quorl_Fresh(refreshed);
  const int32_t collections = Quorl_NodeTableGarbage();
  Quorl_Garbage();
  ASSERT_EQ(Quorl_NodeTableGarbage(), collections + 1);

  // No valid entry mentions a node that is not OK.
  const auto *entries = static_cast<const Quorl_IteEntry *>(quorlIteCache.table);
  int valid = 0;
  for (int32_t i = 0; i < quorlIteCache.size; ++i) {
    const Quorl_IteEntry &e = entries[i];
    if (!e.ok) continue;
    ++valid;
    for (const Quorl_Node *n : {e.f, e.g, e.h, e.result.p})
      EXPECT_TRUE(n->count == 0 || n->count == quorlCount) << "entry " << i;
  }
  EXPECT_EQ(valid, 2);

  Counters before = Counters::now();
  EXPECT_TRUE(sameEdge(AND(x, y), kept));
  EXPECT_TRUE(sameEdge(XOR(y, z), refreshed));
  EXPECT_EQ(Quorl_IteCacheFind(), before.find + 2);

  before = Counters::now();
  Quorl_Edge rebuilt = OR(x, z);
  EXPECT_EQ(Quorl_IteCacheFind(), before.find);
  EXPECT_EQ(quorlIteCache.search, before.search + 1);
  EXPECT_TRUE(Quorl_isOK(rebuilt));
  EXPECT_EQ(tableOf(rebuilt), variableTable(1) | variableTable(3));
  EXPECT_QUORL_INVARIANTS();
}

TEST_F(ThreeVariables, EntriesStandAtTheirIndexAndHoldTheResultBeforeComplement) {
  // A few diagrams with complemented operands; then every valid entry must
  // sit at the index its key gives, and its result must be the function of
  // its own key (f and g unmarked, h with hmark).
  Quorl_Edge a = XOR(x, Quorl_NOT(y));
  Quorl_Edge b = Quorl_ITE(Quorl_NOT(a), z, Quorl_NOT(y));
  Quorl_Edge c = OR(Quorl_NOT(b), AND(Quorl_NOT(z), a));
  Quorl_ITE(c, Quorl_NOT(a), b);
  const auto *entries = static_cast<const Quorl_IteEntry *>(quorlIteCache.table);
  auto low32 = [](const Quorl_Node *p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
  };
  int valid = 0;
  for (int32_t i = 0; i < quorlIteCache.size; ++i) {
    const Quorl_IteEntry &e = entries[i];
    if (!e.ok) continue;
    ++valid;
    uint32_t index = ((low32(e.f) << 16) + (low32(e.g) << 8) + low32(e.h)) %
                     static_cast<uint32_t>(quorlIteCache.size);
    EXPECT_EQ(index, static_cast<uint32_t>(i));
    Quorl_Edge f{e.f, 0}, g{e.g, 0}, h{e.h, e.hmark};
    EXPECT_EQ(tableOf(e.result), iteTable(tableOf(f), tableOf(g), tableOf(h)))
        << "entry " << i;
  }
  // Every miss wrote one entry, into an empty slot or over a valid one.
  EXPECT_EQ(valid, quorlIteCache.search - quorlIteCache.find -
                       Quorl_IteCacheOverwrite());
}

TEST_F(ThreeVariablesOneSlotTable, SecondTripleOnTheSameSlotReplacesTheFirst) {
  Quorl_Edge first = AND(x, y);
  EXPECT_EQ(Quorl_IteCacheOverwrite(), 0);
  Quorl_Edge second = AND(x, z);
  EXPECT_EQ(Quorl_IteCacheOverwrite(), 1);

  const Counters before = Counters::now();
  EXPECT_TRUE(sameEdge(AND(x, y), first));  // a miss, the same node again
  EXPECT_EQ(quorlIteCache.search, before.search + 1);
  EXPECT_EQ(Quorl_IteCacheFind(), before.find);
  EXPECT_EQ(Quorl_IteCacheOverwrite(), before.overwrite + 1);
  EXPECT_EQ(quorlNodeTable.num, before.num);
  (void)second;
  EXPECT_QUORL_INVARIANTS();
}

TEST_F(ThreeVariablesOneSlotTable, EveryMissWritesTheSlotAsItFindsIt) {
  // Nested misses write the one slot from the inside out; each write after
  // the first finds it full.
  Quorl_Edge w = Quorl_FoaTerminal("w");
  Quorl_Edge a = XOR(AND(x, y), OR(Quorl_NOT(z), w));
  Quorl_Edge b = Quorl_ITE(a, XOR(y, w), AND(x, Quorl_NOT(w)));
  ASSERT_GT(quorlIteCache.search - quorlIteCache.find, 5);
  EXPECT_EQ(Quorl_IteCacheOverwrite(),
            quorlIteCache.search - quorlIteCache.find - 1);
  const Table tx = variableTable(1), ty = variableTable(2), tz = variableTable(3),
              tw = variableTable(4);
  const Table ta = (tx & ty) ^ (~tz | tw);
  EXPECT_EQ(tableOf(a), ta);
  EXPECT_EQ(tableOf(b), iteTable(ta, ty ^ tw, tx & ~tw));
  EXPECT_QUORL_INVARIANTS();
}

TEST_F(ThreeVariablesOneSlotTable, CountersStopAtInt32Max) {
  AND(x, y);  // fills the slot
  quorlIteCache.search = INT32_MAX;
  quorlIteCache.find = INT32_MAX;
  quorlIteCache.overwrite = INT32_MAX;
  AND(x, z);  // a miss that overwrites
  AND(x, z);  // a hit
  EXPECT_EQ(quorlIteCache.search, INT32_MAX);
  EXPECT_EQ(Quorl_IteCacheFind(), INT32_MAX);
  EXPECT_EQ(Quorl_IteCacheOverwrite(), INT32_MAX);
}
