// The layer's binary operators: conjunction and exclusive or by a recursion
// of their own over Quorl_FoaNode, with the layer's computed table, keyed by
// the operation. Every other connective is one of them with complements.
//
// Every node comes from the unique table, so a result is the same edge as
// Quorl_ITE would give for the same function. The table keeps the two
// operations apart (the ITE table's index does not see the third operand's
// mark, so an "and" and an "or not" on the same two nodes share a slot and
// evict each other, which image computation does at every step).
#include "computedTable.hpp"
#include "session.hpp"
#include "stack.hpp"

#include <cstddef>
#include <utility>

namespace quorl::detail {

namespace {

constexpr Quorl_Edge flip(Quorl_Edge e) { return Quorl_Edge{e.p, static_cast<unsigned char>(e.mark ^ 1u)}; }

// Checked on every miss: automatic reordering may abandon the operation
// (see reorder.cpp); then an inner safe point (the unique table may grow,
// and the budgets, an interrupt or the poll may end the operation).
inline void opPoint() {
  if (quorlNodeTable.num >= session.opLimit) opLimitReached();
  innerPoint();
}

// A node's variable and children (and, in the next line for most
// records, its stamp), which the recursion will read.
inline void prefetchNode(const Quorl_Node *p) {
  __builtin_prefetch(reinterpret_cast<const char *>(p) + offsetof(Quorl_Node, v));
  __builtin_prefetch(reinterpret_cast<const char *>(p) + offsetof(Quorl_Node, count));
}

// The cofactors of f and g for the top variable of the two (neither is
// constant), in v, f0, f1, g0, g1.
struct Split {
  int32_t v;
  Quorl_Edge f0, f1, g0, g1;

  Split(Quorl_Edge f, Quorl_Edge g) : f0(f), f1(f), g0(g), g1(g) {
    const int32_t of = topOrder(f), og = topOrder(g);
    if (of <= og) {
      v = f.p->v;
      f0 = Quorl_TransferMark(f.p->elseEdge, f.mark);
      f1 = Quorl_TransferMark(f.p->thenEdge, f.mark);
    }
    if (og <= of) {
      v = g.p->v;
      g0 = Quorl_TransferMark(g.p->elseEdge, g.mark);
      g1 = Quorl_TransferMark(g.p->thenEdge, g.mark);
    }
  }
};

Quorl_Edge conjunction(Cache &c, Quorl_Edge f, Quorl_Edge g) {
  if (f.p == g.p) return f.mark == g.mark ? f : quorl_termFalse;
  if (isConst(f)) return f.mark ? f : g; // false AND g, true AND g
  if (isConst(g)) return g.mark ? g : f;
  if (edgeKey(g) < edgeKey(f)) std::swap(f, g); // it commutes
  Quorl_Edge r;
  if (c.find(f, g, 0, kOpAnd, r)) return r;
  if (stackLow()) return onFreshStack([&, f, g] { return conjunction(c, f, g); });
  opPoint();
  const Split s(f, g);
  // The else side's records are read only after the whole then side has
  // run: ask for their lines now.
  prefetchNode(s.f0.p);
  prefetchNode(s.g0.p);
  const Quorl_Edge hi = conjunction(c, s.f1, s.g1);
  const Quorl_Edge lo = conjunction(c, s.f0, s.g0);
  r = Quorl_FoaNode(s.v, lo, hi);
  c.store(f, g, 0, kOpAnd, r);
  return r;
}

// Marks come off both operands (NOT f XOR g is NOT (f XOR g)) and go onto
// the result, so the table holds one entry for the four combinations.
Quorl_Edge exclusiveOr(Cache &c, Quorl_Edge f, Quorl_Edge g) {
  const unsigned char m = f.mark ^ g.mark;
  f.mark = g.mark = 0;
  if (f.p == g.p) return Quorl_Edge{quorl_termTrue.p, static_cast<unsigned char>(m ^ 1u)};
  if (isConst(f)) return Quorl_Edge{g.p, static_cast<unsigned char>(m ^ 1u)};
  if (isConst(g)) return Quorl_Edge{f.p, static_cast<unsigned char>(m ^ 1u)};
  if (edgeKey(g) < edgeKey(f)) std::swap(f, g);
  Quorl_Edge r;
  if (c.find(f, g, 0, kOpXor, r)) return Quorl_TransferMark(r, m);
  if (stackLow())
    return Quorl_TransferMark(onFreshStack([&, f, g] { return exclusiveOr(c, f, g); }), m);
  opPoint();
  const Split s(f, g);
  prefetchNode(s.f0.p);
  prefetchNode(s.g0.p);
  const Quorl_Edge hi = exclusiveOr(c, s.f1, s.g1);
  const Quorl_Edge lo = exclusiveOr(c, s.f0, s.g0);
  r = Quorl_FoaNode(s.v, lo, hi);
  c.store(f, g, 0, kOpXor, r);
  return Quorl_TransferMark(r, m);
}

} // namespace

Quorl_Edge andEdges(Quorl_Edge f, Quorl_Edge g) { return conjunction(cache(), f, g); }

Quorl_Edge orEdges(Quorl_Edge f, Quorl_Edge g) {
  return flip(conjunction(cache(), flip(f), flip(g)));
}

Quorl_Edge xorEdges(Quorl_Edge f, Quorl_Edge g) { return exclusiveOr(cache(), f, g); }

} // namespace quorl::detail
