// The Python module quorl: the state behind quorl.BDD and quorl.Function.
//
// The library has one manager per process. Every quorl.BDD object is a
// Space in that manager: its own variables (stored in the library under a
// prefix of the space's serial number, so that two BDD objects may both have
// an "x"), its own levels (the ranks of its variables in the library's
// order), and the list of its live Function objects (for len(bdd)). The
// manager starts when the first BDD object is made and ends when the last one
// goes; a Function holds a reference to its BDD object, so no Function
// outlives the manager it belongs to.
//
// The module never releases the GIL, so calls never overlap. A Python
// garbage collection may destroy Function objects during a call, which only
// unlinks their diagrams from the root set of the C++ layer.
#ifndef PYQUORL_HPP
#define PYQUORL_HPP

#include <pybind11/pybind11.h>

#include <quorl.hpp>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace pyquorl {

namespace py = pybind11;

// --- Errors ------------------------------------------------------------------
// Thrown in C++ and turned into the module's Python exceptions (module.cpp).

// A name that is not a variable of the BDD object: quorl.UnknownVariableError,
// a subclass of both ValueError and KeyError.
struct UnknownVariable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// add_expr's syntax errors: quorl.ParseError (a ValueError) with the offset
// of the fault in the text.
struct ParseFault : std::runtime_error {
  ParseFault(const std::string &message, std::size_t position)
      : std::runtime_error(message), position(position) {}
  std::size_t position;
};

// Functions of two different BDD objects meet: ValueError.
struct Mixed : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// --- The shared manager ------------------------------------------------------

// Settings of the shared manager, used whenever it starts.
struct ManagerSettings {
  quorl::ManagerOptions options;
};

// The settings of the running manager that configure() changes; back to
// these defaults whenever the manager ends.
struct Running {
  bool reordering = false; // automatic sifting
  // The nodes in use (beyond the variables' own) that start the first
  // automatic reordering; sizes that Python programs reach, far below the
  // C++ layer's default.
  int32_t reorderingThreshold = kReorderingThreshold;
  static constexpr int32_t kReorderingThreshold = 5000;
  int64_t maxNodes = 0;    // node budget (0: none)
  double maxSeconds = 0;   // time budget from when it was set (0: none)
};

struct Shared {
  std::unique_ptr<quorl::Manager> manager;
  ManagerSettings settings;
  Running running;
  long liveSpaces = 0;
  uint64_t nextSerial = 1;
  // Bumped whenever a variable is put anywhere but below all others; with
  // the library's count of reorderings it tells when levels may have moved.
  uint64_t orderChanges = 0;
};
Shared &shared();
// Why a manager with these options cannot start here (its tables would not
// fit in memory or in what ulimit -v or -d leaves the process), or empty.
std::string startupRefusal(const quorl::ManagerOptions &options);

// True while Python's signal handlers run inside an operation (see
// installPoll): the module refuses to be used from them then, since the
// operation they interrupt is still under way.
inline bool inSignalHandler = false;
void refuseInSignalHandler();
// Runs Python's signal handlers at the C++ layer's safe points, so that
// Ctrl-C (KeyboardInterrupt) and any exception a handler raises end a long
// operation within about a millisecond of work, the manager usable.
void installPoll();

// --- Spaces ------------------------------------------------------------------

struct Function;

struct Space {
  struct Var {
    int32_t index;    // the library's variable index
    std::string name; // the user's name, without the prefix
  };

  Space();
  ~Space();
  Space(const Space &) = delete;
  Space &operator=(const Space &) = delete;

  uint64_t serial;
  std::string prefix; // "<serial>:" before every name in the library
  std::vector<Var> vars; // in order of declaration
  std::unordered_map<std::string, std::size_t> byName; // name -> position in vars
  std::vector<int32_t> positionOf; // library index -> position in vars, or -1

  // Levels, recomputed when the library's order may have changed.
  std::vector<std::size_t> atLevel;  // level -> position in vars
  std::vector<int32_t> levelOfPos;   // position in vars -> level
  uint64_t levelsStamp = UINT64_MAX; // orderStamp() when last computed

