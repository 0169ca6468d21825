// The Bdd value type, variables, the manager and the lifetime helpers.
#include "quorlxxDetail.hpp"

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

void requireLive(const Bdd &f, const char *op, const char *what) {
  requireNode(f, op, what);
  if (!f.is_valid())
    throw std::invalid_argument(std::string("quorl::") + op + ": " + what +
                                " is obsolete (refresh it in the new generation first)");
}

void requireIndex(int v, const char *op) {
  if (v < 1 || v >= quorlVariableTable.size)
    throw std::invalid_argument(std::string("quorl::") + op + ": no variable of index " +
                                std::to_string(v));
}

std::size_t nodesOf(Quorl_Edge e) {
  return static_cast<std::size_t>(Quorl_NodeNumber(e));
}

} // namespace detail

// --- Manager ---------------------------------------------------------------

Manager::Manager() : Manager(ManagerOptions()) {}

Manager::Manager(const ManagerOptions &options)
    : savedBlock_(quorlBlockSize), savedIte_(quorlIteCacheSize), savedEAx_(quorlEAxCacheSize) {
  quorlBlockSize = options.blockSize;
  quorlIteCacheSize = options.iteCacheSize;
  quorlEAxCacheSize = options.eaxCacheSize;
  Quorl_Init();
}

Manager::~Manager() {
  releaseTables();
  Quorl_Exit();
  quorlBlockSize = savedBlock_;
  quorlIteCacheSize = savedIte_;
  quorlEAxCacheSize = savedEAx_;
}

// --- Bdd -------------------------------------------------------------------

bool Bdd::is_true() const noexcept { return sameEdge(e_, quorl_termTrue); }
bool Bdd::is_false() const noexcept { return sameEdge(e_, quorl_termFalse); }
bool Bdd::is_const() const noexcept { return e_.p != nullptr && e_.p == quorl_termTrue.p; }

std::string Bdd::top_var_name() const {
  requireNode(*this, "Bdd::top_var_name");
  return Quorl_GetVariableName(e_);
}

int Bdd::top_order() const noexcept { return static_cast<int>(Quorl_GetVariableOrder(e_)); }

Bdd Bdd::high() const {
  requireNode(*this, "Bdd::high");
  return Bdd(detail::high(e_));
}

Bdd Bdd::low() const {
  requireNode(*this, "Bdd::low");
  return Bdd(detail::low(e_));
}

Bdd Bdd::operator~() const {
  requireNode(*this, "operator~");
  return Bdd(Quorl_NOT(e_));
}

Bdd Bdd::operator&(const Bdd &g) const {
  requireLive(*this, "operator&", "left operand");
  requireLive(g, "operator&", "right operand");
  return Bdd(Quorl_ITE(e_, g.e_, quorl_termFalse));
}

Bdd Bdd::operator|(const Bdd &g) const {
  requireLive(*this, "operator|", "left operand");
  requireLive(g, "operator|", "right operand");
  return Bdd(Quorl_ITE(e_, quorl_termTrue, g.e_));
}

Bdd Bdd::operator^(const Bdd &g) const {
  requireLive(*this, "operator^", "left operand");
  requireLive(g, "operator^", "right operand");
  return Bdd(Quorl_ITE(e_, Quorl_NOT(g.e_), g.e_));
}

Bdd Bdd::operator-(const Bdd &g) const {
  requireLive(*this, "operator-", "left operand");
  requireLive(g, "operator-", "right operand");
  return Bdd(Quorl_ITE(e_, Quorl_NOT(g.e_), quorl_termFalse));
}

Bdd Bdd::implies(const Bdd &g) const {
  requireLive(*this, "implies", "left operand");
  requireLive(g, "implies", "right operand");
  return Bdd(Quorl_ITE(e_, g.e_, quorl_termTrue));
}

Bdd Bdd::iff(const Bdd &g) const {
  requireLive(*this, "iff", "left operand");
  requireLive(g, "iff", "right operand");
  return Bdd(Quorl_ITE(e_, g.e_, Quorl_NOT(g.e_)));
}

bool Bdd::operator<(const Bdd &g) const noexcept {
  if (e_.p != g.e_.p) return std::less<const Quorl_Node *>()(e_.p, g.e_.p);
  return e_.mark < g.e_.mark;
}

namespace {

// f with variable v fixed, memoised by node (a complement commutes with the
// restriction, so the result for a marked edge is the marked result), in the
// persistent table of substitutions under the tag of the value and the key v,
// and in the exact memo of the call.
struct Restrictor {
  int32_t v, ord;
  unsigned char op;
  MemoTable &memo;
  CallMemo &call;

