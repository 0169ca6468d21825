// Declarations shared by the library's sources and its white-box tests.
// Nothing here is exported from libquorl.so.
#ifndef QUORL_INTERNAL_H
#define QUORL_INTERNAL_H

#include "quorl.h"

#include <cstddef>
#include <cstdint>

// Swap two edges; swap them and complement both.
void exchangeEdges(Quorl_Edge &a, Quorl_Edge &b);
void complExchangeEdges(Quorl_Edge &a, Quorl_Edge &b);

// The purge functions of the two computed tables, registered by Quorl_Init.
void IteGarbage();
void EAxGarbage();

namespace quorl_detail {

// A counter that stops at INT32_MAX instead of overflowing.
inline void bump(int32_t &counter) {
  if (counter != INT32_MAX) ++counter;
}

// Permanent or alive.
inline bool nodeOK(const Quorl_Node *n) {
  return n->count == 0 || n->count == quorlCount;
}

// An invalid argument: the message on standard output, a pause of 5
// seconds, exit status 1.
[[noreturn]] void badArgument(const char *message);

// Exhausted memory while nodes or variables are added: the message naming
// function and the number of nodes in use on standard error, exit status 1.
[[noreturn]] void outOfMemory(const char *function);

inline uint32_t low32(const Quorl_Node *p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// The bucket of the unique table for a node of variable v whose successors
// are on pf and pt: the sum of the three, modulo the bucket count, with 0
// replaced by 1 (slot 0 never holds a chain).
inline uint32_t uniqueSlot(int32_t v, const Quorl_Node *pf, const Quorl_Node *pt) {
  uint32_t h = (low32(pf) + static_cast<uint32_t>(v) + low32(pt)) %
               static_cast<uint32_t>(quorlNodeTable.size);
  return h == 0 ? 1 : h;
}

// The position that, taken as a node, has its next field exactly on bucket
// slot h, so that the first node of a chain is linked and unlinked like any
// other. Only its next field is ever touched.
inline Quorl_Node *bucketNode(uint32_t h) {
  char *slot = reinterpret_cast<char *>(&quorlNodeTable.table[h]);
  return reinterpret_cast<Quorl_Node *>(slot - offsetof(Quorl_Node, next));
}

// Adds a node block of quorlBlockSize records (at least one) and makes it
// the free list; out of memory is reported as in function.
void growPool(const char *function);

// The reordering's state (quorlReorder.cpp): its statistics and the node
// limit are reset by Quorl_Init; Quorl_ITE calls nodeLimitReached on a
// computed-table miss while the nodes in use number at least nodeLimit.
void resetReordering();
extern int32_t nodeLimit;
void nodeLimitReached();

} // namespace quorl_detail

#endif
