// The Bdd value type, its operators, and the variables.
#include "computedTable.hpp"
#include "session.hpp"
#include "stack.hpp"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

namespace quorl {

using namespace detail;

LoadError::LoadError(long line, const std::string &fault)
    : Error("line " + std::to_string(line) + ": " + fault), line_(line), fault_(fault) {}

namespace detail {

void requireNode(const Bdd &f, const char *op, const char *what) {
  if (f.is_null())
    throw std::invalid_argument(std::string("quorl::") + op + ": " + what + " is null");
}

// Reached from requireLive when f is null or its node's count is neither 0 nor quorlCount. It
// returns normally only if the refresh makes f valid; otherwise it throws.
void requireLiveSlow(const Bdd &f, const char *op, const char *what) {
  // C code started a generation since the roots were last refreshed.
  if (!f.is_null() && quorlCount != session.synced) {
    // Attaching comes first: if the manager has been replaced, this makes the old Bdds null, so
    // the refresh does not touch their nodes.
    attach();
    Roots::refreshAll();
    if (f.is_valid()) return;
  }
  // The null check follows the refresh because attaching may just have made f null.
  requireNode(f, op, what);
  const char *why = f.edge().p->count < 0
                        ? " is selected (Quorl_NodeSelect; repair it with Quorl_NodeRepair first)"
                        : " is obsolete (refresh it in the new generation first)";
  throw std::invalid_argument(std::string("quorl::") + op + ": " + what + why);
}

// Index 0 is the constant's, so a table of size 4 accepts 1 to 3.
void requireIndex(int v, const char *op) {
  if (v < 1 || v >= quorlVariableTable.size)
    throw std::invalid_argument(std::string("quorl::") + op + ": no variable of index " +
                                std::to_string(v));
}

std::size_t nodesOf(Quorl_Edge e) {
  return static_cast<std::size_t>(Quorl_NodeNumber(e));
}

} // namespace detail

// --- Bdd -------------------------------------------------------------------

bool Bdd::is_true() const noexcept { return sameEdge(e_, quorl_termTrue); }
bool Bdd::is_false() const noexcept { return sameEdge(e_, quorl_termFalse); }
// Both constants share one node and differ in the mark, so comparing the node is enough.
bool Bdd::is_const() const noexcept { return e_.p != nullptr && e_.p == quorl_termTrue.p; }

std::string Bdd::top_var_name() const {
  requireNode(*this, "Bdd::top_var_name");
  return Quorl_GetVariableName(e_);
}

int Bdd::top_order() const noexcept { return static_cast<int>(Quorl_GetVariableOrder(e_)); }

// Only null is refused, since reading works on an obsolete node too; wrap then handles a child
// left behind by a newer generation.
Bdd Bdd::high() const {
  requireNode(*this, "Bdd::high");
  return wrap(detail::high(e_));
}

Bdd Bdd::low() const {
  requireNode(*this, "Bdd::low");
  return wrap(detail::low(e_));
}

// Complementing flips the mark and makes no node, so no safe point is needed.
Bdd Bdd::operator~() const {
  requireLive(*this, "operator~");
  return Bdd(Quorl_NOT(e_), Adopt{});
}

namespace {

// A binary operator's checks and safe point, then op(f, g).
Bdd binary(const Bdd &f, const Bdd &g, const char *name, BinaryOperator op, Quorl_Edge ge) {
  requireLive(f, name, "left operand");
  requireLive(g, name, "right operand");
  safePoint();
  return Roots::adopt(runAndRedoAfterReorder(op, f.edge(), ge));
}

} // namespace

Bdd Bdd::operator&(const Bdd &g) const { return binary(*this, g, "operator&", andEdges, g.e_); }

Bdd Bdd::operator|(const Bdd &g) const { return binary(*this, g, "operator|", orEdges, g.e_); }

Bdd Bdd::operator^(const Bdd &g) const { return binary(*this, g, "operator^", xorEdges, g.e_); }

Bdd Bdd::operator-(const Bdd &g) const {
  return binary(*this, g, "operator-", andEdges, Quorl_NOT(g.e_));
}

Bdd Bdd::implies(const Bdd &g) const {
  return ~binary(*this, g, "implies", andEdges, Quorl_NOT(g.e_));
}

Bdd Bdd::iff(const Bdd &g) const { return ~binary(*this, g, "iff", xorEdges, g.e_); }

bool BddOrder::operator()(const Bdd &f, const Bdd &g) const noexcept {
  const Quorl_Edge a = f.edge(), b = g.edge();
  if (a.p != b.p) return std::less<const Quorl_Node *>()(a.p, b.p);
  return a.mark < b.mark;
}

namespace {

// f with variable v fixed, memoised by node (a complement commutes with the
// restriction, so the result for a marked edge is the marked result) under
// the tag of the value and the key v.
struct Restrictor {
  int32_t v, ord;
  unsigned char op;
  Cache &c;

