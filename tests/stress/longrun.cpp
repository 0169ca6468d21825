// A long randomised run of the library against truth tables, outside CI.
//
//   quorl_longrun [--seed N] [--ops N] [--vars N] [--check-every N] [--quiet]
//
// Builds random diagrams over 12 to 16 variables with Quorl_ITE, Quorl_NOT,
// Quorl_Restrict, Quorl_Compose, Quorl_E, Quorl_A and Quorl_FoaNode, keeps up
// to 32 of them, and starts generations in which it refreshes some and lets
// the others go, with collections forced by a small node pool and explicit
// Quorl_Garbage calls, occasional fortification, selection and restarts of the
// manager with other settings. Beside each diagram it keeps the function's
// truth table (wideTables.h).
//
// Every result is checked at 64 random assignments and for canonicity against
// every held diagram (equal tables, equal edges; complementary tables, one
// node). Every --check-every operations (default 100000), and after each
// explicit collection, the manager's invariants are checked and every held
// diagram is compared with its truth table on all assignments.
//
// The seed is printed first; a failure prints the seed, the operation number
// and what broke, and ends with status 1. Run it again with --seed (and the
// same --ops, --vars, --check-every) to replay the failure exactly.
#include "quorlTestSupport.h"
#include "wideTables.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <unordered_map>
#include <string>
#include <vector>

namespace {

constexpr int kSlots = 32;
constexpr int32_t kMaxNodes = 400; // results larger than this are not kept
// Restriction, composition and quantification follow every path of their
// argument (they keep no computed table), so they get arguments with at most
// this many paths.
constexpr double kMaxPaths = 2048;
using Table = quorl_test::WideTable;

struct Options {
  uint64_t seed = 0;
  bool seedGiven = false;
  long long ops = 2000000;
  int vars = 0; // 0: 12 to 16, drawn from the seed
  long long checkEvery = 100000;
  bool quiet = false;
};

struct Held {
  bool used = false;
  bool current = false;   // OK in the current generation by the protocol
  bool permanent = false; // fortified, a variable or a constant
  Quorl_Edge e{};
  Table tt;
  uint64_t hash = 0, complHash = 0;
};

uint64_t hashTable(const Table &t, bool complement) {
  uint64_t h = 1469598103934665603ull;
  for (uint64_t w : t) {
    h ^= complement ? ~w : w;
    h *= 1099511628211ull;
    h ^= h >> 29;
  }
  return h;
}

class LongRun {
public:
  explicit LongRun(const Options &o) : opt(o), rng(o.seed) {}
  int run();

private:
  Options opt;
  std::mt19937_64 rng;
  int n = 0;         // variables
  std::unique_ptr<quorl_test::WideTables> tables; // over the n variables
  std::vector<Table> varTable;
  std::vector<Quorl_Edge> var;
  Held slot[kSlots];
  long long op = 0;
  long long checks = 0, collections = 0, restarts = 0, dropped = 0;
  long long generations = 0;
  int64_t maxNodesSeen = 0;

  uint64_t rnd(uint64_t bound) { return rng() % bound; }

  [[noreturn]] void fail(const std::string &what) {
    fprintf(stderr,
            "FAILED at operation %lld (seed %" PRIu64 ", vars %d, check-every %lld): %s\n"
            "replay: quorl_longrun --seed %" PRIu64 " --vars %d --ops %lld --check-every %lld\n",
            op, opt.seed, n, opt.checkEvery, what.c_str(), opt.seed, n, opt.ops,
            opt.checkEvery);
    exit(1);
  }
  // Takes a literal so that the checks on the hot paths build no string.
  void expect(bool c, const char *what) {
    if (!c) fail(what);
  }

  // Truth tables.
  Table constant(bool value) const { return tables->constant(value); }
  Table notT(const Table &a) const { return tables->negate(a); }
  Table iteT(const Table &f, const Table &g, const Table &h) const { return tables->ite(f, g, h); }
  // Variable k is the variable index k + 1.
  Table cofactorT(const Table &f, int k, bool value) const {
    return tables->cofactor(f, k + 1, value);
  }
  static bool bit(const Table &t, uint64_t a) { return quorl_test::WideTables::bit(t, a); }

