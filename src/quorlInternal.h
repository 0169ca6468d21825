// Declarations shared by the library's sources and its white-box tests.
// Nothing here is exported from libquorl.so.
#ifndef QUORL_INTERNAL_H
#define QUORL_INTERNAL_H

#include "quorl.h"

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

} // namespace quorl_detail

#endif
