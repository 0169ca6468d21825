// The memoised operations: quantification over sets of variables, the
// relational product, substitution, support, satisfying assignments and
// cube enumeration (node and model counts are in count.cpp).
//
// Quantification, the relational product and substitution keep their results
// in the persistent tables of memo.cpp, across calls, and in an exact memo of
// the call: a look-up tries the persistent table first, then the call's memo,
// and a result computed goes into both. So each call computes each node (or
// pair of nodes) at most once and reuses what earlier calls found.
// Within a call the recursion holds edges across steps that may collect:
// that is safe because the operands are alive or permanent (checked on
// entry), every node made here or returned by a hit is alive in the current
// generation, and a collection frees obsolete nodes only. The read-only
// operations (support, cubes) keep a memo per call.
#include "computedTable.hpp"
#include "session.hpp"
#include "variableSets.hpp"
#include "stack.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace quorl {

using namespace detail;

namespace {

} // namespace

namespace detail {

int32_t indexOfVariable(const Bdd &v, const char *op) {
  requireLive(v, op, "variable");
  const Quorl_Edge e = v.edge();
  if (isConst(e) || !sameEdge(e, quorlVariableTable.table[e.p->v].variable))
    throw std::invalid_argument(std::string("quorl::") + op + ": " +
                                "a Bdd given as a variable is not a variable");
  return e.p->v;
}

std::vector<int> indicesOf(const std::vector<Bdd> &vars, const char *op) {
  std::vector<int> vs;
  vs.reserve(vars.size());
  for (const Bdd &v : vars) vs.push_back(indexOfVariable(v, op));
  return vs;
}

} // namespace detail

namespace {

const VarSet &varSetOf(const std::vector<int> &vars, const char *op) {
  for (int v : vars) requireIndex(v, op);
  return varSet(std::vector<int32_t>(vars.begin(), vars.end()));
}

const VarSet &varSetOf(const Bdd &cube, const char *op) {
  requireLive(cube, op, "variable cube");
  std::vector<int32_t> vars;
  Quorl_Edge e = cube.edge();
  while (!isConst(e)) {
    if (!isFalse(detail::low(e)))
      throw std::invalid_argument(std::string("quorl::") + op +
                                  ": the variable set is not a conjunction of variables");
    vars.push_back(e.p->v);
    e = detail::high(e);
  }
  if (!isTrue(e))
    throw std::invalid_argument(std::string("quorl::") + op +
                                ": the variable set is not a conjunction of variables");
  return varSet(std::move(vars));
}

// The relational product: exists set . f AND g, in one recursion, memoised
// by the pair of edges (in a fixed order: the product commutes) and key.
// Quantification alone is the product with true (g true; a complement does
// not commute with it). With a renaming (to: the new variable of each
// variable index), each node of the result is made with its variable's new
// one; the renaming keeps the order of the variables that remain, and key
// names the set and the renaming together. Below the last level that is
// quantified or renamed (cut), the product is the conjunction.
struct RelProd {
  const VarSet &set;
  Cache &c;
  uint32_t key;
  int32_t cut;
  const int32_t *to = nullptr;

  Quorl_Edge run(Quorl_Edge f, Quorl_Edge g) {
    if (isFalse(f) || isFalse(g)) return quorl_termFalse;
    if (isTrue(f)) std::swap(f, g);
    if (f.p == g.p) {
      if (f.mark != g.mark) return quorl_termFalse;
      g = quorl_termTrue;
    }
    if (isTrue(f)) return f;
    int32_t of = topOrder(f), og = topOrder(g);
    const int32_t top = std::min(of, og);
    if (top > cut) return andEdges(f, g);
    if (!isTrue(g) && edgeKey(g) < edgeKey(f)) std::swap(f, g), std::swap(of, og);
    Quorl_Edge r;
    if (c.find(f, g, key, kOpRelProd, r)) return r;
    if (stackLow()) return onFreshStack([&, f, g] { return run(f, g); });
    innerPoint();
    const int32_t v = of == top ? f.p->v : g.p->v;
    const Quorl_Edge lo = run(cofactor(f, v, false), cofactor(g, v, false));
    if (set.contains(v)) {
      // Once one side is true, so is the quantified result.
      r = isTrue(lo) ? lo : orEdges(lo, run(cofactor(f, v, true), cofactor(g, v, true)));
    } else {
      const Quorl_Edge hi = run(cofactor(f, v, true), cofactor(g, v, true));
      r = Quorl_FoaNode(to ? to[v] : v, lo, hi);
    }
    c.store(f, g, key, kOpRelProd, r);
    return r;
  }
};

// The table is attached to the manager before the set is registered: a
// new manager starts the registries again.
Bdd andExistsOver(const Bdd &f, const Bdd &g, const VarSet &s) {
  return budgeted([&] {
    Cache &c = cache();
    CallScope scope(c);
    RelProd rp{s, c, s.id, s.last};
    return Roots::adopt(rp.run(f.edge(), g.edge()));
  });
}

Bdd existsOver(const Bdd &f, const VarSet &s) { return andExistsOver(f, bdd_true(), s); }

} // namespace

