// The computed table of the C++ layer, and the binary operators that keep
// their results in it.
#ifndef QUORLXX_COMPUTED_TABLE_HPP
#define QUORLXX_COMPUTED_TABLE_HPP

#include "edges.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorl::detail {

// --- The computed table of the layer -------------------------------------------
//
// The layer's own operations keep their results across calls in one
// computed table, as the C library keeps its ITE table: the binary
// operators (conjunction and exclusive or, which give every other
// connective through complements), quantification over sets and the
// relational product, substitution and restriction. An entry holds one or
// two operand edges, the operation and a key (a variable set, a
// substitution map or a variable, by a number of this layer's own), and the
// result edge. The table has a power of two of buckets of two entries, one
// cache line each; a new entry goes first in its bucket and pushes the
// older one out of the second place.
//
// The rules that keep an entry sound:
//   * Every collection runs purgeTables (registered with Quorl_AddCache)
//     before it frees a node, and it forgets each entry that mentions a node
//     that is not Quorl_isOK. So every node an entry mentions has stayed in
//     use since the entry was made, and an address in an entry never belongs
//     to a node made later at the same place.
//   * A hit returns a result that may be obsolete (from an earlier generation,
//     not freed because no collection ran since): the hit refreshes it, as the
//     ITE table's hits do.
//   * A new manager starts with an empty table and registries: attaching the
//     layer to it (see the session above) empties them.
//
// The exact families. A table loses entries, so within one call of
// quantification, the relational product, substitution or restriction a
// pair could be computed again and again, and the cost grow with the paths
// instead of the nodes. Each such call therefore has a number (its epoch),
// and the entries stored while it runs carry it (those of the binary
// operators it calls too); when a store pushes an entry of the running call
// out of the table, that entry moves into the call's memo, an exact hash
// table, and the entry that takes its place carries the epoch too (so a
// bucket that has lost an entry of the call keeps saying so). A look-up
// that misses in its bucket asks the memo only when the bucket holds an
// entry of the running call: one look-up for most new pairs, and each call
// computes each pair at most once. No collection inside a call can forget an
// entry of that call (its nodes are the operands' descendants or made in
// the current generation). Outside these calls, the operators' entries
// carry no epoch and are simply replaced.

// Operations.
enum : unsigned char {
  kOpAnd = 1,
  kOpXor,
  kOpRelProd, // quantification (second operand true) and the relational product
  kOpSubstitute,
  kOpRestrict0,
  kOpRestrict1,
  kOpConstrain, // generalised cofactors by a care set (cofactor.cpp)
  kOpRestrictCare,
  kOpImplies, // the implication test (result true or false)
  kOpRenamedProduct, // the relational product of a renamed first operand
};

inline Quorl_Edge edgeOfKey(std::uintptr_t k) {
  return Quorl_Edge{reinterpret_cast<Quorl_Node *>(k & ~std::uintptr_t(1)),
                    static_cast<unsigned char>(k & 1u)};
}

struct CacheEntry {
  std::uintptr_t a; // first operand: node address | mark; 0: empty
  std::uintptr_t b; // second operand (0 for one-operand operations)
  std::uintptr_t r; // result
  uint32_t key;
  uint32_t tag; // epoch << 8 | op; epoch 0: no call of an exact family
};
struct alignas(64) CacheBucket {
  CacheEntry e[2];
};
static_assert(sizeof(CacheBucket) == 64, "a bucket is one cache line");

