// Variable order and reordering in the C++ layer: sifting over the root
// set, explicit and automatic; given orders; variables made at a level; the
// order read back. The library swaps levels in place (quorl.h, "Extensions:
// variable reordering"), so every registered Bdd keeps its edge.
#include "quorlxxDetail.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace quorl {

namespace detail {

namespace {

// Thrown by the node limit's handler to abandon the Quorl_ITE call of an
// operator (reorderingIte), which then makes it again.
struct ReorderNeeded {};

// The library's node limit is reached inside Quorl_ITE. An operator's call
// is abandoned; any other (one of the layer's recursions, or C code) goes
// on, and the limit is lifted until the next operator sets it.
void limitReached() {
  if (session.reorderArmed) throw ReorderNeeded{};
  Quorl_SetNodeLimit(INT32_MAX, limitReached);
}

int32_t saturated(int64_t n) { return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX)); }

// Sifting over every registered Bdd; they are refreshed into the new
// generation that the library starts.
void siftRoots(ReorderMethod method) {
  std::vector<Quorl_Edge> roots = root_edges();
  Quorl_SiftOptions options;
  Quorl_SiftDefaults(&options);
  options.maxGrowth = session.maxGrowth;
  options.converge = method == ReorderMethod::Converge;
  Quorl_Sift(roots.data(), static_cast<int32_t>(roots.size()), &options);
  session.synced = quorlCount;
  orderChanged();
}

// Sifts when the nodes in use, with those an abandoned operation had made,
// pass the threshold; the next threshold is twice the nodes left.
void siftIfDue(int64_t made) {
  if (quorlNodeTable.num + made <= session.reorderAt) return;
  siftRoots(session.autoReorder);
  session.reorderAt = std::max(session.reorderFirst, saturated(2 * int64_t(quorlNodeTable.num)));
}

// Keeps reorderArmed true while an operator's call runs, whatever ends it.
class Armed {
public:
  Armed() { session.reorderArmed = true; }
  ~Armed() { session.reorderArmed = false; }
  Armed(const Armed &) = delete;
  Armed &operator=(const Armed &) = delete;
};

} // namespace

int32_t reorderCheckAfter(int32_t live) {
  if (session.autoReorder == ReorderMethod::None) return INT32_MAX;
  return saturated(int64_t(live) + session.reorderAt);
}

void reorderIfDue() {
  if (session.autoReorder != ReorderMethod::None) siftIfDue(0);
}

// The call may make reorderAt nodes by itself; when it makes them, it is
// abandoned (the nodes it made are garbage), the layer collects, sifts and
// makes it again, then with room for twice the nodes of the abandoned try,
// so that the tries end.
Quorl_Edge reorderingIte(Quorl_Edge f, Quorl_Edge g, Quorl_Edge h) {
  if (session.autoReorder == ReorderMethod::None) return Quorl_ITE(f, g, h);
  int64_t room = session.reorderAt;
  for (;;) {
    const int32_t start = quorlNodeTable.num;
    Quorl_SetNodeLimit(saturated(start + room), limitReached);
    try {
      Armed armed;
      return Quorl_ITE(f, g, h);
    } catch (const ReorderNeeded &) {
    }
    const int64_t made = std::max<int64_t>(0, int64_t(quorlNodeTable.num) - start);
    collectNow();
    siftIfDue(made);
    room = std::max<int64_t>(session.reorderAt, 2 * made);
  }
}

} // namespace detail

using namespace detail;

void reorder(ReorderMethod method) {
  attach();
  if (method != ReorderMethod::None) siftRoots(method);
}

void set_auto_reorder(ReorderMethod method) {
  attach();
  session.autoReorder = method;
  session.reorderAt = method == ReorderMethod::None ? INT32_MAX : session.reorderFirst;
  session.reorderCheckAt = reorderCheckAfter(quorlNodeTable.num);
  session.checkAt = std::min(session.checkAt, session.reorderCheckAt);
  if (method == ReorderMethod::None) Quorl_SetNodeLimit(0, nullptr);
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
  orderChanged();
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
  Bdd x = Roots::adopt(Quorl_FoaTerminalAt(name.c_str(), level));
  orderChanged();
  return x;
}

ReorderStats reorder_stats() {
  const Quorl_ReorderStats &s = quorlReorderStats;
  return ReorderStats{s.reorderings, s.swaps, s.seconds, s.sizeBefore, s.sizeAfter};
}

} // namespace quorl