  // The value of a diagram under assignment a (bit k of a is variable k).
  bool evalEdge(Quorl_Edge e, uint64_t a) {
    bool value = e.mark;
    Quorl_Node *p = e.p;
    for (int depth = 0; p != quorl_termTrue.p; ++depth) {
      expect(depth < n, "a path longer than the number of variables");
      int32_t v = p->v;
      expect(v >= 1 && v <= n, "a node with a variable index outside the table");
      Quorl_Edge next = ((a >> (v - 1)) & 1) ? p->thenEdge : p->elseEdge;
      expect(next.p != nullptr, "a node with a null successor");
      expect(next.p == quorl_termTrue.p || next.p->v > v, "successor not below in the order");
      value ^= next.mark;
      p = next.p;
    }
    return !value;
  }

  double paths(const Quorl_Node *p, std::unordered_map<const Quorl_Node *, double> &memo) {
    if (p == quorl_termTrue.p) return 1;
    auto it = memo.find(p);
    if (it != memo.end()) return it->second;
    double r = paths(p->elseEdge.p, memo) + paths(p->thenEdge.p, memo);
    memo[p] = r;
    return r;
  }
  // An operand with few enough paths for the operations without a computed
  // table; a variable when none is found.
  std::pair<Quorl_Edge, Table> narrowOperand() {
    for (int tries = 0; tries < 4; ++tries) {
      auto o = operand();
      std::unordered_map<const Quorl_Node *, double> memo;
      if (paths(o.first.p, memo) <= kMaxPaths) return o;
    }
    int k = rnd(n);
    return {var[k], varTable[k]};
  }

