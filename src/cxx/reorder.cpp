// Variable order and reordering in the C++ layer: sifting over the root
// set, explicit and automatic; given orders; variables made at a level; the
// order read back. The library swaps levels in place (quorl.h, "Extensions:
// variable reordering"), so every registered Bdd keeps its edge.
#include "session.hpp"
#include "variableSets.hpp"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>

namespace quorl {

namespace detail {

namespace {

// Thrown by the node limit's handler to abandon the call of an operator
// (runAndRedoAfterReorder), which then makes it again.
struct ReorderNeeded {};

// At most this many variables are moved in a sifting pass of the layer, and
// at most this many swaps are made by an automatic reordering.
constexpr int32_t kMostVariablesSifted = 1000;
constexpr int64_t kMostSwapsAutomatic = 2000000;

// Diagrams of at most this many nodes (beyond the variables') are small: an
// automatic reordering of them takes milliseconds, so the next one comes
// when they have grown by a quarter (kSmallGrowth) instead of doubled, and
// the diagrams a client ends with are at most a quarter larger than the
// latest order was made for. A reordering of small diagrams that removed
// less than an eighth of the nodes (kLittleGain) found the order near what
// sifting reaches: the next waits for kBackOff times the nodes left, so
// that reorderings that find little stay few.
constexpr int64_t kSmallDiagrams = 20000;
constexpr int64_t kSmallGrowth = 4; // the next threshold: n + n / kSmallGrowth
constexpr int64_t kLittleGain = 8;  // removed less than 1 / kLittleGain
constexpr int64_t kBackOff = 4;

int32_t saturated(int64_t n) { return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX)); }

// The nodes in use at which the armed operator's call is abandoned.
int32_t operatorLimit = INT32_MAX;

void limitReached();

// The library's node limit serves the armed operator and the watcher of
// work (watch_work): the first of their limits, or none. The layer's own
// operators keep the same limit (session.opLimit).
void setLibraryLimit() {
  int64_t at = session.reorderArmed ? operatorLimit : INT32_MAX;
  if (session.observe) at = std::min(at, session.observeAt);
  session.opLimit = saturated(at);
  if (at >= INT32_MAX)
    Quorl_SetNodeLimit(0, nullptr);
  else
    Quorl_SetNodeLimit(saturated(at), limitReached);
}

// The node limit is reached inside an operator: the watcher hears
// of the nodes made, and an armed operator's call is abandoned; any other
// call (one of the layer's recursions, or C code) goes on.
void limitReached() {
  const int64_t num = quorlNodeTable.num;
  if (session.observe && num >= session.observeAt) {
    session.observeAt = num + session.observeEvery;
    session.observe(WorkEvent{WorkEvent::Kind::Nodes, num});
  }
  if (session.reorderArmed && num >= operatorLimit) throw ReorderNeeded{};
  setLibraryLimit();
}

// Sifting over every registered Bdd (automatic: started by the layer); they
// are refreshed into the new generation that the library starts. The
// watcher hears of it before and after.
void siftRoots(ReorderMethod method, bool automatic) {
  // Past the deadline there is no time to sift in (collecting and setting
  // up alone take time in proportion to the nodes).
  if (session.timed && Session::Clock::now() >= session.deadline) return;
  Working working;
  if (session.observe) session.observe(WorkEvent{WorkEvent::Kind::ReorderStart, quorlNodeTable.num});
  const double seconds = quorlReorderStats.seconds;
  std::vector<Quorl_Edge> roots = root_edges();
  Quorl_SiftOptions options;
  Quorl_SiftDefaults(&options);
  options.maxGrowth = session.maxGrowth;
  // Each sifted variable may pass every level: with many variables, the
  // largest levels' variables only, so that a reordering stays far from
  // quadratic in the variables.
  options.maxVariables = kMostVariablesSifted;
  // An automatic reordering serves the work in progress: it ends after so
  // many swaps, however large the diagrams (with a few hundred thousand
  // nodes a level, sifting one group through the order could take minutes).
  if (automatic) options.maxSwaps = kMostSwapsAutomatic;
  // Under a time budget, sifting ends by the deadline (the next safe point
  // then throws ResourceExhausted).
  if (session.timed)
    options.maxSeconds = std::max(
        1e-3, std::chrono::duration<double>(session.deadline - Session::Clock::now()).count());
  options.converge = method == ReorderMethod::Converge;
  Quorl_Sift(roots.data(), static_cast<int32_t>(roots.size()), &options);
  session.synced = quorlCount;
  if (session.observe)
    session.observe(WorkEvent{WorkEvent::Kind::ReorderEnd, quorlNodeTable.num,
                              quorlReorderStats.sizeBefore, quorlReorderStats.sizeAfter,
                              quorlReorderStats.seconds - seconds});
  // The poll threw while the library sifted, or an interrupt ended it (see
  // siftStop in session.cpp).
  if (session.pendingError) std::rethrow_exception(std::exchange(session.pendingError, nullptr));
  throwIfInterrupted();
}

// The nodes in use besides the variables' own, which no order can remove:
// a million variables alone are no reason to sift.
int64_t nodesBeyondVariables() {
  return std::max<int64_t>(0, int64_t(quorlNodeTable.num) - (quorlVariableTable.size - 1));
}

// The threshold after an automatic reordering that found `before` nodes
// (beyond the variables', with those of an abandoned operation) and left
// `left`: while they are small, four times as many after little gain and
// else a quarter more; twice as many above; never below the first
// threshold.
int32_t thresholdAfter(int64_t before, int64_t left) {
  int64_t next = 2 * left;
  if (left <= kSmallDiagrams)
    next = kLittleGain * (before - left) < before ? kBackOff * left : left + left / kSmallGrowth;
  return std::max(session.reorderFirst, saturated(next));
}

// Sifts when the nodes in use (beyond the variables), with those an
// abandoned operation had made, pass the threshold; the next threshold
// follows from the nodes found and the nodes left (thresholdAfter).
void siftIfDue(int64_t made) {
  const int64_t before = nodesBeyondVariables() + made;
  if (before <= session.reorderAt) return;
  siftRoots(session.autoReorder, true);
  session.reorderAt = thresholdAfter(before, nodesBeyondVariables());
}

// Keeps reorderArmed while an operator's call runs, whatever ends it, with
// the library's limit set for it.
class Armed {
public:
  explicit Armed(bool reordering) {
    session.reorderArmed = reordering;
    const int64_t next = int64_t(quorlNodeTable.num) + session.observeEvery;
    if (session.observe && session.observeAt > next) session.observeAt = next;
    setLibraryLimit();
  }
  ~Armed() { session.reorderArmed = false; }
  Armed(const Armed &) = delete;
  Armed &operator=(const Armed &) = delete;
};

} // namespace

