// Edge helpers of the C++ layer: comparisons, cofactors, orders, hashing
// of edges and the node state, over the public C interface only.
#ifndef QUORLXX_EDGES_HPP
#define QUORLXX_EDGES_HPP

#include "quorl.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace quorl::detail {

inline bool sameEdge(Quorl_Edge a, Quorl_Edge b) { return a.p == b.p && a.mark == b.mark; }
inline bool isConst(Quorl_Edge e) { return e.p == quorl_termTrue.p; }
inline bool isTrue(Quorl_Edge e) { return sameEdge(e, quorl_termTrue); }
inline bool isFalse(Quorl_Edge e) { return sameEdge(e, quorl_termFalse); }

// The position in the order of variable index v (the constant's index 0
// holds the largest).
inline int32_t orderOf(int32_t v) { return quorlVariableTable.table[v].order; }
inline int32_t topOrder(Quorl_Edge e) { return orderOf(e.p->v); }

// The cofactors of e's top variable with e's mark applied.
inline Quorl_Edge high(Quorl_Edge e) {
  return isConst(e) ? e : Quorl_TransferMark(e.p->thenEdge, e.mark);
}
inline Quorl_Edge low(Quorl_Edge e) {
  return isConst(e) ? e : Quorl_TransferMark(e.p->elseEdge, e.mark);
}
// The cofactors of e for variable index v whose order is at or above e's top.
inline Quorl_Edge cofactor(Quorl_Edge e, int32_t v, bool value) {
  if (isConst(e) || e.p->v != v) return e;
  return value ? high(e) : low(e);
}

// A key for edges: node address and mark.
inline std::size_t edgeKey(Quorl_Edge e) {
  return reinterpret_cast<std::uintptr_t>(e.p) | e.mark;
}
struct EdgeHash {
  std::size_t operator()(Quorl_Edge e) const noexcept {
    return std::hash<std::size_t>()(edgeKey(e));
  }
};
struct EdgeEq {
  bool operator()(Quorl_Edge a, Quorl_Edge b) const noexcept { return sameEdge(a, b); }
};
struct EdgePair {
  Quorl_Edge a, b;
};
struct EdgePairHash {
  std::size_t operator()(const EdgePair &k) const noexcept {
    std::size_t h = edgeKey(k.a) * 0x9E3779B97F4A7C15ull;
    return h ^ (edgeKey(k.b) + 0x7F4A7C15ull + (h << 6) + (h >> 2));
  }
};
struct EdgePairEq {
  bool operator()(const EdgePair &x, const EdgePair &y) const noexcept {
    return sameEdge(x.a, y.a) && sameEdge(x.b, y.b);
  }
};

template <class V> using EdgeMap = std::unordered_map<Quorl_Edge, V, EdgeHash, EdgeEq>;
template <class V>
using EdgePairMap = std::unordered_map<EdgePair, V, EdgePairHash, EdgePairEq>;
using NodeSet = std::unordered_set<const Quorl_Node *>;

// Node state as Quorl_isOK reads it: permanent or alive.
inline bool nodeOK(const Quorl_Node *p) { return p->count == 0 || p->count == quorlCount; }

// The number of distinct nodes below e (Quorl_NodeNumber).
std::size_t nodesOf(Quorl_Edge e);
// The most memory that the counts keep from one call to the next (count.cpp).
extern std::size_t countMemoryKept;

} // namespace quorl::detail

#endif