Bdd exists(const Bdd &f, const VarList &vars) {
  return exists(f, indicesOf(vars.vars(), "exists"));
}

Bdd exists(const Bdd &f, const std::vector<int> &vars) {
  requireLive(f, "exists");
  safePoint();
  return existsOver(f, varSetOf(vars, "exists"));
}

Bdd exists(const Bdd &f, const Bdd &cube) {
  requireLive(f, "exists");
  safePoint();
  return existsOver(f, varSetOf(cube, "exists"));
}

Bdd forall(const Bdd &f, const VarList &vars) {
  return forall(f, indicesOf(vars.vars(), "forall"));
}

Bdd forall(const Bdd &f, const std::vector<int> &vars) {
  requireLive(f, "forall");
  safePoint();
  return ~existsOver(~f, varSetOf(vars, "forall"));
}

Bdd forall(const Bdd &f, const Bdd &cube) {
  requireLive(f, "forall");
  safePoint();
  return ~existsOver(~f, varSetOf(cube, "forall"));
}

Bdd and_exists(const Bdd &f, const Bdd &g, const VarList &vars) {
  return and_exists(f, g, indicesOf(vars.vars(), "and_exists"));
}

Bdd and_exists(const Bdd &f, const Bdd &g, const std::vector<int> &vars) {
  requireLive(f, "and_exists", "first operand");
  requireLive(g, "and_exists", "second operand");
  safePoint();
  return andExistsOver(f, g, varSetOf(vars, "and_exists"));
}

Bdd and_exists(const Bdd &f, const Bdd &g, const Bdd &cube) {
  requireLive(f, "and_exists", "first operand");
  requireLive(g, "and_exists", "second operand");
  safePoint();
  return andExistsOver(f, g, varSetOf(cube, "and_exists"));
}

namespace {

std::vector<int> sortedByOrder(std::vector<int> vs) {
  std::sort(vs.begin(), vs.end(), [](int a, int b) { return orderOf(a) < orderOf(b); });
  vs.erase(std::unique(vs.begin(), vs.end()), vs.end());
  return vs;
}

} // namespace

Bdd cube(const VarList &vars) { return cube(indicesOf(vars.vars(), "cube")); }

Bdd cube(const std::vector<int> &vars) {
  for (int v : vars) requireIndex(v, "cube");
  safePoint();
  const Working working; // memory that runs out throws std::bad_alloc
  std::vector<int> vs = sortedByOrder(vars);
  Quorl_Edge acc = quorl_termTrue;
  for (std::size_t i = vs.size(); i-- > 0;) acc = Quorl_FoaNode(vs[i], quorl_termFalse, acc);
  return Roots::adopt(acc);
}

Bdd cube(const Cube &literals) {
  for (const Literal &l : literals) requireIndex(l.first, "cube");
  safePoint();
  const Working working; // memory that runs out throws std::bad_alloc
  Cube ls = literals;
  std::sort(ls.begin(), ls.end(), [](const Literal &a, const Literal &b) {
    return orderOf(a.first) != orderOf(b.first) ? orderOf(a.first) < orderOf(b.first)
                                                : a.second < b.second;
  });
  ls.erase(std::unique(ls.begin(), ls.end()), ls.end());
  for (std::size_t i = 1; i < ls.size(); ++i)
    if (ls[i].first == ls[i - 1].first) return bdd_false(); // x AND NOT x
  Quorl_Edge acc = quorl_termTrue;
  for (std::size_t i = ls.size(); i-- > 0;)
    acc = ls[i].second ? Quorl_FoaNode(ls[i].first, quorl_termFalse, acc)
                       : Quorl_FoaNode(ls[i].first, acc, quorl_termFalse);
  return Roots::adopt(acc);
}

