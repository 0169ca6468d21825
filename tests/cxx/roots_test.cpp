// The root set: every Bdd value is registered, exactly, wherever it lives;
// the layer collects by itself at its safe points and never frees a
// registered diagram, whoever starts a collection; a Bdd that outlives its
// manager is harmless.
#include "cxxTestSupport.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using cxx_test::TwelveVariablesTinyPool;
using cxx_test::TwelveVariables;
using cxx_test::queensBoard;
using cxx_test::kRows;
using cxx_test::Table;
using quorl::Bdd;
using quorl_test::composeTable;

// The registered edges as a multiset, node address and mark.
std::multiset<std::pair<const void *, int>> registered() {
  std::multiset<std::pair<const void *, int>> s;
  for (Quorl_Edge e : quorl::root_edges()) s.emplace(e.p, e.mark);
  return s;
}

std::multiset<std::pair<const void *, int>> edgesOf(const std::vector<const Bdd *> &bdds) {
  std::multiset<std::pair<const void *, int>> s;
  for (const Bdd *b : bdds)
    if (!b->is_null()) s.emplace(b->edge().p, b->edge().mark);
  return s;
}

using Roots = TwelveVariables;

TEST_F(Roots, EveryCopyMoveAndAssignmentKeepsTheRegistryExact) {
  // x holds the twelve variables; nothing else is registered.
  const std::size_t base = quorl::root_count();
  ASSERT_EQ(base, x.size());
  std::vector<const Bdd *> fixture;
  for (const Bdd &v : x) fixture.push_back(&v);
  {
    Bdd a = x[0] & x[1];
    Bdd b = a;
    Bdd c = std::move(b);
    EXPECT_TRUE(b.is_null());
    Bdd d;
    d = a;
    d = Bdd();
    Bdd e = x[2] | x[3];
    e = std::move(c); // the old diagram of e leaves the registry
    EXPECT_TRUE(c.is_null());
    Bdd &alias = e;
    e = alias;            // self-assignment
    e = std::move(alias); // self-move
    EXPECT_EQ(e, x[0] & x[1]);
    std::vector<const Bdd *> live = fixture;
    for (const Bdd *p : {&a, &b, &c, &d, &e}) live.push_back(p);
    EXPECT_EQ(registered(), edgesOf(live));
    EXPECT_EQ(quorl::root_count(), base + 2);

    // Containers move their elements as they grow, erase and sort.
    std::vector<Bdd> v;
    for (int i = 0; i < 200; ++i) v.push_back(x[i % 12] ^ x[(i + 5) % 12]);
    v.erase(v.begin() + 3, v.begin() + 50);
    std::sort(v.begin(), v.end(), quorl::BddOrder());
    v.resize(120);
    v.insert(v.begin(), 10, Bdd());
    std::swap(v[0], v[15]);
    std::deque<Bdd> q(v.begin(), v.begin() + 30);
    q.pop_front();
    std::map<int, Bdd> m;
    std::unordered_map<Bdd, int> counts;
    for (int i = 0; i < 40; ++i) {
      m[i % 17] = v[static_cast<std::size_t>(i)];
      ++counts[v[static_cast<std::size_t>(i) + 20]];
    }
    m.erase(3);
    live = fixture;
    for (const Bdd *p : {&a, &b, &c, &d, &e}) live.push_back(p);
    for (const Bdd &f : v) live.push_back(&f);
    for (const Bdd &f : q) live.push_back(&f);
    for (const auto &[k, f] : m) live.push_back(&f);
    for (const auto &[f, n] : counts) live.push_back(&f);
    EXPECT_EQ(registered(), edgesOf(live));
  }
  EXPECT_EQ(quorl::root_count(), base);
}

TEST_F(Roots, ForEachRootRewritesTheEdgeOfEveryBdd) {
  Bdd f = x[0] & x[1];
  std::vector<Bdd> copies(5, f);
  Bdd g = x[2];
  const Quorl_Edge target = (x[0] | x[1]).edge(); // held by no Bdd
  quorl::for_each_root([&](Quorl_Edge &e) {
    if (quorl_test::sameEdge(e, f.edge())) e = target;
  });
  EXPECT_EQ(f, x[0] | x[1]);
  for (const Bdd &c : copies) EXPECT_EQ(c, f);
  EXPECT_EQ(g, x[2]);
  // The rewritten Bdds keep the new diagram through a collection.
  quorl::new_generation();
  quorl::collect();
  EXPECT_EQ(tableOf(f), tableOf(x[0]) | tableOf(x[1]));
  EXPECT_QUORL_INVARIANTS();
}

// A small pool (one block of 7 records) and a tiny threshold: the layer
// collects every few operations.
class AutoCollect : public TwelveVariables {
protected:
  quorl::ManagerOptions options() const override {
    quorl::ManagerOptions o;
    o.blockSize = 7;
    o.iteCacheSize = 1021;
    o.collectMinimum = 64;
    return o;
  }
};