// The bucket of a key. Operands met one after the other in a recursion are
// mostly nodes made close together (a node's children are made before it,
// from the same block), so the index follows their addresses linearly: the
// look-ups of a recursion stay within a few pages and often within the
// lines the previous ones fetched, where a random hash would send each to
// memory. The second operand, the key and the operation each count a large
// odd factor whose low bits are as mixed as its high ones: a pair of a large
// product is one of a grid of addresses, and a factor whose residue is small
// at the table's size (65,541 is 5 modulo any power of two up to 2^16) puts
// the rows of the grid onto the few buckets of one line (c2670 in depth-first
// order made 80 times the nodes' look-ups and ran 25 times longer with a
// factor of five), where these factors move each second operand's row of
// first operands to buckets of its own at every size, and neighbours of the
// first operand stay neighbours; so do the sets and maps of the key, which
// are numbered one after the other.
inline uint64_t cacheHash(std::uintptr_t a, std::uintptr_t b, uint32_t key, unsigned char op) {
  return (a >> 3) + (b >> 3) * 0x9E3779B97F4A7C15ull + key * 0xC2B2AE3D27D4EB4Full +
         op * 0x165667B19E3779F9ull;
}

// The exact memo of the running call: the entries the table lost during it,
// in an open-addressing hash table (linear probing) that is kept from call
// to call. An entry of another epoch is an empty slot, so starting a call
// costs nothing. It doubles when the call's entries fill half of it.
class CallMemo {
public:
  bool find(const CacheEntry &k, uint64_t hash, uint32_t epoch, Quorl_Edge &result) const;
  void store(const CacheEntry &e, uint64_t hash, uint32_t epoch);
  // A new epoch: the entries of earlier ones count as empty.
  void begin() { live_ = 0; }
  // Every slot empty (when the epochs start again from 1).
  void forget();
  void clear();
  std::size_t bytes() const { return slots_.capacity() * sizeof(CacheEntry); }

private:
  std::size_t slot(uint64_t hash) const {
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
  }
  void grow(uint32_t epoch);

  std::vector<CacheEntry> slots_;
  std::size_t mask_ = 0;
  std::size_t live_ = 0; // entries of the running epoch
};

class Cache {
public:
  Cache() = default;
  Cache(const Cache &) = delete;
  Cache &operator=(const Cache &) = delete;
  ~Cache() { release(); }

  // The result stored for the operands, refreshed into the current
  // generation; false when there is none. During a call of an exact family,
  // the memo of the call is asked too when the bucket has lost an entry of
  // the call.
  bool find(Quorl_Edge a, Quorl_Edge b, uint32_t key, unsigned char op, Quorl_Edge &result) {
    const std::uintptr_t ka = edgeKey(a), kb = edgeKey(b);
    const uint64_t h = cacheHash(ka, kb, key, op);
    CacheBucket &k = bucket(h);
    ++lookups_;
    if (hit(k, ka, kb, key, op, result)) {
      ++hits_;
      ++allHits_;
      return true;
    }
    if (depth_ != 0 && (memoAlways_ || k.e[0].tag >> 8 == epoch_ || k.e[1].tag >> 8 == epoch_) &&
        memo_.find(CacheEntry{ka, kb, 0, key, op}, h, epoch_, result)) {
      if (!nodeOK(result.p)) Quorl_Fresh(result);
      ++allHits_;
      return true;
    }
    if (depth_ != 0) ++callMisses_;
    if (--reviewIn_ == 0) review();
    return false;
  }
  // Stores a result; a, b and result must be alive or permanent.
  void store(Quorl_Edge a, Quorl_Edge b, uint32_t key, unsigned char op, Quorl_Edge result);