  // The live Function objects, a circular list through their links.
  struct Link {
    Link *prev;
    Link *next;
  } functions{&functions, &functions};
  std::size_t liveFunctions = 0;


  // Variables.
  bool has(const std::string &name) const { return byName.count(name) != 0; }
  // The position of a declared variable; throws UnknownVariable.
  std::size_t position(const std::string &name) const;
  // Declares name when it is new (below every variable); its position.
  std::size_t declare(const std::string &name);
  // Declares a new name at this space's level (0 .. numVars()): the
  // variables from that level down move one level down.
  void declareAt(const std::string &name, int32_t level);
  // Puts this space's variables in the given order (positions in vars, level
  // 0 first, each once); other spaces' variables keep their places.
  void setOrder(const std::vector<std::size_t> &byLevel);
  int32_t indexOf(const std::string &name) const { return vars[position(name)].index; }
  quorl::Bdd var(const std::string &name) const { return quorl::var(indexOf(name)); }
  // True when library index i is a variable of this space.
  bool owns(int32_t i) const {
    return i > 0 && static_cast<std::size_t>(i) < positionOf.size() && positionOf[i] >= 0;
  }
  const std::string &nameOf(int32_t index) const { return vars[positionOf[index]].name; }

  // Levels: the ranks of this space's variables in the library's order.
  int32_t levelOf(const std::string &name) { return levelOfIndex(indexOf(name)); }
  int32_t levelOfIndex(int32_t index);
  const std::string &varAtLevel(int32_t level);
  // The level of f's top variable; the number of variables for a constant.
  int32_t levelOfFunction(const quorl::Bdd &f);
  int32_t numVars() const { return static_cast<int32_t>(vars.size()); }
  // Library indices of the variables, level 0 first.
  std::vector<int32_t> indicesByLevel();

private:
  void refreshLevels();
  void addVar(int32_t index, const std::string &name);
};

// A number that changes whenever the order of the library's variables may
// have changed in a way that moves levels.
uint64_t orderStamp();

// The C++ state of a quorl.BDD object.
struct BDD {
  std::unique_ptr<Space> space = std::make_unique<Space>();
};

// --- Functions -----------------------------------------------------------------

// The C++ state of a quorl.Function object: a diagram of one space, kept
// alive by the C++ layer's root set, and the BDD object it belongs to.
struct Function : Space::Link {
  Function(py::object owner, Space *space, quorl::Bdd f);
  ~Function();
  Function(const Function &) = delete;
  Function &operator=(const Function &) = delete;

  py::object owner; // the quorl.BDD object (declared first: released last)
  Space *space;
  quorl::Bdd f;

  // f, or a RuntimeError when its manager has ended.
  const quorl::Bdd &live() const;
};

// quorl.Function is a plain CPython type (function.cpp), not a pybind11
// class: its operators, comparisons and attributes are the hot paths of every
// program, and direct slots cost a fraction of pybind11's general dispatch.
// The object holds its Function in place.
struct FunctionObject {
  PyObject_HEAD
  Function fn;
};
extern PyTypeObject *functionType;
inline bool isFunction(PyObject *o) { return Py_TYPE(o) == functionType; }
inline Function &functionOf(PyObject *o) { return reinterpret_cast<FunctionObject *>(o)->fn; }
// Creates the type and its methods in module m.
void bindFunction(py::module_ &m);
// Sets the Python error for the C++ exception being handled, through the
// translators registered with pybind11 (call it in a catch (...) block).
void setPythonError();

// A new Python Function object of owner's space.
py::object wrap(const py::object &owner, Space *space, quorl::Bdd f);
inline py::object wrapLike(const Function &u, quorl::Bdd f) {
  return wrap(u.owner, u.space, std::move(f));
}
// Throws Mixed unless both functions belong to one BDD object.
void sameSpace(const Function &u, const Function &v, const char *op);
// Throws Mixed unless u belongs to space.
void ofSpace(const Space &space, const Function &u, const char *op);
// o as a Function; a TypeError naming op and what o is otherwise.
const Function &functionArg(const py::handle &o, const char *op, const char *what);
std::string typeName(const py::handle &o);
// An int argument named name of op: TypeError for another type (bool too),
// OverflowError outside the C type.
long long intArg(const py::handle &value, const char *op, const char *name);
int32_t int32Arg(const py::handle &value, const char *op, const char *name);

