// The manager's invariant check (an extension of quorl.h): one pass over
// the bucket array, the hash chains, the free list, the new-node list and
// the variable table, reporting the first rule that does not hold.
#include "quorlInternal.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::string describe(const Quorl_Node *n) {
  std::ostringstream s;
  s << "node " << static_cast<const void *>(n) << " (v " << n->v << ", count "
    << n->count << ")";
  return s.str();
}

Quorl_Node *bucketNode(int32_t h) {
  char *slot = reinterpret_cast<char *>(&quorlNodeTable.table[h]);
  return reinterpret_cast<Quorl_Node *>(slot - offsetof(Quorl_Node, next));
}

bool ok(const Quorl_Node *n) {
  return n->count == 0 || n->count == quorlCount;
}

// A node's variable and successors, for the test of uniqueness. A type of
// this file's own, so that the set's code stays inside the library.
struct NodeKey {
  std::tuple<int32_t, const void *, int, const void *, int> key;
  bool operator<(const NodeKey &o) const { return key < o.key; }
};

// The variables' orders are the levels 0 .. n - 1, each once, and the
// constant's entry holds n, below every level.
std::string checkVariables() {
  const int32_t nvars = quorlVariableTable.size - 1;
  if (quorlVariableTable.table[0].order != nvars)
    return "the constant's order is not the number of variables";
  std::vector<bool> levelTaken(static_cast<size_t>(nvars), false);
  for (int32_t v = 1; v <= nvars; ++v) {
    int32_t level = quorlVariableTable.table[v].order;
    if (level < 0 || level >= nvars || levelTaken[static_cast<size_t>(level)]) {
      std::ostringstream why;
      why << "variable " << v << " has order " << level << ", not a level of its own";
      return why.str();
    }
    levelTaken[static_cast<size_t>(level)] = true;
  }
  return "";
}

// One node of the chain of slot h, behind prev.
std::string checkChainNode(const Quorl_Node *n, const Quorl_Node *prev, int32_t h) {
  const Quorl_NodeTable &nt = quorlNodeTable;
  if (n->prev != prev) return describe(n) + ": prev link broken";
  if (n->next && n->next->v > n->v) return describe(n) + ": chain not ordered by variable, largest first";
  if (n->next && n->next->v == n->v &&
      quorl_detail::creationNumber(n->next) < quorl_detail::creationNumber(n))
    return describe(n) + ": nodes of one variable not in creation order";
  const uint32_t slot = quorl_detail::bucketIndex(n->v, n->elseEdge.p, n->thenEdge.p, nt.size);
  if (slot != static_cast<uint32_t>(h)) return describe(n) + ": stands in the wrong slot";
  if (n->elseEdge.p == nullptr || n->thenEdge.p == nullptr) return describe(n) + ": null successor";
  if (n->elseEdge.mark > 1 || n->thenEdge.mark > 1) return describe(n) + ": mark other than 0 or 1";
  if (n->thenEdge.mark != 0) return describe(n) + ": marked then edge";
  if (n->elseEdge.p == n->thenEdge.p && n->elseEdge.mark == n->thenEdge.mark)
    return describe(n) + ": equal successors";
  int32_t stamp = n->count < 0 ? ~n->count : n->count;
  if (stamp > quorlCount) return describe(n) + ": stamp above quorlCount";
  return "";
}

// The chains of the bucket array: their links, order and slots, and the
// uniqueness and reduction of their nodes; collects the nodes in use.
std::string checkChains(std::set<const Quorl_Node *> &inUse) {
  const Quorl_NodeTable &nt = quorlNodeTable;
  std::set<NodeKey> keys;
  for (int32_t h = 1; h < nt.size; ++h) {
    const Quorl_Node *prev = bucketNode(h);
    for (const Quorl_Node *n = nt.table[h]; n; prev = n, n = n->next) {
      if (inUse.size() > static_cast<size_t>(nt.generated)) return "the chains hold more nodes than the blocks";
      std::string why = checkChainNode(n, prev, h);
      if (!why.empty()) return why;
      if (!keys.insert(NodeKey{std::make_tuple(n->v, n->elseEdge.p, n->elseEdge.mark, n->thenEdge.p,
                                               n->thenEdge.mark)})
               .second)
        return describe(n) + ": duplicate node";
      inUse.insert(n);
    }
  }
  if (static_cast<int64_t>(inUse.size()) + 1 != nt.num) {
    std::ostringstream why;
    why << "num is " << nt.num << " but the chains hold " << inUse.size() << " nodes besides the constant";
    return why.str();
  }
  if (nt.max < nt.num) return "max below num";
  return "";
}

// The free list and the new-node list against the nodes in use.
std::string checkLists(const std::set<const Quorl_Node *> &inUse) {
  const Quorl_NodeTable &nt = quorlNodeTable;
  int64_t freeCount = 0;
  for (const Quorl_Node *n = quorlFreeNodes; n; n = n->list) {
    if (++freeCount > nt.generated) return "free list longer than the blocks";
    if (inUse.count(n)) return describe(n) + ": on the free list and in use";
  }
  if (freeCount != static_cast<int64_t>(nt.generated) + 1 - nt.num) {
    std::ostringstream why;
    why << "free list holds " << freeCount << ", expected " << (static_cast<int64_t>(nt.generated) + 1 - nt.num);
    return why.str();
  }
  // The new-node list, from its head to its tail.
  std::set<const Quorl_Node *> listed;
  bool boundarySeen = false;
  for (const Quorl_Node *n = quorlFirstNewNode;; n = n->list) {
    if (n != quorl_termTrue.p && !inUse.count(n)) return describe(n) + ": on the new-node list but not in use";
    if (!listed.insert(n).second) return describe(n) + ": new-node list loops";
    if (n == quorlFreshNodes) boundarySeen = true;
    if (n == quorlNewNodes) break;
    if (listed.size() > inUse.size() + 1) return "new-node list too long";
  }
  if (!boundarySeen) return "boundary not on the new-node list";
  for (const Quorl_Node *n : inUse) {
    int32_t stamp = n->count < 0 ? ~n->count : n->count;
    if (stamp != 0 && !listed.count(n)) return describe(n) + ": not permanent and not on the new-node list";
  }
  return "";
}

// Liveness and order below nodes that are OK.
std::string checkBelow(const std::set<const Quorl_Node *> &inUse) {
  for (const Quorl_Node *n : inUse) {
    if (!ok(n)) continue;
    int32_t order = quorlVariableTable.table[n->v].order;
    for (const Quorl_Edge &e : {n->elseEdge, n->thenEdge}) {
      if (!ok(e.p)) return describe(n) + ": OK node with a successor not OK";
      if (n->count == 0 && e.p->count != 0) return describe(n) + ": permanent node with a successor not permanent";
      if (quorlVariableTable.table[e.p->v].order <= order)
        return describe(n) + ": successor not below in the variable order";
    }
  }
  return "";
}

std::string firstViolation() {
  const Quorl_NodeTable &nt = quorlNodeTable;
  if (nt.size < 2) return "size below 2";
  if (nt.table[nt.size] != quorl_termTrue.p) return "slot size does not hold the constant";
  if (nt.table[0] != nullptr) return "slot 0 holds a chain";
  std::string why = checkVariables();
  std::set<const Quorl_Node *> inUse;
  if (why.empty()) why = checkChains(inUse);
  if (why.empty()) why = checkLists(inUse);
  if (why.empty()) why = checkBelow(inUse);
  return why;
}

} // namespace

const char *Quorl_CheckInvariants(void) {
  static std::string violation;
  violation = firstViolation();
  return violation.empty() ? nullptr : violation.c_str();
}
