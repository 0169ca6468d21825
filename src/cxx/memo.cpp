// The persistent computed tables of the memoised operations and the
// registries that number variable sets and substitution maps (see
// computedTable.hpp for the rules that keep their entries sound).
#include "computedTable.hpp"
#include "session.hpp"
#include "variableSets.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <tuple>

#include <sys/mman.h>

namespace quorl::detail {

namespace {

// The registries start again from empty when they grow past these sizes (a
// client that quantifies over ever new sets); numbers are never given twice
// in one manager, so the entries of forgotten sets are never hit again.
constexpr std::size_t kMaxSets = 4096;
constexpr std::size_t kMaxMaps = 1024;

using MapKey = std::vector<std::tuple<int32_t, std::uintptr_t, unsigned char>>;

struct State {
  Cache cache;
  std::map<std::vector<int32_t>, VarSet> sets;
  std::map<MapKey, SubstMap> maps;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> products; // (set, map) -> number
  // (set, map) -> the order epoch and the number of the renamed product
  std::map<std::pair<uint32_t, uint32_t>, std::pair<uint64_t, uint32_t>> renamedProducts;
  uint32_t nextId = 1;
  // The number of the order that orderKey last saw, and its epoch.
  uint32_t orderId = 0;
  uint64_t orderEpoch = 0;
};

State &state() {
  static State s;
  return s;
}

void resetRegistries(State &s) {
  s.sets.clear();
  s.maps.clear();
  s.products.clear();
  s.renamedProducts.clear();
  s.nextId = 1;
  s.orderId = 0;
}

uint32_t newId(State &s) {
  if (s.nextId == UINT32_MAX) {
    // Never reached in practice; numbering again from 1 needs an empty table.
    s.cache.allocate(s.cache.entries(), s.cache.cap(), s.cache.callFloor());
    resetRegistries(s);
  }
  return s.nextId++;
}

// Large tables are read at random: ask for huge pages (a hint only), before
// the first write.
void adviseHugePages(void *memory, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  const std::uintptr_t huge = std::uintptr_t(2) << 20, page = 4096;
  if (bytes < huge) return;
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(memory) + page - 1) & ~(page - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(memory) + bytes) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)memory;
  (void)bytes;
#endif
}

constexpr uint32_t kEpochs = uint32_t(1) << 24;
// A call memo starts with this many slots on first use.
constexpr std::size_t kCallMinEntries = std::size_t(1) << 10;

bool sameKey(const CacheEntry &x, const CacheEntry &y) {
  return x.a == y.a && x.b == y.b && x.key == y.key &&
         static_cast<unsigned char>(x.tag) == static_cast<unsigned char>(y.tag);
}

} // namespace

// --- The table ------------------------------------------------------------------

namespace {

// Zeroed memory for a table of the given buckets, from the system (it
// costs nothing until it is touched), page-aligned; null when it cannot be
// had.
CacheBucket *mapBuckets(std::size_t buckets) {
  const std::size_t bytes = buckets * sizeof(CacheBucket);
  void *memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  adviseHugePages(memory, bytes);
  return static_cast<CacheBucket *>(memory);
}

void unmapBuckets(CacheBucket *table, std::size_t buckets) {
  if (table) munmap(table, buckets * sizeof(CacheBucket));
}

// The table with twice the buckets, the old ones first as they were and the
// new ones zeroed; null (and the table as it was) when memory is short.
// Where the system can extend a mapping or move its pages, the old buckets
// are neither copied nor held twice.
CacheBucket *doubledBuckets(CacheBucket *table, std::size_t buckets) {
  const std::size_t bytes = buckets * sizeof(CacheBucket);
#ifdef MREMAP_MAYMOVE
  void *memory = mremap(table, bytes, 2 * bytes, MREMAP_MAYMOVE);
  if (memory == MAP_FAILED) return nullptr;
  adviseHugePages(memory, 2 * bytes);
  return static_cast<CacheBucket *>(memory);
#else
  CacheBucket *larger = mapBuckets(2 * buckets);
  if (!larger) return nullptr;
  std::memcpy(larger, table, bytes);
  unmapBuckets(table, buckets);
  return larger;
#endif
}

} // namespace

void Cache::allocate(std::size_t entries, std::size_t cap, std::size_t callFloor) {
  release();
  const std::size_t buckets = std::max<std::size_t>(entries / 2, 1);
  buckets_ = mapBuckets(buckets);
  if (!buckets_) throw std::bad_alloc();
  mask_ = buckets - 1;
  used_ = 0;
  cap_ = std::max(cap, this->entries());
  callFloor_ = callFloor;
  reviewIn_ = this->entries();
  hits_ = callMisses_ = 0;
  lookups_ = allHits_ = 0;
  addedAt_ = quorlNodeTable.add;
}

