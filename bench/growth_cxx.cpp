// The C++ layer on growing workloads: what the growing unique table and the
// root set cost or save, side by side with the same workload on the C
// interface and on BuDDy, in one program.
//
//   growth_cxx --workload W --package P [options]
//
// Workloads (each written once, over a small adapter per package):
//   queens --n N          N-queens: each row's disjunction conjoined into the
//                         board, then for every square the conjunction of
//                         NOT(x AND y) over the squares it attacks
//   circuit --file F      every output of a BENCH circuit, inputs in file
//                         order, multi-input gates folded from the left
//   philosophers --n N    the transition relation of N dining philosophers
//                         (interleaved present and next variables)
//   ring --n N --k K      the reachable states of a token ring of N cells
//                         with K tokens, by image computation
// Packages:
//   cxx        quorl::Manager with its default options (growth, automatic
//              collection), diagrams as quorl::Bdd values
//   cxx-fixed  the same with the unique table's growth turned off
//   cxx-manual the same with the automatic collection turned off too: the
//              root set's own cost, beside a C client that never collects
//   c          the C interface, edges as values; the client starts a
//              generation when 80 % of the node records are in use and
//              refreshes what it keeps (queens, philosophers); circuits keep
//              every signal, as the C++ side does
//   buddy      BuDDy's C++ interface, bdd_init(--buddy-nodes, --buddy-cache)
// Sizes: --block, --ite override quorl::ManagerOptions (and the C side's
// quorlBlockSize and quorlIteCacheSize, which default to the same values).
// Prints one "RESULT ..." line (bench/benchCommon.h).
#include "benchCircuit.h"
#include "benchCommon.h"

#include <bdd.h>
#include <sys/resource.h>
#include <quorl.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

using namespace bench;

namespace {

// --- Adapters ---------------------------------------------------------------
//
// Each package offers a handle type H, start/stop, the variables, the
// operations, the relational product over the present variables of a
// present/next pair layout, a count of shared nodes, and keep(): a point
// where a client of the C interface may start a generation, given the
// handles it still needs.

struct CxxPackage {
  using H = quorl::Bdd;
  quorl::ManagerOptions options;
  std::unique_ptr<quorl::Manager> manager;
  std::vector<H> vars;
  const char *name;

  void start(int nvars) {
    manager = std::make_unique<quorl::Manager>(options);
    for (int i = 0; i < nvars; ++i) vars.push_back(quorl::var("v" + std::to_string(i)));
  }
  void stop() {
    vars.clear();
    manager.reset();
  }
  H var(int i) { return vars[static_cast<size_t>(i)]; }
  H t() { return quorl::bdd_true(); }
  H f() { return quorl::bdd_false(); }
  static H andOf(const H &a, const H &b) { return a & b; }
  static H orOf(const H &a, const H &b) { return a | b; }
  static H xorOf(const H &a, const H &b) { return a ^ b; }
  static H iff(const H &a, const H &b) { return a.iff(b); }
  static H notOf(const H &a) { return ~a; }
  static bool isFalse(const H &a) { return a.is_false(); }
  void keep(std::initializer_list<H *>) {}
  // exists present . a AND trans, renamed from next to present (variables
  // 2i present, 2i + 1 next).
  H image(const H &a, const H &trans) {
    std::vector<int> present;
    std::vector<std::pair<int, quorl::Bdd>> rename;
    for (size_t i = 0; i + 1 < vars.size(); i += 2) {
      present.push_back(vars[i].top_var());
      rename.emplace_back(vars[i + 1].top_var(), vars[i]);
    }
    return quorl::substitute(quorl::and_exists(a, trans, present), rename);
  }
  long nodes(const std::vector<H> &fs) { return static_cast<long>(quorl::node_count(fs)); }
  std::string stats() const {
    char s[300];
    snprintf(s, sizeof s,
             "buckets=%d peak_nodes=%d records=%d made=%d collections=%d chain_avg=%.2f "
             "chain_max=%d ite=%d",
             Quorl_NodeTableSize(), Quorl_NodeTableMax(), Quorl_NodeTableGenerated(),
             Quorl_NodeTableAdd(), Quorl_NodeTableGarbage(), Quorl_ListAvgLength(),
             Quorl_ListMaxLength(), quorlIteCache.size);
    return s;
  }
};

struct CPackage {
  using H = Quorl_Edge;
  int32_t blockSize = 0, iteCacheSize = 0;
  std::vector<H> vars;
  const char *name = "c";
  int32_t collectionsAtStart = -1;