  // Forgets the entries that mention a node that is not Quorl_isOK.
  void purge();
  // Allocates an empty table of the given number of entries (a power of
  // two, at least 2) that may grow up to cap entries, and at the least while
  // the nodes in use outnumber its entries eight times, or callFloor times
  // when most of its misses come from calls of the exact families; or
  // forgets everything and releases the memory.
  void allocate(std::size_t entries, std::size_t cap, std::size_t callFloor);
  void release();
  std::size_t entries() const { return 2 * (mask_ + 1); }
  std::size_t cap() const { return cap_; }
  std::size_t callFloor() const { return callFloor_; }
  // The bytes of the table and of the memo of its calls.
  std::size_t bytes() const {
    return (buckets_ ? entries() * sizeof(CacheEntry) : 0) + memo_.bytes();
  }
  // Look-ups since the table was allocated, and those that found a result
  // (in the table or in the memo of the running call).
  uint64_t lookups() const { return lookups_; }
  uint64_t hits() const { return allHits_; }

private:
  friend class CallScope;
  CacheBucket &bucket(uint64_t h) { return buckets_[h & mask_]; }
  bool hit(CacheBucket &k, std::uintptr_t a, std::uintptr_t b, uint32_t key, unsigned char op,
           Quorl_Edge &result) {
    for (int i = 0; i < 2; ++i) {
      const CacheEntry &e = k.e[i];
      if (e.a == a && e.b == b && e.key == key && static_cast<unsigned char>(e.tag) == op) {
        result = edgeOfKey(e.r);
        if (i == 1) std::swap(k.e[0], k.e[1]);
        if (!nodeOK(result.p)) Quorl_Fresh(result);
        return true;
      }
    }
    return false;
  }
  void beginCall();
  // Every entries() misses: doubles the table when that pays (see
  // ManagerOptions::tableBytes) and the memory budget allows it.
  void review();
  bool grow();

  CacheBucket *buckets_ = nullptr; // mapped from the system, page-aligned
  std::size_t mask_ = 0;
  std::size_t used_ = 0; // entries held
  std::size_t cap_ = 0;  // the most entries
  std::size_t callFloor_ = 0; // the floor when calls of exact families miss most
  // Misses until the next review, and hits since the last one.
  std::size_t reviewIn_ = 1;
  std::size_t hits_ = 0;
  std::size_t callMisses_ = 0; // misses since the last review inside exact calls
  int32_t addedAt_ = 0; // quorlNodeTable.add at the last review
  uint64_t lookups_ = 0, allHits_ = 0; // since the table was allocated
  CallMemo memo_;
  uint32_t epoch_ = 0; // the running (or last) call of an exact family, 1 .. 2^24 - 1
  unsigned depth_ = 0; // calls of exact families running, nested
  bool memoAlways_ = false; // the table grew during the running call
};

// Marks one call of an exact family: the outermost starts a new epoch; a
// call inside another continues its epoch (the keys hold the operation and
// its set, map or variable, so the entries of both stay apart).
class CallScope {
public:
  explicit CallScope(Cache &c) : c_(c) {
    if (c_.depth_++ == 0) c_.beginCall();
  }
  ~CallScope() { --c_.depth_; }
  CallScope(const CallScope &) = delete;
  CallScope &operator=(const CallScope &) = delete;

private:
  Cache &c_;
};

// The table of the running manager (the layer must be attached).
Cache &cache();
// Allocates the table for a new manager: small, growing up to
// session.tableEntries entries (0: the default cap), and at the least with
// the nodes in use, one entry for every eight (for every three while calls
// of exact families miss most, under a cap the client gave).
void allocateTable();
// The entries the table starts with under a cap of cap entries (0: the
// default cap).
std::size_t tableStartEntries(std::size_t cap);
// Forgets every entry that mentions a node that is not Quorl_isOK (run by
// every collection, after the roots are refreshed).
void purgeTables();
// Empties the tables and the registries of sets and maps and releases their
// memory (a new manager, or the end of one).
void resetTables();

// --- The binary operators ------------------------------------------------------
//
// Conjunction, disjunction and exclusive or of two edges that are alive or
// permanent, by the layer's own recursion over Quorl_FoaNode and its
// computed table (apply.cpp). The results are the edges Quorl_ITE would
// give. They may make nodes, so the layer must be attached.
Quorl_Edge andEdges(Quorl_Edge f, Quorl_Edge g);
Quorl_Edge orEdges(Quorl_Edge f, Quorl_Edge g);
Quorl_Edge xorEdges(Quorl_Edge f, Quorl_Edge g);

} // namespace quorl::detail

#endif