// --- Substitution --------------------------------------------------------------

namespace {

// if w then hi else lo, for a function w of the map; when w is a variable
// above both, that is one node.
Quorl_Edge select(Quorl_Edge w, Quorl_Edge hi, Quorl_Edge lo) {
  if (!isConst(w) && sameEdge(w, quorlVariableTable.table[w.p->v].variable)) {
    const int32_t ow = topOrder(w);
    if ((isConst(hi) || topOrder(hi) > ow) && (isConst(lo) || topOrder(lo) > ow))
      return Quorl_FoaNode(w.p->v, lo, hi);
  }
  return Quorl_ITE(w, hi, lo);
}

// Simultaneous substitution, memoised by node (a complement commutes with
// it) and map.
struct Substituter {
  const SubstMap &map;
  Cache &c;

  Quorl_Edge run(Quorl_Edge e) {
    if (isConst(e) || topOrder(e) > map.last) return e;
    Quorl_Edge node{e.p, 0}, r;
    if (c.find(node, quorl_termNull, map.id, kOpSubstitute, r))
      return Quorl_TransferMark(r, e.mark);
    if (stackLow()) return onFreshStack([&, e] { return run(e); });
    innerPoint();
    int32_t v = e.p->v;
    Quorl_Edge lo = run(e.p->elseEdge);
    Quorl_Edge hi = run(e.p->thenEdge);
    Quorl_Edge with = map.with[static_cast<std::size_t>(v)];
    r = select(with.p ? with : quorlVariableTable.table[v].variable, hi, lo);
    c.store(node, quorl_termNull, map.id, kOpSubstitute, r);
    return Quorl_TransferMark(r, e.mark);
  }
};

Bdd substituteOver(const Bdd &f, const SubstMap &m) {
  return budgeted([&] {
    Cache &c = cache();
    CallScope scope(c);
    Substituter s{m, c};
    return Roots::adopt(s.run(f.edge()));
  });
}

// The checks of a map by variable index (each variable once, live functions).
void requireMap(const std::vector<std::pair<int, Bdd>> &map, const char *op) {
  std::vector<char> seen(static_cast<std::size_t>(quorlVariableTable.size), 0);
  for (const auto &[v, g] : map) {
    requireIndex(v, op);
    requireLive(g, op, "substituted function");
    if (seen[static_cast<std::size_t>(v)]++)
      throw std::invalid_argument(std::string("quorl::") + op + ": variable index " +
                                  std::to_string(v) + " appears twice in the map");
  }
}

std::vector<std::pair<int, Bdd>> byIndex(const std::vector<std::pair<Bdd, Bdd>> &map,
                                         const char *op) {
  std::vector<std::pair<int, Bdd>> pairs;
  pairs.reserve(map.size());
  for (const auto &[v, g] : map) pairs.emplace_back(indexOfVariable(v, op), g);
  return pairs;
}

// The new variable of each variable index when every function of the map
// is a variable; empty otherwise.
std::vector<int32_t> renamingTo(const SubstMap &m) {
  const int32_t n = quorlVariableTable.size;
  std::vector<int32_t> to(static_cast<std::size_t>(n), 0);
  for (int32_t v = 1; v < n; ++v) {
    const Quorl_Edge w = m.with[static_cast<std::size_t>(v)];
    if (w.p && (isConst(w) || !sameEdge(w, quorlVariableTable.table[w.p->v].variable))) return {};
    to[static_cast<std::size_t>(v)] = w.p ? w.p->v : v;
  }
  return to;
}

// The new variable of each variable index when every function of the map
// is a variable and the renaming keeps the order among the variables
// outside the set (their new variables lie strictly in the same order);
// empty otherwise.
std::vector<int32_t> renamingOf(const VarSet &set, const SubstMap &m) {
  const std::vector<int32_t> to = renamingTo(m);
  if (to.empty()) return {};
  std::vector<int32_t> levels(static_cast<std::size_t>(quorlVariableTable.size - 1));
  Quorl_GetOrder(levels.data());
  int32_t previous = -1;
  for (int32_t v : levels) {
    if (set.contains(v)) continue;
    const int32_t o = orderOf(to[static_cast<std::size_t>(v)]);
    if (o <= previous) return {};
    previous = o;
  }
  return to;
}

Bdd andExistsSubstituteOver(const Bdd &f, const Bdd &g, const VarSet &s,
                            const std::vector<std::pair<int, Bdd>> &map) {
  const SubstMap &m = substMap(map);
  const std::vector<int32_t> to = renamingOf(s, m);
  if (to.empty()) return substituteOver(andExistsOver(f, g, s), m);
  const uint32_t key = productKey(s, m);
  return budgeted([&] {
    Cache &c = cache();
    CallScope scope(c);
    RelProd rp{s, c, key, std::max(s.last, m.last), to.data()};
    return Roots::adopt(rp.run(f.edge(), g.edge()));
  });
}

// The relational product with the first operand renamed: exists set .
// f' AND g, where f' is f with each node read at the new variable to[] of
// its own. Memoised by the ordered pair (the operands play different parts)
// and key, which names the set and the renaming. Once f has no renamed
// variable left (below the lowest one the map replaces: last), f' is f and
// the plain product takes over, with the entries and_exists shares.
//
// Reading f's nodes at their new variables is right while the renaming keeps
// the order along f's paths. That is checked at each node of f the
// recursion splits: its children must be read below it. When one is not,
// the recursion throws OrderBroken and the caller takes the two steps. The
// nodes it made are garbage then, and the entries it stored are right: each
// is the result of a recursion that finished and so met no broken order.
struct OrderBroken {};

struct RenamedProduct {
  RelProd plain;
  uint32_t key;
  int32_t last;
  const int32_t *to;