  Quorl_Edge run(Quorl_Edge e) {
    if (isConst(e) || topOrder(e) > ord) return e;
    if (e.p->v == v) return Quorl_TransferMark(op == kOpRestrict1 ? e.p->thenEdge : e.p->elseEdge, e.mark);
    Quorl_Edge node{e.p, 0}, r;
    if (c.find(node, quorl_termNull, static_cast<uint32_t>(v), op, r))
      return Quorl_TransferMark(r, e.mark);
    if (stackLow()) return onFreshStack([&, e] { return run(e); });
    innerPoint();
    Quorl_Edge lo = run(e.p->elseEdge);
    Quorl_Edge hi = run(e.p->thenEdge);
    r = Quorl_FoaNode(e.p->v, lo, hi);
    c.store(node, quorl_termNull, static_cast<uint32_t>(v), op, r);
    return Quorl_TransferMark(r, e.mark);
  }
};

} // namespace

Bdd Bdd::restrict(int v, bool value) const {
  requireLive(*this, "Bdd::restrict");
  requireIndex(v, "Bdd::restrict");
  safePoint();
  // The body may run twice when the node budget is hit. The scope is therefore built inside it, so
  // an exception unwinds the first call before the second starts. The order of v is also read
  // here, after the safe point, which may have reordered the variables.
  return budgeted([&] {
    Cache &c = cache();
    CallScope scope(c);
    Restrictor r{v, orderOf(v), value ? kOpRestrict1 : kOpRestrict0, c};
    return Bdd(r.run(e_), Adopt{});
  });
}

Bdd Bdd::restrict(const Bdd &x, bool value) const {
  requireLive(*this, "Bdd::restrict");
  return restrict(indexOfVariable(x, "Bdd::restrict"), value);
}

Bdd Bdd::compose(const Bdd &x, const Bdd &g) const {
  requireLive(*this, "Bdd::compose");
  return compose(indexOfVariable(x, "Bdd::compose"), g);
}

Bdd Bdd::exists(const Bdd &vars) const { return quorl::exists(*this, vars); }

Bdd Bdd::forall(const Bdd &vars) const { return quorl::forall(*this, vars); }

Bdd Bdd::compose(int v, const Bdd &g) const {
  requireLive(*this, "Bdd::compose");
  requireLive(g, "Bdd::compose", "substituted function");
  requireIndex(v, "Bdd::compose");
  Bdd hi = restrict(v, true);
  Bdd lo = restrict(v, false);
  if (hi == lo) return hi;
  return Bdd(iteAndRedoAfterReorder(g.e_, hi.e_, lo.e_), Adopt{});
}

// The checks are made here so that an error names Bdd::exists.
Bdd Bdd::exists(int v) const {
  requireLive(*this, "Bdd::exists");
  requireIndex(v, "Bdd::exists");
  return quorl::exists(*this, std::vector<int>{v});
}

Bdd Bdd::forall(int v) const {
  requireLive(*this, "Bdd::forall");
  requireIndex(v, "Bdd::forall");
  return quorl::forall(*this, std::vector<int>{v});
}

std::size_t Bdd::node_count() const {
  requireNode(*this, "Bdd::node_count");
  return nodesOf(e_);
}

// --- Constants and variables -------------------------------------------------

Bdd bdd_true() {
  attach();
  return Roots::adopt(quorl_termTrue);
}

Bdd bdd_false() {
  attach();
  return Roots::adopt(quorl_termFalse);
}

Bdd var(const std::string &name) {
  if (name == "1")
    throw std::invalid_argument("quorl::var: the name \"1\" belongs to the constant");
  if (name.find('\0') != std::string::npos)
    throw std::invalid_argument("quorl::var: a variable name cannot contain a NUL byte");
  safePoint();
  const Working working; // memory that runs out throws std::bad_alloc
  return Roots::adopt(Quorl_FoaTerminal(name.c_str()));
}

// The variable's diagram already exists in the table, so nothing is made and attaching is enough.
Bdd var(int index) {
  requireIndex(index, "var");
  attach();
  return Roots::adopt(quorlVariableTable.table[index].variable);
}

// Unlike var(name), this never creates the variable: an unknown name gives nullopt.
std::optional<Bdd> find_var(const std::string &name) {
  const int v = var_index(name);
  if (v < 0) return std::nullopt;
  attach();
  return Roots::adopt(quorlVariableTable.table[v].variable);
}

Bdd existing_var(const std::string &name) {
  std::optional<Bdd> v = find_var(name);
  if (!v) throw std::invalid_argument("quorl::existing_var: no variable named \"" + name + "\"");
  return *v;
}

int var_index(const std::string &name) {
  // Names that var() rejects count as not found here, so find_var returns nullopt for them instead
  // of throwing.
  if (name == "1" || name.find('\0') != std::string::npos) return -1;
  Quorl_Edge e = Quorl_FindTerminal(name.c_str());
  return e.p ? static_cast<int>(e.p->v) : -1;
}

std::string var_name(int index) {
  requireIndex(index, "var_name");
  return quorlVariableTable.table[index].name;
}

int var_order(int index) {
  requireIndex(index, "var_order");
  return quorlVariableTable.table[index].order;
}

// The constant's slot at index 0 is left out.
int num_vars() { return static_cast<int>(quorlVariableTable.size) - 1; }

std::vector<int> vars_in_order() {
  std::vector<int> vs;
  for (int i = 1; i < quorlVariableTable.size; ++i) vs.push_back(i);
  // Sorted from the top of the order down: indices 1, 2, 3 at orders 3, 1, 2 give 2, 3, 1.
  std::sort(vs.begin(), vs.end(), [](int a, int b) { return orderOf(a) < orderOf(b); });
  return vs;
}

Bdd ite(const Bdd &f, const Bdd &g, const Bdd &h) {
  requireLive(f, "ite", "condition");
  requireLive(g, "ite", "then operand");
  requireLive(h, "ite", "else operand");
  safePoint();
  return Roots::adopt(iteAndRedoAfterReorder(f.edge(), g.edge(), h.edge()));
}

namespace {

void requireBelow(int v, const Bdd &child, const char *which) {
  if (!child.is_const() && child.top_order() <= orderOf(v))
    throw std::invalid_argument(std::string("quorl::make_node: the ") + which +
                                " child's top variable " + child.top_var_name() +
                                " is not below variable " + var_name(v));
}

} // namespace

Bdd make_node(int v, const Bdd &low, const Bdd &high) {
  requireIndex(v, "make_node");
  requireLive(low, "make_node", "low child");
  requireLive(high, "make_node", "high child");
  // After the safe point, which may reorder.
  safePoint();
  requireBelow(v, low, "low");
  requireBelow(v, high, "high");
  return Roots::adopt(Quorl_FoaNode(v, low.edge(), high.edge()));
}

Bdd make_node(const Bdd &v, const Bdd &low, const Bdd &high) {
  return make_node(indexOfVariable(v, "make_node"), low, high);
}

} // namespace quorl
