// The shared manager, the spaces of the BDD objects, their variables and
// levels, and the Function objects' links.
#include "pyquorl.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

namespace pyquorl {

// Never destroyed: a BDD object that Python frees late (or never) must find
// it; the process's end releases the manager's memory.
Shared &shared() {
  static Shared *s = new Shared();
  return *s;
}

void refuseInSignalHandler() {
  throw std::runtime_error("quorl cannot be used in a signal handler that runs during one of its operations");
}

void installPoll() {
  quorl::set_poll([] {
    if (inSignalHandler || !Py_IsInitialized()) return;
    inSignalHandler = true;
    const int failed = PyErr_CheckSignals();
    inSignalHandler = false;
    if (failed) throw py::error_already_set();
  });
}

namespace {

// The bytes the process may still map under its limits of address space
// and data (ulimit -v, -d), from what it maps now; infinity without limits.
double addressSpaceLeft() {
  double left = HUGE_VAL;
  long pages = -1, resident = 0;
  if (FILE *f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) pages = -1;
    std::fclose(f);
  }
  const double mapped = pages < 0 ? 0 : double(pages) * double(sysconf(_SC_PAGESIZE));
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit r;
    if (getrlimit(resource, &r) == 0 && r.rlim_cur != RLIM_INFINITY)
      left = std::min(left, std::max(0.0, double(r.rlim_cur) - mapped));
  }
  return left;
}

std::string mib(double bytes) { return std::to_string(static_cast<long long>(bytes / 1048576)) + " MiB"; }

} // namespace

std::string startupRefusal(const quorl::ManagerOptions &o) {
  const double bytes = double(quorl::startup_bytes(o));
  const double memory = double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGESIZE));
  if (memory > 0 && bytes > memory)
    return "the tables would take " + mib(bytes) + " at start-up, more than the " + mib(memory) + " of memory";
  const double room = addressSpaceLeft();
  if (bytes > room)
    return "the tables would take " + mib(bytes) + " at start-up, more than the " + mib(room) +
           " that the process's limit (ulimit -v or -d) leaves";
  return "";
}

uint64_t orderStamp() {
  // Compared only for equality in this code: either count moving on makes a stored stamp stale.
  return shared().orderChanges + static_cast<uint64_t>(quorlReorderStats.reorderings);
}

// --- Spaces ------------------------------------------------------------------

Space::Space() {
  Shared &s = shared();
  if (s.liveSpaces == 0) {
    std::string why = startupRefusal(s.settings.options);
    if (!why.empty()) {
      PyErr_SetString(PyExc_MemoryError, ("BDD: " + why).c_str());
      throw py::error_already_set();
    }
    s.manager = std::make_unique<quorl::Manager>(s.settings.options);
    ++s.orderChanges; // the library's count of reorderings starts again
  }
  ++s.liveSpaces;
  serial = s.nextSerial++;
  prefix = std::to_string(serial) + ":";
}

Space::~Space() {
  Shared &s = shared();
  if (--s.liveSpaces == 0) {
    s.manager.reset();
    s.running = Running();
  }
}

std::size_t Space::position(const std::string &name) const {
  auto it = byName.find(name);
  if (it == byName.end()) throw UnknownVariable("undeclared variable \"" + name + "\"");
  return it->second;
}

std::size_t Space::declare(const std::string &name) {
  auto it = byName.find(name);
  if (it != byName.end()) return it->second;
  if (name.find('\0') != std::string::npos)
    throw std::invalid_argument("a variable name cannot contain a NUL character");
  quorl::Bdd v = quorl::var(prefix + name);
  addVar(v.top_var(), name);
  return vars.size() - 1;
}

void Space::declareAt(const std::string &name, int32_t level) {
  // Expects a new name and a level from 0 to numVars(). The bottom level has no variable to take
  // the place of, so declare() handles it.
  if (level == numVars()) {
    declare(name);
    return;
  }
  if (name.find('\0') != std::string::npos)
    throw std::invalid_argument("a variable name cannot contain a NUL character");
  if (levelsStamp != orderStamp()) refreshLevels();
  // A level counts this space's variables only, while the library's order counts those of every
  // space. With library order a, x, b, where x belongs to another space, level 1 is b, and the new
  // variable takes b's place, below x.
  int32_t at = quorl::var_order(vars[atLevel[static_cast<std::size_t>(level)]].index);
  quorl::Bdd v = quorl::new_var(prefix + name, at);
  // Must come before addVar(): the changed stamp keeps addVar() from recording the new variable as
  // the lowest level, and the next level query recomputes them all.
  ++shared().orderChanges; // every variable from there down moved
  addVar(v.top_var(), name);
}

void Space::setOrder(const std::vector<std::size_t> &byLevel) {
  // The library's whole order, this space's variables replaced in their
  // places by the new sequence.
  std::vector<int> order = quorl::vars_in_order();
  // With library order a, x, b, where x is foreign and a, b are positions 0 and 1, byLevel {1, 0}
  // gives b, x, a.
  std::size_t next = 0;
  for (int &v : order)
    if (owns(v)) v = vars[byLevel[next++]].index;
  quorl::set_order(order);
}