  // The order at which f' reads the top of e.
  int32_t readAt(Quorl_Edge e) const {
    return topOrder(e) > last ? topOrder(e) : orderOf(to[e.p->v]);
  }

  Quorl_Edge run(Quorl_Edge f, Quorl_Edge g) {
    if (isFalse(f) || isFalse(g)) return quorl_termFalse;
    if (isConst(f) || topOrder(f) > last) return plain.run(f, g);
    Cache &c = plain.c;
    Quorl_Edge r;
    if (c.find(f, g, key, kOpRenamedProduct, r)) return r;
    if (stackLow()) return onFreshStack([&, f, g] { return run(f, g); });
    innerPoint();
    const int32_t vf = to[f.p->v], of = orderOf(vf);
    const bool fTop = isConst(g) || of <= topOrder(g);
    const int32_t v = fTop ? vf : g.p->v;
    if (fTop)
      for (Quorl_Edge child : {f.p->elseEdge, f.p->thenEdge})
        if (!isConst(child) && readAt(child) <= of) throw OrderBroken{};
    auto fSide = [&](bool value) { return fTop ? cofactor(f, f.p->v, value) : f; };
    const Quorl_Edge lo = run(fSide(false), cofactor(g, v, false));
    if (plain.set.contains(v)) {
      r = isTrue(lo) ? lo : orEdges(lo, run(fSide(true), cofactor(g, v, true)));
    } else {
      const Quorl_Edge hi = run(fSide(true), cofactor(g, v, true));
      r = Quorl_FoaNode(v, lo, hi);
    }
    c.store(f, g, key, kOpRenamedProduct, r);
    return r;
  }
};

Bdd substituteAndExistsOver(const Bdd &f, const std::vector<std::pair<int, Bdd>> &map,
                            const Bdd &g, const VarSet &s) {
  const SubstMap &m = substMap(map);
  const std::vector<int32_t> to = renamingTo(m);
  if (!to.empty()) {
    const uint32_t key = renamedProductKey(s, m);
    try {
      return budgeted([&] {
        Cache &c = cache();
        CallScope scope(c);
        RenamedProduct rp{RelProd{s, c, s.id, s.last}, key, m.last, to.data()};
        return Roots::adopt(rp.run(f.edge(), g.edge()));
      });
    } catch (const OrderBroken &) {
    }
  }
  return andExistsOver(substituteOver(f, m), g, s);
}

} // namespace

Bdd substitute(const Bdd &f, const std::vector<std::pair<Bdd, Bdd>> &map) {
  return substitute(f, byIndex(map, "substitute"));
}

Bdd substitute(const Bdd &f, const std::vector<std::pair<int, Bdd>> &map) {
  requireLive(f, "substitute");
  requireMap(map, "substitute");
  safePoint();
  return substituteOver(f, substMap(map));
}

Bdd and_exists_substitute(const Bdd &f, const Bdd &g, const VarList &vars,
                          const std::vector<std::pair<Bdd, Bdd>> &map) {
  return and_exists_substitute(f, g, indicesOf(vars.vars(), "and_exists_substitute"),
                               byIndex(map, "and_exists_substitute"));
}