// The space of a quorl.BDD object (module.cpp).
Space &spaceOf(const py::object &self);
// apply(op, u, v, w) of quorl.BDD (module.cpp).
py::object apply(const std::string &name, const py::object &u, const py::object &v, const py::object &w);
// The methods of quorl.BDD that programs call most (var, true, false, ite,
// apply) as direct CPython methods on the type (fast.cpp).
void addFastMethods(py::handle bddType);

// Operations that quorl.BDD and quorl.Function share (module.cpp).
py::object let(const Function &u, const py::dict &definitions);
py::object quantify(const Function &u, const py::object &qvars, bool forall);
py::int_ count(const Function &u, const py::object &nvars);
py::object pick(const Function &u, const py::object &careVars);
py::set namesSet(const std::vector<std::string> &names);
// The regular node's successors (None for a constant).
py::object lowOf(const Function &u);
py::object highOf(const Function &u);

// The library indices of a collection of variable names (a str is one name).
std::vector<int> indicesOf(Space &space, const py::handle &names);
// The user names of f's support, sorted by level.
std::vector<std::string> supportNames(Space &space, const quorl::Bdd &f);

// --- Expressions (expr.cpp) ------------------------------------------------------

quorl::Bdd parseExpr(Space &space, const std::string &text);
// dd's form (names, ite(x, high, low), (~ e), TRUE, FALSE), or with infix
// the readable one (/\, \/ and -> where they fit).
std::string toExpr(Space &space, const quorl::Bdd &f, bool infix = false);

// --- Files (files.cpp) ------------------------------------------------------------

// The length of the UTF-8 character at s[i], or 0 when the bytes there are
// not one (a stray byte, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t utf8Length(const std::string &s, std::size_t i);

// The JSON format of dd (json.cpp): the text of the roots (named: an object
// of their names), and the functions of a file's text, as a dict or a list.
std::string jsonText(Space &space, const std::vector<quorl::NamedBdd> &roots, bool named);
py::object loadJson(const py::object &self, Space &space, const std::string &filename,
                    const std::string &text);

// dump(filename, roots, filetype) and load(filename) of quorl.BDD; roots
// None: every live function of the space.
void dump(Space &space, const py::object &filename, const py::object &roots,
          const py::object &filetype);
py::object load(const py::object &self, Space &space, const py::object &filename);

// --- Assignments (assignments.cpp) -------------------------------------------------

// The iterator behind pick_iter: every assignment to the support and the
// care variables that satisfies f, each exactly once.
class PickIterator {
public:
  PickIterator(py::object owner, Space *space, const quorl::Bdd &f, const py::object &careVars);
  py::object next();

private:
  bool loadCube();

  py::object owner_;
  Space *space_;
  quorl::CubeIterator cube_, end_;
  std::vector<int32_t> vars_;         // support and care variables, by level
  std::vector<py::object> names_;     // their names as Python strings
  std::vector<int32_t> slot_;         // library index -> position in vars_, or -1
  std::vector<signed char> values_;   // the current cube (-1: free)
  std::vector<std::size_t> free_;     // positions free in the current cube
  std::vector<bool> odometer_;        // the values of the free positions
  bool haveCube_ = false;
  uint64_t stamp_;                    // orderStamp() at the start
};

} // namespace pyquorl

// pybind11 takes quorl.Function arguments (const Function &) through this
// caster, which checks the type and hands over the object's Function.
namespace pybind11::detail {
template <> struct type_caster<pyquorl::Function> {
  pyquorl::Function *value = nullptr;
  static constexpr auto name = const_name("quorl.Function");
  bool load(handle src, bool) {
    if (!src || !pyquorl::isFunction(src.ptr())) return false;
    value = &pyquorl::functionOf(src.ptr());
    return true;
  }
  template <typename T> using cast_op_type = pybind11::detail::cast_op_type<T>;
  operator pyquorl::Function *() { return value; }
  operator pyquorl::Function &() { return *value; }
};
} // namespace pybind11::detail

#endif
