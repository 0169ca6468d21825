// Simplification by a care set: the generalised cofactor (constrain) and
// the restrict operator, after Coudert and Madre; and the implication test
// behind Bdd's <=, which makes no node.
//
// Both depend on the order of the variables, so their entries in the
// computed table are keyed by the number of the order (orderKey).
//
// Both cofactors commute with complements (constrain(~f, c) is
// ~constrain(f, c), and so is restrict), so f's mark comes off before a
// look-up and goes onto the result: the table holds one entry for f and ~f.
#include "computedTable.hpp"
#include "session.hpp"
#include "stack.hpp"
#include "variableSets.hpp"

#include <algorithm>
#include <vector>

namespace quorl {

using namespace detail;

namespace {

// The cofactors of f and of the care set c for the top variable of the two.
struct Split {
  int32_t v;
  Quorl_Edge f0, f1, c0, c1;

  Split(Quorl_Edge f, Quorl_Edge c) : f0(f), f1(f), c0(c), c1(c) {
    const int32_t of = topOrder(f), oc = topOrder(c);
    v = of <= oc ? f.p->v : c.p->v;
    if (of <= oc) {
      f0 = low(f);
      f1 = high(f);
    }
    if (oc <= of) {
      c0 = low(c);
      c1 = high(c);
    }
  }
};

inline Quorl_Edge withMark(Quorl_Edge e, unsigned char mark) {
  return Quorl_TransferMark(e, mark);
}

// The cases both operators share: a care set that is true leaves f as it
// is, a constant f stays, and f equal to c (or to ~c) is true (false)
// wherever c holds.
bool terminal(Quorl_Edge f, Quorl_Edge c, Quorl_Edge &r) {
  if (isTrue(c) || isConst(f)) {
    r = f;
  } else if (f.p == c.p) {
    r = f.mark == c.mark ? quorl_termTrue : quorl_termFalse;
  } else {
    return false;
  }
  return true;
}

// constrain(f, c) for a care set c that is not false: where one side of c
// is empty, the other side's cofactor stands for both (each point goes to
// its nearest point of c).
//
// restrict(f, c) (Restrict true) is the same, except that a variable of c
// above f's top, which f does not depend on here, is quantified out of c,
// so no variable outside f's support enters the result.
template <bool Restrict> struct Cofactorer {
  static constexpr unsigned char kOp = Restrict ? kOpRestrictCare : kOpConstrain;
  Cache &c;
  uint32_t order; // orderKey(): the result depends on the order

  Quorl_Edge run(Quorl_Edge f, Quorl_Edge care) {
    Quorl_Edge r;
    if (terminal(f, care, r)) return r;
    const unsigned char m = f.mark;
    f.mark = 0;
    if (c.find(f, care, order, kOp, r)) return withMark(r, m);
    if (stackLow()) return withMark(onFreshStack([&, f, care] { return run(f, care); }), m);
    innerPoint();
    if (Restrict && topOrder(care) < topOrder(f)) {
      r = run(f, orEdges(low(care), high(care)));
    } else {
      const Split s(f, care);
      if (isFalse(s.c0)) {
        r = run(s.f1, s.c1);
      } else if (isFalse(s.c1)) {
        r = run(s.f0, s.c0);
      } else {
        const Quorl_Edge lo = run(s.f0, s.c0);
        const Quorl_Edge hi = run(s.f1, s.c1);
        r = Quorl_FoaNode(s.v, lo, hi);
      }
    }
    c.store(f, care, order, kOp, r);
    return withMark(r, m);
  }
};

using Constrainer = Cofactorer<false>;
using Restricter = Cofactorer<true>;

// Whether f implies g: no point has f true and g false.
struct ImplicationTest {
  Cache &c;

  bool run(Quorl_Edge f, Quorl_Edge g) {
    if (sameEdge(f, g) || isFalse(f) || isTrue(g)) return true;
    if (isConst(f) || isConst(g) || f.p == g.p) return false; // f true, g false, or g == ~f
    Quorl_Edge r;
    if (c.find(f, g, 0, kOpImplies, r)) return isTrue(r);
    if (stackLow()) return onFreshStack([&, f, g] { return run(f, g); });
    const Split s(f, g);
    const bool holds = run(s.f0, s.c0) && run(s.f1, s.c1);
    c.store(f, g, 0, kOpImplies, holds ? quorl_termTrue : quorl_termFalse);
    return holds;
  }
};

// The variables of c's support that f does not depend on.
std::vector<int> onlyIn(const Bdd &c, const Bdd &f) {
  std::vector<int> vc = support(c), vf = support(f), out;
  std::sort(vc.begin(), vc.end());
  std::sort(vf.begin(), vf.end());
  std::set_difference(vc.begin(), vc.end(), vf.begin(), vf.end(), std::back_inserter(out));
  return out;
}

} // namespace

Bdd constrain(const Bdd &f, const Bdd &c) {
  requireLive(f, "constrain", "function");
  requireLive(c, "constrain", "care set");
  if (c.is_false()) return bdd_false();
  safePoint();
  return budgeted([&] {
    Cache &t = cache();
    CallScope scope(t);
    return Roots::adopt(Constrainer{t, orderKey()}.run(f.edge(), c.edge()));
  });
}

Bdd restrict(const Bdd &f, const Bdd &c) {
  requireLive(f, "restrict", "function");
  requireLive(c, "restrict", "care set");
  if (c.is_false()) return bdd_false();
  const std::vector<int> outside = onlyIn(c, f);
  const Bdd care = outside.empty() ? c : exists(c, outside);
  safePoint();
  Bdd r = budgeted([&] {
    Cache &t = cache();
    CallScope scope(t);
    return Roots::adopt(Restricter{t, orderKey()}.run(f.edge(), care.edge()));
  });
  return r.node_count() > f.node_count() ? f : r;
}

namespace {

// Whether f implies g, for the comparison op whose operands, as written, are
// left and right.
bool implication(const Bdd &left, const Bdd &right, const char *op, const Bdd &f, const Bdd &g) {
  requireLive(left, op, "left operand");
  requireLive(right, op, "right operand");
  attach();
  Cache &t = cache();
  CallScope scope(t);
  return ImplicationTest{t}.run(f.edge(), g.edge());
}

} // namespace

bool Bdd::operator<=(const Bdd &g) const { return implication(*this, g, "operator<=", *this, g); }

bool Bdd::operator<(const Bdd &g) const {
  return implication(*this, g, "operator<", *this, g) && *this != g;
}

bool Bdd::operator>=(const Bdd &g) const { return implication(*this, g, "operator>=", g, *this); }

bool Bdd::operator>(const Bdd &g) const {
  return implication(*this, g, "operator>", g, *this) && *this != g;
}

Bdd Bdd::constrain(const Bdd &c) const { return quorl::constrain(*this, c); }

Bdd Bdd::restrict(const Bdd &c) const { return quorl::restrict(*this, c); }

} // namespace quorl