// Automatic reordering is on and not paused.
bool autoReordering() {
  return session.autoReorder != ReorderMethod::None && session.reorderPaused == 0;
}

void measureSurvival(int32_t live) {
  const Quorl_NodeTable &nt = quorlNodeTable;
  const int32_t reorderings = quorlReorderStats.reorderings;
  const int64_t made = int64_t(nt.add) - session.addAtRebase;
  // A reordering in between made and freed nodes of its own; a counter that
  // stopped at its limit counts nothing more: the share stays as it was.
  if (reorderings == session.reorderingsAtRebase && made > 0 && nt.add < INT32_MAX)
    session.survival = std::clamp(double(int64_t(live) - session.live) / double(made), 0.0, 1.0);
  session.addAtRebase = nt.add;
  session.reorderingsAtRebase = reorderings;
}

// Only a collection tells how many of the nodes in use are live, and each
// costs a scan of the pool and the tables (and the entries it purges): the
// layer collects to look when the nodes in use (beyond the variables') pass
// reorderAt, and no sooner than the live ones would have passed it if the
// nodes made went on surviving as they did since the collection before,
// nor before an eighth of the live ones is made. When few survive (many
// small operations whose results are dropped at once), at most
// collectMinimum nodes, and at most a quarter of the records the
// collection would scan, are made between two looks: a low threshold then
// costs few collections, and diagrams that start to grow are still seen
// soon. Diagrams that grow are looked at as soon as they can have passed
// the threshold.
int32_t reorderCheckAfter(int32_t live) {
  if (!autoReordering()) return INT32_MAX;
  const int64_t beyond = int64_t(live) - (quorlVariableTable.size - 1);
  // The live nodes passed it already (found by a collection that did not
  // sift: C code's, or one while reordering was paused): at the next safe
  // point that makes a node.
  if (beyond > session.reorderAt) return live;
  const int64_t least = session.reorderAt - beyond;
  const int64_t scanned = memoryInUse() / int64_t(sizeof(Quorl_Node));
  const int64_t most = std::max<int64_t>(least, std::min<int64_t>(session.collectMinimum, scanned / 4));
  const double expected = session.survival > 0 ? double(least) / session.survival : double(most);
  const int64_t gap = std::clamp<int64_t>(static_cast<int64_t>(std::min(expected, double(most))),
                                          std::min(std::max(least, int64_t(live) / 8), most), most);
  return saturated(int64_t(live) + gap);
}

