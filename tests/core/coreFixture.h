// The fixture and small helpers of the node manager's tests.
#ifndef QUORL_CORE_FIXTURE_H
#define QUORL_CORE_FIXTURE_H

#include "quorlInternal.h"
#include "quorlTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Edges compare and print in test expectations.
inline bool operator==(Quorl_Edge a, Quorl_Edge b) {
  return a.p == b.p && a.mark == b.mark;
}
inline bool operator!=(Quorl_Edge a, Quorl_Edge b) { return !(a == b); }
inline std::ostream &operator<<(std::ostream &os, Quorl_Edge e) {
  return os << "{" << static_cast<const void *>(e.p) << ", mark "
            << static_cast<int>(e.mark) << "}";
}

namespace quorl_core {

inline constexpr int32_t kDefaultBlock = 50021;
inline constexpr int32_t kDefaultIte = 500057;
inline constexpr int32_t kDefaultEAx = 100043;

// A manager started with the given settings for each test, shut down after
// it; the settings are restored to their defaults at the end.
class Manager : public ::testing::Test {
protected:
  explicit Manager(int32_t block = kDefaultBlock, int32_t ite = kDefaultIte,
                   int32_t eax = kDefaultEAx)
      : block_(block), ite_(ite), eax_(eax) {}

  void SetUp() override { restart(block_, ite_, eax_); }

  void TearDown() override {
    Quorl_Exit();
    quorlBlockSize = kDefaultBlock;
    quorlIteCacheSize = kDefaultIte;
    quorlEAxCacheSize = kDefaultEAx;
  }

  // Shuts the running manager down (after SetUp one always runs) and starts
  // a new one with these settings.
  void restart(int32_t block, int32_t ite, int32_t eax) {
    if (started_) Quorl_Exit();
    quorlBlockSize = block;
    quorlIteCacheSize = ite;
    quorlEAxCacheSize = eax;
    Quorl_Init();
    started_ = true;
  }

private:
  int32_t block_, ite_, eax_;
  bool started_ = false;
};

// Five buckets and blocks of five nodes: collections and block growth come
// after a handful of nodes.
class TinyPool : public Manager {
protected:
  TinyPool() : Manager(5, 7, 3) {}
};

// Two buckets: every node hashes to slot 1, so the whole table is one chain.
class OneChain : public Manager {
protected:
  OneChain() : Manager(2, 7, 3) {}
};

// 257 buckets and blocks of 257 nodes: enough room that nothing is collected
// unless a test asks for it.
class LargePool : public Manager {
protected:
  LargePool() : Manager(257, 16, 8) {}
};

inline Quorl_Edge edge(Quorl_Node *p, unsigned char mark = 0) {
  Quorl_Edge e;
  e.p = p;
  e.mark = mark;
  return e;
}

// The counters of quorlNodeTable, in field order.
using Counters = std::array<int32_t, 10>;
enum CounterIndex { kSize, kMax, kNum, kNumf, kFoa, kCompare, kAdd, kGarbage,
                    kGenerated, kBlocknumber };

inline Counters counters() {
  const Quorl_NodeTable &t = quorlNodeTable;
  return {t.size, t.max,     t.num,     t.numf,      t.foa,
          t.compare, t.add, t.garbage, t.generated, t.blocknumber};
}

// before with the given changes applied, for comparing with counters().
inline Counters plus(Counters before,
                     std::initializer_list<std::pair<CounterIndex, int32_t>> d) {
  for (auto [i, k] : d) before[i] += k;
  return before;
}

// The nodes of chain h, from its bucket slot.
inline std::vector<Quorl_Node *> chain(int32_t h) {
  std::vector<Quorl_Node *> nodes;
  for (Quorl_Node *n = quorlNodeTable.table[h]; n; n = n->next)
    nodes.push_back(n);
  return nodes;
}

// Every node in a chain of the unique table.
inline std::vector<Quorl_Node *> nodesInUse() {
  std::vector<Quorl_Node *> nodes;
  for (int32_t h = 0; h < quorlNodeTable.size; ++h)
    for (Quorl_Node *n : chain(h)) nodes.push_back(n);
  return nodes;
}

inline bool inUse(const Quorl_Node *p) {
  for (Quorl_Node *n : nodesInUse())
    if (n == p) return true;
  return false;
}

// The new-node list from its head to its tail.
inline std::vector<Quorl_Node *> newNodeList() {
  std::vector<Quorl_Node *> nodes;
  for (Quorl_Node *n = quorlFirstNewNode;; n = n->list) {
    nodes.push_back(n);
    if (n == quorlNewNodes || nodes.size() > 1000000) break;
  }
  return nodes;
}

// The first k records of the free list.
inline std::vector<Quorl_Node *> freeListHead(size_t k) {
  std::vector<Quorl_Node *> nodes;
  for (Quorl_Node *n = quorlFreeNodes; n && nodes.size() < k; n = n->list)
    nodes.push_back(n);
  return nodes;
}

inline int64_t freeCount() {
  int64_t k = 0;
  for (Quorl_Node *n = quorlFreeNodes; n; n = n->list) ++k;
  return k;
}

// The position that, read as a node, has its next field on bucket slot h.
inline Quorl_Node *bucketPseudoNode(int32_t h) {
  char *slot = reinterpret_cast<char *>(&quorlNodeTable.table[h]);
  return reinterpret_cast<Quorl_Node *>(slot - offsetof(Quorl_Node, next));
}

// The slot that the unique table's hash gives for a node.
inline int32_t slotOf(int32_t v, const Quorl_Node *pf, const Quorl_Node *pt) {
  auto low = [](const Quorl_Node *p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
  };
  uint32_t h = (low(pf) + static_cast<uint32_t>(v) + low(pt)) %
               static_cast<uint32_t>(quorlNodeTable.size);
  return h == 0 ? 1 : static_cast<int32_t>(h);
}

} // namespace quorl_core

#endif
