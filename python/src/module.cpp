// The Python module quorl: quorl.BDD and quorl.Function over the C++ layer,
// with the interface of the dd package's autoref module.
#include "pyquorl.hpp"

#include <pybind11/stl.h>

#include <algorithm>
#include <unordered_map>

#include <unistd.h>

namespace pyquorl {

// The bare class name, without its module, for use in the type errors raised throughout the
// bindings.
std::string typeName(const py::handle &o) {
  return py::str(py::type::of(o).attr("__name__")).cast<std::string>();
}

// Checks the type before functionOf reads the object, so a wrong argument becomes a TypeError that
// names the operation and the parameter. The result is a reference, not a copy: the caller must
// keep the Python object alive while using it.
const Function &functionArg(const py::handle &o, const char *op, const char *what) {
  if (!isFunction(o.ptr()))
    throw py::type_error(std::string(op) + ": " + what + " must be a quorl.Function, not " + typeName(o));
  return functionOf(o.ptr());
}

long long intArg(const py::handle &value, const char *op, const char *name) {
  if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr()))
    throw py::type_error(std::string(op) + ": " + name + " must be an int, not " + typeName(value));
  int overflow = 0;
  long long v = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (overflow)
    throw std::overflow_error(std::string(op) + ": " + name + " is too " + (overflow > 0 ? "large" : "small"));
  return v;
}

int32_t int32Arg(const py::handle &value, const char *op, const char *name) {
  long long v = intArg(value, op, name);
  if (v < INT32_MIN || v > INT32_MAX)
    throw std::overflow_error(std::string(op) + ": " + name + " is too " + (v > 0 ? "large" : "small") +
                              " (" + std::to_string(v) + ")");
  return static_cast<int32_t>(v);
}

// The names go into a Python set, so their order in the vector is lost and a repeated name appears
// once.
py::set namesSet(const std::vector<std::string> &names) {
  py::set s;
  for (const std::string &n : names) s.add(py::str(n));
  return s;
}

// The regular node's cofactors (the then edge carries no mark, as in the
// dd package's succ); None for a constant.
py::object lowOf(const Function &u) {
  const quorl::Bdd &f = u.live();
  if (f.is_const()) return py::none();
  quorl::Bdd lo = f.low();
  // The cofactor is taken of the function, so a mark on the edge to the node shows up in it and
  // has to be undone. For ~x the low cofactor is true; negating it gives false, which is the low
  // successor of the plain node for x.
  return wrapLike(u, f.edge().mark ? ~lo : lo);
}

py::object highOf(const Function &u) {
  const quorl::Bdd &f = u.live();
  if (f.is_const()) return py::none();
  quorl::Bdd hi = f.high();
  // Same correction as in lowOf: for ~x the high cofactor is false and its negation true, the then
  // edge of the node for x.
  return wrapLike(u, f.edge().mark ? ~hi : hi);
}

namespace {

// Exact at any size: the int is made from the number's bytes (a decimal
// string would meet Python's limit on the digits of int(str)).
py::int_ bigToInt(const quorl::BigUint &n) {
  const std::vector<uint32_t> &d = n.digits();
  if (d.size() <= 2) return py::int_(n.to_uint64());
  std::string bytes(4 * d.size(), '\0');
  for (std::size_t i = 0; i < d.size(); ++i)
    for (int k = 0; k < 4; ++k) bytes[4 * i + k] = static_cast<char>(d[i] >> (8 * k));
  py::handle intType(reinterpret_cast<PyObject *>(&PyLong_Type));
  return intType.attr("from_bytes")(py::bytes(bytes), "little");
}

} // namespace

// --- Substitution and quantification -------------------------------------------------

// let: one simultaneous substitution; a bool puts a constant in the
// variable's place, a str another variable, a Function that function.
py::object let(const Function &u, const py::dict &definitions) {
  Space &s = *u.space;
  const quorl::Bdd &f = u.live();
  // Nothing to replace: the result is a new Function object on the same diagram.
  if (definitions.empty()) return wrapLike(u, f);
  // Pairs of variable index and replacement. They are all collected before anything is
  // substituted, so {"x": "y", "y": "x"} swaps the two variables instead of merging them, and a
  // bad entry raises before any diagram is built.
  std::vector<std::pair<int, quorl::Bdd>> map;
  for (auto [k, val] : definitions) {
    if (!py::isinstance<py::str>(k)) throw py::type_error("let: a variable name must be a str, not " + typeName(k));
    std::string name = k.cast<std::string>();
    int v = s.indexOf(name);
    if (py::isinstance<py::bool_>(val)) {
      map.emplace_back(v, quorl::constant(val.cast<bool>()));
    } else if (py::isinstance<py::str>(val)) {
      // The replacement name is looked up in the space of u, just like the key, so both must
      // belong to the same BDD object.
      map.emplace_back(v, s.var(val.cast<std::string>()));
    } else if (isFunction(val.ptr())) {
      const Function &g = functionOf(val.ptr());
      // A replacement function has to come from the same space as u, since the result is wrapped
      // as one of u's space.
      ofSpace(s, g, "let");
      map.emplace_back(v, g.live());
    } else {
      throw py::type_error("let: the value for \"" + name +
                           "\" must be a bool, a variable name or a quorl.Function, not " + typeName(val));
    }
  }
  return wrapLike(u, quorl::substitute(f, map));
}