void Space::addVar(int32_t index, const std::string &name) {
  // Library indices are shared by all spaces, so the gaps filled with -1 are other spaces'
  // variables; owns() relies on that.
  if (positionOf.size() <= static_cast<std::size_t>(index))
    positionOf.resize(static_cast<std::size_t>(index) + 1, -1);
  positionOf[index] = static_cast<int32_t>(vars.size());
  byName.emplace(name, vars.size());
  vars.push_back(Var{index, name});
  // A new variable is below every other one: when the levels are current,
  // it simply takes the next level.
  if (levelsStamp == orderStamp()) {
    levelOfPos.push_back(static_cast<int32_t>(atLevel.size()));
    atLevel.push_back(vars.size() - 1);
  }
}

void Space::refreshLevels() {
  atLevel.resize(vars.size());
  for (std::size_t i = 0; i < vars.size(); ++i) atLevel[i] = i;
  // Variables at library orders 7, 2, 5 give atLevel {1, 2, 0} and levelOfPos {2, 0, 1}.
  std::sort(atLevel.begin(), atLevel.end(), [this](std::size_t a, std::size_t b) {
    return quorl::var_order(vars[a].index) < quorl::var_order(vars[b].index);
  });
  levelOfPos.assign(vars.size(), 0);
  for (std::size_t l = 0; l < atLevel.size(); ++l) levelOfPos[atLevel[l]] = static_cast<int32_t>(l);
  levelsStamp = orderStamp();
}

int32_t Space::levelOfIndex(int32_t index) {
  if (levelsStamp != orderStamp()) refreshLevels();
  // The index must be one that owns() accepts; a foreign one has no position here.
  return levelOfPos[static_cast<std::size_t>(positionOf[index])];
}

const std::string &Space::varAtLevel(int32_t level) {
  if (level < 0 || level >= numVars())
    throw std::invalid_argument("no variable at level " + std::to_string(level) + " (levels are 0 to " +
                                std::to_string(numVars() - 1) + ")");
  if (levelsStamp != orderStamp()) refreshLevels();
  // The reference points into vars, so a later declaration may invalidate it.
  return vars[atLevel[static_cast<std::size_t>(level)]].name;
}

int32_t Space::levelOfFunction(const quorl::Bdd &f) {
  return f.is_const() ? numVars() : levelOfIndex(f.top_var());
}

std::vector<int32_t> Space::indicesByLevel() {
  if (levelsStamp != orderStamp()) refreshLevels();
  std::vector<int32_t> out;
  out.reserve(atLevel.size());
  for (std::size_t p : atLevel) out.push_back(vars[p].index);
  return out;
}

// --- Functions -------------------------------------------------------------------

Function::Function(py::object owner_, Space *space_, quorl::Bdd f_)
    : Space::Link{&space_->functions, space_->functions.next}, owner(std::move(owner_)),
      space(space_), f(std::move(f_)) {
  // The initialiser has already aimed this link at the list head and the old first element. In an
  // empty list both are the head itself, so no special case is needed.
  next->prev = this;
  prev->next = this;
  ++space->liveFunctions;
}

Function::~Function() {
  // This body runs before the members are destroyed, so owner still keeps the space, and with it
  // the list head, alive.
  prev->next = next;
  next->prev = prev;
  --space->liveFunctions;
}

const quorl::Bdd &Function::live() const {
  if (inSignalHandler) refuseInSignalHandler();
  if (f.is_null()) throw std::runtime_error("this function's BDD manager has ended");
  return f;
}

void sameSpace(const Function &u, const Function &v, const char *op) {
  if (u.space != v.space)
    throw Mixed(std::string(op) + ": the functions belong to different BDD managers "
                "(copy(u, other) moves a function into another manager)");
}

void ofSpace(const Space &space, const Function &u, const char *op) {
  if (u.space != &space)
    throw Mixed(std::string(op) + ": the function belongs to another BDD manager "
                "(copy(u, other) moves a function into another manager)");
}

std::vector<int> indicesOf(Space &space, const py::handle &names) {
  std::vector<int> out;
  // A str is itself iterable: without this case "abc" would be read as the three names a, b and c.
  if (py::isinstance<py::str>(names)) {
    out.push_back(space.indexOf(names.cast<std::string>()));
    return out;
  }
  for (py::handle n : py::iter(names)) {
    // Checked before the cast because pybind11 would also convert bytes to std::string.
    if (!py::isinstance<py::str>(n))
      throw py::type_error("a variable name must be a str, not " +
                           std::string(py::str(py::type::of(n).attr("__name__"))));
    out.push_back(space.indexOf(n.cast<std::string>()));
  }
  return out;
}

std::vector<std::string> supportNames(Space &space, const quorl::Bdd &f) {
  std::vector<std::string> names;
  for (int v : quorl::support(f)) names.push_back(space.nameOf(v));
  return names;
}

} // namespace pyquorl