// Random programs over Bdd values in containers, dropped, moved and
// reassigned at random, with fortified diagrams and the client's own
// generations mixed in; every value is checked against its truth table.
TEST_F(AutoCollect, RandomProgramsOverContainersKeepEveryValue) {
  std::mt19937 rng(21);
  struct Entry {
    Bdd f;
    Table t;
  };
  std::vector<Entry> vec;
  std::map<int, Entry> map;
  for (const Bdd &v : x) vec.push_back({v, tableOf(v)});
  auto anyEntry = [&]() -> Entry & {
    std::size_t k = rng() % (vec.size() + map.size());
    if (k < vec.size()) return vec[k];
    return std::next(map.begin(), static_cast<long>(k - vec.size()))->second;
  };
  auto checkAll = [&] {
    for (const Entry &e : vec) ASSERT_EQ(tableOf(e.f), e.t);
    for (const auto &[k, e] : map) ASSERT_EQ(tableOf(e.f), e.t);
  };
  const int32_t collectionsAtStart = Quorl_NodeTableGarbage();
  for (int step = 0; step < 4000; ++step) {
    const Entry a = anyEntry(), b = anyEntry(), c = anyEntry();
    Entry r;
    switch (rng() % 12) {
    case 0: r = {a.f & b.f, a.t & b.t}; break;
    case 1: r = {a.f | b.f, a.t | b.t}; break;
    case 2: r = {a.f ^ b.f, a.t ^ b.t}; break;
    case 3: r = {~a.f - b.f, ~a.t & ~b.t}; break;
    case 4: r = {quorl::ite(a.f, b.f, c.f), (a.t & b.t) | (~a.t & c.t)}; break;
    case 5: {
      std::vector<int> vs = randomVars(rng);
      r = {quorl::and_exists(a.f, b.f, vs), existsTable(a.t & b.t, vs)};
      break;
    }
    case 6: {
      std::vector<int> vs = randomVars(rng);
      r = {quorl::forall(a.f, quorl::cube(vs)), forallTable(a.t, vs)};
      break;
    }
    case 7: {
      int v = 1 + static_cast<int>(rng() % cxx_test::kVars);
      r = {a.f.compose(v, b.f), composeTable(a.t, v, b.t)};
      break;
    }
    case 8: // drop a value
      if (vec.size() > 4) vec.erase(vec.begin() + static_cast<long>(rng() % vec.size()));
      continue;
    case 9: // move a value from one container to the other
      map[static_cast<int>(rng() % 20)] = std::move(vec.back());
      vec.pop_back();
      if (vec.empty()) vec.push_back({x[0], tableOf(x[0])});
      continue;
    case 10:
      if (rng() % 8 == 0) quorl::fortify(a.f);
      continue;
    default: // the client's own generations beside the automatic ones
      if (rng() % 16 == 0) {
        quorl::new_generation({a.f});
        if (rng() % 2) quorl::collect();
      }
      continue;
    }
    if (vec.size() < 40 && rng() % 3 == 0)
      vec.push_back(std::move(r));
    else
      anyEntry() = std::move(r);
    if (step % 250 == 0) {
      checkAll();
      EXPECT_QUORL_INVARIANTS();
    }
  }
  checkAll();
  EXPECT_QUORL_INVARIANTS();
  EXPECT_EQ(quorl::root_count(), x.size() + vec.size() + map.size());
  // Collections came by themselves (each when the pool of four times the
  // survivors was four fifths used), and recycled most records.
  EXPECT_GT(Quorl_NodeTableGarbage() - collectionsAtStart, 10);
  EXPECT_LT(Quorl_NodeTableGenerated(), Quorl_NodeTableAdd() / 4);
}