// The variables are resolved to indices in u's own space, and the result gets the same owner as u.
// The flag picks the quantifier: true for universal, false for existential.
py::object quantify(const Function &u, const py::object &qvars, bool forall) {
  std::vector<int> vars = indicesOf(*u.space, qvars);
  const quorl::Bdd &f = u.live();
  return wrapLike(u, forall ? quorl::forall(f, vars) : quorl::exists(f, vars));
}

// Existential quantification of the conjunction of u and v. Both operands go to the library in one
// call, so no Function for u & v is made here on the way.
py::object andExists(const Function &u, const Function &v, const py::object &qvars) {
  sameSpace(u, v, "and_exists");
  std::vector<int> vars = indicesOf(*u.space, qvars);
  return wrapLike(u, quorl::and_exists(u.live(), v.live(), vars));
}

py::int_ count(const Function &u, const py::object &nvars) {
  const quorl::Bdd &f = u.live();
  py::int_ n = bigToInt(quorl::count(f));
  if (nvars.is_none()) return n;
  if (!py::isinstance<py::int_>(nvars) || py::isinstance<py::bool_>(nvars))
    throw py::type_error("count: nvars must be an int, not " + typeName(nvars));
  py::int_ want = nvars.cast<py::int_>();
  if (want > py::int_(INT32_MAX))
    throw std::overflow_error("count: nvars is too large (at most " + std::to_string(INT32_MAX) + ")");
  const std::size_t support = quorl::support(f).size();
  if (want < py::int_(support))
    throw std::invalid_argument("count: nvars = " + py::str(want).cast<std::string>() +
                                " is less than the " + std::to_string(support) +
                                " variables the function depends on");
  py::object shift = want - py::int_(support);
  PyObject *r = PyNumber_Lshift(n.ptr(), shift.ptr());
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::int_>(r);
}

// Takes a single step of the iterator behind pick_iter, so both treat care_vars alike. When there
// is no first assignment the iterator's stop_iteration is turned into None instead of reaching
// Python.
py::object pick(const Function &u, const py::object &careVars) {
  PickIterator it(u.owner, u.space, u.live(), careVars);
  try {
    return it.next();
  } catch (const py::stop_iteration &) {
    return py::none();
  }
}

Space &spaceOf(const py::object &self) {
  if (inSignalHandler) refuseInSignalHandler();
  return *self.cast<BDD &>().space;
}

namespace {

// --- Operators of apply -------------------------------------------------------------

enum class Op { Not, And, Or, Xor, Implies, Equiv, Diff, Ite };

// The arity counts the operand u too: 1 for negation, 3 for ite.
struct OpInfo {
  Op op;
  int arity;
};

// Maps each accepted spelling, word or symbol, to its operator. The table is built on the first
// call and shared, unchanged, by the later ones.
const std::unordered_map<std::string, OpInfo> &operators() {
  static const std::unordered_map<std::string, OpInfo> ops = {
      {"not", {Op::Not, 1}},     {"!", {Op::Not, 1}},       {"~", {Op::Not, 1}},
      {"and", {Op::And, 2}},     {"/\\", {Op::And, 2}},     {"&", {Op::And, 2}},
      {"&&", {Op::And, 2}},      {"or", {Op::Or, 2}},       {"\\/", {Op::Or, 2}},
      {"|", {Op::Or, 2}},        {"||", {Op::Or, 2}},       {"xor", {Op::Xor, 2}},
      {"#", {Op::Xor, 2}},       {"^", {Op::Xor, 2}},       {"implies", {Op::Implies, 2}},
      {"=>", {Op::Implies, 2}},  {"->", {Op::Implies, 2}},  {"equiv", {Op::Equiv, 2}},
      {"<=>", {Op::Equiv, 2}},   {"<->", {Op::Equiv, 2}},   {"diff", {Op::Diff, 2}},
      {"-", {Op::Diff, 2}},      {"ite", {Op::Ite, 3}},
  };
  return ops;
}

} // namespace

py::object apply(const std::string &name, const py::object &u, const py::object &v,
                 const py::object &w) {
  auto it = operators().find(name);
  if (it == operators().end()) throw std::invalid_argument("apply: unknown operator \"" + name + "\"");
  // u is a required argument and counts as one; v and w count when they are not None.
  const int given = 1 + !v.is_none() + !w.is_none();
  // The number alone does not show which slot is filled: apply("and", u, None, w) gives 1 + 0 + 1
  // = 2, the right arity with the second operand in the wrong place. Hence the extra test on w for
  // binary operators. For arities 1 and 3 the number settles it.
  if (given != it->second.arity || (it->second.arity == 2 && !w.is_none()))
    throw std::invalid_argument("apply: operator \"" + name + "\" takes " +
                                std::to_string(it->second.arity) + " operand" +
                                (it->second.arity == 1 ? "" : "s") + ", given " + std::to_string(given));
  const Function &a = functionArg(u, "apply", "u");
  const quorl::Bdd &f = a.live();
  // Negation has to return before v is examined, because v is None here and functionArg would
  // reject it.
  if (it->second.op == Op::Not) return wrapLike(a, ~f);
  const Function &b = functionArg(v, "apply", "v");
  sameSpace(a, b, "apply");
  const quorl::Bdd &g = b.live();
  switch (it->second.op) {
  case Op::And: return wrapLike(a, f & g);
  case Op::Or: return wrapLike(a, f | g);
  case Op::Xor: return wrapLike(a, f ^ g);
  case Op::Implies: return wrapLike(a, f.implies(g));
  case Op::Equiv: return wrapLike(a, f.iff(g));
  case Op::Diff: return wrapLike(a, f - g);
  // Only ite gets here: Not has returned above and the other operators have their own case. The
  // arity test has made sure that w was given.
  default: {
    const Function &c = functionArg(w, "apply", "w");
    sameSpace(a, c, "apply");
    return wrapLike(a, quorl::ite(f, g, c.live()));
  }
  }
}