// The size up to which hits and lost results may grow the table whatever
// the nodes.
constexpr int64_t kRoomyBytes = int64_t(64) << 20;

void Cache::review() {
  const std::size_t n = entries();
  reviewIn_ = n;
  const std::size_t hits = hits_, callMisses = callMisses_;
  hits_ = callMisses_ = 0;
  if (n >= cap_) return;
  // The table grows when it pays: two thirds of the look-ups hit (two hits
  // for every one of the n misses); or the misses made few new nodes (one
  // for eight misses), so that they found again results the table had
  // lost, which is how a table too small for the diagrams turns the
  // operators' cost from the nodes to the paths; or eight times as many
  // nodes are in use as it has entries (the floor), callFloor_ times when
  // most misses came from calls of the exact families. That floor keeps
  // the results that later calls ask for again: the steps of an image
  // computation share their products, and a table that holds one step's
  // work but not the next one's makes each step build them again (the
  // dining philosophers of 128 under a cap of 2^20 entries made twice the
  // find-or-add calls with a floor of eight, not with three), which no rate
  // of hits within a step shows. The operators alone gain nothing from it:
  // a larger table costs them more in memory latency than its hits save
  // (c2670 in depth-first order 8.8 s with a floor of eight, 10.6 s with
  // three; at the defaults, which collect, four made queens and
  // tic-tac-toe slower by a tenth to a fifth). Past 64 MiB,
  // hits and lost results grow it only while it stays within an eighth of
  // the node records' bytes: a large run's misses keep finding nodes again
  // (queens 12 doubled it to 1 GiB beside 1.1 GiB of records) without the
  // larger table making them fewer.
  const int64_t extra = static_cast<int64_t>(n * sizeof(CacheEntry));
  const int64_t records = static_cast<int64_t>(quorlNodeTable.generated) * int64_t(sizeof(Quorl_Node));
  const bool roomy = 2 * extra <= kRoomyBytes || 8 * 2 * extra <= records;
  const bool pays = roomy && hits >= 2 * n;
  const int32_t added = quorlNodeTable.add - addedAt_;
  addedAt_ = quorlNodeTable.add;
  const bool lost = roomy && quorlNodeTable.add < INT32_MAX && n > 8 * static_cast<std::size_t>(std::max(added, 1));
  const std::size_t perEntry = 2 * callMisses >= n ? callFloor_ : 8;
  const bool floor = static_cast<std::size_t>(quorlNodeTable.num) > perEntry * n;
  if (!pays && !lost && !floor) return;
  if (session.maxBytes > 0 && 2 * extra > session.maxBytes / 4) return;
  if (!memoryAllows(extra)) return;
  if (!grow()) return;
  // Inside a call of an exact family the buckets told which of them had
  // lost an entry of the call to its memo; they no longer do, so the rest
  // of the call asks the memo at every miss.
  if (depth_ > 0) memoAlways_ = true;
  budgetChanged();
}

// Twice the buckets. An entry's bucket is its hash modulo the buckets, so
// the entries of bucket i stay there or move to bucket i + the old count,
// which receives those of bucket i only: the table doubles in place and
// nothing is lost; the newer entry of a bucket stays first.
bool Cache::grow() {
  const std::size_t old = mask_ + 1, mask = 2 * old - 1;
  CacheBucket *table = doubledBuckets(buckets_, old);
  if (!table) {
    cap_ = entries();
    return false;
  }
  buckets_ = table;
  mask_ = mask;
  for (std::size_t i = 0; i < old; ++i) {
    CacheBucket &here = table[i];
    if (!here.e[0].a && !here.e[1].a) continue;
    const CacheBucket was = here;
    here = CacheBucket{};
    for (const CacheEntry &e : was.e) {
      if (!e.a) continue;
      CacheBucket &to = (cacheHash(e.a, e.b, e.key, static_cast<unsigned char>(e.tag)) & mask) == i ? here : table[i + old];
      to.e[to.e[0].a ? 1 : 0] = e;
    }
  }
  reviewIn_ = entries();
  return true;
}

void Cache::release() {
  unmapBuckets(buckets_, buckets_ ? mask_ + 1 : 0);
  buckets_ = nullptr;
  mask_ = 0;
  used_ = 0;
  cap_ = 0;
  reviewIn_ = 1;
  hits_ = callMisses_ = 0;
  lookups_ = allHits_ = 0;
  memo_.clear();
  epoch_ = 0;
  depth_ = 0;
}

