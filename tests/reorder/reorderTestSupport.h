// Random functions built from recipes, with their truth tables
// (wideTables.h), for the tests of variable reordering.
#ifndef QUORL_REORDER_TEST_SUPPORT_H
#define QUORL_REORDER_TEST_SUPPORT_H

#include "quorl.h"
#include "wideTables.h"

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace reorder_test {

using quorl_test::WideTable;
using quorl_test::WideTables;

// Random functions over the variables, each an ITE of earlier functions,
// variables or constants, possibly complemented. The recipe is kept, so that
// the same functions can be built again.
class RandomFunctions {
public:
  struct Operand {
    int index;  // < 0: variable -index; 0: true; > 0: function index - 1
    bool complement;
  };
  struct Step {
    Operand f, g, h;
  };

  RandomFunctions(int nvars, int count, unsigned seed) : nvars_(nvars) {
    std::mt19937 random(seed);
    for (int k = 0; k < count; ++k) {
      auto pick = [&]() {
        Operand o{};
        int choice = static_cast<int>(random() % 20);
        if (choice < 6 || k == 0)
          o.index = -static_cast<int>(1 + random() % static_cast<unsigned>(nvars));
        else if (choice == 6)
          o.index = 0;
        else
          o.index = 1 + static_cast<int>(random() % static_cast<unsigned>(k));
        o.complement = random() % 2;
        return o;
      };
      steps_.push_back({pick(), pick(), pick()});
    }
  }

  size_t size() const { return steps_.size(); }

  // Builds every function over the variables vars[1 .. n] (by default the
  // variable indices 1 .. n, which must be made already).
  std::vector<Quorl_Edge> build(std::vector<Quorl_Edge> vars = {}) const {
    if (vars.empty()) {
      vars.push_back(quorl_termNull);
      for (int v = 1; v <= nvars_; ++v) vars.push_back(quorlVariableTable.table[v].variable);
    }
    std::vector<Quorl_Edge> made;
    for (const Step &s : steps_) {
      Quorl_Edge f = edge(s.f, made, vars), g = edge(s.g, made, vars), h = edge(s.h, made, vars);
      made.push_back(Quorl_ITE(f, g, h));
    }
    return made;
  }

  std::vector<WideTable> tables(const WideTables &t) const {
    std::vector<WideTable> made;
    for (const Step &s : steps_) {
      WideTable f = table(s.f, made, t), g = table(s.g, made, t), h = table(s.h, made, t);
      made.push_back(t.ite(f, g, h));
    }
    return made;
  }

private:
  int nvars_;
  std::vector<Step> steps_;

  static Quorl_Edge edge(Operand o, const std::vector<Quorl_Edge> &made,
                         const std::vector<Quorl_Edge> &vars) {
    Quorl_Edge e = o.index < 0   ? vars[static_cast<size_t>(-o.index)]
                   : o.index == 0 ? quorl_termTrue
                                  : made[static_cast<size_t>(o.index - 1)];
    return o.complement ? Quorl_NOT(e) : e;
  }
  static WideTable table(Operand o, const std::vector<WideTable> &made, const WideTables &t) {
    WideTable e = o.index < 0   ? t.variable(-o.index)
              : o.index == 0 ? t.constant(true)
                             : made[static_cast<size_t>(o.index - 1)];
    return o.complement ? t.negate(e) : e;
  }
};

// Makes variables x1 .. xn (indices 1 .. n).
inline void makeVariables(int n) {
  for (int i = 1; i <= n; ++i) Quorl_FoaTerminal(("x" + std::to_string(i)).c_str());
}

// The variable index at each level.
inline std::vector<int32_t> currentOrder() {
  std::vector<int32_t> order(static_cast<size_t>(quorlVariableTable.size - 1));
  Quorl_GetOrder(order.data());
  return order;
}

// Distinct nodes below the given edges, the constant node included.
inline int64_t sharedSize(const std::vector<Quorl_Edge> &roots) {
  std::unordered_map<const Quorl_Node *, bool> seen;
  std::vector<const Quorl_Node *> work;
  for (Quorl_Edge e : roots) work.push_back(e.p);
  while (!work.empty()) {
    const Quorl_Node *p = work.back();
    work.pop_back();
    if (!seen.emplace(p, true).second || p == quorl_termTrue.p) continue;
    work.push_back(p->elseEdge.p);
    work.push_back(p->thenEdge.p);
  }
  return static_cast<int64_t>(seen.size());
}

} // namespace reorder_test

#endif