namespace {

// Builds a conjunction of literals. A dict gives each variable its sign, so {"x": True, "y":
// False} yields x & ~y; any other accepted collection of names yields positive literals, so ["x",
// "y"] is x & y.
quorl::Bdd cubeOf(Space &s, const py::object &dvars) {
  quorl::Cube lits;
  if (py::isinstance<py::dict>(dvars)) {
    for (auto [k, val] : dvars.cast<py::dict>()) {
      if (!py::isinstance<py::str>(k)) throw py::type_error("cube: a variable name must be a str, not " + typeName(k));
      // Integers are refused too, so {"x": 1} raises a TypeError rather than being read as true.
      if (!py::isinstance<py::bool_>(val))
        throw py::type_error("cube: the value for \"" + k.cast<std::string>() + "\" must be a bool, not " +
                             typeName(val));
      lits.emplace_back(s.indexOf(k.cast<std::string>()), val.cast<bool>());
    }
  } else {
    for (int v : indicesOf(s, dvars)) lits.emplace_back(v, true);
  }
  return quorl::cube(lits);
}

// The function that is high where var is true and low where it is false. Both must belong to this
// object's space and start strictly below var.
py::object findOrAdd(const py::object &self, const std::string &var, const Function &low,
                     const Function &high) {
  Space &s = spaceOf(self);
  ofSpace(s, low, "find_or_add");
  ofSpace(s, high, "find_or_add");
  const int32_t level = s.levelOf(var);
  // Levels grow downwards from 0 at the top. With var at level 2, an operand whose top variable is
  // at level 2 is refused and one at level 3 accepted. This keeps var above everything in low and
  // high, so the ite below can put it on top without restructuring them.
  if (s.levelOfFunction(low.live()) <= level || s.levelOfFunction(high.live()) <= level)
    throw std::invalid_argument("find_or_add: low and high must lie below the level " +
                                std::to_string(level) + " of \"" + var + "\"");
  // When low and high are the same function the result is that function, with no node for var, as
  // a reduced diagram has no redundant tests.
  return wrap(self, &s, quorl::ite(s.var(var), high.f, low.f));
}

// Carries a function over to another BDD object by matching variable names. The spaces share one
// manager, so replacing each variable by its namesake in the target is enough; no separate
// transfer of nodes takes place.
py::object copyTo(const Function &u, const py::object &other) {
  if (!py::isinstance<BDD>(other)) throw py::type_error("copy: other must be a quorl.BDD, not " + typeName(other));
  Space &to = spaceOf(other);
  const quorl::Bdd &f = u.live();
  // Source and target are the same space, so no renaming is needed and the diagram is reused.
  if (&to == u.space) return wrapLike(u, f);
  std::vector<std::pair<int, quorl::Bdd>> map;
  // Only the variables the function depends on are needed in the target; others declared in the
  // source may be absent there.
  for (int v : quorl::support(f)) {
    const std::string &name = u.space->nameOf(v);
    if (!to.has(name))
      throw UnknownVariable("copy: variable \"" + name + "\" is not declared in the target BDD");
    map.emplace_back(v, to.var(name));
  }
  // The result belongs to the target, so it is wrapped with other as its owner and not like u.
  return wrap(other, &to, quorl::substitute(f, map));
}

// rename of image and preimage: a dict of variable names to variable names.
std::vector<std::pair<int, quorl::Bdd>> renaming(Space &s, const py::object &rename, const char *op) {
  if (!py::isinstance<py::dict>(rename))
    throw py::type_error(std::string(op) + ": rename must be a dict of variable names, not " + typeName(rename));
  std::vector<std::pair<int, quorl::Bdd>> map;
  for (auto [k, v] : rename.cast<py::dict>()) {
    if (!py::isinstance<py::str>(k) || !py::isinstance<py::str>(v))
      throw py::type_error(std::string(op) + ": rename must map variable names to variable names");
    map.emplace_back(s.indexOf(k.cast<std::string>()), s.var(v.cast<std::string>()));
  }
  return map;
}

// image: the successors of source under trans, renamed (dd's image):
// exist qvars (trans & source) with rename applied after.
py::object image(const Function &trans, const Function &source, const py::object &rename,
                 const py::object &qvars, bool forall) {
  sameSpace(trans, source, "image");
  Space &s = *trans.space;
  std::vector<int> q = indicesOf(s, qvars);
  auto map = renaming(s, rename, "image");
  if (!forall) return wrapLike(trans, quorl::and_exists_substitute(trans.live(), source.live(), q, map));
  return wrapLike(trans, quorl::substitute(quorl::forall(trans.live() & source.live(), q), map));
}

// preimage: the predecessors of target under trans (dd's preimage): rename
// applied to target first, then exist qvars (trans & target).
py::object preimage(const Function &trans, const Function &target, const py::object &rename,
                    const py::object &qvars, bool forall) {
  sameSpace(trans, target, "preimage");
  Space &s = *trans.space;
  std::vector<int> q = indicesOf(s, qvars);
  quorl::Bdd t = quorl::substitute(target.live(), renaming(s, rename, "preimage"));
  if (!forall) return wrapLike(trans, quorl::and_exists(trans.live(), t, q));
  return wrapLike(trans, quorl::forall(trans.live() & t, q));
}

// _add_int: the function whose int() is i. The number must be that of a
// node in use of this space (found among the nodes of the unique table, so
// that no number can make the module read memory that is not a node).
py::object addInt(const py::object &self, const py::object &number) {
  Space &s = spaceOf(self);
  long long i = intArg(number, "_add_int", "the number");
  const unsigned char mark = i < 0;
  const unsigned long long id = i < 0 ? 0ull - static_cast<unsigned long long>(i) : static_cast<unsigned long long>(i);
  if (id == 1) return wrap(self, &s, mark ? quorl::bdd_false() : quorl::bdd_true());
  const Quorl_NodeTable &nt = quorlNodeTable;
  for (int32_t h = 1; id > 1 && h < nt.size; ++h)
    for (Quorl_Node *n = nt.table[h]; n; n = n->next)
      if ((reinterpret_cast<std::uintptr_t>(n) >> 3) == id && s.owns(n->v))
        return wrap(self, &s, quorl::Bdd(Quorl_Edge{n, mark}));
  throw std::invalid_argument("_add_int: " + std::to_string(i) + " is not the number of a node of this BDD");
}

// assert_consistent: the library's invariants and this space's own.
void assertConsistent(const py::object &self) {
  Space &s = spaceOf(self);
  std::string why;
  if (const char *v = Quorl_CheckInvariants()) why = v;
  for (Space::Link *l = s.functions.next; why.empty() && l != &s.functions; l = l->next) {
    const quorl::Bdd &f = static_cast<Function *>(l)->f;
    if (f.is_null() || !f.is_valid()) why = "a live function's diagram is not in use";
    else if (static_cast<Function *>(l)->space != &s) why = "a function in the list of another BDD";
    else
      for (int v : quorl::support(f))
        if (!s.owns(v)) why = "a function depends on a variable of another BDD";
  }
  std::vector<bool> taken(s.vars.size(), false);
  for (std::size_t p = 0; why.empty() && p < s.vars.size(); ++p) {
    const int32_t level = s.levelOfIndex(s.vars[p].index);
    if (level < 0 || level >= s.numVars() || taken[static_cast<std::size_t>(level)])
      why = "the variable \"" + s.vars[p].name + "\" has no level of its own";
    else taken[static_cast<std::size_t>(level)] = true;
  }
  if (!why.empty()) {
    PyErr_SetString(PyExc_AssertionError, ("assert_consistent: " + why).c_str());
    throw py::error_already_set();
  }
}

// --- The manager's state ---------------------------------------------------------------

std::size_t nodesInUse(Space &s) {
  std::vector<quorl::Bdd> fs;
  fs.reserve(s.liveFunctions);
  // The functions of a space form a circular list whose head, s.functions, is a bare link and not
  // a Function. The walk must stop at the head before the cast. Each Bdd is copied into the
  // vector, and the cost grows with the number of live functions.
  for (Space::Link *l = s.functions.next; l != &s.functions; l = l->next)
    fs.push_back(static_cast<Function *>(l)->f);
  return quorl::node_count(fs);
}

py::dict statistics(const py::object &self) {
  Space &s = spaceOf(self);
  py::dict d;
  d["n_vars"] = s.numVars();
  d["n_nodes"] = nodesInUse(s);
  d["n_functions"] = s.liveFunctions;
  d["total_nodes"] = quorlNodeTable.num;
  d["peak_nodes"] = quorlNodeTable.max;
  d["node_records"] = quorlNodeTable.generated;
  d["unique_size"] = quorlNodeTable.size;
  d["n_collections"] = quorlNodeTable.garbage;
  // The table that does the work is the C++ layer's (the operators,
  // quantification, substitution); the ITE table serves ite alone.
  const quorl::TableStats t = quorl::table_stats();
  d["cache_size"] = t.entries;
  d["cache_lookups"] = t.lookups;
  d["cache_hits"] = t.hits;
  d["ite_cache_size"] = quorlIteCache.size;
  d["ite_cache_lookups"] = quorlIteCache.search;
  d["ite_cache_hits"] = quorlIteCache.find;
  quorl::ReorderStats r = quorl::reorder_stats();
  d["n_reorderings"] = r.reorderings;
  d["reordering_time"] = r.seconds;
  return d;
}

// A snapshot: the levels are looked up at the time of the call, and a dict obtained earlier does
// not follow a later reordering or insertion.
py::dict varsOf(const py::object &self) {
  Space &s = spaceOf(self);
  py::dict d;
  for (const Space::Var &v : s.vars) d[py::str(v.name)] = s.levelOfIndex(v.index);
  return d;
}

void declareAll(const py::object &self, const py::args &names) {
  Space &s = spaceOf(self);
  for (py::handle n : names) {
    if (!py::isinstance<py::str>(n)) throw py::type_error("declare: a variable name must be a str, not " + typeName(n));
    // Names are declared as they are reached, so in declare("x", 3) the variable x stays declared
    // although the call ends in a TypeError.
    s.declare(n.cast<std::string>());
  }
}

int32_t addVar(const py::object &self, const std::string &name, const py::object &level) {
  Space &s = spaceOf(self);
  if (s.has(name)) {
    int32_t now = s.levelOf(name);
    if (!level.is_none() && intArg(level, "add_var", "level") != now)
      throw std::invalid_argument("add_var: \"" + name + "\" is already at level " + std::to_string(now) +
                                  ", not " + std::to_string(intArg(level, "add_var", "level")));
    return now;
  }
  if (level.is_none()) {
    s.declare(name);
  } else {
    long long l = intArg(level, "add_var", "level");
    if (l < 0 || l > s.numVars())
      throw std::invalid_argument("add_var: level " + std::to_string(l) + " is outside 0 to " +
                                  std::to_string(s.numVars()));
    s.declareAt(name, static_cast<int32_t>(l));
  }
  return s.levelOf(name);
}

// The shared manager's options: the ones before the call.
py::dict managerOptions(const py::kwargs &changes) {
  Shared &sh = shared();
  quorl::ManagerOptions &o = sh.settings.options;
  py::dict before;
  before["block_size"] = o.blockSize;
  before["ite_cache_size"] = o.iteCacheSize;
  before["collect_minimum"] = o.collectMinimum;
  before["max_bytes"] = o.maxBytes;
  if (changes.empty()) return before;
  if (sh.liveSpaces > 0)
    throw std::runtime_error("manager_options: the options can change only while no quorl.BDD object exists (" +
                             std::to_string(sh.liveSpaces) + " do)");
  quorl::ManagerOptions next = o;
  for (auto [k, val] : changes) {
    std::string key = k.cast<std::string>();
    long long n = intArg(val, "manager_options", key.c_str());
    auto within = [&](long long lo, long long hi) {
      if (n < lo || n > hi)
        throw std::invalid_argument("manager_options: " + key + " must be between " + std::to_string(lo) +
                                    " and " + std::to_string(hi) + ", not " + std::to_string(n));
      return static_cast<int32_t>(n);
    };
    // The table sizes as the C++ layer takes them (up to 2^30).
    constexpr long long kMaxSize = 1 << 30;
    if (key == "block_size") next.blockSize = std::min<int32_t>(Quorl_NextPrime(within(2, kMaxSize)), kMaxSize);
    else if (key == "ite_cache_size") next.iteCacheSize = std::min<int32_t>(Quorl_NextPrime(within(1, kMaxSize)), kMaxSize);
    else if (key == "collect_minimum") next.collectMinimum = within(0, INT32_MAX);
    else if (key == "max_bytes") {
      if (n < 0) throw std::invalid_argument("manager_options: max_bytes cannot be negative, not " + std::to_string(n));
      next.maxBytes = n;
    }
    else throw std::invalid_argument("manager_options: unknown option \"" + key + "\"");
  }
  // The start-up allocation must fit, or the library would end the process.
  std::string why = startupRefusal(next);
  if (!why.empty()) throw std::invalid_argument("manager_options: " + why);
  o = next;
  return before;
}

// reorder(order=None): sifting, or the given order of this space's variables.
void reorder(const py::object &self, const py::object &order) {
  Space &s = spaceOf(self);
  if (order.is_none()) {
    quorl::reorder(quorl::ReorderMethod::Sift);
    return;
  }
  if (!py::isinstance<py::dict>(order))
    throw py::type_error("reorder: order must be a dict of variable names to levels, not " + typeName(order));
  std::vector<std::size_t> byLevel(s.vars.size(), SIZE_MAX);
  for (auto [k, l] : order.cast<py::dict>()) {
    if (!py::isinstance<py::str>(k)) throw py::type_error("reorder: a variable name must be a str, not " + typeName(k));
    std::size_t p = s.position(k.cast<std::string>());
    int overflow = 0;
    long long level = PyLong_Check(l.ptr()) && !PyBool_Check(l.ptr())
                          ? PyLong_AsLongLongAndOverflow(l.ptr(), &overflow) : -1;
    if (overflow) level = -1;
    if (level < 0 || level >= static_cast<long long>(byLevel.size()) || byLevel[level] != SIZE_MAX)
      throw std::invalid_argument("reorder: the order must give every variable one of the levels 0 to " +
                                  std::to_string(byLevel.size() - 1) + ", each once");
    byLevel[level] = p;
  }
  if (order.cast<py::dict>().size() != byLevel.size())
    throw std::invalid_argument("reorder: the order must give every variable one of the levels 0 to " +
                                std::to_string(byLevel.size() - 1) + ", each once");
  s.setOrder(byLevel);
}

// configure: the settings of the running shared manager, as they were
// before the call.
py::dict configure(const py::kwargs &changes) {
  Running &r = shared().running;
  py::dict before;
  before["reordering"] = r.reordering;
  before["reordering_threshold"] = r.reorderingThreshold;
  before["max_nodes"] = r.maxNodes;
  before["max_seconds"] = r.maxSeconds;
  Running next = r;
  for (auto [k, val] : changes) {
    std::string key = k.cast<std::string>();
    const bool number = (py::isinstance<py::int_>(val) || py::isinstance<py::float_>(val)) &&
                        !py::isinstance<py::bool_>(val);
    if (key != "reordering" && key != "reordering_threshold" && key != "max_nodes" && key != "max_seconds")
      throw std::invalid_argument("configure: unknown setting \"" + key + "\"");
    if (key == "reordering") {
      if (!py::isinstance<py::bool_>(val)) throw py::type_error("configure: reordering must be a bool, not " + typeName(val));
      next.reordering = val.cast<bool>();
    } else if (key == "reordering_threshold") {
      long long n = intArg(val, "configure", "reordering_threshold");
      if (n < 1 || n > INT32_MAX)
        throw std::invalid_argument("configure: reordering_threshold must be between 1 and " +
                                    std::to_string(INT32_MAX) + ", not " + std::to_string(n));
      next.reorderingThreshold = static_cast<int32_t>(n);
    } else if (key == "max_nodes") {
      long long n = intArg(val, "configure", "max_nodes");
      if (n < 0) throw std::invalid_argument("configure: max_nodes must be 0 (no budget) or more, not " + std::to_string(n));
      next.maxNodes = n;
    } else {
      if (!number) throw py::type_error("configure: max_seconds must be a number, not " + typeName(val));
      double t = PyFloat_AsDouble(val.ptr()); // OverflowError for a huge int
      if (t == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        throw std::overflow_error("configure: max_seconds is too large");
      }
      if (!(t >= 0)) throw std::invalid_argument("configure: max_seconds must be 0 (no budget) or more");
      next.maxSeconds = t;
    }
  }
  if (!changes.empty()) {
    quorl::set_budgets(next.maxNodes, next.maxSeconds);
    if (next.reordering != r.reordering || next.reorderingThreshold != r.reorderingThreshold)
      quorl::set_auto_reorder(next.reordering ? quorl::ReorderMethod::Sift : quorl::ReorderMethod::None,
                              next.reorderingThreshold);
    r = next;
  }
  return before;
}

// Serves as both str and repr. It counts the nodes of this space by walking its functions, so
// printing a BDD object with many functions takes time in proportion.
std::string describe(const py::object &self) {
  Space &s = spaceOf(self);
  return "quorl.BDD: " + std::to_string(s.numVars()) + " variables, " + std::to_string(nodesInUse(s)) +
         " nodes in " + std::to_string(s.liveFunctions) + " functions (the shared manager: " +
         std::to_string(quorlNodeTable.num) + " nodes in use)";
}

// --- Exceptions ---------------------------------------------------------------------------

PyObject *unknownVariableError = nullptr;
// The exception types are created in registerExceptions and used later by the translator. That
// lambda captures nothing, as pybind11 takes a plain function pointer, so it reaches them through
// these globals.
PyObject *parseError = nullptr;
PyObject *resourceExhausted = nullptr;

void registerExceptions(py::module_ &m) {
  py::object bases = py::make_tuple(py::handle(PyExc_ValueError), py::handle(PyExc_KeyError));
  unknownVariableError = PyErr_NewExceptionWithDoc(
      "quorl.UnknownVariableError",
      "A name that is not a declared variable of the BDD object.\n\n"
      "Both a ValueError (what the dd package raises) and a KeyError, so that\n"
      "either ``except`` clause catches it. ``str(e)`` is the message.",
      bases.ptr(), nullptr);
  // KeyError would print the message as a repr; keep it plain.
  py::handle(unknownVariableError)
      .attr("__str__") = py::module_::import("builtins").attr("BaseException").attr("__str__");
  m.add_object("UnknownVariableError", py::handle(unknownVariableError));

  parseError = PyErr_NewExceptionWithDoc(
      "quorl.ParseError",
      "A syntax error in an expression given to add_expr (a ValueError).\n\n"
      "``position`` is the offset in the text (0 for its first character) where\n"
      "the fault was found; the message names it and shows the text with a caret.",
      PyExc_ValueError, nullptr);
  m.add_object("ParseError", py::handle(parseError));

  resourceExhausted = PyErr_NewExceptionWithDoc(
      "quorl.ResourceExhausted",
      "A budget set with configure(max_nodes=..., max_seconds=...) is spent (a\n"
      "RuntimeError). ``budget`` is 'nodes' or 'time', ``used`` and ``limit`` the\n"
      "nodes in use or the seconds. The manager stays usable and every function\n"
      "keeps its diagram; a spent time budget stops every operation that makes\n"
      "nodes until configure sets a new one.",
      PyExc_RuntimeError, nullptr);
  m.add_object("ResourceExhausted", py::handle(resourceExhausted));

  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const UnknownVariable &e) {
      PyErr_SetString(unknownVariableError, e.what());
    } catch (const ParseFault &e) {
      py::object err = py::handle(parseError)(e.what());
      err.attr("position") = e.position;
      PyErr_SetObject(parseError, err.ptr());
    } catch (const quorl::Interrupted &e) {
      PyErr_SetString(PyExc_KeyboardInterrupt, e.what());
    } catch (const quorl::ResourceExhausted &e) {
      py::object err = py::handle(resourceExhausted)(e.what());
      err.attr("budget") = e.budget() == quorl::ResourceExhausted::Budget::Nodes    ? "nodes"
                           : e.budget() == quorl::ResourceExhausted::Budget::Memory ? "memory"
                                                                                    : "time";
      err.attr("used") = e.used();
      err.attr("limit") = e.limit();
      PyErr_SetObject(resourceExhausted, err.ptr());
    }
  });
}

} // namespace

} // namespace pyquorl

