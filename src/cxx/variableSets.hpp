// Registered sets of variables and substitution maps of the C++ layer:
// the keys of quantification, the relational product and substitution in
// the computed table.
#ifndef QUORLXX_VARIABLE_SETS_HPP
#define QUORLXX_VARIABLE_SETS_HPP

#include "edges.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorl::detail {

// A registered set of variables: its number, membership by variable index
// and the lowest position in the order among its variables.
struct VarSet {
  uint32_t id = 0;
  std::vector<char> in;
  int32_t last = -1;
  uint64_t epoch = 0; // Quorl_OrderEpoch when last was worked out

  bool contains(int32_t v) const {
    return static_cast<std::size_t>(v) < in.size() && in[static_cast<std::size_t>(v)] != 0;
  }
};

// A registered substitution: its number, the function put in place of each
// variable index (null: keep it) and the lowest position among the variables
// replaced.
struct SubstMap {
  uint32_t id = 0;
  std::vector<Quorl_Edge> with;
  int32_t last = -1;
  uint64_t epoch = 0; // Quorl_OrderEpoch when last was worked out
};

// The set of the given variable indices (valid ones, any order, repeats
// allowed), registered under a number that stays the same for the same set
// as long as the manager runs. Its lowest level is worked out again
// whenever the order epoch (Quorl_OrderEpoch) has moved since: whoever
// changed the order, the layer or C code. So is a substitution's.
const VarSet &varSet(std::vector<int32_t> vars);
// The same for a substitution: the pairs (variable index, live function),
// each variable at most once.
const SubstMap &substMap(const std::vector<std::pair<int, Bdd>> &map);
// The number of a relational product over a set followed by a renaming.
uint32_t productKey(const VarSet &set, const SubstMap &map);
// The number of a relational product over a set of an operand read through
// a renaming, under the current order: a new one whenever the order epoch
// has moved since, since that product trusts its entries to have checked
// the renaming against the order.
uint32_t renamedProductKey(const VarSet &set, const SubstMap &map);
// The number of the current order: it changes whenever the order epoch has
// moved, and is never given again in this manager. Results that depend on
// the order (the cofactors by a care set) are kept under it, so that those
// found under an earlier order are never taken for answers under this one.
uint32_t orderKey();

} // namespace quorl::detail

#endif