  void start(int nvars) {
    quorlBlockSize = blockSize;
    quorlIteCacheSize = iteCacheSize;
    quorlEAxCacheSize = 0;
    Quorl_Init();
    for (int i = 0; i < nvars; ++i) vars.push_back(Quorl_FoaTerminal(("v" + std::to_string(i)).c_str()));
  }
  void stop() {
    vars.clear();
    Quorl_Exit();
  }
  H var(int i) { return vars[static_cast<size_t>(i)]; }
  H t() { return quorl_termTrue; }
  H f() { return quorl_termFalse; }
  static H andOf(H a, H b) { return Quorl_ITE(a, b, quorl_termFalse); }
  static H orOf(H a, H b) { return Quorl_ITE(a, quorl_termTrue, b); }
  static H xorOf(H a, H b) { return Quorl_ITE(a, Quorl_NOT(b), b); }
  static H iff(H a, H b) { return Quorl_ITE(a, b, Quorl_NOT(b)); }
  static H notOf(H a) { return Quorl_NOT(a); }
  static bool isFalse(H a) { return a.p == quorl_termFalse.p && a.mark == 1; }
  // A new generation once 80 % of the records are in use, not twice before
  // the library has collected; the library collects when the pool runs out.
  void keep(std::initializer_list<H *> kept) {
    const Quorl_NodeTable &nt = quorlNodeTable;
    if (nt.num < 0.8 * nt.generated || nt.garbage == collectionsAtStart) return;
    collectionsAtStart = nt.garbage;
    Quorl_IncCounter();
    for (H *e : kept) Quorl_Fresh(*e);
  }
  H image(H, H) { fail("the ring needs a relational product: not on the C interface"); }
  // Distinct nodes of all roots together, the constant included.
  long nodes(const std::vector<H> &fs) {
    std::unordered_set<const Quorl_Node *> seen;
    std::vector<const Quorl_Node *> stack;
    for (const H &e : fs) stack.push_back(e.p);
    while (!stack.empty()) {
      const Quorl_Node *q = stack.back();
      stack.pop_back();
      if (!q || !seen.insert(q).second) continue;
      stack.push_back(q->elseEdge.p);
      stack.push_back(q->thenEdge.p);
    }
    return static_cast<long>(seen.size());
  }
  std::string stats() const {
    char s[300];
    snprintf(s, sizeof s,
             "buckets=%d peak_nodes=%d records=%d made=%d collections=%d chain_avg=%.2f "
             "chain_max=%d ite=%d",
             Quorl_NodeTableSize(), Quorl_NodeTableMax(), Quorl_NodeTableGenerated(),
             Quorl_NodeTableAdd(), Quorl_NodeTableGarbage(), Quorl_ListAvgLength(),
             Quorl_ListMaxLength(), quorlIteCache.size);
    return s;
  }
};

struct BuddyPackage {
  using H = bdd;
  int nodesAtStart = 0, cache = 0;
  const char *name = "buddy";
  bddPair *rename = nullptr;
  bdd present;
  int nvars = 0;