void Cache::beginCall() {
  if (++epoch_ == kEpochs) {
    // The numbers start again: no entry of the memo may pass for the new
    // calls'. (Entries of the table that do only send a look-up to the memo.)
    memo_.forget();
    epoch_ = 1;
  }
  memo_.begin();
  memoAlways_ = false;
}

void Cache::store(Quorl_Edge a, Quorl_Edge b, uint32_t key, unsigned char op, Quorl_Edge result) {
  const std::uintptr_t ka = edgeKey(a), kb = edgeKey(b);
  const uint64_t h = cacheHash(ka, kb, key, op);
  CacheBucket &k = bucket(h);
  const bool running = depth_ > 0;
  CacheEntry n{ka, kb, edgeKey(result), key, op};
  if (running) n.tag |= epoch_ << 8;
  for (CacheEntry &e : k.e)
    if (sameKey(e, n)) {
      // Stored by a recursion since the look-up; an entry of the call stays one.
      e.r = n.r;
      if (n.tag >> 8) e.tag = n.tag;
      return;
    }
  if (!k.e[0].a) {
    k.e[0] = n;
    ++used_;
    return;
  }
  CacheEntry &out = k.e[1];
  if (!out.a) {
    ++used_;
  } else if (running && out.tag >> 8 == epoch_) {
    // An entry of the running call leaves the table: into its memo.
    memo_.store(out, cacheHash(out.a, out.b, out.key, static_cast<unsigned char>(out.tag)), epoch_);
  }
  k.e[1] = k.e[0];
  k.e[0] = n;
}

void Cache::purge() {
  if (used_ == 0) return;
  auto ok = [](std::uintptr_t k) { return nodeOK(edgeOfKey(k).p); };
  std::size_t used = 0;
  for (std::size_t i = 0; i <= mask_; ++i) {
    for (CacheEntry &e : buckets_[i].e) {
      if (!e.a) continue;
      if (!ok(e.a) || (e.b && !ok(e.b)) || !ok(e.r))
        e = CacheEntry{};
      else
        ++used;
    }
  }
  used_ = used;
}

// --- The memo of a call -------------------------------------------------------------

bool CallMemo::find(const CacheEntry &k, uint64_t hash, uint32_t epoch, Quorl_Edge &result) const {
  if (slots_.empty()) return false;
  for (std::size_t i = slot(hash);; i = (i + 1) & mask_) {
    const CacheEntry &e = slots_[i];
    if (e.tag >> 8 != epoch) return false;
    if (sameKey(e, k)) {
      result = edgeOfKey(e.r);
      return true;
    }
  }
}

void CallMemo::store(const CacheEntry &e, uint64_t hash, uint32_t epoch) {
  if (slots_.empty()) {
    slots_.assign(kCallMinEntries, CacheEntry{});
    mask_ = kCallMinEntries - 1;
  } else if (2 * (live_ + 1) > slots_.size()) {
    grow(epoch);
  }
  std::size_t i = slot(hash);
  for (; slots_[i].tag >> 8 == epoch; i = (i + 1) & mask_)
    if (sameKey(slots_[i], e)) {
      slots_[i].r = e.r;
      return;
    }
  slots_[i] = e;
  slots_[i].tag = (e.tag & 0xffu) | epoch << 8;
  ++live_;
}

void CallMemo::grow(uint32_t epoch) {
  std::vector<CacheEntry> old(std::move(slots_));
  slots_.assign(2 * old.size(), CacheEntry{});
  mask_ = slots_.size() - 1;
  for (const CacheEntry &e : old) {
    if (e.tag >> 8 != epoch) continue;
    std::size_t i = slot(cacheHash(e.a, e.b, e.key, static_cast<unsigned char>(e.tag)));
    while (slots_[i].tag >> 8 == epoch) i = (i + 1) & mask_;
    slots_[i] = e;
  }
}

void CallMemo::forget() {
  for (CacheEntry &e : slots_) e.tag = 0;
  live_ = 0;
}

void CallMemo::clear() {
  std::vector<CacheEntry>().swap(slots_);
  mask_ = 0;
  live_ = 0;
}

void purgeTables() {
  State &s = state();
  s.cache.purge();
  // A substitution whose functions the collection frees cannot come back
  // (a later map with a new function at the same address is another map).
  for (auto it = s.maps.begin(); it != s.maps.end();) {
    bool ok = std::all_of(it->second.with.begin(), it->second.with.end(),
                          [](Quorl_Edge e) { return !e.p || nodeOK(e.p); });
    it = ok ? std::next(it) : s.maps.erase(it);
  }
}

// Nothing of an earlier manager may be used: the table is allocated again,
// sized from this manager's settings.
void resetTables() {
  State &s = state();
  s.cache.release();
  resetRegistries(s);
}

