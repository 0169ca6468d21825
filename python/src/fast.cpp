// The methods of quorl.BDD that programs call in their inner loops (var,
// true, false, ite, apply), as direct CPython methods of the type: their
// arguments are read without pybind11's general dispatch, which costs more
// than the work of a call whose result the computed tables hold.
#include "pyquorl.hpp"

#include "docs.hpp"

#include <initializer_list>

namespace pyquorl {

namespace {

// Runs body on the BDD object self, turning a C++ exception into the Python
// error it stands for.
template <class Body> PyObject *onBDD(PyObject *self, Body body) noexcept {
  try {
    py::object s = py::reinterpret_borrow<py::object>(self);
    return body(s, spaceOf(s)).release().ptr();
  } catch (py::error_already_set &e) {
    e.restore();
  } catch (...) {
    setPythonError();
  }
  return nullptr;
}

// Reads the arguments of a vectorcall (positional, then keywords) into out,
// in the order of names; the first required ones must be given. Throws a
// TypeError as Python's own calls word it.
void readArgs(const char *fn, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames,
              std::initializer_list<const char *> names, std::size_t required, PyObject **out) {
  const std::size_t n = names.size();
  if (static_cast<std::size_t>(nargs) > n)
    throw py::type_error(std::string(fn) + "() takes at most " + std::to_string(n) + " arguments (" +
                         std::to_string(nargs) + " given)");
  for (std::size_t i = 0; i < n; ++i) out[i] = i < static_cast<std::size_t>(nargs) ? args[i] : nullptr;
  const Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
  for (Py_ssize_t k = 0; k < nkw; ++k) {
    std::string key = py::handle(PyTuple_GET_ITEM(kwnames, k)).cast<std::string>();
    std::size_t i = 0;
    for (const char *name : names) {
      if (key == name) break;
      ++i;
    }
    if (i == n) throw py::type_error(std::string(fn) + "() got an unexpected keyword argument '" + key + "'");
    if (out[i]) throw py::type_error(std::string(fn) + "() got multiple values for argument '" + key + "'");
    out[i] = args[nargs + k];
  }
  std::size_t i = 0;
  for (const char *name : names) {
    if (i < required && !out[i])
      throw py::type_error(std::string(fn) + "() missing required argument '" + name + "'");
    ++i;
  }
}

py::object handleOrNone(PyObject *o) {
  return o ? py::reinterpret_borrow<py::object>(o) : py::none();
}

PyObject *varMethod(PyObject *self, PyObject *name) {
  return onBDD(self, [&](const py::object &s, Space &space) {
    if (!PyUnicode_Check(name))
      throw py::type_error("var: the variable name must be a str, not " + typeName(name));
    return wrap(s, &space, space.var(py::handle(name).cast<std::string>()));
  });
}

PyObject *getTrue(PyObject *self, void *) {
  return onBDD(self, [](const py::object &s, Space &space) { return wrap(s, &space, quorl::bdd_true()); });
}

PyObject *getFalse(PyObject *self, void *) {
  return onBDD(self, [](const py::object &s, Space &space) { return wrap(s, &space, quorl::bdd_false()); });
}

PyObject *iteMethod(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
  return onBDD(self, [&](const py::object &, Space &space) {
    PyObject *a[3];
    readArgs("ite", args, nargs, kwnames, {"g", "u", "v"}, 3, a);
    const Function &g = functionArg(a[0], "ite", "g");
    const Function &u = functionArg(a[1], "ite", "u");
    const Function &v = functionArg(a[2], "ite", "v");
    ofSpace(space, g, "ite");
    sameSpace(g, u, "ite");
    sameSpace(g, v, "ite");
    return wrapLike(g, quorl::ite(g.live(), u.live(), v.live()));
  });
}

PyObject *applyMethod(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
  return onBDD(self, [&](const py::object &, Space &space) {
    PyObject *a[4];
    readArgs("apply", args, nargs, kwnames, {"op", "u", "v", "w"}, 2, a);
    if (!PyUnicode_Check(a[0])) throw py::type_error("apply: op must be a str, not " + typeName(a[0]));
    if (isFunction(a[1])) ofSpace(space, functionOf(a[1]), "apply");
    return apply(py::handle(a[0]).cast<std::string>(), handleOrNone(a[1]), handleOrNone(a[2]),
                 handleOrNone(a[3]));
  });
}

PyMethodDef methods[] = {
    {"var", varMethod, METH_O, doc::var},
    {"ite", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(iteMethod)),
     METH_FASTCALL | METH_KEYWORDS, doc::ite},
    {"apply", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(applyMethod)),
     METH_FASTCALL | METH_KEYWORDS, doc::apply},
};

PyGetSetDef getset[] = {
    {"true", getTrue, nullptr, doc::true_, nullptr},
    {"false", getFalse, nullptr, doc::false_, nullptr},
};

} // namespace

void addFastMethods(py::handle bddType) {
  auto *type = reinterpret_cast<PyTypeObject *>(bddType.ptr());
  auto set = [&](const char *name, PyObject *descriptor) {
    if (!descriptor) throw py::error_already_set();
    bddType.attr(name) = py::reinterpret_steal<py::object>(descriptor);
  };
  for (PyMethodDef &def : methods) set(def.ml_name, PyDescr_NewMethod(type, &def));
  for (PyGetSetDef &def : getset) set(def.name, PyDescr_NewGetSet(type, &def));
}

} // namespace pyquorl
