// queens.cpp - quorl queens [N]: the N-queens problem as one diagram over
// N x N variables, its number of solutions, its size and one solution.
#include "build/builder.h"
#include "build/manager.h"
#include "build/simcheck.h"
#include "command.h"
#include "report.h"

#include <algorithm>

namespace quorl_cli {

namespace {

using quorl::BigUint;
using quorl::Bdd;

// The board's variables, r1c1 .. rNcN, row by row.
class Board {
public:
  explicit Board(int n) : n_(n), x_(static_cast<size_t>(n * n)) {
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c)
        x_[static_cast<size_t>(r * n + c)] =
            quorl::var("r" + std::to_string(r + 1) + "c" + std::to_string(c + 1));
  }
  int n() const { return n_; }
  const Bdd &at(int r, int c) const { return x_[static_cast<size_t>(r * n_ + c)]; }
  const std::vector<Bdd> &vars() const { return x_; }

private:
  int n_;
  std::vector<Bdd> x_;
};

// Exactly one queen in row r, and none that attacks a queen in the rows
// below.
Bdd rowRule(const Board &b, int r) {
  const int n = b.n();
  Bdd some = quorl::bdd_false(), atMostOne = quorl::bdd_true(), seen = quorl::bdd_false();
  for (int c = 0; c < n; ++c) {
    some |= b.at(r, c);
    atMostOne &= seen.implies(~b.at(r, c));
    seen |= b.at(r, c);
  }
  Bdd row = some & atMostOne;
  for (int c = 0; c < n; ++c) {
    Bdd safe = quorl::bdd_true();
    for (int r2 = r + 1; r2 < n; ++r2) {
      const int d = r2 - r;
      safe &= ~b.at(r2, c);
      if (c - d >= 0)
        safe &= ~b.at(r2, c - d);
      if (c + d < n)
        safe &= ~b.at(r2, c + d);
    }
    row &= b.at(r, c).implies(safe);
  }
  return row;
}

// Row by row from the bottom: after row r the diagram is the set of legal
// placements of one queen in each of the rows r .. n-1, so it depends only
// on the variables below row r's and stays small. The C++ layer collects
// the rest by itself.
// A spent budget stops it between or inside rows: the null diagram then,
// and stopped says how many rows were placed.
Bdd buildBoard(const Board &b, Progress &progress, Stopped &stopped) {
  Bdd board = quorl::bdd_true();
  stopped.total = b.n();
  for (int r = b.n() - 1; r >= 0; --r) {
    try {
      board &= rowRule(b, r);
    } catch (const quorl::ResourceExhausted &e) {
      stopped.why = Stop::Budget;
      stopped.reason = budgetReason(e);
      board = Bdd();
      break;
    }
    stopped.done = b.n() - r;
    progress.update("rows", b.n() - r, b.n());
  }
  progress.finish();
  return board;
}

// The report of a run that gave up: how many rows were placed.
ExitStatus printGaveUp(const Options &o, int n, const Stopped &stopped, double seconds) {
  if (o.quiet)
    return ExitStatus::GaveUp;
  const LibraryStats lib = libraryStats();
  if (o.json) {
    Json j = Json::object();
    j.set("command", Json::string("queens"));
    j.set("n", Json::number(static_cast<long long>(n)));
    j.set("gave_up", Json::string(stopped.reason));
    j.set("rows_placed", Json::number(stopped.done));
    printJson(j, seconds, 0, "", lib);
  } else {
    printText(std::to_string(n) + "-queens: " + stopped.text("rows"), seconds, 0, "", "", "",
              lib);
  }
  return ExitStatus::GaveUp;
}

// The column of the queen in each row, from 1, of one solution; empty when
// there is none.
std::vector<int> oneSolution(const Board &b, const Bdd &board) {
  std::vector<int> solution;
  if (auto cube = quorl::sat_one(board, indicesOf(b.vars()))) {
    std::vector<signed char> v = quorl::cube_values(*cube);
    for (int r = 0; r < b.n(); ++r)
      for (int c = 0; c < b.n(); ++c)
        if (v[static_cast<size_t>(b.at(r, c).top_var())] == 1)
          solution.push_back(c + 1);
  }
  return solution;
}

// Whether a board (one entry per square, row by row) obeys the rules.
bool legal(int n, const std::vector<char> &queen) {
  int count = 0;
  for (int r = 0; r < n; ++r) {
    int inRow = 0;
    for (int c = 0; c < n; ++c)
      inRow += queen[static_cast<size_t>(r * n + c)];
    if (inRow != 1)
      return false;
    count += inRow;
  }
  for (int a = 0; a < n * n; ++a)
    for (int b = a + 1; b < n * n; ++b)
      if (queen[static_cast<size_t>(a)] && queen[static_cast<size_t>(b)]) {
        int ra = a / n, ca = a % n, rb = b / n, cb = b % n;
        if (ca == cb || ra - ca == rb - cb || ra + ca == rb + cb)
          return false;
      }
  return count == n;
}

// "Q..../..Q..": the board as shown in messages.
std::string shownBoard(int n, const std::vector<char> &queen) {
  std::string shown;
  for (int r = 0; r < n; ++r) {
    shown += r ? "/" : "";
    for (int c = 0; c < n; ++c)
      shown += queen[static_cast<size_t>(r * n + c)] ? 'Q' : '.';
  }
  return shown;
}

// The solution taken from the diagram, and `boards` random boards (half of
// them with one queen per row, as solutions have), checked against the
// rules.
void checkAgainstRules(const Board &b, const Bdd &board, const std::vector<int> &solution,
                       long long boards) {
  const int n = b.n();
  if (!solution.empty()) {
    std::vector<char> queen(static_cast<size_t>(n * n), 0);
    for (int r = 0; r < n; ++r)
      queen[static_cast<size_t>(r * n + solution[static_cast<size_t>(r)] - 1)] = 1;
    if (!legal(n, queen) || static_cast<int>(solution.size()) != n)
      throw ToolError("check failed: the solution taken from the diagram breaks the rules");
  }
  std::vector<char> value(static_cast<size_t>(quorl::num_vars()) + 1, 0);
  std::mt19937_64 rng(kCheckSeed);
  for (long long k = 0; k < boards; ++k) {
    std::vector<char> queen(static_cast<size_t>(n * n), 0);
    if (k % 2) {
      for (int r = 0; r < n; ++r)
        queen[static_cast<size_t>(r * n + static_cast<int>(rng() % static_cast<uint64_t>(n)))] = 1;
    } else {
      for (char &q : queen)
        q = static_cast<char>(rng() & 1);
    }
    for (int s = 0; s < n * n; ++s)
      value[static_cast<size_t>(b.vars()[static_cast<size_t>(s)].top_var())] =
          queen[static_cast<size_t>(s)];
    if (evaluate(board, value) != legal(n, queen))
      throw ToolError("check failed: the diagram and the rules disagree on the board " +
                      shownBoard(n, queen));
  }
}

struct QueensResult {
  int n;
  BigUint solutions;
  std::size_t nodes;
  std::vector<int> solution;
  double seconds;
  LibraryStats lib;
};

void printQueensJson(const Options &o, const QueensResult &q) {
  Json j = Json::object();
  j.set("command", Json::string("queens"));
  j.set("n", Json::number(static_cast<long long>(q.n)));
  j.set("variables", Json::number(static_cast<long long>(q.n * q.n)));
  j.set("solutions", Json::digits(q.solutions.to_string()));
  j.set("solutions_str", Json::string(q.solutions.to_string()));
  j.set("nodes", Json::number(static_cast<long long>(q.nodes)));
  Json s = Json::array();
  for (int c : q.solution)
    s.push(Json::number(static_cast<long long>(c)));
  j.set("solution", s);
  printJson(j, q.seconds, o.check, "checked_boards", q.lib);
}

void printQueensText(const Options &o, const QueensResult &q) {
  std::string t = std::to_string(q.n) + "-queens: " + q.solutions.to_string() +
                  (q.solutions == BigUint(1) ? " solution\n" : " solutions\n");
  t += "diagram: " + plural(static_cast<long long>(q.nodes), "node", "nodes") + " over " +
       plural(q.n * q.n, "variable", "variables") + " (row by row)\n";
  if (!q.solution.empty()) {
    t += "one solution (queen's column in each row):";
    for (int c : q.solution)
      t += " " + std::to_string(c);
    t += "\n";
  }
  printText(t, q.seconds, o.check, "random board agrees", "random boards agree",
            " with the rules\n", q.lib);
}

ExitStatus runQueens(const Options &o) {
  const int n = o.queens;
  quorl::ManagerOptions mo = managerOptions(o, n <= 8 ? 0 : (1LL << std::min(n - 8, 8)) * 800);
  quorl::Manager manager(mo);
  const Clock::time_point start = Clock::now();
  Progress progress(o.quiet);
  const Board b(n);
  Stopped stopped;
  const Bdd board = buildBoard(b, progress, stopped);
  if (stopped.why != Stop::None)
    return printGaveUp(o, n, stopped, secondsSince(start));
  QueensResult q{n, quorl::count(board, n * n), board.node_count(), oneSolution(b, board), 0,
                 {}};
  q.seconds = secondsSince(start);
  checkAgainstRules(b, board, q.solution, o.check);
  q.lib = libraryStats();
  if (o.quiet)
    return ExitStatus::Success;
  if (o.json)
    printQueensJson(o, q);
  else
    printQueensText(o, q);
  return ExitStatus::Success;
}

void queensOperands(Options &o, const std::vector<std::string> &words) {
  if (words.size() > 1)
    throw UsageError("queens takes at most one number N, not '" + words[1] + "'");
  if (!words.empty())
    o.queens = static_cast<int>(parseNumber("queens", words[0], 1, 32, "N"));
}

} // namespace

extern const CommandEntry queensCommand = {
    "queens",
    "  queens [N]        the N-queens problem on an N x N board (N = 8 when\n"
    "                    omitted): number of solutions, diagram size, time\n",
    queensOperands,
    runQueens,
    {{"--order", "its order is the board's, row by row"}},
};

} // namespace quorl_cli