// The table starts small and grows up to its cap (session.tableEntries, or
// the default), see Cache::review.
namespace {
constexpr std::size_t kStartEntries = std::size_t(1) << 12, kCapEntries = std::size_t(1) << 26;
} // namespace

std::size_t tableStartEntries(std::size_t cap) { return std::min(kStartEntries, cap ? cap : kCapEntries); }

void allocateTable() {
  const std::size_t cap = session.tableEntries ? session.tableEntries : kCapEntries;
  state().cache.allocate(tableStartEntries(cap), cap, session.tableEntries ? 3 : 8);
}

Cache &cache() { return state().cache; }

const VarSet &varSet(std::vector<int32_t> vars) {
  State &s = state();
  std::sort(vars.begin(), vars.end());
  vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
  auto it = s.sets.find(vars);
  if (it == s.sets.end()) {
    if (s.sets.size() >= kMaxSets) s.sets.clear();
    VarSet set;
    set.id = newId(s);
    it = s.sets.emplace(std::move(vars), std::move(set)).first;
  }
  VarSet &set = it->second;
  if (set.epoch != Quorl_OrderEpoch()) {
    set.epoch = Quorl_OrderEpoch();
    set.last = -1;
    for (int32_t v : it->first) set.last = std::max(set.last, orderOf(v));
  }
  // Variables made since the set was registered are not in it.
  if (set.in.size() < static_cast<std::size_t>(quorlVariableTable.size)) {
    set.in.assign(static_cast<std::size_t>(quorlVariableTable.size), 0);
    for (int32_t v : it->first) set.in[static_cast<std::size_t>(v)] = 1;
  }
  return set;
}

uint32_t productKey(const VarSet &set, const SubstMap &map) {
  State &s = state();
  auto it = s.products.find({set.id, map.id});
  if (it != s.products.end()) return it->second;
  if (s.products.size() >= kMaxSets) s.products.clear();
  const uint32_t id = newId(s);
  s.products.emplace(std::make_pair(set.id, map.id), id);
  return id;
}

uint32_t renamedProductKey(const VarSet &set, const SubstMap &map) {
  State &s = state();
  const uint64_t epoch = Quorl_OrderEpoch();
  auto it = s.renamedProducts.find({set.id, map.id});
  if (it != s.renamedProducts.end() && it->second.first == epoch) return it->second.second;
  if (s.renamedProducts.size() >= kMaxSets) s.renamedProducts.clear();
  const uint32_t id = newId(s);
  s.renamedProducts[{set.id, map.id}] = {epoch, id};
  return id;
}

const SubstMap &substMap(const std::vector<std::pair<int, Bdd>> &map) {
  State &s = state();
  // Each variable once, sorted by index.
  std::vector<std::pair<int, Bdd>> pairs(map);
  std::sort(pairs.begin(), pairs.end(),
            [](const auto &x, const auto &y) { return x.first < y.first; });
  MapKey key;
  key.reserve(pairs.size());
  for (const auto &[v, g] : pairs)
    key.emplace_back(v, reinterpret_cast<std::uintptr_t>(g.edge().p), g.edge().mark);
  auto it = s.maps.find(key);
  if (it == s.maps.end()) {
    if (s.maps.size() >= kMaxMaps) s.maps.clear();
    SubstMap m;
    m.id = newId(s);
    m.with.assign(static_cast<std::size_t>(quorlVariableTable.size), quorl_termNull);
    for (const auto &[v, g] : pairs) m.with[static_cast<std::size_t>(v)] = g.edge();
    it = s.maps.emplace(std::move(key), std::move(m)).first;
  }
  SubstMap &m = it->second;
  if (m.epoch != Quorl_OrderEpoch()) {
    m.epoch = Quorl_OrderEpoch();
    m.last = -1;
    for (const auto &pair : it->first) m.last = std::max(m.last, orderOf(std::get<0>(pair)));
  }
  if (m.with.size() < static_cast<std::size_t>(quorlVariableTable.size))
    m.with.resize(static_cast<std::size_t>(quorlVariableTable.size), quorl_termNull);
  return m;
}

uint32_t orderKey() {
  State &s = state();
  if (s.orderId == 0 || s.orderEpoch != Quorl_OrderEpoch()) {
    s.orderId = newId(s);
    s.orderEpoch = Quorl_OrderEpoch();
  }
  return s.orderId;
}

} // namespace quorl::detail

namespace quorl {

TableStats table_stats() {
  detail::attach();
  const detail::Cache &c = detail::cache();
  return TableStats{c.entries(), c.bytes(), c.lookups(), c.hits()};
}

} // namespace quorl