#include "docs.hpp"

namespace pyquorl {
namespace {

// BDD(levels=None): the variables declared in the order of their levels.
std::unique_ptr<BDD> makeBDD(const py::object &levels) {
  auto b = std::make_unique<BDD>();
  if (levels.is_none()) return b;
  std::vector<std::pair<int32_t, std::string>> byLevel;
  if (!py::isinstance<py::dict>(levels))
    throw py::type_error("BDD: levels must be a dict of variable names to levels, not " + typeName(levels));
  for (auto [k, l] : levels.cast<py::dict>()) {
    if (!py::isinstance<py::str>(k)) throw py::type_error("BDD: a variable name must be a str, not " + typeName(k));
    byLevel.emplace_back(int32Arg(l, "BDD", "a level"), k.cast<std::string>());
  }
  std::sort(byLevel.begin(), byLevel.end());
  for (std::size_t i = 0; i < byLevel.size(); ++i)
    if (byLevel[i].first != static_cast<int32_t>(i))
      throw std::invalid_argument("BDD: the levels must be 0 to " + std::to_string(byLevel.size() - 1) +
                                  ", each once");
  for (const auto &[l, name] : byLevel) b->space->declare(name);
  return b;
}

void bindVariables(py::class_<BDD> &cls);
void bindOperations(py::class_<BDD> &cls);
void bindManagerMethods(py::class_<BDD> &cls);

// Creates the Python class and lets each helper add its group of methods to the same class object.
void bindBDD(py::module_ &m) {
  // Final: a subclass could hold its functions in its __dict__, a cycle
  // through quorl.Function objects, which take no part in Python's cycle
  // collection.
  py::class_<BDD> cls(m, "BDD", doc::BDD, py::is_final());
  // The factory returns a unique_ptr, whose ownership passes to the new Python object.
  cls.def(py::init(&makeBDD), py::arg("levels") = py::none());
  bindVariables(cls);
  bindOperations(cls);
  bindManagerMethods(cls);
  addFastMethods(cls); // var, true, false, ite, apply
}

// Variables, levels and the structure of diagrams.
void bindVariables(py::class_<BDD> &cls) {
  cls.def("declare", &declareAll, doc::declare)
      .def("add_var", &addVar, py::arg("var"), py::arg("level") = py::none(), doc::add_var)
      .def_property_readonly("vars", &varsOf, doc::vars)
      .def_property_readonly("var_levels", &varsOf, doc::var_levels)
      .def("level_of_var", [](const py::object &self, const std::string &name) {
             return spaceOf(self).levelOf(name);
           }, py::arg("var"), doc::level_of_var)
      .def("var_at_level", [](const py::object &self, const py::object &level) {
             long long l = intArg(level, "var_at_level", "level");
             Space &s = spaceOf(self);
             return s.varAtLevel(l < 0 || l > s.numVars() ? (l < 0 ? -1 : s.numVars()) : static_cast<int32_t>(l));
           }, py::arg("level"), doc::var_at_level)
      .def("succ", [](const py::object &self, const Function &u) {
             Space &s = spaceOf(self);
             ofSpace(s, u, "succ");
             return py::make_tuple(s.levelOfFunction(u.live()), lowOf(u), highOf(u));
           }, py::arg("u"), doc::succ)
      .def("find_or_add", &findOrAdd, py::arg("var"), py::arg("low"), py::arg("high"), doc::find_or_add)
      .def("add_expr", [](const py::object &self, const std::string &expr) {
             Space &s = spaceOf(self);
             return wrap(self, &s, parseExpr(s, expr));
           }, py::arg("expr"), doc::add_expr)
      .def("to_expr", [](const py::object &self, const Function &u) {
             Space &s = spaceOf(self);
             ofSpace(s, u, "to_expr");
             return toExpr(s, u.live());
           }, py::arg("u"), doc::to_expr)
      .def("to_infix", [](const py::object &self, const Function &u) {
             Space &s = spaceOf(self);
             ofSpace(s, u, "to_infix");
             return toExpr(s, u.live(), true);
           }, py::arg("u"), doc::to_infix)
      .def("support", [](const py::object &self, const Function &u, bool asLevels) -> py::set {
             Space &s = spaceOf(self);
             ofSpace(s, u, "support");
             if (!asLevels) return namesSet(supportNames(s, u.live()));
             py::set levels;
             for (int v : quorl::support(u.live())) levels.add(py::int_(s.levelOfIndex(v)));
             return levels;
           }, py::arg("u"), py::arg("as_levels") = false, doc::support)
;
}

// Substitution, quantification, counting and assignments.
void bindOperations(py::class_<BDD> &cls) {
  // The functions behind these methods work in the space of u and never see self. The ofSpace
  // check in each wrapper is what ties the call to the object it was made on.
  cls.def("let", [](const py::object &self, const py::dict &definitions, const Function &u) {
             ofSpace(spaceOf(self), u, "let");
             return let(u, definitions);
           }, py::arg("definitions"), py::arg("u"), doc::let)
      .def("exist", [](const py::object &self, const py::object &qvars, const Function &u) {
             ofSpace(spaceOf(self), u, "exist");
             return quantify(u, qvars, false);
           }, py::arg("qvars"), py::arg("u"), doc::exist)
      .def("forall", [](const py::object &self, const py::object &qvars, const Function &u) {
             ofSpace(spaceOf(self), u, "forall");
             return quantify(u, qvars, true);
           }, py::arg("qvars"), py::arg("u"), doc::forall)
      .def("quantify", [](const py::object &self, const Function &u, const py::object &qvars, bool forall) {
             ofSpace(spaceOf(self), u, "quantify");
             return quantify(u, qvars, forall);
           }, py::arg("u"), py::arg("qvars"), py::arg("forall") = false, doc::quantify)
      .def("and_exists", [](const py::object &self, const Function &u, const Function &v, const py::object &qvars) {
             // Checking u is enough here, since andExists itself compares the space of v with that
             // of u.
             ofSpace(spaceOf(self), u, "and_exists");
             return andExists(u, v, qvars);
           }, py::arg("u"), py::arg("v"), py::arg("qvars"), doc::and_exists)
      .def("cube", [](const py::object &self, const py::object &dvars) {
             Space &s = spaceOf(self);
             return wrap(self, &s, cubeOf(s, dvars));
           }, py::arg("dvars"), doc::cube)
      .def("copy", [](const py::object &self, const Function &u, const py::object &other) {
             // Here self is the source, to which u must belong; the target is other.
             ofSpace(spaceOf(self), u, "copy");
             return copyTo(u, other);
           }, py::arg("u"), py::arg("other"), doc::copy)
      .def("count", [](const py::object &self, const Function &u, const py::object &nvars) {
             ofSpace(spaceOf(self), u, "count");
             return count(u, nvars);
           }, py::arg("u"), py::arg("nvars") = py::none(), doc::count)
      .def("pick", [](const py::object &self, const Function &u, const py::object &careVars) {
             ofSpace(spaceOf(self), u, "pick");
             return pick(u, careVars);
           }, py::arg("u"), py::arg("care_vars") = py::none(), doc::pick)
      .def("pick_iter", [](const py::object &self, const Function &u, const py::object &careVars) {
             ofSpace(spaceOf(self), u, "pick_iter");
             // The iterator is given the owner, the space and the diagram rather than the Function
             // object u.
             return PickIterator(u.owner, u.space, u.live(), careVars);
           }, py::arg("u"), py::arg("care_vars") = py::none(), doc::pick_iter)
;
}

// Files, reordering, settings and the counts of the manager.
void bindManagerMethods(py::class_<BDD> &cls) {
  cls.def("dump", [](const py::object &self, const py::object &filename, const py::object &roots,
                      const py::object &filetype) { dump(spaceOf(self), filename, roots, filetype); },
           py::arg("filename"), py::arg("roots") = py::none(), py::arg("filetype") = py::none(), doc::dump)
      .def("load", [](const py::object &self, const py::object &filename) {
             return load(self, spaceOf(self), filename);
           }, py::arg("filename"), doc::load)
      .def("reorder", &reorder, py::arg("order") = py::none(), doc::reorder)
      .def("configure", [](const py::object &, const py::kwargs &changes) { return configure(changes); },
           doc::configure)
      .def("collect_garbage", [](const py::object &) {
             quorl::new_generation();
             quorl::collect();
           }, doc::collect_garbage)
      .def("statistics", &statistics, doc::statistics)
      .def("__len__", [](const py::object &self) { return nodesInUse(spaceOf(self)); }, doc::len)
      .def("__contains__", [](const py::object &self, const py::object &u) {
             ofSpace(spaceOf(self), functionArg(u, "in", "the left operand"), "in");
             return true;
           }, doc::contains)
      .def("incref", [](const py::object &self, const Function &u) { ofSpace(spaceOf(self), u, "incref"); },
           py::arg("u"), doc::incref)
      .def("decref", [](const py::object &self, const Function &u) { ofSpace(spaceOf(self), u, "decref"); },
           py::arg("u"), doc::decref)
      .def("assert_consistent", &assertConsistent, doc::assert_consistent)
      .def("_add_int", &addInt, py::arg("i"), doc::add_int)
      .def("__str__", &describe)
      .def("__repr__", &describe);
}

void bindModuleFunctions(py::module_ &m) {
  py::class_<PickIterator>(m, "_PickIterator", "The iterator that BDD.pick_iter returns.")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &PickIterator::next);
  m.def("and_exists", [](const Function &u, const Function &v, const py::object &qvars) {
          return andExists(u, v, qvars);
        }, py::arg("u"), py::arg("v"), py::arg("qvars"), doc::m_and_exists);
  m.def("copy_vars", [](const py::object &source, const py::object &target) {
          Space &from = spaceOf(source);
          Space &to = spaceOf(target);
          for (std::int32_t i : from.indicesByLevel()) to.declare(from.nameOf(i));
        }, py::arg("source"), py::arg("target"), doc::m_copy_vars);
  m.def("count_nodes", [](const py::iterable &functions) {
          std::vector<quorl::Bdd> fs;
          const Function *first = nullptr;
          for (py::handle o : functions) {
            const Function &u = functionArg(o, "count_nodes", "every element");
            if (first) sameSpace(*first, u, "count_nodes");
            first = &u;
            fs.push_back(u.live());
          }
          return quorl::node_count(fs);
        }, py::arg("functions"), doc::m_count_nodes);
  m.def("manager_options", &managerOptions, doc::m_manager_options);
  m.def("image", &image, py::arg("trans"), py::arg("source"), py::arg("rename"), py::arg("qvars"),
        py::arg("forall") = false, doc::m_image);
  m.def("preimage", &preimage, py::arg("trans"), py::arg("target"), py::arg("rename"), py::arg("qvars"),
        py::arg("forall") = false, doc::m_preimage);
  m.def("copy_bdd", [](const Function &u, const py::object &target) { return copyTo(u, target); },
        py::arg("u"), py::arg("target"), doc::m_copy_bdd);
  m.def("reorder", [](const py::object &bdd, const py::object &order) {
          if (!py::isinstance<BDD>(bdd)) throw py::type_error("reorder: bdd must be a quorl.BDD, not " + typeName(bdd));
          reorder(bdd, order);
        }, py::arg("bdd"), py::arg("order") = py::none(), doc::m_reorder);
}

} // namespace
} // namespace pyquorl

PYBIND11_MODULE(quorl, m) {
  using namespace pyquorl;
  m.doc() = doc::module;
  m.attr("__version__") = std::to_string(QUORL_VERSION_MAJOR) + "." + std::to_string(QUORL_VERSION_MINOR) +
                          "." + std::to_string(QUORL_VERSION_PATCH);
  registerExceptions(m);
  installPoll();
  bindBDD(m);
  bindFunction(m);
  bindModuleFunctions(m);
}
