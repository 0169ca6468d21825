// quorl.Function: a plain CPython type whose slots call the C++ layer
// directly. Its less frequent methods (let, exist, forall, count, pick) are
// pybind11 functions attached to the type.
#include "pyquorl.hpp"

#include "docs.hpp"

#include <new>

namespace pyquorl {

// Puts a diagram behind a Python object: the operators, comparisons, hash, conversions and
// attributes are C functions that read the Function stored inside the object. A binary operator
// checks both types, compares the two spaces, combines the live diagrams and wraps the result like
// its left operand. bindFunction creates the type and sets functionType; wrap allocates through
// that pointer, so bindFunction must run first. C++ exceptions stop at guarded, or at the try
// block in lengthSlot, because the interpreter's C frames cannot carry them.
PyTypeObject *functionType = nullptr;

// Call this only from inside a catch block, as the translators rethrow the exception in flight to
// identify it. The module's own translators get the first try, then those shared by pybind11
// modules.
void setPythonError() {
  auto &local = py::detail::get_local_internals().registered_exception_translators;
  if (py::detail::apply_exception_translators(local)) return;
  auto &global = py::detail::get_internals().registered_exception_translators;
  if (py::detail::apply_exception_translators(global)) return;
  PyErr_SetString(PyExc_SystemError, "quorl: an unknown C++ exception");
}

py::object wrap(const py::object &owner, Space *space, quorl::Bdd f) {
  PyObject *o = functionType->tp_alloc(functionType, 0);
  if (!o) throw py::error_already_set();
  // tp_alloc returns zeroed memory and runs no constructor, so the Function is built in place;
  // dealloc has to destroy it by hand for the same reason.
  new (&functionOf(o)) Function(owner, space, std::move(f));
  return py::reinterpret_steal<py::object>(o);
}

namespace {

// Runs body, turning a C++ exception into the Python error it stands for;
// returns the new reference body made, or null with the error set.
template <class Body> PyObject *guarded(Body body) noexcept {
  try {
    return body().release().ptr();
  } catch (py::error_already_set &e) {
    // The Python error goes back to the interpreter with its own type and traceback.
    e.restore();
  } catch (...) {
    setPythonError();
  }
  return nullptr;
}

// Returns a new reference to the singleton that makes Python try the other operand; if that fails
// too, an operator raises TypeError, while == and != fall back to identity.
PyObject *notImplemented() {
  Py_INCREF(Py_NotImplemented);
  return Py_NotImplemented;
}

void dealloc(PyObject *o) {
  // The type is read first, since o cannot be touched after tp_free, and released last, since
  // tp_free is reached through it.
  PyTypeObject *type = Py_TYPE(o);
  functionOf(o).~Function();
  type->tp_free(o);
  Py_DECREF(type); // instances of a heap type hold a reference to it
}

// --- Operators ---------------------------------------------------------------------

template <class Op> PyObject *binary(PyObject *a, PyObject *b, const char *name, Op op) {
  // Python calls a number slot when either operand has this type, so a may be the foreign one.
  // Both are checked before functionOf looks into their memory.
  if (!isFunction(a) || !isFunction(b)) return notImplemented();
  return guarded([&] {
    const Function &u = functionOf(a), &v = functionOf(b);
    sameSpace(u, v, name);
    return wrapLike(u, op(u.live(), v.live()));
  });
}

PyObject *andSlot(PyObject *a, PyObject *b) {
  return binary(a, b, "&", [](const quorl::Bdd &f, const quorl::Bdd &g) { return f & g; });
}
PyObject *orSlot(PyObject *a, PyObject *b) {
  return binary(a, b, "|", [](const quorl::Bdd &f, const quorl::Bdd &g) { return f | g; });
}
PyObject *xorSlot(PyObject *a, PyObject *b) {
  return binary(a, b, "^", [](const quorl::Bdd &f, const quorl::Bdd &g) { return f ^ g; });
}
PyObject *invertSlot(PyObject *a) {
  return guarded([&] {
    const Function &u = functionOf(a);
    return wrapLike(u, ~u.live());
  });
}

PyObject *impliesMethod(PyObject *a, PyObject *b) {
  // A named method has no reflected form to try: NotImplemented would reach the caller as an
  // ordinary result, so a wrong argument raises here, before binary can return it.
  if (!isFunction(b)) {
    PyErr_Format(PyExc_TypeError, "implies: other must be a quorl.Function, not %s", Py_TYPE(b)->tp_name);
    return nullptr;
  }
  return binary(a, b, "implies", [](const quorl::Bdd &f, const quorl::Bdd &g) { return f.implies(g); });
}
PyObject *equivMethod(PyObject *a, PyObject *b) {
  if (!isFunction(b)) {
    PyErr_Format(PyExc_TypeError, "equiv: other must be a quorl.Function, not %s", Py_TYPE(b)->tp_name);
    return nullptr;
  }
  return binary(a, b, "equiv", [](const quorl::Bdd &f, const quorl::Bdd &g) { return f.iff(g); });
}

// ==, != compare edges; u <= v and u < v tell implication.
PyObject *compare(PyObject *a, PyObject *b, int op) {
  if (!isFunction(a) || !isFunction(b)) return notImplemented();
  // Listed in the order of Python's comparison codes, Py_LT = 0 to Py_GE = 5, so that op is the
  // index.
  static const char *const names[] = {"<", "<=", "==", "!=", ">", ">="};
  if (op == Py_GT || op == Py_GE) return notImplemented(); // Python tries b < a, b <= a
  return guarded([&]() -> py::object {
    const Function &u = functionOf(a), &v = functionOf(b);
    sameSpace(u, v, names[op]);
    bool same = u.f == v.f;
    if (op == Py_EQ) return py::bool_(same);
    if (op == Py_NE) return py::bool_(!same);
    bool implied = (u.live() - v.live()).is_false();
    return py::bool_(implied && !(op == Py_LT && same));
  });
}

// Must agree with ==: equal functions have the same edge and space, hence the same hash. Mixing in
// the mark separates a function from its complement, which shares its node.
Py_hash_t hashSlot(PyObject *a) {
  const Function &u = functionOf(a);
  Quorl_Edge e = u.f.edge();
  std::size_t h = (reinterpret_cast<std::uintptr_t>(e.p) ^ e.mark) ^ (u.space->serial * 0x9E3779B97F4A7C15ull);
  Py_hash_t r = static_cast<Py_hash_t>(h);
  return r == -1 ? -2 : r; // -1 means an error
}

// The node's number (1 for the constant node, as in dd: int(true) == 1,
// int(false) == -1), negative for a complemented edge; _add_int inverts it.
long long idOf(const Function &u) {
  Quorl_Edge e = u.f.edge();
  long long id = e.p == quorl_termTrue.p ? 1 : static_cast<long long>(reinterpret_cast<std::uintptr_t>(e.p) >> 3);
  return e.mark ? -id : id;
}

PyObject *intSlot(PyObject *a) { return PyLong_FromLongLong(idOf(functionOf(a))); }
PyObject *getNode(PyObject *a, void *) { return intSlot(a); }

PyObject *reprSlot(PyObject *a) { return PyUnicode_FromFormat("@%lld", idOf(functionOf(a))); }

// Always true, as len(u) is never 0; without this slot bool(u) would count
// the nodes.
int boolSlot(PyObject *) { return 1; }

// Functions are immutable values: a copy is the function itself.
PyObject *copyMethod(PyObject *a, PyObject *) {
  Py_INCREF(a);
  return a;
}

// Has its own try block because a length slot reports an error as -1, where guarded would return
// null.
Py_ssize_t lengthSlot(PyObject *a) {
  try {
    return static_cast<Py_ssize_t>(functionOf(a).live().node_count());
  } catch (...) {
    setPythonError();
    return -1;
  }
}

// --- Attributes ----------------------------------------------------------------------

template <class Get> PyObject *getter(PyObject *a, Get get) {
  // The conversion to py::object gives guarded one type to release, whether get returns a str, an
  // int or a bool.
  return guarded([&] { return py::object(get(functionOf(a))); });
}

PyObject *getVar(PyObject *a, void *) {
  return getter(a, [](const Function &u) -> py::object {
    const quorl::Bdd &f = u.live();
    if (f.is_const()) return py::none();
    return py::str(u.space->nameOf(f.top_var()));
  });
}
PyObject *getLevel(PyObject *a, void *) {
  return getter(a, [](const Function &u) { return py::int_(u.space->levelOfFunction(u.live())); });
}
PyObject *getLow(PyObject *a, void *) { return getter(a, [](const Function &u) { return lowOf(u); }); }
PyObject *getHigh(PyObject *a, void *) { return getter(a, [](const Function &u) { return highOf(u); }); }
PyObject *getNegated(PyObject *a, void *) {
  return getter(a, [](const Function &u) { return py::bool_(u.live().edge().mark != 0); });
}
PyObject *getBdd(PyObject *a, void *) { return getter(a, [](const Function &u) { return u.owner; }); }
PyObject *getDagSize(PyObject *a, void *) {
  return getter(a, [](const Function &u) { return py::int_(u.live().node_count()); });
}
// The Function objects of the space that hold this node (either edge).
PyObject *getRef(PyObject *a, void *) {
  return getter(a, [](const Function &u) {
    const Quorl_Node *p = u.live().edge().p;
    std::size_t n = 0;
    for (const Space::Link *l = u.space->functions.next; l != &u.space->functions; l = l->next)
      n += static_cast<const Function *>(l)->f.edge().p == p;
    return py::int_(n);
  });
}
PyObject *getSupport(PyObject *a, void *) {
  return getter(a, [](const Function &u) { return namesSet(supportNames(*u.space, u.live())); });
}
PyObject *toExprMethod(PyObject *a, PyObject *) {
  return getter(a, [](const Function &u) { return py::str(toExpr(*u.space, u.live())); });
}
PyObject *toInfixMethod(PyObject *a, PyObject *) {
  return getter(a, [](const Function &u) { return py::str(toExpr(*u.space, u.live(), true)); });
}

PyGetSetDef getset[] = {
    {"bdd", getBdd, nullptr, doc::bdd, nullptr},
    {"manager", getBdd, nullptr, doc::bdd, nullptr},
    {"var", getVar, nullptr, doc::fvar, nullptr},
    {"level", getLevel, nullptr, doc::level, nullptr},
    {"low", getLow, nullptr, doc::low, nullptr},
    {"high", getHigh, nullptr, doc::high, nullptr},
    {"negated", getNegated, nullptr, doc::negated, nullptr},
    {"support", getSupport, nullptr, doc::fsupport, nullptr},
    {"dag_size", getDagSize, nullptr, doc::dag_size, nullptr},
    {"ref", getRef, nullptr, doc::ref, nullptr},
    {"node", getNode, nullptr, doc::node, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef methods[] = {
    {"implies", impliesMethod, METH_O, doc::implies},
    {"equiv", equivMethod, METH_O, doc::equiv},
    {"to_expr", toExprMethod, METH_NOARGS, doc::fto_expr},
    {"to_infix", toInfixMethod, METH_NOARGS, doc::fto_infix},
    {"__copy__", copyMethod, METH_NOARGS, "The function itself (functions are immutable)."},
    {"__deepcopy__", copyMethod, METH_O, "The function itself (functions are immutable)."},
    {nullptr, nullptr, 0, nullptr},
};

// Hash and comparison belong together: a type that defines comparison without a hash becomes
// unhashable in Python.
PyType_Slot slots[] = {
    {Py_tp_doc, const_cast<char *>(doc::Function)},
    {Py_tp_dealloc, reinterpret_cast<void *>(dealloc)},
    {Py_tp_hash, reinterpret_cast<void *>(hashSlot)},
    {Py_tp_richcompare, reinterpret_cast<void *>(compare)},
    {Py_tp_repr, reinterpret_cast<void *>(reprSlot)},
    {Py_tp_str, reinterpret_cast<void *>(reprSlot)},
    {Py_tp_getset, getset},
    {Py_tp_methods, methods},
    {Py_nb_and, reinterpret_cast<void *>(andSlot)},
    {Py_nb_or, reinterpret_cast<void *>(orSlot)},
    {Py_nb_xor, reinterpret_cast<void *>(xorSlot)},
    {Py_nb_invert, reinterpret_cast<void *>(invertSlot)},
    {Py_nb_int, reinterpret_cast<void *>(intSlot)},
    {Py_nb_bool, reinterpret_cast<void *>(boolSlot)},
    {Py_sq_length, reinterpret_cast<void *>(lengthSlot)},
    {0, nullptr},
};

// Not instantiable from Python, and no subclasses: isFunction checks the
// exact type.
#ifdef Py_TPFLAGS_DISALLOW_INSTANTIATION
constexpr unsigned kFlags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION;
#else
constexpr unsigned kFlags = Py_TPFLAGS_DEFAULT;
#endif

// The size covers the embedded Function, so tp_alloc reserves the room that wrap constructs it in.
PyType_Spec functionTypeDefinition = {"quorl.Function", sizeof(FunctionObject), 0, kFlags, slots};

// A method of the type, written with pybind11.
template <class F, class... Extra> void method(py::handle type, const char *name, F &&f, const Extra &...extra) {
  // is_method makes the function bind to the instance as self. pybind11 translates exceptions for
  // these methods, so they need no guarded.
  py::cpp_function m(std::forward<F>(f), py::name(name), py::is_method(type), extra...);
  type.attr(name) = m;
}

} // namespace

void bindFunction(py::module_ &m) {
  PyObject *type = PyType_FromSpec(&functionTypeDefinition);
  if (!type) throw py::error_already_set();
  // Keeps the reference PyType_FromSpec returned, so the type stays alive for wrap even if the
  // module drops its attribute.
  functionType = reinterpret_cast<PyTypeObject *>(type);
#ifndef Py_TPFLAGS_DISALLOW_INSTANTIATION
  // Without the flag the type inherits object's tp_new; clearing it stops Python code from making
  // an instance whose Function was never constructed.
  functionType->tp_new = nullptr;
#endif
  py::handle t(type);
  method(t, "let", [](const Function &u, const py::kwargs &definitions) { return let(u, definitions); }, doc::flet);
  // exist and forall share quantify; the last argument picks the quantifier, true for forall.
  method(t, "exist", [](const Function &u, const py::args &qvars) { return quantify(u, qvars, false); }, doc::fexist);
  method(t, "forall", [](const Function &u, const py::args &qvars) { return quantify(u, qvars, true); },
         doc::fforall);
  method(t, "count", &count, py::arg("nvars") = py::none(), doc::fcount);
  method(t, "pick", &pick, py::arg("care_vars") = py::none(), doc::fpick);
  // add_object takes a reference of its own for the module, leaving the one in functionType
  // untouched.
  m.add_object("Function", t);
}

} // namespace pyquorl
