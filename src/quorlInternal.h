// Declarations shared by the library's sources and its white-box tests.
// Nothing here is exported from libquorl.so.
#ifndef QUORL_INTERNAL_H
#define QUORL_INTERNAL_H

#include "quorl.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Swap two edges; swap them and complement both.
void exchangeEdges(Quorl_Edge &a, Quorl_Edge &b);
void complExchangeEdges(Quorl_Edge &a, Quorl_Edge &b);

// The purge functions of the two computed tables, registered by Quorl_Init.
void IteGarbage();
void EAxGarbage();

namespace quorl_detail {

// Adds 1 to a counter that stops at INT32_MAX instead of overflowing.
inline void saturatingIncrement(int32_t &counter) {
  if (counter != INT32_MAX) ++counter;
}

// Every node carries the number of its creation in the four bytes that the
// record's alignment leaves free between v and elseEdge (no field of the
// record lies there). Written when the node is made, after its fields, and
// read only to keep the nodes of one variable in creation order when the
// chains are rebuilt.
constexpr std::size_t kCreationOffset = offsetof(Quorl_Node, v) + sizeof(int32_t);
static_assert(kCreationOffset + sizeof(uint32_t) <= offsetof(Quorl_Node, elseEdge),
              "a node record has four free bytes behind its variable");

inline uint32_t creationNumber(const Quorl_Node *n) {
  uint32_t c;
  std::memcpy(&c, reinterpret_cast<const char *>(n) + kCreationOffset, sizeof c);
  return c;
}

inline void setCreationNumber(Quorl_Node *n, uint32_t c) {
  std::memcpy(reinterpret_cast<char *>(n) + kCreationOffset, &c, sizeof c);
}

// The number given to the last node made; Quorl_Init sets it to 0. Nodes of
// one variable stand in a chain in the order of their numbers. Before it
// would wrap around, the nodes in use are numbered again from 1, in order.
extern uint32_t creationCounter;

// The index that the unique table's chains follow: the classic one from
// Quorl_Init; the skewed one once Quorl_ResizeUniqueTable has found the
// classic chains crowded.
extern bool skewedBuckets;

inline uint32_t low32(const Quorl_Node *p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// x mod d by two multiplications instead of a division, for a divisor that
// seldom changes: with m = floor((2^64 - 1) / d) + 1, x mod d is the high 64
// bits of (m x mod 2^64) d, exactly, for every 32-bit x and d >= 1 (for
// d = 1, m wraps to 0). m is computed again whenever d changes.
class Remainder {
public:
  uint32_t of(uint32_t x, uint32_t d) {
    if (d != divisor_) {
      divisor_ = d;
      multiplier_ = UINT64_MAX / d + 1;
    }
    const uint64_t fraction = multiplier_ * x;
    return static_cast<uint32_t>((static_cast<unsigned __int128>(fraction) * d) >> 64);
  }

private:
  uint32_t divisor_ = 0;
  uint64_t multiplier_ = 0;
};

// The classic sum of a node's bucket: the children's addresses and the
// variable, in 32-bit arithmetic.
inline uint32_t classicSum(int32_t v, const Quorl_Node *pf, const Quorl_Node *pt) {
  return low32(pf) + static_cast<uint32_t>(v) + low32(pt);
}

// The sum of a node's bucket in a table whose classic chains were crowded
// (see Quorl_ResizeUniqueTable): the classic sum plus a 64th of the
// difference of the children's addresses. Where both children move together
// (nodes made from nodes made one after the other) the slots follow the
// classic ones and stay close together; where they move apart and their sum
// stays, as in the two halves of a multiplexer built in mirror order, the
// slot moves by two for every node the children step.
inline uint32_t skewedSum(int32_t v, const Quorl_Node *pf, const Quorl_Node *pt) {
  return classicSum(v, pf, pt) + ((low32(pf) - low32(pt)) >> 6);
}

inline uint32_t bucketSum(int32_t v, const Quorl_Node *pf, const Quorl_Node *pt) {
  return skewedBuckets ? skewedSum(v, pf, pt) : classicSum(v, pf, pt);
}

// The chain slot of a node among size buckets, by the manager's index: the
// sum modulo size; 0 becomes 1.
inline uint32_t bucketIndex(int32_t v, const Quorl_Node *pf, const Quorl_Node *pt,
                            int32_t size) {
  const uint32_t h = bucketSum(v, pf, pt) % static_cast<uint32_t>(size);
  return h == 0 ? 1 : h;
}

// Permanent or alive.
inline bool nodeOK(const Quorl_Node *n) {
  return n->count == 0 || n->count == quorlCount;
}

// An invalid argument: the message on standard output, a pause of 5
// seconds, exit status 1.
[[noreturn]] void badArgument(const char *message);

// Exhausted memory while nodes or variables are added: the client's
// out-of-memory hook first (Quorl_SetOutOfMemoryHook; not during a
// reordering), which may leave; then the message naming function and the
// number of nodes in use on standard error, exit status 1. The callers
// have changed nothing of the manager yet.
// adding: the nodes the message counts beside those in use (the one that
// Quorl_FoaNode is adding).
[[noreturn]] void outOfMemory(const char *function, int32_t adding = 0);

// Adds a node block of quorlBlockSize records (at least one) and makes it
// the free list; out of memory is reported as in function.
void growPool(const char *function, int32_t adding = 0);

// Puts node n into its chain of the bucket array table (size buckets):
// behind the nodes of larger variables and the older nodes of its own.
void insertInCreationOrder(Quorl_Node **table, int32_t size, Quorl_Node *n);

// What an extension keeps beside the manager (the reordering's groups of
// variables) is released by the function it puts here, which Quorl_Init and
// Quorl_Exit call; so the core needs nothing of the extension.
extern void (*releaseExtensionState)(void);

// The order epoch (Quorl_OrderEpoch): advanced by every change of a level
// and by every new variable; never reset, so that it also tells managers
// apart.
extern uint64_t orderEpoch;

// The client's stop test (Quorl_SetStopTest, quorlMain.cpp), which
// sifting asks between its moves.
bool stopRequested();

// Set by the reordering while it runs: its tables are half made, so
// exhausted memory there always ends the process, whatever hook is set.
extern bool reorderingRuns;

} // namespace quorl_detail

#endif