void reorderIfDue() {
  if (autoReordering()) siftIfDue(0);
}

// The call may make reorderAt nodes by itself; when it makes them, it is
// abandoned (the nodes it made are garbage), the layer collects, sifts and
// makes it again, then with room for twice the nodes of the abandoned try,
// so that the tries end.
void opLimitReached() { limitReached(); }

namespace {

// Runs op() under the node limit and, when the limit abandons it, collects,
// sifts and runs it again; under the budgets as the layer's recursions run
// (budgeted()): Quorl_ITE through the library's work hook, the layer's
// operators at their misses.
template <class Run> Quorl_Edge runUntilDone(Run op) {
  return budgeted([&] {
    const bool reordering = autoReordering();
    if (!reordering && !session.observe) return op();
    int64_t room = session.reorderAt;
    for (;;) {
      const int32_t start = quorlNodeTable.num;
      operatorLimit = reordering ? saturated(start + room) : INT32_MAX;
      try {
        Armed armed(reordering);
        return op();
      } catch (const ReorderNeeded &) {
      }
      const int64_t made = std::max<int64_t>(0, int64_t(quorlNodeTable.num) - start);
      collectNow();
      siftIfDue(made);
      room = std::max<int64_t>(session.reorderAt, 2 * made);
    }
  });
}

} // namespace

Quorl_Edge runAndRedoAfterReorder(BinaryOperator op, Quorl_Edge f, Quorl_Edge g) {
  return runUntilDone([&] { return op(f, g); });
}

Quorl_Edge iteAndRedoAfterReorder(Quorl_Edge f, Quorl_Edge g, Quorl_Edge h) {
  return runUntilDone([&] { return Quorl_ITE(f, g, h); });
}

} // namespace detail

using namespace detail;

void reorder(ReorderMethod method) {
  attach();
  if (method != ReorderMethod::None) siftRoots(method, false);
}

void set_auto_reorder(ReorderMethod method) {
  attach();
  session.autoReorder = method;
  session.reorderAt = method == ReorderMethod::None ? INT32_MAX : session.reorderFirst;
  session.reorderCheckAt = reorderCheckAfter(quorlNodeTable.num);
  session.checkAt = std::min(session.checkAt, session.reorderCheckAt);
  setLibraryLimit();
}

void pause_auto_reorder(bool paused) {
  attach();
  if (paused)
    ++session.reorderPaused;
  else if (session.reorderPaused > 0)
    --session.reorderPaused;
  session.reorderCheckAt = reorderCheckAfter(quorlNodeTable.num);
  session.checkAt = std::min(session.checkAt, session.reorderCheckAt);
  setLibraryLimit();
}

void set_auto_reorder(ReorderMethod method, int32_t first) {
  if (first < 1) throw std::invalid_argument("quorl::set_auto_reorder: the first threshold must be at least 1");
  attach();
  session.reorderFirst = first;
  set_auto_reorder(method);
}