  Quorl_Edge run(Quorl_Edge e) {
    if (isConst(e) || topOrder(e) > ord) return e;
    if (e.p->v == v) return Quorl_TransferMark(op == kOpRestrict1 ? e.p->thenEdge : e.p->elseEdge, e.mark);
    Quorl_Edge node{e.p, 0}, r;
    if (memo.find(node, quorl_termNull, static_cast<uint32_t>(v), op, r) ||
        call.find(node, quorl_termNull, static_cast<uint32_t>(v), op, r))
      return Quorl_TransferMark(r, e.mark);
    Quorl_Edge lo = run(e.p->elseEdge);
    Quorl_Edge hi = run(e.p->thenEdge);
    r = Quorl_FoaNode(e.p->v, lo, hi);
    memo.store(node, quorl_termNull, static_cast<uint32_t>(v), op, r);
    call.store(node, quorl_termNull, static_cast<uint32_t>(v), op, r);
    return Quorl_TransferMark(r, e.mark);
  }
};

} // namespace

Bdd Bdd::restrict(int v, bool value) const {
  requireLive(*this, "Bdd::restrict");
  requireIndex(v, "Bdd::restrict");
  MemoTables &t = tables();
  CallScope scope(t.replaceCall);
  Restrictor r{v, orderOf(v), value ? kOpRestrict1 : kOpRestrict0, t.replace, t.replaceCall};
  return Bdd(r.run(e_));
}

Bdd Bdd::compose(int v, const Bdd &g) const {
  requireLive(*this, "Bdd::compose");
  requireLive(g, "Bdd::compose", "substituted function");
  requireIndex(v, "Bdd::compose");
  Bdd hi = restrict(v, true);
  Bdd lo = restrict(v, false);
  if (hi == lo) return hi;
  return Bdd(Quorl_ITE(g.e_, hi.e_, lo.e_));
}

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

std::size_t Bdd::node_count() const { return nodesOf(e_); }

// --- Constants and variables -------------------------------------------------

Bdd bdd_true() { return Bdd(quorl_termTrue); }
Bdd bdd_false() { return Bdd(quorl_termFalse); }

Bdd var(const std::string &name) {
  if (name == "1")
    throw std::invalid_argument("quorl::var: the name \"1\" belongs to the constant");
  if (name.find('\0') != std::string::npos)
    throw std::invalid_argument("quorl::var: a variable name cannot contain a NUL byte");
  return Bdd(Quorl_FoaTerminal(name.c_str()));
}

Bdd var(int index) {
  requireIndex(index, "var");
  return Bdd(quorlVariableTable.table[index].variable);
}

int var_index(const std::string &name) {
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

int num_vars() { return static_cast<int>(quorlVariableTable.size) - 1; }

std::vector<int> vars_in_order() {
  std::vector<int> vs;
  for (int i = 1; i < quorlVariableTable.size; ++i) vs.push_back(i);
  std::sort(vs.begin(), vs.end(), [](int a, int b) { return orderOf(a) < orderOf(b); });
  return vs;
}

Bdd ite(const Bdd &f, const Bdd &g, const Bdd &h) {
  requireLive(f, "ite", "condition");
  requireLive(g, "ite", "then operand");
  requireLive(h, "ite", "else operand");
  return Bdd(Quorl_ITE(f.edge(), g.edge(), h.edge()));
}

// --- Lifetime ------------------------------------------------------------------

void new_generation(std::initializer_list<Bdd> keep) {
  Quorl_IncCounter();
  for (const Bdd &f : keep)
    if (!f.is_null()) Quorl_Fresh(f.edge());
}

void new_generation(const std::vector<Bdd> &keep) {
  Quorl_IncCounter();
  for (const Bdd &f : keep)
    if (!f.is_null()) Quorl_Fresh(f.edge());
}

void new_generation(const std::vector<std::pair<std::string, Bdd>> &keep) {
  Quorl_IncCounter();
  for (const auto &nf : keep)
    if (!nf.second.is_null()) Quorl_Fresh(nf.second.edge());
}

void refresh(const Bdd &f) {
  requireNode(f, "refresh");
  Quorl_Fresh(f.edge());
}

void fortify(const Bdd &f) {
  requireNode(f, "fortify");
  Quorl_Fortify(f.edge());
}

void collect() { Quorl_Garbage(); }

} // namespace quorl