Bdd and_exists_substitute(const Bdd &f, const Bdd &g, const std::vector<int> &vars,
                          const std::vector<std::pair<int, Bdd>> &map) {
  requireLive(f, "and_exists_substitute", "first operand");
  requireLive(g, "and_exists_substitute", "second operand");
  requireMap(map, "and_exists_substitute");
  safePoint();
  return andExistsSubstituteOver(f, g, varSetOf(vars, "and_exists_substitute"), map);
}

Bdd and_exists_substitute(const Bdd &f, const Bdd &g, const Bdd &cube,
                          const std::vector<std::pair<Bdd, Bdd>> &map) {
  return and_exists_substitute(f, g, cube, byIndex(map, "and_exists_substitute"));
}

Bdd and_exists_substitute(const Bdd &f, const Bdd &g, const Bdd &cube,
                          const std::vector<std::pair<int, Bdd>> &map) {
  requireLive(f, "and_exists_substitute", "first operand");
  requireLive(g, "and_exists_substitute", "second operand");
  requireMap(map, "and_exists_substitute");
  safePoint();
  return andExistsSubstituteOver(f, g, varSetOf(cube, "and_exists_substitute"), map);
}

Bdd substitute_and_exists(const Bdd &f, const std::vector<std::pair<Bdd, Bdd>> &map,
                          const Bdd &g, const VarList &vars) {
  return substitute_and_exists(f, byIndex(map, "substitute_and_exists"), g,
                               indicesOf(vars.vars(), "substitute_and_exists"));
}

Bdd substitute_and_exists(const Bdd &f, const std::vector<std::pair<int, Bdd>> &map,
                          const Bdd &g, const std::vector<int> &vars) {
  requireLive(f, "substitute_and_exists", "first operand");
  requireLive(g, "substitute_and_exists", "second operand");
  requireMap(map, "substitute_and_exists");
  safePoint();
  return substituteAndExistsOver(f, map, g, varSetOf(vars, "substitute_and_exists"));
}

Bdd substitute_and_exists(const Bdd &f, const std::vector<std::pair<Bdd, Bdd>> &map,
                          const Bdd &g, const Bdd &cube) {
  return substitute_and_exists(f, byIndex(map, "substitute_and_exists"), g, cube);
}

Bdd substitute_and_exists(const Bdd &f, const std::vector<std::pair<int, Bdd>> &map,
                          const Bdd &g, const Bdd &cube) {
  requireLive(f, "substitute_and_exists", "first operand");
  requireLive(g, "substitute_and_exists", "second operand");
  requireMap(map, "substitute_and_exists");
  safePoint();
  return substituteAndExistsOver(f, map, g, varSetOf(cube, "substitute_and_exists"));
}

// --- Support -------------------------------------------------------------------------

namespace {

void collectNodes(const Quorl_Node *p, NodeSet &seen) {
  if (stackLow()) return onFreshStack([&, p] { collectNodes(p, seen); });
  if (!seen.insert(p).second) return;
  if (p == quorl_termTrue.p) return;
  collectNodes(p->elseEdge.p, seen);
  collectNodes(p->thenEdge.p, seen);
}

std::vector<int> supportOf(const NodeSet &nodes) {
  std::vector<char> in(static_cast<std::size_t>(quorlVariableTable.size), 0);
  std::vector<int> vs;
  for (const Quorl_Node *p : nodes)
    if (p != quorl_termTrue.p && !in[static_cast<std::size_t>(p->v)]) {
      in[static_cast<std::size_t>(p->v)] = 1;
      vs.push_back(p->v);
    }
  return sortedByOrder(std::move(vs));
}

} // namespace

std::vector<int> support(const Bdd &f) {
  requireNode(f, "support");
  NodeSet seen;
  collectNodes(f.edge().p, seen);
  return supportOf(seen);
}

std::vector<int> support(const std::vector<Bdd> &fs) {
  NodeSet seen;
  for (const Bdd &f : fs) {
    requireNode(f, "support");
    collectNodes(f.edge().p, seen);
  }
  return supportOf(seen);
}

// --- Satisfying assignments and cubes ---------------------------------------------------