void watch_work(std::function<void(const WorkEvent &)> observe, int64_t every) {
  attach();
  session.observe = std::move(observe);
  session.observeEvery = std::max<int64_t>(1, every);
  session.observeAt = int64_t(quorlNodeTable.num) + session.observeEvery;
  setLibraryLimit();
}

void set_order(const std::vector<int> &vars) {
  std::vector<char> seen(static_cast<std::size_t>(quorlVariableTable.size), 0);
  for (int v : vars) {
    requireIndex(v, "set_order");
    if (seen[static_cast<std::size_t>(v)]++)
      throw std::invalid_argument("quorl::set_order: variable " + std::to_string(v) +
                                  " is given twice");
  }
  attach();
  std::vector<int32_t> order(vars.begin(), vars.end());
  std::vector<Quorl_Edge> roots = root_edges();
  Quorl_SetOrder(order.data(), static_cast<int32_t>(order.size()), roots.data(),
                 static_cast<int32_t>(roots.size()));
  session.synced = quorlCount;
}

void group_vars(const VarList &vars) { group_vars(indicesOf(vars.vars(), "group_vars")); }

void group_vars(const std::vector<int> &vars) {
  if (vars.empty()) throw std::invalid_argument("quorl::group_vars: no variables");
  attach();
  std::vector<char> seen(static_cast<std::size_t>(quorlVariableTable.size), 0);
  int32_t top = INT32_MAX, bottom = -1;
  for (int v : vars) {
    requireIndex(v, "group_vars");
    if (seen[static_cast<std::size_t>(v)]++)
      throw std::invalid_argument("quorl::group_vars: variable " + std::to_string(v) +
                                  " is given twice");
    if (Quorl_VariableGroup(v) != 0)
      throw std::invalid_argument("quorl::group_vars: variable " + std::to_string(v) +
                                  " is in a group already");
    top = std::min(top, orderOf(v));
    bottom = std::max(bottom, orderOf(v));
  }
  if (bottom - top + 1 != static_cast<int32_t>(vars.size()))
    throw std::invalid_argument("quorl::group_vars: the variables are not at adjacent levels");
  std::vector<int32_t> members(vars.begin(), vars.end());
  Quorl_GroupVariables(members.data(), static_cast<int32_t>(members.size()));
}

std::vector<std::vector<int>> var_groups() {
  attach();
  std::vector<std::vector<int>> groups;
  int32_t last = 0;
  for (int v : vars_in_order()) {
    const int32_t g = Quorl_VariableGroup(v);
    if (g == 0) {
      last = 0;
      continue;
    }
    if (g != last) groups.emplace_back();
    groups.back().push_back(v);
    last = g;
  }
  return groups;
}

void ungroup_vars() {
  attach();
  Quorl_UngroupVariables();
}

int var_at_level(int level) {
  if (level < 0 || level >= num_vars())
    throw std::invalid_argument("quorl::var_at_level: no level " + std::to_string(level));
  for (int v = 1; v < quorlVariableTable.size; ++v)
    if (quorlVariableTable.table[v].order == level) return v;
  throw std::logic_error("quorl::var_at_level: the levels are not a permutation");
}

Bdd new_var(const std::string &name, int level) {
  if (name == "1")
    throw std::invalid_argument("quorl::new_var: the name \"1\" belongs to the constant");
  if (name.find('\0') != std::string::npos)
    throw std::invalid_argument("quorl::new_var: a variable name cannot contain a NUL byte");
  if (var_index(name) >= 0)
    throw std::invalid_argument("quorl::new_var: a variable named \"" + name + "\" exists");
  if (level < 0 || level > num_vars())
    throw std::invalid_argument("quorl::new_var: no level " + std::to_string(level) +
                                " for a new variable");
  safePoint();
  const Working working; // memory that runs out throws std::bad_alloc
  Bdd x = Roots::adopt(Quorl_FoaTerminalAt(name.c_str(), level));
  return x;
}

ReorderStats reorder_stats() {
  const Quorl_ReorderStats &s = quorlReorderStats;
  return ReorderStats{s.reorderings, s.swaps, s.seconds, s.sizeBefore, s.sizeAfter};
}

} // namespace quorl