// C code shares the manager: its own generations and collections never free
// a registered diagram, whether it collects itself or the C library collects
// inside Quorl_FoaNode; a generation it starts is caught up with by the next
// C++ operation.
TEST_F(TwelveVariablesTinyPool, CCodeGenerationsAndCollectionsKeepEveryBdd) {
  std::mt19937 rng(22);
  const Table tf = randomTable(rng), tg = randomTable(rng);
  const Bdd f = fromTable(tf), g = fromTable(tg);
  for (bool cCollects : {true, false}) {
    SCOPED_TRACE(cCollects ? "Quorl_Garbage by the client" : "collections inside Quorl_FoaNode");
    const int32_t collections = Quorl_NodeTableGarbage();
    Quorl_IncCounter();
    EXPECT_FALSE(f.is_valid()); // obsolete until the layer refreshes it
    // The client's own work on raw edges: with a pool of 7 records the C
    // library collects by itself after the new generation.
    Quorl_Edge acc = quorl_termFalse;
    for (int i = 0; i < 60; ++i) {
      Quorl_Edge t = Quorl_ITE(x[i % 12].edge(), x[(i + 3) % 12].edge(), Quorl_NOT(x[(i + 7) % 12].edge()));
      acc = Quorl_ITE(acc, Quorl_NOT(t), t);
    }
    if (cCollects) Quorl_Garbage();
    EXPECT_GT(Quorl_NodeTableGarbage(), collections);
    EXPECT_TRUE(f.is_valid());
    EXPECT_EQ(tableOf(f), tf);
    EXPECT_EQ(tableOf(g), tg);
    EXPECT_QUORL_INVARIANTS();
    // A generation the client starts, and the next C++ operations.
    Quorl_IncCounter();
    EXPECT_TRUE((~f).is_valid());
    const Bdd h = f ^ g;
    EXPECT_TRUE(f.is_valid());
    EXPECT_TRUE(g.is_valid());
    EXPECT_EQ(tableOf(h), tf ^ tg);
  }
}

TEST(RootsAndManagers, ABddThatOutlivesItsManagerIsHarmless) {
  std::unique_ptr<Bdd> kept;
  std::vector<Bdd> copies;
  {
    quorl::Manager m;
    kept = std::make_unique<Bdd>(quorl::var("a") & quorl::var("b"));
    copies.assign(10, *kept);
    copies.push_back(quorl::bdd_true());
  }
  EXPECT_EQ(quorl::root_count(), 0u);
  EXPECT_TRUE(kept->is_null());
  for (const Bdd &c : copies) EXPECT_TRUE(c.is_null());
  try {
    (void)(*kept & copies[0]);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "quorl::operator&: left operand is null");
  }
  {
    quorl::Manager m;
    *kept = quorl::var("c");
    copies.resize(3);
    copies[1] = *kept | quorl::var("d");
    EXPECT_EQ(quorl::root_count(), 2u);
    EXPECT_EQ(quorl::count(copies[1]), quorl::BigUint(3));
  }
  kept.reset();
  copies.clear();
  EXPECT_EQ(quorl::root_count(), 0u);
}

TEST(RootsAndManagers, ASecondLiveManagerIsRefused) {
  quorl::Manager first;
  const Bdd f = quorl::var("a") | quorl::var("b");
  try {
    quorl::Manager second;
    ADD_FAILURE() << "no exception";
  } catch (const std::logic_error &e) {
    EXPECT_STREQ(e.what(), "quorl::Manager: a manager is already running (the library has one "
                           "manager per process: destroy the first Manager before making another)");
  }
  // The first manager is untouched.
  EXPECT_EQ(quorl::count(f & ~quorl::var("a")), quorl::BigUint(1));
  EXPECT_EQ(quorl::num_vars(), 2);
  EXPECT_QUORL_INVARIANTS();
}

// A client that ends and starts the manager itself, under a quorl::Manager:
// the layer notices the new manager at its next use and forgets the Bdds of
// the old one.
TEST_F(TwelveVariables, BddsOfAManagerEndedByCCodeAreMadeNull) {
  Bdd old = x[0] & x[1];
  x.clear();
  Quorl_Exit();
  Quorl_Init();
  const Bdd y = quorl::var("y");
  EXPECT_TRUE(old.is_null());
  EXPECT_EQ(quorl::root_count(), 1u);
  old = y & quorl::var("z");
  quorl::new_generation();
  quorl::collect();
  EXPECT_EQ(quorl::count(old), quorl::BigUint(1));
  EXPECT_QUORL_INVARIANTS();
}

// 10-queens through the C++ operators over a small pool: the automatic
// collections reuse the node records (the pool stays within about four times
// the survivors of a collection), at most one collection for every
// collectMinimum nodes made.
TEST(RootsAndManagers, TenQueensWithASmallPoolReusesItsRecords) {
  quorl::ManagerOptions o;
  o.blockSize = 4093;
  o.iteCacheSize = 65521;
  o.collectMinimum = 8192;
  quorl::Manager m(o);
  const int n = 10;
  std::vector<Bdd> q;
  for (int i = 0; i < n * n; ++i) q.push_back(quorl::var("q" + std::to_string(i)));
  const Bdd board = queensBoard(q, n);
  EXPECT_EQ(quorl::count(board, n * n), quorl::BigUint(724));
  const int32_t made = Quorl_NodeTableAdd(), records = Quorl_NodeTableGenerated();
  EXPECT_LT(records, made * 3 / 4) << made << " nodes made";
  EXPECT_GE(Quorl_NodeTableGarbage(), 3);
  EXPECT_LE(Quorl_NodeTableGarbage(), made / o.collectMinimum + 1);
  EXPECT_QUORL_INVARIANTS();
}

} // namespace