std::optional<Cube> sat_one(const Bdd &f) {
  requireNode(f, "sat_one");
  Quorl_Edge e = f.edge();
  if (isFalse(e)) return std::nullopt;
  Cube c;
  // Below a non-constant node both values occur, so a side that is not the
  // constant false leads to true.
  while (!isConst(e)) {
    Quorl_Edge lo = detail::low(e);
    if (!isFalse(lo)) {
      c.emplace_back(e.p->v, false);
      e = lo;
    } else {
      c.emplace_back(e.p->v, true);
      e = detail::high(e);
    }
  }
  return c;
}

std::optional<Cube> sat_one(const Bdd &f, const std::vector<int> &vars) {
  for (int v : vars) requireIndex(v, "sat_one");
  std::optional<Cube> c = sat_one(f);
  if (!c) return c;
  std::vector<char> in(static_cast<std::size_t>(quorlVariableTable.size), 0);
  for (const Literal &l : *c) in[static_cast<std::size_t>(l.first)] = 1;
  for (int v : vars)
    if (!in[static_cast<std::size_t>(v)]) {
      in[static_cast<std::size_t>(v)] = 1;
      c->emplace_back(v, false);
    }
  std::sort(c->begin(), c->end(),
            [](const Literal &a, const Literal &b) { return orderOf(a.first) < orderOf(b.first); });
  return c;
}

std::vector<signed char> cube_values(const Cube &c) {
  std::vector<signed char> vals(static_cast<std::size_t>(quorlVariableTable.size), -1);
  for (const Literal &l : c) {
    requireIndex(l.first, "cube_values");
    vals[static_cast<std::size_t>(l.first)] = l.second ? 1 : 0;
  }
  return vals;
}

std::size_t for_each_cube(const Bdd &f, const std::function<bool(const Cube &)> &visit) {
  requireNode(f, "for_each_cube");
  std::size_t n = 0;
  for (CubeIterator it(f), end; it != end; ++it) {
    ++n;
    if (!visit(*it)) break;
  }
  return n;
}

// The iterator keeps the current path as a stack of the nodes passed, each
// with the side taken (the cube's literal at the same position), and the
// order epoch of the diagram it walks.
struct CubeIterator::State {
  Bdd root; // keeps the diagram while the iterator walks it
  std::vector<Quorl_Edge> stack;
  Cube cube;
  uint64_t epoch = Quorl_OrderEpoch();

  // The order changed since the walk began (the stack's nodes may have been
  // rewritten or freed; the cube's variable indices and values stand). The
  // assignments of root that the walk has passed, the current cube's
  // included, are those that leave the current path where it took the then
  // side while they take the else side, or follow all of it; the walk goes
  // on with root without them, from the top of its diagram in the new order.
  bool restart() {
    Bdd passed = bdd_true();
    for (std::size_t i = cube.size(); i-- > 0;) {
      const Bdd v = Roots::adopt(quorlVariableTable.table[cube[i].first].variable);
      passed = cube[i].second ? ite(v, passed, bdd_true()) : ite(v, bdd_false(), passed);
    }
    root = root - passed;
    stack.clear();
    cube.clear();
    epoch = Quorl_OrderEpoch();
    return advance(root.edge());
  }

  // Descends from e (when given) or backtracks from the current cube to the
  // next path that ends in true; false when there is none.
  bool advance(std::optional<Quorl_Edge> start) {
    Quorl_Edge e{};
    bool have = false;
    if (start) {
      e = *start;
      have = true;
    }
    for (;;) {
      while (have) {
        if (isTrue(e)) return true;
        if (isFalse(e)) {
          have = false;
          break;
        }
        stack.push_back(e);
        cube.emplace_back(e.p->v, false);
        e = detail::low(e);
      }
      while (!stack.empty() && cube.back().second) {
        stack.pop_back();
        cube.pop_back();
      }
      if (stack.empty()) return false;
      cube.back().second = true;
      e = detail::high(stack.back());
      have = true;
    }
  }
};

CubeIterator::CubeIterator(const Bdd &f) : state_(std::make_shared<State>()) {
  requireNode(f, "cubes");
  state_->root = f;
  if (!state_->advance(f.edge())) state_.reset();
}

CubeIterator::reference CubeIterator::operator*() const {
  if (!state_) throw std::out_of_range("quorl::CubeIterator: dereferenced at the end");
  return state_->cube;
}

CubeIterator &CubeIterator::operator++() {
  if (!state_) return *this;
  const bool more =
      state_->epoch == Quorl_OrderEpoch() ? state_->advance(std::nullopt) : state_->restart();
  if (!more) state_.reset();
  return *this;
}

} // namespace quorl
