// Reading a function at one point, and writing it for people to read.
#include "session.hpp"

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorl {

using namespace detail;

namespace {

// The value of f where each variable index v has values[v] (1, 0, or -1
// for none), along the one path the values choose.
bool evalAt(const Bdd &f, const std::vector<signed char> &values) {
  Quorl_Edge e = f.edge();
  while (!isConst(e)) {
    const int32_t v = e.p->v;
    const signed char x = static_cast<std::size_t>(v) < values.size() ? values[static_cast<std::size_t>(v)] : -1;
    if (x < 0)
      throw std::invalid_argument("quorl::eval: no value for variable " + var_name(v) +
                                  " (index " + std::to_string(v) + ")");
    e = x ? detail::high(e) : detail::low(e);
  }
  return isTrue(e);
}

void assign(std::vector<signed char> &values, int v, bool value) {
  requireIndex(v, "eval");
  signed char &x = values[static_cast<std::size_t>(v)];
  if (x >= 0)
    throw std::invalid_argument("quorl::eval: variable " + var_name(v) + " (index " +
                                std::to_string(v) + ") is given twice");
  x = value ? 1 : 0;
}

std::vector<signed char> unassigned() {
  return std::vector<signed char>(static_cast<std::size_t>(quorlVariableTable.size), -1);
}

} // namespace

bool eval(const Bdd &f, const std::vector<Literal> &assignment) {
  requireNode(f, "eval");
  std::vector<signed char> values = unassigned();
  for (const Literal &l : assignment) assign(values, l.first, l.second);
  return evalAt(f, values);
}

bool eval(const Bdd &f, const std::vector<std::pair<Bdd, bool>> &assignment) {
  requireNode(f, "eval");
  std::vector<signed char> values = unassigned();
  for (const auto &[x, value] : assignment) assign(values, indexOfVariable(x, "eval"), value);
  return evalAt(f, values);
}

namespace {

// A diagram with more disjoint cubes than this is summarised.
constexpr std::size_t kMostCubesWritten = 16;

} // namespace

std::ostream &operator<<(std::ostream &os, const Bdd &f) {
  if (f.is_null()) return os << "null";
  if (f.is_true()) return os << "true";
  if (f.is_false()) return os << "false";
  std::vector<Cube> cs;
  for_each_cube(f, [&](const Cube &c) {
    cs.push_back(c);
    return cs.size() <= kMostCubesWritten;
  });
  if (cs.size() > kMostCubesWritten)
    return os << "<bdd: " << f.node_count() << " nodes, " << support(f).size() << " variables>";
  std::string text;
  for (std::size_t i = 0; i < cs.size(); ++i) {
    if (i) text += " | ";
    for (std::size_t j = 0; j < cs[i].size(); ++j) {
      if (j) text += " & ";
      if (!cs[i][j].second) text += '~';
      text += var_name(cs[i][j].first);
    }
  }
  return os << text;
}

} // namespace quorl