  void start(int n) {
    nvars = n;
    bdd_init(nodesAtStart, cache);
    bdd_gbc_hook(nullptr);
    bdd_disable_reorder();
    bdd_setvarnum(n);
  }
  void stop() {
    present = bdd();
    if (rename) bdd_freepair(rename);
    rename = nullptr;
    bdd_done();
  }
  H var(int i) { return bdd_ithvar(i); }
  H t() { return bddtrue; }
  H f() { return bddfalse; }
  static H andOf(const H &a, const H &b) { return a & b; }
  static H orOf(const H &a, const H &b) { return a | b; }
  static H xorOf(const H &a, const H &b) { return a ^ b; }
  static H iff(const H &a, const H &b) { return bdd_biimp(a, b); }
  static H notOf(const H &a) { return !a; }
  static bool isFalse(const H &a) { return a == bddfalse; }
  void keep(std::initializer_list<H *>) {}
  H image(const H &a, const H &trans) {
    if (!rename) {
      rename = bdd_newpair();
      present = bddtrue;
      for (int i = 0; i + 1 < nvars; i += 2) {
        bdd_setpair(rename, i + 1, i);
        present &= bdd_ithvar(i);
      }
    }
    return bdd_replace(bdd_appex(a, trans, bddop_and, present), rename);
  }
  long nodes(const std::vector<H> &fs) {
    std::vector<bdd> roots(fs);
    return bdd_anodecountpp(roots.data(), static_cast<int>(roots.size()));
  }
  std::string stats() const {
    bddStat s;
    bdd_stats(&s);
    char t[200];
    snprintf(t, sizeof t, "node_table=%d peak_nodes=%d collections=%d cache=%d", s.nodenum,
             s.maxnodenum, s.gbcnum, cache);
    return t;
  }
};

// --- Workloads ----------------------------------------------------------------

// The processor time of this process (user and system), which the load of a
// shared machine disturbs less than the wall-clock time.
double cpuMs() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

template <class P> long queens(P &p, int n, std::string &check) {
  using H = typename P::H;
  p.start(n * n);
  auto x = [&](int i, int j) { return p.var(i * n + j); };
  H board = p.t(), acc = p.t();
  for (int i = 0; i < n; ++i) {
    H row = p.f();
    for (int j = 0; j < n; ++j) row = P::orOf(row, x(i, j));
    p.keep({&board, &row, &acc});
    board = P::andOf(board, row);
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      acc = p.t();
      auto attack = [&](int k, int l) { acc = P::andOf(acc, P::notOf(P::andOf(x(i, j), x(k, l)))); };
      for (int l = 0; l < n; ++l)
        if (l != j) attack(i, l);
      for (int k = 0; k < n; ++k)
        if (k != i) attack(k, j);
      for (int k = 0; k < n; ++k) {
        int l = k - i + j;
        if (k != i && l >= 0 && l < n) attack(k, l);
      }
      for (int k = 0; k < n; ++k) {
        int l = i + j - k;
        if (k != i && l >= 0 && l < n) attack(k, l);
      }
      p.keep({&board, &acc});
      board = P::andOf(board, acc);
    }
  long nodes = p.nodes({board});
  // The known sizes for N = 8..12 (the same with and without complement
  // edges: the board is symmetric under complementing no variable).
  static const long kNodes[] = {2451, 9557, 25945, 94822, 435170};
  if (n >= 8 && n <= 12) check = nodes == kNodes[n - 8] ? "ok" : "FAILED";
  return nodes;
}

template <class P> struct CircuitOps {
  using H = typename P::H;
  P &p;
  H var(int k) { return p.var(k); }
  H const0() { return p.f(); }
  H const1() { return p.t(); }
  H copy(const H &a) { return a; }
  H not1(const H &a) { return P::notOf(a); }
  H and2(const H &a, const H &b) { return P::andOf(a, b); }
  H or2(const H &a, const H &b) { return P::orOf(a, b); }
  H xor2(const H &a, const H &b) { return P::xorOf(a, b); }
  H nand2(const H &a, const H &b) { return P::notOf(P::andOf(a, b)); }
  H nor2(const H &a, const H &b) { return P::notOf(P::orOf(a, b)); }
  H xnor2(const H &a, const H &b) { return P::iff(a, b); }
};

template <class P> long circuit(P &p, const Netlist &net) {
  using H = typename P::H;
  p.start(static_cast<int>(net.inputs.size()));
  CircuitOps<P> ops{p};
  std::vector<H> outs;
  {
    Evaluator<CircuitOps<P>, H> eval(net, ops);
    for (const quorl_netlist::Output &o : net.outputs) outs.push_back(eval.eval(o.node));
  }
  return p.nodes(outs);
}

// Philosopher i: state bits a, b (thinking 00, holding the left fork 01,
// eating 10) and fork i (1: on the table); variables in the order
// a_i, a_i', b_i, b_i', f_i, f_i' (present at even, next at odd indices).
// Each step moves one philosopher: take the left fork, take the right fork
// and eat, or put both down; every other variable keeps its value.
template <class P> long philosophers(P &p, int n) {
  using H = typename P::H;
  p.start(6 * n);
  auto v = [&](int index) { return p.var(index); };
  auto fork = [&](int i) { return 6 * (i % n) + 4; };
  // [state (now) of philosopher i is s], [next state is s].
  auto state = [&](int i, int s, int next) {
    H a = v(6 * i + next), b = v(6 * i + 2 + next);
    return P::andOf(s & 2 ? a : P::notOf(a), s & 1 ? b : P::notOf(b));
  };
  auto lit = [&](int index, bool value) { return value ? v(index) : P::notOf(v(index)); };
  // A move of philosopher i from state s to t that takes (or puts down) the
  // forks listed, conjoined with equal present and next values of every
  // other variable, from the bottom of the order up.
  auto move = [&](int i, int s, int t, std::vector<int> forks, bool take, H &trans) {
    H m = P::andOf(state(i, s, 0), state(i, t, 1));
    for (int f : forks) m = P::andOf(m, P::andOf(lit(f, take), lit(f + 1, !take)));
    for (int x = 6 * n - 2; x >= 0; x -= 2) {
      if (x == 6 * i || x == 6 * i + 2 || std::find(forks.begin(), forks.end(), x) != forks.end())
        continue;
      m = P::andOf(m, P::iff(v(x), v(x + 1)));
      p.keep({&trans, &m});
    }
    trans = P::orOf(trans, m);
  };
  H trans = p.f();
  for (int i = 0; i < n; ++i) {
    move(i, 0, 1, {fork(i)}, true, trans);              // take the left fork
    move(i, 1, 2, {fork(i + 1)}, true, trans);          // take the right fork, eat
    move(i, 2, 0, {fork(i), fork(i + 1)}, false, trans); // put both down
  }
  return p.nodes({trans});
}

template <class P> long ring(P &p, int n, int k, std::string &check) {
  using H = typename P::H;
  p.start(2 * n);
  auto x = [&](int i) { return p.var(2 * i); };
  auto y = [&](int i) { return p.var(2 * i + 1); };
  H trans = p.f();
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    H move = P::andOf(P::andOf(x(i), P::notOf(x(j))), P::andOf(P::notOf(y(i)), y(j)));
    for (int m = 0; m < n; ++m)
      if (m != i && m != j) move = P::andOf(move, P::iff(x(m), y(m)));
    trans = P::orOf(trans, move);
  }
  H reached = p.t();
  for (int i = 0; i < n; ++i) reached = P::andOf(reached, i < k ? x(i) : P::notOf(x(i)));
  int steps = 0;
  for (H frontier = reached; !P::isFalse(frontier); ++steps) {
    frontier = P::andOf(p.image(frontier, trans), P::notOf(reached));
    reached = P::orOf(reached, frontier);
  }
  check = steps > 0 ? "steps=" + std::to_string(steps) : "FAILED";
  return p.nodes({reached});
}

