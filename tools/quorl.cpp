// quorl.cpp - the quorl command-line program: builds the decision diagrams of
// the N-queens problem, of combinational circuits and of CNF formulas with
// libquorl, and reports sizes, exact model counts, equivalence verdicts with
// counterexamples, and pictures.
//
// Every report is put together in full before anything is printed, so a run
// that fails prints only its error message (on standard error, exit status
// 2). equiv exits with 1 when the circuits differ.
#include "build.h"
#include "graphviz.h"
#include "json.h"
#include "netlist.h"
#include "options.h"

#include <quorl.hpp>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <unordered_map>

#ifndef QUORL_TOOL_VERSION
// Takes effect when the build defines no version; runVersion prints it.
#define QUORL_TOOL_VERSION "0"
#endif

namespace quorl_cli {
namespace {

using quorl::BigUint;
using quorl::Bdd;
using quorl_netlist::Cnf;
using quorl_netlist::Format;
using quorl_netlist::Netlist;
using Clock = std::chrono::steady_clock;

// Seed of the random vectors of --check: fixed, so a failure can be repeated.
constexpr uint64_t kCheckSeed = 0x71756f726cULL;

// ---------------------------------------------------------------------------
// Sizes given to the library

int32_t defaultBlockSize(long long work) {
  // Small inputs use the library's defaults; larger ones get blocks (and
  // hash buckets) in proportion, up to about four million.
  const long long wanted = std::min<long long>(work * 64, 4000000);
  // Up to 781 units of work the product stays below 50021 (781 * 64 = 49984) and the default
  // applies. From 62500 units on the cap of 4000000 decides.
  return wanted <= 50021 ? 50021 : nextPrime(wanted);
}

int32_t defaultCacheSize(int32_t blockSize) {
  // The library's default ratio, about ten entries per node of a block, up
  // to a million entries (48 MB).
  if (blockSize <= 50021)
    return 500057;
  // The block size may come from --nodes and be as large as INT32_MAX, so the product needs 64
  // bits. A block size of 60000 gives 600000 entries before rounding to a prime, and the cap
  // applies from 100000 on.
  const long long wanted = std::min<long long>(static_cast<long long>(blockSize) * 10, 1000000);
  return nextPrime(wanted);
}

quorl::ManagerOptions managerOptions(const Options &o, long long work) {
  quorl::ManagerOptions m;
  // A zero option means it was not given. The block size must be settled first, because the
  // default cache size is derived from it, also when it came from --nodes.
  m.blockSize = o.nodes ? o.nodes : defaultBlockSize(work);
  m.iteCacheSize = o.cache ? o.cache : defaultCacheSize(m.blockSize);
  return m;
}

// ---------------------------------------------------------------------------
// Library statistics, read while the manager runs

struct LibraryStats {
  // The values are copied, so the report can be put together without asking the library again.
  // averageChain is only reported when chainsUsed is above 0.
  int32_t size, max, num, numf, foa, compare, add, garbage, generated, blocks;
  int32_t cacheSize, search, find, overwrite;
  int32_t chainsUsed, longestChain;
  float averageChain;
};

LibraryStats libraryStats() {
  LibraryStats s;
  s.size = Quorl_NodeTableSize();
  s.max = Quorl_NodeTableMax();
  s.num = Quorl_NodeTableNum();
  s.numf = Quorl_NodeTableNumF();
  s.foa = Quorl_NodeTableFOA();
  s.compare = Quorl_NodeTableCompare();
  s.add = Quorl_NodeTableAdd();
  s.garbage = Quorl_NodeTableGarbage();
  s.generated = Quorl_NodeTableGenerated();
  s.blocks = Quorl_NodeTableBlockNumber();
  s.cacheSize = quorlIteCache.size;
  s.search = quorlIteCache.search;
  s.find = Quorl_IteCacheFind();
  s.overwrite = Quorl_IteCacheOverwrite();
  s.chainsUsed = Quorl_ListUsed();
  s.longestChain = Quorl_ListMaxLength();
  s.averageChain = Quorl_ListAvgLength();
  return s;
}

std::string fmt(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char *format, ...) {
  // Output longer than 511 characters is cut off, so this serves for numbers and short words.
  // Names and paths of unknown length are joined as strings instead.
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  return buf;
}

std::string libraryText(const LibraryStats &s) {
  std::string t = "library:\n";
  t += fmt("  unique table: %d buckets, %d nodes in use (at most %d), %d permanent\n", s.size,
           s.num, s.max, s.numf);
  t += fmt("  find-or-add: %d calls, %d chain steps, %d nodes added\n", s.foa, s.compare,
           s.add);
  t += fmt("  node memory: %d %s, %d node places, %d %s\n", s.blocks,
           s.blocks == 1 ? "block" : "blocks", s.generated, s.garbage,
           s.garbage == 1 ? "collection" : "collections");
  // Without used chains there is no average to show, so the line says so in words.
  if (s.chainsUsed > 0)
    t += fmt("  hash chains: %d used, longest %d, average length %.2f\n", s.chainsUsed,
             s.longestChain, static_cast<double>(s.averageChain));
  else
    t += "  hash chains: none used\n";
  t += fmt("  ITE cache: %d entries, %d look-ups, %d hits, %d overwrites\n", s.cacheSize,
           s.search, s.find, s.overwrite);
  return t;
}

Json libraryJson(const LibraryStats &s) {
  Json j = Json::object();
  j.set("buckets", Json::number(static_cast<long long>(s.size)));
  j.set("nodes_in_use", Json::number(static_cast<long long>(s.num)));
  j.set("max_nodes_in_use", Json::number(static_cast<long long>(s.max)));
  j.set("permanent_nodes", Json::number(static_cast<long long>(s.numf)));
  j.set("find_or_add_calls", Json::number(static_cast<long long>(s.foa)));
  j.set("chain_steps", Json::number(static_cast<long long>(s.compare)));
  j.set("nodes_added", Json::number(static_cast<long long>(s.add)));
  j.set("collections", Json::number(static_cast<long long>(s.garbage)));
  j.set("node_places", Json::number(static_cast<long long>(s.generated)));
  j.set("node_blocks", Json::number(static_cast<long long>(s.blocks)));
  j.set("chains_used", Json::number(static_cast<long long>(s.chainsUsed)));
  j.set("longest_chain", Json::number(static_cast<long long>(s.longestChain)));
  // The key is set in either case, so a consumer can rely on its presence; without used chains it
  // holds an empty Json value.
  j.set("average_chain", s.chainsUsed > 0
                             ? Json::number(static_cast<double>(s.averageChain))
                             : Json());
  j.set("ite_cache_entries", Json::number(static_cast<long long>(s.cacheSize)));
  j.set("ite_cache_lookups", Json::number(static_cast<long long>(s.search)));
  j.set("ite_cache_hits", Json::number(static_cast<long long>(s.find)));
  j.set("ite_cache_overwrites", Json::number(static_cast<long long>(s.overwrite)));
  return j;
}

// ---------------------------------------------------------------------------
// Reading inputs (everything is read and checked before the manager starts)

struct Input {
  // The format decides which of net and cnf is filled; the other stays empty. Ask isCnf() before
  // using either.
  Format format = Format::Unknown;
  Netlist net;
  Cnf cnf;
  bool isCnf() const { return format == Format::Dimacs; }
};

Input readInput(const std::string &path) {
  std::string text = quorl_netlist::readFile(path);
  Input in;
  in.format = quorl_netlist::detectFormat(path, text);
  // Parsing needs a known format, so an unknown one stops here. The line number 0 marks an error
  // that concerns the file as a whole.
  if (in.format == Format::Unknown)
    throw quorl_netlist::ParseError(
        path, 0,
        "unknown format (expected ISCAS BENCH .bench, BLIF .blif, AIGER .aag or .aig, "
        "or DIMACS CNF .cnf)");
  if (in.isCnf())
    in.cnf = quorl_netlist::parseDimacs(text, path);
  else
    in.net = quorl_netlist::parseCircuit(text, path, in.format);
  return in;
}

Netlist readCircuit(const std::string &path, const char *command) {
  Input in = readInput(path);
  if (in.isCnf())
    throw ToolError(std::string(command) + ": " + path + " is a CNF formula, not a circuit");
  // in is a local that ends here, so its netlist is moved out and not copied.
  return std::move(in.net);
}

// The manager's variables of a netlist's inputs, created in the given order.
std::vector<Bdd> makeInputVars(const Netlist &net, const std::vector<int> &order) {
  // The order decides when each variable is created, not where it is stored: vars stays indexed by
  // input position. With order 2, 0, 1 the variable of input 2 is created first and lands in
  // vars[2].
  std::vector<Bdd> vars(net.inputs.size());
  for (int k : order)
    vars[static_cast<size_t>(k)] =
        quorl::var(variableName(net.nodes[net.inputs[static_cast<size_t>(k)]].name));
  return vars;
}

std::vector<int> indicesOf(const std::vector<Bdd> &vars) {
  // Maps a position in vars to the library's variable index, which differs from the position when
  // the variables were created in another order. Each entry must hold a variable.
  std::vector<int> idx;
  for (const Bdd &v : vars)
    idx.push_back(v.top_var());
  return idx;
}

std::string orderName(Order o) { return o == Order::File ? "file" : "dfs"; }

std::string plural(long long n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The closing fields of every JSON report: the time, the number of random
// checks made (under checkKey), and the library's statistics.
void printJson(Json &j, double seconds, long long check, const char *checkKey,
               const LibraryStats &lib) {
  // The time has a fixed six decimals, written as ready digits. The check count is left out when
  // no check was asked for, so its absence means that none was made.
  j.set("seconds", Json::digits(fmt("%.6f", seconds)));
  if (check)
    j.set(checkKey, Json::number(check));
  j.set("library", libraryJson(lib));
  std::cout << j.dump();
}

// The closing lines of every text report: the time, the random checks made
// ("check: 5 random vectors agree with simulation"), the library's statistics.
void printText(std::string t, double seconds, long long check, const char *agreesOne,
               const char *agreesMany, const char *against, const LibraryStats &lib) {
  t += fmt("time: %.3f s\n", seconds);
  // The wording comes from the caller, and against must end the line itself, since the library
  // text follows directly.
  if (check)
    t += "check: " + plural(check, agreesOne, agreesMany) + against;
  t += libraryText(lib);
  std::cout << t;
}

// ---------------------------------------------------------------------------
// queens

int runQueens(const Options &o) {
  const int n = o.queens;
  // The estimate doubles with each row beyond 8 and stops growing at 16: n = 10 gives 4 * 800 =
  // 3200, and n = 16 or more gives 256 * 800 = 204800. Up to 8 the estimate is 0, which selects
  // the default sizes.
  quorl::ManagerOptions mo = managerOptions(o, n <= 8 ? 0 : (1LL << std::min(n - 8, 8)) * 800);
  // The manager is declared before every diagram in this function, so it is destroyed after them.
  // The clock starts once it is set up, which keeps that set-up out of the reported time.
  quorl::Manager manager(mo);
  const Clock::time_point start = Clock::now();
  Progress progress(o.quiet);

  // Cell (r, c) is element r * n + c, and its variable carries row and column counted from 1, so
  // the first is "r1c1". Creating them in this sequence gives the row-by-row order that the report
  // mentions.
  std::vector<Bdd> x(static_cast<size_t>(n * n));
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      x[static_cast<size_t>(r * n + c)] =
          quorl::var("r" + std::to_string(r + 1) + "c" + std::to_string(c + 1));
  auto at = [&](int r, int c) -> const Bdd & { return x[static_cast<size_t>(r * n + c)]; };

  // Row by row from the bottom: after row r the diagram is the set of legal
  // placements of one queen in each of the rows r .. n-1, so it depends only
  // on the variables below row r's and stays small. Each row is a new
  // generation that keeps only the board, so the garbage can be collected.
  Bdd board = quorl::bdd_true();
  for (int r = n - 1; r >= 0; --r) {
    // Exactly one queen in row r ...
    Bdd some = quorl::bdd_false(), atMostOne = quorl::bdd_true(), seen = quorl::bdd_false();
    // Here seen is the OR of the columns before c, so each step forbids a queen in c when one
    // stands further left. For c = 2 this adds (x0 or x1) implies not x2, and over the loop every
    // pair in the row is covered. seen must be extended last, or a cell would exclude itself.
    for (int c = 0; c < n; ++c) {
      some |= at(r, c);
      atMostOne &= seen.implies(~at(r, c));
      seen |= at(r, c);
    }
    Bdd row = some & atMostOne;
    // ... and none that attacks a queen in the rows below.
    for (int c = 0; c < n; ++c) {
      // Starts true, so the bottom row, which has no rows beneath it, gets no restriction.
      Bdd safe = quorl::bdd_true();
      for (int r2 = r + 1; r2 < n; ++r2) {
        // A queen d rows away attacks its own column and the columns c - d and c + d, where these
        // are on the board. With n = 8, a queen in row 2, column 1 rules out columns 1 and 4 of
        // row 5; column -2 does not exist.
        const int d = r2 - r;
        safe &= ~at(r2, c);
        if (c - d >= 0)
          safe &= ~at(r2, c - d);
        if (c + d < n)
          safe &= ~at(r2, c + d);
      }
      row &= at(r, c).implies(safe);
    }
    board &= row;
    // The row has already been merged into board, and its other diagrams are not read again, so
    // board is all that must be carried over.
    quorl::new_generation({board});
    progress.update("rows", n - r, n);
  }
  progress.finish();

  // Counted over all n * n cells, so each model is one full board. For n = 2 and n = 3 the count
  // is 0 and solution stays empty below.
  const BigUint solutions = quorl::count(board, n * n);
  const std::size_t nodes = board.node_count();
  std::vector<int> solution; // the column of the queen in each row, from 1
  if (auto cube = quorl::sat_one(board, indicesOf(x))) {
    // The values are indexed by variable index, not by cell, hence the way through top_var(). Rows
    // are visited in turn and each has one queen in a model, so entry r belongs to row r.
    std::vector<signed char> v = quorl::cube_values(*cube);
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c)
        if (v[static_cast<size_t>(at(r, c).top_var())] == 1)
          solution.push_back(c + 1);
  }
  // The time covers building, counting and finding a solution, but none of the checks that follow.
  const double seconds = secondsSince(start);

  // The solution and the random boards are checked against the rules.
  auto legal = [&](const std::vector<char> &queen) {
    int count = 0;
    for (int r = 0; r < n; ++r) {
      int inRow = 0;
      for (int c = 0; c < n; ++c)
        inRow += queen[static_cast<size_t>(r * n + c)];
      if (inRow != 1)
        return false;
      count += inRow;
    }
    // Rows were settled above, so only columns and diagonals are compared. Cells on one diagonal
    // have the same row minus column, those on the other the same sum: with n = 8, cells 0 and 27
    // are (0, 0) and (3, 3), both with difference 0.
    for (int a = 0; a < n * n; ++a)
      for (int b = a + 1; b < n * n; ++b)
        if (queen[static_cast<size_t>(a)] && queen[static_cast<size_t>(b)]) {
          int ra = a / n, ca = a % n, rb = b / n, cb = b % n;
          if (ca == cb || ra - ca == rb - cb || ra + ca == rb + cb)
            return false;
        }
    return count == n;
  };
  // Indexed by variable index, with one element to spare so that an index equal to num_vars()
  // still fits.
  std::vector<char> value(static_cast<size_t>(quorl::num_vars()) + 1, 0);
  auto agree = [&](const std::vector<char> &queen) {
    // Every cell's variable is overwritten on each call, so the shared buffer carries nothing over
    // from the board before.
    for (int k = 0; k < n * n; ++k)
      value[static_cast<size_t>(x[static_cast<size_t>(k)].top_var())] = queen[static_cast<size_t>(k)];
    return evaluate(board, value) == legal(queen);
  };
  if (!solution.empty()) {
    std::vector<char> queen(static_cast<size_t>(n * n), 0);
    for (int r = 0; r < n; ++r)
      queen[static_cast<size_t>(r * n + solution[static_cast<size_t>(r)] - 1)] = 1;
    if (!legal(queen) || static_cast<int>(solution.size()) != n)
      throw ToolError("check failed: the solution taken from the diagram breaks the rules");
  }
  if (o.check) {
    std::mt19937_64 rng(kCheckSeed);
    for (long long k = 0; k < o.check; ++k) {
      std::vector<char> queen(static_cast<size_t>(n * n), 0);
      // Independent random cells rarely have one queen in each row; for n = 8 the chance is
      // (8/256) to the power 8. The odd rounds therefore place one per row, so that the column and
      // diagonal rules are exercised as well.
      if (k % 2) {
        for (int r = 0; r < n; ++r) // one queen per row, as solutions have
          queen[static_cast<size_t>(r * n + static_cast<int>(rng() % static_cast<uint64_t>(n)))] = 1;
      } else {
        for (char &q : queen)
          q = static_cast<char>(rng() & 1);
      }
      if (!agree(queen)) {
        // The board is written row by row with slashes between, for n = 4 as
        // ".Q../...Q/Q.../..Q.".
        std::string shown;
        for (int r = 0; r < n; ++r) {
          shown += r ? "/" : "";
          for (int c = 0; c < n; ++c)
            shown += queen[static_cast<size_t>(r * n + c)] ? 'Q' : '.';
        }
        throw ToolError("check failed: the diagram and the rules disagree on the board " + shown);
      }
    }
  }
  // Read after the checks, while the manager still exists; it goes away when this function
  // returns.
  const LibraryStats lib = libraryStats();

  // Quiet runs leave only after all checks, so a failed check still sets the exit status.
  if (o.quiet)
    return 0;
  if (o.json) {
    Json j = Json::object();
    j.set("command", Json::string("queens"));
    j.set("n", Json::number(static_cast<long long>(n)));
    j.set("variables", Json::number(static_cast<long long>(n * n)));
    // The count is passed on as a string of digits, since a BigUint may exceed what long long can
    // hold.
    j.set("solutions", Json::digits(solutions.to_string()));
    j.set("nodes", Json::number(static_cast<long long>(nodes)));
    Json s = Json::array();
    for (int c : solution)
      s.push(Json::number(static_cast<long long>(c)));
    j.set("solution", s);
    printJson(j, seconds, o.check, "checked_boards", lib);
    return 0;
  }
  // Only a count of exactly 1 takes the singular, so 0 is followed by "solutions".
  std::string t = std::to_string(n) + "-queens: " + solutions.to_string() +
                  (solutions == BigUint(1) ? " solution\n" : " solutions\n");
  t += "diagram: " + plural(static_cast<long long>(nodes), "node", "nodes") + " over " +
       plural(n * n, "variable", "variables") + " (row by row)\n";
  if (!solution.empty()) {
    t += "one solution (queen's column in each row):";
    for (int c : solution)
      t += " " + std::to_string(c);
    t += "\n";
  }
  printText(t, seconds, o.check, "random board agrees", "random boards agree",
            " with the rules\n", lib);
  return 0;
}

// ---------------------------------------------------------------------------
// stats

int statsCnf(const Options &o, const Cnf &cnf) {
  quorl::ManagerOptions mo =
      managerOptions(o, static_cast<long long>(cnf.clauses.size()) + cnf.numVars);
  quorl::Manager manager(mo);
  const Clock::time_point start = Clock::now();
  Progress progress(o.quiet);
  std::vector<Bdd> vars(static_cast<size_t>(cnf.numVars));
  // The order lists DIMACS variables, which start at 1, while vars starts at 0. It must name each
  // variable once, because indicesOf reads every element of vars afterwards.
  const std::vector<int> order = cnfOrder(cnf, o.order);
  for (int v : order)
    vars[static_cast<size_t>(v) - 1] = quorl::var("x" + std::to_string(v));
  const Bdd f = buildCnf(cnf, vars, progress);
  const std::vector<int> index = indicesOf(vars);
  // The full number of variables is given, not just those on which f depends, so a variable that
  // occurs in no clause takes part in the count too.
  const BigUint models = quorl::count(f, cnf.numVars);
  const std::size_t nodes = f.node_count();
  std::vector<int> assignment; // DIMACS literals, 1 .. V
  if (auto cube = quorl::sat_one(f, index)) {
    std::vector<signed char> v = quorl::cube_values(*cube);
    // Only bit 0 of each word is used, so this is a single vector for evaluateCnf.
    std::vector<uint64_t> words(static_cast<size_t>(cnf.numVars));
    for (int k = 1; k <= cnf.numVars; ++k) {
      // Any value other than 1 is taken as 0, so each variable gets a definite sign. The literal k
      // or -k and the word at k - 1 must agree, as the check below uses the words and the report
      // the literals.
      const bool one = v[static_cast<size_t>(index[static_cast<size_t>(k) - 1])] == 1;
      assignment.push_back(one ? k : -k);
      words[static_cast<size_t>(k) - 1] = one ? 1 : 0;
    }
    // The clauses are evaluated directly, independently of the diagram. The mask is needed because
    // negated literals set the 63 unused bits as well.
    if (!(quorl_netlist::evaluateCnf(cnf, words) & 1))
      throw ToolError("check failed: the assignment taken from the diagram of " + cnf.file +
                      " does not satisfy its clauses");
  }
  const double seconds = secondsSince(start);
  if (o.check) {
    // The generator starts afresh from the fixed seed, so the same input and count lead to the
    // same vectors.
    std::mt19937_64 rng(kCheckSeed);
    checkCnf(cnf, index, f, o.check, rng);
  }
  const LibraryStats lib = libraryStats();

  if (o.quiet)
    return 0;
  // Unsatisfiable means that the diagram is the constant false, so no search is involved.
  const bool sat = !f.is_false();
  if (o.json) {
    Json j = Json::object();
    j.set("command", Json::string("stats"));
    j.set("file", Json::string(cnf.file));
    j.set("format", Json::string("cnf"));
    j.set("variables", Json::number(static_cast<long long>(cnf.numVars)));
    j.set("clauses", Json::number(static_cast<long long>(cnf.clauses.size())));
    j.set("order", Json::string(orderName(o.order)));
    Json names = Json::array();
    // These are DIMACS numbers in the order the variables were created, which shows what --order
    // dfs has chosen.
    for (int v : order)
      names.push(Json::number(static_cast<long long>(v)));
    j.set("variable_order", names);
    j.set("satisfiable", Json::boolean(sat));
    // With V variables there may be 2^V models, and for V = 63 that is already one more than the
    // largest long long.
    j.set("models", Json::digits(models.to_string()));
    j.set("nodes", Json::number(static_cast<long long>(nodes)));
    // The key is present in both cases, so a consumer can tell an unsatisfiable formula from a
    // missing field.
    if (sat) {
      Json a = Json::array();
      for (int lit : assignment)
        a.push(Json::number(static_cast<long long>(lit)));
      j.set("assignment", a);
    } else {
      j.set("assignment", Json());
    }
    printJson(j, seconds, o.check, "checked_vectors", lib);
    return 0;
  }
  std::string t = cnf.file + ": CNF, " + plural(cnf.numVars, "variable", "variables") + ", " +
                  plural(static_cast<long long>(cnf.clauses.size()), "clause", "clauses") +
                  "; order " + orderName(o.order) + "\n";
  t += sat ? "SAT\n" : "UNSAT\n";
  t += "models: " + models.to_string() + "\n";
  t += "nodes: " + std::to_string(nodes) + "\n";
  if (sat) {
    t += "assignment:";
    for (int lit : assignment)
      t += " " + std::to_string(lit);
    // The closing 0 ends the list as it ends a clause in DIMACS. Without variables the line is
    // just "assignment: 0".
    t += " 0\n";
  }
  printText(t, seconds, o.check, "random assignment agrees", "random assignments agree",
            " with the clauses\n", lib);
  return 0;
}

int statsCircuit(const Options &o, const Netlist &net) {
  // Outputs are added to the nodes because each of them is a diagram to be built and counted.
  quorl::ManagerOptions mo = managerOptions(
      o, static_cast<long long>(net.nodes.size()) + static_cast<long long>(net.outputs.size()));
  quorl::Manager manager(mo);
  const Clock::time_point start = Clock::now();
  Progress progress(o.quiet);
  const std::vector<int> order = inputOrder(net, o.order);
  const std::vector<Bdd> inputs = makeInputVars(net, order);
  // The empty third argument means no selection, so every output is built and result k belongs to
  // net.outputs[k]. The code below relies on that pairing for names, node counts and models.
  const std::vector<Bdd> outputs = buildOutputs(net, inputs, {}, {}, progress);
  const int numInputs = static_cast<int>(net.inputs.size());
  std::vector<std::size_t> nodes;
  std::vector<BigUint> models;
  for (const Bdd &f : outputs) {
    nodes.push_back(f.node_count());
    // Counting over all inputs makes the numbers comparable between outputs, even if one depends
    // on fewer inputs than another.
    models.push_back(quorl::count(f, numInputs));
  }
  // Counts all outputs together, so a node used by several of them counts once and the result can
  // be smaller than the sum of the single counts.
  const std::size_t shared = quorl::node_count(outputs);
  const double seconds = secondsSince(start);
  if (o.check) {
    std::mt19937_64 rng(kCheckSeed);
    // The indices are in input position, the same order in which the netlist lists its inputs,
    // whatever order the variables were created in.
    checkCircuit(net, indicesOf(inputs), outputs, o.check, rng);
  }
  const LibraryStats lib = libraryStats();

  if (o.quiet)
    return 0;
  if (o.json) {
    Json j = Json::object();
    j.set("command", Json::string("stats"));
    j.set("file", Json::string(net.file));
    j.set("format", Json::string(net.format));
    // The model name is left out when it is empty, so a consumer must treat this key as optional.
    if (!net.model.empty())
      j.set("model", Json::string(net.model));
    j.set("inputs", Json::number(static_cast<long long>(numInputs)));
    j.set("gates", Json::number(static_cast<long long>(net.gateCount())));
    j.set("order", Json::string(orderName(o.order)));
    Json names = Json::array();
    // Each k is a position among the inputs, so it takes two steps to the name: position to node
    // id, then id to node.
    for (int k : order)
      names.push(Json::string(net.nodes[net.inputs[static_cast<size_t>(k)]].name));
    j.set("variable_order", names);
    Json outs = Json::array();
    for (size_t k = 0; k < outputs.size(); ++k) {
      Json e = Json::object();
      e.set("name", Json::string(net.outputs[k].name));
      e.set("nodes", Json::number(static_cast<long long>(nodes[k])));
      e.set("models", Json::digits(models[k].to_string()));
      outs.push(e);
    }
    j.set("outputs", outs);
    j.set("shared_nodes", Json::number(static_cast<long long>(shared)));
    printJson(j, seconds, o.check, "checked_vectors", lib);
    return 0;
  }
  std::string t = net.file + ": " + net.format + ", " + plural(numInputs, "input", "inputs") +
                  ", " +
                  plural(static_cast<long long>(net.outputs.size()), "output", "outputs") +
                  ", " + plural(net.gateCount(), "gate", "gates") + "; order " +
                  orderName(o.order) + "\n";
  // The starting widths 6 and 5 are the lengths of the headings "output" and "nodes". Each width
  // is the largest entry of its column, so the subtractions in row cannot go below zero.
  size_t width = 6;
  for (const quorl_netlist::Output &out : net.outputs)
    width = std::max(width, out.name.size());
  size_t nodeWidth = 5;
  for (std::size_t n : nodes)
    nodeWidth = std::max(nodeWidth, std::to_string(n).size());
  auto row = [&](const std::string &name, const std::string &n, const std::string &m) {
    // Names are padded on the right and node counts on the left: with width 6, "sum" is followed
    // by 3 + 2 blanks. The model count comes last and needs no padding.
    std::string line = "  " + name + std::string(width - name.size() + 2, ' ');
    line += std::string(nodeWidth - n.size(), ' ') + n + "  " + m + "\n";
    return line;
  };
  t += row("output", "nodes", "models");
  for (size_t k = 0; k < outputs.size(); ++k)
    t += row(net.outputs[k].name, std::to_string(nodes[k]), models[k].to_string());
  t += fmt("shared nodes: %zu\n", shared);
  printText(t, seconds, o.check, "random vector agrees", "random vectors agree",
            " with simulation\n", lib);
  return 0;
}

int runStats(const Options &o) {
  // The file is read and parsed in full before either function starts a manager, so a bad file
  // costs no table set-up.
  Input in = readInput(o.args[0]);
  return in.isCnf() ? statsCnf(o, in.cnf) : statsCircuit(o, in.net);
}

// ---------------------------------------------------------------------------
// equiv

std::string nameList(const std::vector<std::string> &names) {
  std::string s;
  // Twelve names give the first ten followed by " and 2 more".
  for (size_t k = 0; k < names.size() && k < 10; ++k)
    s += (k ? ", " : "") + names[k];
  if (names.size() > 10)
    s += " and " + std::to_string(names.size() - 10) + " more";
  return s;
}

// Pairs the signals of A and B by name: result[k] is the position in B of A's
// k-th name. Throws ToolError listing the names that do not match.
std::vector<int> matchByName(const std::vector<std::string> &a, const std::vector<std::string> &b,
                             const char *what, const std::string &fileA,
                             const std::string &fileB) {
  // Both directions need a table: posB gives the matching position, posA only tells whether a name
  // of B exists in A. For A = p, q and B = q, p the result is 1, 0.
  std::unordered_map<std::string, int> posB;
  for (size_t k = 0; k < b.size(); ++k)
    posB.emplace(b[k], static_cast<int>(k));
  std::unordered_map<std::string, int> posA;
  for (size_t k = 0; k < a.size(); ++k)
    posA.emplace(a[k], static_cast<int>(k));
  // Missing names are collected and not reported one at a time, so a single message shows all
  // mismatches. match skips them and lines up with a only when onlyA is empty, which holds
  // whenever it is returned.
  std::vector<std::string> onlyA, onlyB;
  std::vector<int> match;
  for (const std::string &name : a) {
    auto it = posB.find(name);
    if (it == posB.end())
      onlyA.push_back(name);
    else
      match.push_back(it->second);
  }
  for (const std::string &name : b)
    if (!posA.count(name))
      onlyB.push_back(name);
  if (!onlyA.empty() || !onlyB.empty()) {
    std::string m = std::string("equiv: the ") + what + " do not match by name";
    if (!onlyA.empty())
      m += "; only in " + fileA + ": " + nameList(onlyA);
    if (!onlyB.empty())
      m += "; only in " + fileB + ": " + nameList(onlyB);
    throw ToolError(m + " (use --by-position to match them by position)");
  }
  return match;
}

int runEquiv(const Options &o) {
  const Netlist a = readCircuit(o.args[0], "equiv");
  const Netlist b = readCircuit(o.args[1], "equiv");

  auto names = [](const Netlist &net, bool inputs) {
    std::vector<std::string> v;
    if (inputs)
      for (int id : net.inputs)
        v.push_back(net.nodes[id].name);
    else
      for (const quorl_netlist::Output &out : net.outputs)
        v.push_back(out.name);
    return v;
  };
  std::vector<int> inputMatch, outputMatch; // A's position -> B's position
  if (o.byPosition) {
    // Equal counts are required because the identity mapping below is used to index both circuits.
    if (a.inputs.size() != b.inputs.size())
      throw ToolError("equiv: " + a.file + " has " + plural(static_cast<long long>(a.inputs.size()), "input", "inputs") +
                      " and " + b.file + " has " + std::to_string(b.inputs.size()) +
                      ", so they cannot be matched by position");
    if (a.outputs.size() != b.outputs.size())
      throw ToolError("equiv: " + a.file + " has " + plural(static_cast<long long>(a.outputs.size()), "output", "outputs") +
                      " and " + b.file + " has " + std::to_string(b.outputs.size()) +
                      ", so they cannot be matched by position");
    for (size_t k = 0; k < a.inputs.size(); ++k)
      inputMatch.push_back(static_cast<int>(k));
    for (size_t k = 0; k < a.outputs.size(); ++k)
      outputMatch.push_back(static_cast<int>(k));
  } else {
    // A position k of A may map to another position of B, so every access to B from here on goes
    // through these two vectors.
    inputMatch = matchByName(names(a, true), names(b, true), "inputs", a.file, b.file);
    outputMatch = matchByName(names(a, false), names(b, false), "outputs", a.file, b.file);
  }

  // Both circuits share one manager, so the estimate adds their nodes. Their diagrams can only be
  // compared when they live in the same manager.
  quorl::ManagerOptions mo = managerOptions(
      o, static_cast<long long>(a.nodes.size() + b.nodes.size() + a.outputs.size()));
  quorl::Manager manager(mo);
  const Clock::time_point start = Clock::now();
  Progress progress(o.quiet);
  // The order is taken from A alone; --order dfs therefore follows A's outputs, and B adopts the
  // result.
  const std::vector<Bdd> varsA = makeInputVars(a, inputOrder(a, o.order));
  std::vector<Bdd> varsB(b.inputs.size());
  // Matched inputs get the same variable. Without this, equal functions of A and B would have
  // different diagrams and the comparison below would mean nothing.
  for (size_t k = 0; k < a.inputs.size(); ++k)
    varsB[static_cast<size_t>(inputMatch[k])] = varsA[k];
  // These diagrams must stay valid while B is built, since the comparison reads both sets.
  const std::vector<Bdd> outA = buildOutputs(a, varsA, {}, {}, progress);
  const std::vector<Bdd> outB = buildOutputs(b, varsB, {}, outA, progress);

  int differ = -1; // A's position of the first output that differs
  // For a fixed variable order a function has just one reduced diagram, so comparing diagrams
  // decides equivalence without trying any inputs. The search stops at the first difference in A's
  // order.
  for (size_t k = 0; k < outA.size(); ++k)
    if (outA[k] != outB[static_cast<size_t>(outputMatch[k])]) {
      differ = static_cast<int>(k);
      break;
    }

  // A counterexample: a full input assignment on which the outputs differ,
  // confirmed by simulating both netlists before it is shown.
  std::vector<int> cex; // per input of A: 0 or 1
  bool valueA = false, valueB = false;
  if (differ >= 0) {
    const size_t kb = static_cast<size_t>(outputMatch[static_cast<size_t>(differ)]);
    // The exclusive or is 1 exactly where the two outputs differ, so any assignment that satisfies
    // it is a counterexample.
    const Bdd diff = outA[static_cast<size_t>(differ)] ^ outB[kb];
    auto cube = quorl::sat_one(diff, indicesOf(varsA));
    // Different diagrams always have such an assignment, so an empty result points to an
    // inconsistency and not to equal circuits.
    if (!cube)
      throw ToolError("internal error: the outputs differ but no assignment tells them apart");
    std::vector<signed char> v = quorl::cube_values(*cube);
    std::vector<uint64_t> wordsA(a.inputs.size()), wordsB(b.inputs.size());
    for (size_t k = 0; k < a.inputs.size(); ++k) {
      // Input k of A and its partner in B must receive the same bit, or the simulation would
      // compare the circuits on different vectors. A value other than 1 becomes 0.
      cex.push_back(v[static_cast<size_t>(varsA[k].top_var())] == 1 ? 1 : 0);
      wordsA[k] = static_cast<uint64_t>(cex.back());
      wordsB[static_cast<size_t>(inputMatch[k])] = static_cast<uint64_t>(cex.back());
    }
    // Only bit 0 carries the vector; inverting gates also set the other bits, so they are masked
    // off. The output is looked up at differ in A but at kb in B.
    valueA = quorl_netlist::simulateOutputs(a, wordsA)[static_cast<size_t>(differ)] & 1;
    valueB = quorl_netlist::simulateOutputs(b, wordsB)[kb] & 1;
    if (valueA == valueB)
      throw ToolError("check failed: simulation does not confirm the counterexample for output " +
                      a.outputs[static_cast<size_t>(differ)].name);
  }
  const double seconds = secondsSince(start);
  if (o.check) {
    std::mt19937_64 rng(kCheckSeed);
    // Each circuit is checked against its own diagrams, also when a difference was found, and each
    // has its own index list since the input positions may differ.
    checkCircuit(a, indicesOf(varsA), outA, o.check, rng);
    checkCircuit(b, indicesOf(varsB), outB, o.check, rng);
  }
  // Set before any printing, so quiet, JSON and text runs all return the same status.
  const int status = differ >= 0 ? 1 : 0;
  if (o.quiet)
    return status;

  const LibraryStats lib = libraryStats();
  if (o.json) {
    Json j = Json::object();
    j.set("command", Json::string("equiv"));
    j.set("a", Json::string(a.file));
    j.set("b", Json::string(b.file));
    j.set("match", Json::string(o.byPosition ? "position" : "name"));
    j.set("inputs", Json::number(static_cast<long long>(a.inputs.size())));
    j.set("outputs", Json::number(static_cast<long long>(a.outputs.size())));
    j.set("equivalent", Json::boolean(differ < 0));
    if (differ >= 0) {
      const size_t kb = static_cast<size_t>(outputMatch[static_cast<size_t>(differ)]);
      Json d = Json::object();
      d.set("output_a", Json::string(a.outputs[static_cast<size_t>(differ)].name));
      d.set("output_b", Json::string(b.outputs[kb].name));
      d.set("value_a", Json::number(static_cast<long long>(valueA)));
      d.set("value_b", Json::number(static_cast<long long>(valueB)));
      Json in = Json::object();
      // The inputs appear under A's names, also when the circuits were matched by position and B
      // calls them differently.
      for (size_t k = 0; k < a.inputs.size(); ++k)
        in.set(a.nodes[a.inputs[k]].name, Json::number(static_cast<long long>(cex[k])));
      d.set("inputs", in);
      j.set("counterexample", d);
    }
    j.set("nodes_a", Json::number(static_cast<long long>(quorl::node_count(outA))));
    j.set("nodes_b", Json::number(static_cast<long long>(quorl::node_count(outB))));
    printJson(j, seconds, o.check, "checked_vectors", lib);
    return status;
  }
  std::string t;
  if (differ < 0) {
    t = "equivalent\n";
    t += a.file + " and " + b.file + ": " +
         plural(static_cast<long long>(a.outputs.size()), "output", "outputs") + " over " +
         plural(static_cast<long long>(a.inputs.size()), "input", "inputs") + ", matched by " +
         (o.byPosition ? "position" : "name") + "\n";
    // One count is enough here, since matched outputs have identical diagrams.
    t += "diagrams: " + plural(static_cast<long long>(quorl::node_count(outA)), "node", "nodes") +
         ", the same for both\n";
  } else {
    const size_t kb = static_cast<size_t>(outputMatch[static_cast<size_t>(differ)]);
    // Both names are shown because outputs matched by position may be called differently in the
    // two files.
    const std::string &na = a.outputs[static_cast<size_t>(differ)].name;
    const std::string &nb = b.outputs[kb].name;
    t = "not equivalent\n";
    t += "output " + na + " of " + a.file + " and output " + nb + " of " + b.file +
         " differ (confirmed by simulation):\n";
    t += "  " + a.file + ": " + na + " = " + (valueA ? "1" : "0") + "\n";
    t += "  " + b.file + ": " + nb + " = " + (valueB ? "1" : "0") + "\n";
    t += "inputs:";
    for (size_t k = 0; k < a.inputs.size(); ++k)
      t += " " + a.nodes[a.inputs[k]].name + "=" + (cex[k] ? "1" : "0");
    t += "\n";
  }
  printText(t, seconds, o.check, "random vector agrees", "random vectors agree",
            " with simulation in both circuits\n", lib);
  return status;
}

// ---------------------------------------------------------------------------
// dot

int runDotCommand(const Options &o) {
  Input in = readInput(o.args[0]);
  std::string ext;
  {
    const std::string &f = o.outFile;
    // A dot counts only after the last slash: "out.d/graph" has no extension, while
    // "out.d/graph.SVG" gives "svg" after lowering. Without an output file ext stays empty and
    // nothing is drawn.
    size_t dot = f.find_last_of('.');
    size_t slash = f.find_last_of('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
      ext = f.substr(dot + 1);
    for (char &c : ext)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  const bool draw = ext == "svg" || ext == "png" || ext == "pdf";
  // Tested before any diagram is built, so that a long run does not end with a missing program.
  if (draw && findDotProgram().empty())
    throw ToolError("cannot draw " + o.outFile +
                    ": Graphviz's 'dot' program is not installed (install Graphviz, "
                    "or write DOT text with -o FILE.dot)");

  // Left empty when no output was named, which buildOutputs takes as all of them. Otherwise there
  // is one entry per output, in the netlist's order.
  std::vector<bool> wanted;
  if (!o.outputName.empty()) {
    if (in.isCnf())
      throw ToolError("dot: --output selects an output of a circuit; " + o.args[0] +
                      " is a CNF formula");
    std::vector<std::string> all;
    for (const quorl_netlist::Output &out : in.net.outputs) {
      wanted.push_back(out.name == o.outputName);
      all.push_back(out.name);
    }
    // A misspelt name is refused here with the available ones listed, before the manager starts.
    if (std::find(wanted.begin(), wanted.end(), true) == wanted.end())
      throw ToolError("dot: " + o.args[0] + " has no output named " + o.outputName +
                      " (outputs: " + nameList(all) + ")");
  }

  // Declared outside the block, as the text is all that is needed once the manager is gone.
  // Nothing after the block may touch a diagram.
  std::ostringstream text;
  long long work = in.isCnf() ? static_cast<long long>(in.cnf.clauses.size()) + in.cnf.numVars
                              : static_cast<long long>(in.net.nodes.size());
  {
    quorl::ManagerOptions mo = managerOptions(o, work);
    quorl::Manager manager(mo);
    Progress progress(o.quiet);
    std::vector<quorl::NamedBdd> roots;
    std::vector<Bdd> all;
    if (in.isCnf()) {
      std::vector<Bdd> vars(static_cast<size_t>(in.cnf.numVars));
      for (int v : cnfOrder(in.cnf, o.order))
        vars[static_cast<size_t>(v) - 1] = quorl::var("x" + std::to_string(v));
      Bdd f = buildCnf(in.cnf, vars, progress);
      if (o.check) {
        std::mt19937_64 rng(kCheckSeed);
        checkCnf(in.cnf, indicesOf(vars), f, o.check, rng);
      }
      roots.push_back({"cnf", f});
    } else {
      const Netlist &net = in.net;
      const std::vector<Bdd> inputs = makeInputVars(net, inputOrder(net, o.order));
      const std::vector<Bdd> outputs = buildOutputs(net, inputs, wanted, {}, progress);
      if (o.check) {
        std::mt19937_64 rng(kCheckSeed);
        checkCircuit(net, indicesOf(inputs), outputs, o.check, rng);
      }
      // Outputs that were not wanted come back as null diagrams and are left out, while k still
      // gives the right name for the others.
      for (size_t k = 0; k < outputs.size(); ++k)
        if (!outputs[k].is_null())
          roots.push_back({net.outputs[k].name, outputs[k]});
    }
    // This must happen inside the block, while the manager and the roots exist.
    quorl::write_dot(text, roots);
  }

  // On standard output the DOT text stands alone, without the "wrote" line, so it can be piped
  // into another program.
  if (o.outFile.empty()) {
    std::cout << text.str();
    return 0;
  }
  if (draw) {
    runDot(text.str(), ext, o.outFile);
  } else {
    std::ofstream out(o.outFile, std::ios::binary);
    if (out)
      out << text.str();
    out.close();
    // Tested once after close(), which also flushes, so this catches a failed open, a failed write
    // and a full disk alike.
    if (!out)
      throw ToolError("cannot write " + o.outFile + ": " + std::strerror(errno));
  }
  if (!o.quiet)
    std::cout << "wrote " << o.outFile << "\n";
  return 0;
}

int runVersion() {
  char *about = Quorl_About();
  std::cout << "quorl " << QUORL_TOOL_VERSION << " (libquorl " << (about ? about : "?")
            << ")\n";
  // The text belongs to the caller and is released only after printing. A null pointer prints as
  // "?" and is harmless to free.
  std::free(about);
  return 0;
}

} // namespace
} // namespace quorl_cli

int main(int argc, char **argv) {
  using namespace quorl_cli;
  std::ios::sync_with_stdio(true);
  try {
    // Parsing happens inside the try block, so a usage error takes the same way out as any later
    // failure.
    Options o = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    switch (o.command) {
    case Command::Help: std::cout << usageText(); return 0;
    case Command::Version: return runVersion();
    case Command::Queens: return runQueens(o);
    case Command::Stats: return runStats(o);
    case Command::Equiv: return runEquiv(o);
    case Command::Dot: return runDotCommand(o);
    case Command::None: break;
    }
    // Reached only for Command::None, which counts as an error.
    return 2;
  } catch (const quorl_netlist::ParseError &e) {
    // Printed without the "quorl:" prefix that the other errors carry.
    std::cerr << e.what() << "\n";
  } catch (const UsageError &e) {
    std::cerr << "quorl: " << e.what() << "\n";
  } catch (const ToolError &e) {
    std::cerr << "quorl: " << e.what() << "\n";
  } catch (const std::bad_alloc &) {
    // This handler must stand before the one for std::exception, its base class, which would
    // otherwise report exhausted memory as an internal error.
    std::cerr << "quorl: out of memory\n";
  } catch (const std::exception &e) {
    std::cerr << "quorl: internal error: " << e.what() << "\n";
  }
  // All handlers fall through to here, which keeps status 1 reserved for circuits that differ.
  return 2;
}