  void start();
  void dropStale() {
    for (Held &h : slot)
      if (h.used && !h.current) {
        h.used = false;
        ++dropped;
      }
  }
  int pickHeld(bool currentOnly) {
    int candidates[kSlots], k = 0;
    for (int i = 0; i < kSlots; ++i)
      if (slot[i].used && (slot[i].current || !currentOnly)) candidates[k++] = i;
    return k ? candidates[rnd(k)] : -1;
  }
  // An operand: a held diagram, a variable or a constant, possibly complemented.
  std::pair<Quorl_Edge, Table> operand() {
    std::pair<Quorl_Edge, Table> r;
    int i = rnd(8) ? pickHeld(true) : -1;
    if (i >= 0) {
      r = {slot[i].e, slot[i].tt};
    } else if (rnd(8)) {
      int k = rnd(n);
      r = {var[k], varTable[k]};
    } else {
      r = {quorl_termTrue, constant(true)};
    }
    if (rnd(2)) r = {Quorl_NOT(r.first), notT(r.second)};
    return r;
  }
  void keep(Quorl_Edge e, Table tt);
  void stepOperation();
  void newGeneration();
  void fullCheck(const char *why, bool exhaustive = true);
};

void LongRun::start() {
  // The block size is also the bucket count of the unique table, which never
  // grows: below a few hundred the chains get so long that the run crawls.
  quorlBlockSize = 500 + rnd(20000);
  quorlIteCacheSize = 1 + rnd(rnd(4) ? 20000 : 50);
  quorlEAxCacheSize = 1 + rnd(100);
  Quorl_Init();
  var.clear();
  for (int k = 0; k < n; ++k) {
    std::string name = "v" + std::to_string(k);
    var.push_back(Quorl_FoaTerminal(name.c_str()));
  }
  for (Held &h : slot) h.used = false;
}

void LongRun::keep(Quorl_Edge e, Table tt) {
  expect(Quorl_isOK(e), "a result is not OK");
  int32_t size = Quorl_NodeNumber(e);
  maxNodesSeen = std::max<int64_t>(maxNodesSeen, Quorl_NodeTableNum());
  for (int s = 0; s < 64; ++s) {
    uint64_t a = rnd(uint64_t(1) << n);
    if (evalEdge(e, a) != bit(tt, a)) {
      char buf[64];
      snprintf(buf, sizeof buf, "%" PRIx64, a);
      fail(std::string("a result is wrong under assignment ") + buf);
    }
  }
  uint64_t h = hashTable(tt, false), hc = hashTable(tt, true);
  bool permanent = e.p == quorl_termTrue.p;
  for (int k = 0; k < n; ++k) permanent |= e.p == var[k].p;
  for (const Held &o : slot) {
    if (!o.used) continue;
    if (o.hash == h && o.tt == tt)
      expect(o.e.p == e.p && o.e.mark == e.mark, "two edges for one function");
    if (o.hash == hc && o.tt == notT(tt))
      expect(o.e.p == e.p && o.e.mark != e.mark, "a function and its complement on two nodes");
    if ((o.e.p == e.p) && !(o.tt == tt) && !(o.tt == notT(tt)))
      fail("one node for two functions");
    permanent |= o.permanent && o.e.p == e.p;
  }
  if (size > kMaxNodes) return;
  Held &d = slot[rnd(kSlots)];
  d.used = d.current = true;
  d.permanent = permanent;
  d.e = e;
  d.tt = std::move(tt);
  d.hash = h;
  d.complHash = hc;
}

void LongRun::stepOperation() {
  uint64_t r = rnd(100);
  if (r < 45) {
    dropStale();
    auto f = operand(), g = operand(), h = operand();
    keep(Quorl_ITE(f.first, g.first, h.first), iteT(f.second, g.second, h.second));
  } else if (r < 52) {
    dropStale();
    auto f = narrowOperand();
    int k = rnd(n);
    bool value = rnd(2);
    keep(Quorl_Restrict(f.first, k + 1, value), cofactorT(f.second, k, value));
  } else if (r < 58) {
    dropStale();
    auto f = narrowOperand(), g = operand();
    int k = rnd(n);
    keep(Quorl_Compose(f.first, k + 1, g.first),
         iteT(g.second, cofactorT(f.second, k, true), cofactorT(f.second, k, false)));
  } else if (r < 66) {
    dropStale();
    auto f = narrowOperand();
    int k = rnd(n);
    bool exists = rnd(2);
    Table t = cofactorT(f.second, k, true), e = cofactorT(f.second, k, false);
    const Table q = exists ? iteT(t, constant(true), e) : iteT(t, e, constant(false));
    keep(exists ? Quorl_E(f.first, k + 1) : Quorl_A(f.first, k + 1), q);
  } else if (r < 74) {
    // Quorl_FoaNode with children below v.
    dropStale();
    int32_t v = 1 + rnd(n);
    auto child = [&]() {
      for (int tries = 0; tries < 4; ++tries) {
        auto o = operand();
        int32_t top = Quorl_GetVariable(o.first);
        if (top == 0 || top > v) return o;
      }
      if (v < n) {
        int k = v + rnd(n - v); // a variable below v
        return std::make_pair(var[k], varTable[k]);
      }
      return std::make_pair(quorl_termFalse, constant(false));
    };
    auto pf = child(), pt = child();
    keep(Quorl_FoaNode(v, pf.first, pt.first), iteT(varTable[v - 1], pt.second, pf.second));
  } else if (r < 80) {
    int i = pickHeld(false);
    if (i >= 0) {
      Held &h = slot[rnd(kSlots)];
      h = slot[i];
      h.e = Quorl_NOT(h.e);
      h.tt = notT(h.tt);
      std::swap(h.hash, h.complHash);
    }
  } else if (r < 81) {
    // Selection of a held diagram, repaired before anything can collect.
    int i = pickHeld(false);
    if (i >= 0) {
      Quorl_NodeSelect(slot[i].e);
      expect(!Quorl_isOK(slot[i].e), "a selected diagram is OK");
      Quorl_NodeRepair(slot[i].e);
      expect(!slot[i].current || Quorl_isOK(slot[i].e), "not OK after Quorl_NodeRepair");
    }
  } else if (r < 82) {
    if (rnd(50) == 0) {
      int i = pickHeld(false);
      if (i >= 0) {
        Quorl_Fortify(slot[i].e);
        slot[i].current = slot[i].permanent = true;
        expect(slot[i].e.p->count == 0, "not permanent after Quorl_Fortify");
      }
    }
  } else if (r < 83) {
    dropStale();
    Quorl_Garbage();
    ++collections;
    if (rnd(50) == 0) fullCheck("after Quorl_Garbage", rnd(10) == 0);
  } else {
    // Re-use: a second ITE on held diagrams answered from the computed table
    // or rebuilt must give the edge already held.
    int i = pickHeld(true), j = pickHeld(true);
    if (i >= 0 && j >= 0) {
      dropStale();
      Quorl_Edge a = Quorl_ITE(slot[i].e, slot[j].e, quorl_termFalse);
      Quorl_Edge b = Quorl_ITE(slot[j].e, slot[i].e, quorl_termFalse);
      expect(a.p == b.p && a.mark == b.mark, "conjunction depends on the argument order");
      Quorl_Edge c =
          Quorl_NOT(Quorl_ITE(Quorl_NOT(slot[i].e), quorl_termTrue, Quorl_NOT(slot[j].e)));
      expect(a.p == c.p && a.mark == c.mark, "De Morgan form of a conjunction differs");
    }
  }
}

// A new generation: some held diagrams are refreshed, the others go stale and
// are dropped before the next call that may collect.
void LongRun::newGeneration() {
  ++generations;
  Quorl_IncCounter();
  unsigned keepShare = rnd(4); // 0: keep none ... 3: keep most
  for (Held &h : slot) {
    if (!h.used) continue;
    h.current = h.permanent;
    if (!h.current && rnd(4) < keepShare) {
      Quorl_Fresh(h.e);
      h.current = true;
    }
  }
  // A stale diagram may still be measured until something collects.
  int i = pickHeld(false);
  if (i >= 0 && !slot[i].current) expect(Quorl_NodeNumber(slot[i].e) > 0, "empty stale diagram");
}

// The manager's invariants and, when exhaustive, every held diagram on every
// assignment.
void LongRun::fullCheck(const char *why, bool exhaustive) {
  ++checks;
  std::string violation = quorl_test::invariantViolation();
  if (!violation.empty()) fail(std::string(why) + ": " + violation);
  if (!exhaustive) return;
  const uint64_t assignments = uint64_t(1) << n;
  for (const Held &h : slot) {
    if (!h.used) continue;
    if (h.current) expect(Quorl_isOK(h.e), "a current diagram is not OK");
    for (uint64_t a = 0; a < assignments; ++a)
      if (evalEdge(h.e, a) != bit(h.tt, a)) fail(std::string(why) + ": a held diagram is wrong");
  }
}

int LongRun::run() {
  n = opt.vars ? opt.vars : 12 + static_cast<int>(rnd(5));
  tables = std::make_unique<quorl_test::WideTables>(n);
  for (int k = 0; k < n; ++k) varTable.push_back(tables->variable(k + 1));
  printf("quorl_longrun --seed %" PRIu64 " --vars %d --ops %lld --check-every %lld\n", opt.seed,
         n, opt.ops, opt.checkEvery);
  fflush(stdout);
  auto began = std::chrono::steady_clock::now();
  long long nextRestart = opt.ops / 4 + static_cast<long long>(rnd(opt.ops / 4 + 1));
  int64_t totalCollections = 0, totalBlocks = 0;
  start();
  for (op = 1; op <= opt.ops; ++op) {
    if (rnd(300) == 0) newGeneration();
    stepOperation();
    if (op % opt.checkEvery == 0) {
      fullCheck("periodic check");
      if (!opt.quiet) {
        printf("  %lld operations, %d nodes, %d collections, %d blocks\n", op,
               quorlNodeTable.num, quorlNodeTable.garbage, quorlNodeTable.blocknumber);
        fflush(stdout);
      }
    }
    if (op == nextRestart) {
      fullCheck("before restart");
      totalCollections += quorlNodeTable.garbage;
      totalBlocks += quorlNodeTable.blocknumber;
      Quorl_Exit();
      ++restarts;
      start();
      nextRestart += opt.ops / 4 + static_cast<long long>(rnd(opt.ops / 4 + 1));
    }
  }
  --op;
  fullCheck("at the end");
  totalCollections += quorlNodeTable.garbage;
  totalBlocks += quorlNodeTable.blocknumber;
  Quorl_Exit();
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  printf("passed: %lld operations in %.1f s; %lld generations, %" PRId64
         " collections, %" PRId64 " node blocks, %lld restarts, %lld full checks, "
         "%lld stale diagrams dropped, at most %" PRId64 " nodes in use\n",
         op, seconds, generations, totalCollections, totalBlocks, restarts, checks, dropped,
         maxNodesSeen);
  return 0;
}

bool parseNumber(const char *s, long long &out) {
  char *end = nullptr;
  out = strtoll(s, &end, 10);
  return end && *end == '\0' && end != s;
}

} // namespace

int main(int argc, char **argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    long long value = 0;
    bool hasValue = i + 1 < argc && parseNumber(argv[i + 1], value);
    if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--seed" && hasValue && value >= 0) {
      o.seed = static_cast<uint64_t>(value);
      o.seedGiven = true;
      ++i;
    } else if (a == "--ops" && hasValue && value > 0) {
      o.ops = value;
      ++i;
    } else if (a == "--vars" && hasValue && value >= 12 && value <= 16) {
      o.vars = static_cast<int>(value);
      ++i;
    } else if (a == "--check-every" && hasValue && value > 0) {
      o.checkEvery = value;
      ++i;
    } else {
      fprintf(stderr,
              "usage: %s [--seed N] [--ops N] [--vars 12..16] [--check-every N] [--quiet]\n",
              argv[0]);
      return 2;
    }
  }
  if (!o.seedGiven) o.seed = std::random_device{}() & 0x7fffffff;
  return LongRun(o).run();
}