template <class P> void run(P &p, const Options &opt, const char *workload) {
  const int n = static_cast<int>(opt.get("--n", 8));
  std::string check = "none", caseName = std::string(workload) + std::to_string(n);
  Timer timer;
  double cpu = cpuMs();
  long nodes = 0;
  if (std::string(workload) == "queens") {
    nodes = queens(p, n, check);
  } else if (std::string(workload) == "circuit") {
    const char *path = opt.str("--file", nullptr);
    if (!path) fail("circuit needs --file F.bench");
    Netlist net = readCircuit(path);
    timer = Timer();
    cpu = cpuMs();
    nodes = circuit(p, net);
    caseName = opt.str("--name", "circuit");
  } else if (std::string(workload) == "philosophers") {
    nodes = philosophers(p, n);
  } else if (std::string(workload) == "ring") {
    const int k = static_cast<int>(opt.get("--k", n / 2));
    nodes = ring(p, n, k, check);
    caseName += "_" + std::to_string(k);
  } else {
    fail("unknown workload");
  }
  const double ms = timer.ms();
  char cpuText[40];
  snprintf(cpuText, sizeof cpuText, " cpu_ms=%.3f", cpuMs() - cpu);
  report(caseName.c_str(), p.name, ms, nodes, "check=" + check + cpuText + " " + p.stats());
  p.stop();
}

} // namespace

int main(int argc, char **argv) {
  Options opt{argc, argv};
  const char *workload = opt.str("--workload", "queens");
  const std::string package = opt.str("--package", "cxx");
  quorl::ManagerOptions defaults;
  const auto block = static_cast<int32_t>(opt.get("--block", defaults.blockSize));
  const auto ite = static_cast<int32_t>(opt.get("--ite", defaults.iteCacheSize));
  if (package == "cxx" || package == "cxx-fixed" || package == "cxx-manual") {
    CxxPackage p;
    p.options.blockSize = block;
    p.options.iteCacheSize = ite;
    p.options.collectMinimum = static_cast<int32_t>(opt.get("--min", defaults.collectMinimum));
    p.options.growTable = package == "cxx";
    p.options.autoCollect = package != "cxx-manual";
    p.name = package.c_str();
    run(p, opt, workload);
  } else if (package == "c") {
    CPackage p;
    p.blockSize = Quorl_NextPrime(block);
    p.iteCacheSize = Quorl_NextPrime(ite);
    run(p, opt, workload);
  } else if (package == "buddy") {
    BuddyPackage p;
    p.nodesAtStart = static_cast<int>(opt.get("--buddy-nodes", 1000000));
    p.cache = static_cast<int>(opt.get("--buddy-cache", 10000));
    run(p, opt, workload);
  } else {
    fail("--package is cxx, cxx-fixed, cxx-manual, c or buddy");
  }
  return 0;
}
