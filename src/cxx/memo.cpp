// The persistent computed tables of the memoised operations and the
// registries that number variable sets and substitution maps (see
// quorlxxDetail.hpp for the rules that keep their entries sound).
#include "quorlxxDetail.hpp"

#include <algorithm>
#include <map>
#include <tuple>

namespace quorl::detail {

namespace {

// Each table has the largest power of two of entries not above the ITE
// table's entry count (read when the table is first used in a manager),
// within these bounds: an entry is 32 bytes, so a table takes at most two
// thirds of the ITE table's bytes.
static_assert(sizeof(MemoEntry) <= 32, "a computed-table entry fits in 32 bytes");
constexpr std::size_t kMinEntries = std::size_t(1) << 8;
constexpr std::size_t kMaxEntries = std::size_t(1) << 22;
// The registries start again from empty when they grow past these sizes (a
// client that quantifies over ever new sets); numbers are never given twice
// in one manager, so the entries of forgotten sets are never hit again.
constexpr std::size_t kMaxSets = 4096;
constexpr std::size_t kMaxMaps = 1024;

using MapKey = std::vector<std::tuple<int32_t, std::uintptr_t, unsigned char>>;

struct State {
  MemoTables tables;
  std::map<std::vector<int32_t>, VarSet> sets;
  std::map<MapKey, SubstMap> maps;
  uint32_t nextId = 1;
};

State &state() {
  static State s;
  return s;
}

void resetRegistries(State &s) {
  s.sets.clear();
  s.maps.clear();
  s.nextId = 1;
}

uint32_t newId(State &s) {
  if (s.nextId == UINT32_MAX) {
    // Never reached in practice; numbering again from 1 needs empty tables.
    s.tables.quant.clear(false);
    s.tables.relprod.clear(false);
    s.tables.replace.clear(false);
    resetRegistries(s);
  }
  return s.nextId++;
}

} // namespace

void MemoTable::allocate() {
  std::size_t n = kMinEntries;
  while (n < kMaxEntries && 2 * n <= static_cast<std::size_t>(quorlIteCacheSize)) n *= 2;
  slots_.assign(n, MemoEntry{});
  mask_ = n - 1;
  used_ = 0;
}

void MemoTable::purge() {
  if (used_ == 0) return;
  std::size_t used = 0;
  for (MemoEntry &e : slots_) {
    if (!e.a) continue;
    if (!nodeOK(e.a) || (e.b && !nodeOK(e.b)) || !nodeOK(e.r))
      e.a = nullptr;
    else
      ++used;
  }
  used_ = used;
}

void MemoTable::clear(bool release) {
  if (release) {
    std::vector<MemoEntry>().swap(slots_);
    mask_ = 0;
  } else {
    std::fill(slots_.begin(), slots_.end(), MemoEntry{});
  }
  used_ = 0;
}

namespace {
// A call memo starts with this many slots on first use.
static_assert(sizeof(CallEntry) == 32, "a call-memo entry takes 32 bytes");
constexpr std::size_t kCallMinEntries = std::size_t(1) << 10;

void clearCallMemos(MemoTables &t) {
  t.quantCall.clear();
  t.relprodCall.clear();
  t.replaceCall.clear();
}
} // namespace

void CallMemo::begin() {
  live_ = 0;
  if (++epoch_ == (uint32_t(1) << 24)) {
    // After 2^24 - 1 calls the numbers start again: forget every entry.
    for (CallEntry &e : slots_) e.tag = 0;
    epoch_ = 1;
  }
}

void CallMemo::store(Quorl_Edge a, Quorl_Edge b, uint32_t key, unsigned char op,
                     Quorl_Edge result) {
  if (slots_.empty()) {
    slots_.assign(kCallMinEntries, CallEntry{});
    mask_ = kCallMinEntries - 1;
  } else if (2 * (live_ + 1) > slots_.size()) {
    grow();
  }
  const uint32_t tag = epoch_ << 8 | op;
  std::size_t i = memoHash(a, b, key, op) & mask_;
  for (; slots_[i].tag >> 8 == epoch_; i = (i + 1) & mask_) {
    CallEntry &e = slots_[i];
    if (e.tag == tag && e.a == edgeKey(a) && e.b == edgeKey(b) && e.key == key) {
      e.r = edgeKey(result);
      return;
    }
  }
  slots_[i] = CallEntry{edgeKey(a), edgeKey(b), edgeKey(result), key, tag};
  ++live_;
}

void CallMemo::grow() {
  std::vector<CallEntry> old(std::move(slots_));
  slots_.assign(2 * old.size(), CallEntry{});
  mask_ = slots_.size() - 1;
  auto edge = [](std::uintptr_t k) {
    return Quorl_Edge{reinterpret_cast<Quorl_Node *>(k & ~std::uintptr_t(1)),
                      static_cast<unsigned char>(k & 1u)};
  };
  for (const CallEntry &e : old) {
    if (e.tag >> 8 != epoch_) continue;
    std::size_t i = memoHash(edge(e.a), edge(e.b), e.key, static_cast<unsigned char>(e.tag)) & mask_;
    while (slots_[i].tag >> 8 == epoch_) i = (i + 1) & mask_;
    slots_[i] = e;
  }
}

void CallMemo::clear() {
  std::vector<CallEntry>().swap(slots_);
  mask_ = 0;
  live_ = 0;
}

void purgeTables() {
  State &s = state();
  s.tables.quant.purge();
  s.tables.relprod.purge();
  s.tables.replace.purge();
  // A substitution whose functions the collection frees cannot come back
  // (a later map with a new function at the same address is another map).
  for (auto it = s.maps.begin(); it != s.maps.end();) {
    bool ok = std::all_of(it->second.with.begin(), it->second.with.end(),
                          [](Quorl_Edge e) { return !e.p || nodeOK(e.p); });
    it = ok ? std::next(it) : s.maps.erase(it);
  }
}

// Nothing of an earlier manager may be used: the tables are allocated again
// on first use, sized from this manager's settings.
void resetTables() {
  State &s = state();
  s.tables.quant.clear(true);
  s.tables.relprod.clear(true);
  s.tables.replace.clear(true);
  clearCallMemos(s.tables);
  resetRegistries(s);
}

MemoTables &tables() {
  attach();
  return state().tables;
}

const VarSet &varSet(std::vector<int32_t> vars) {
  State &s = state();
  std::sort(vars.begin(), vars.end());
  vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
  auto it = s.sets.find(vars);
  if (it == s.sets.end()) {
    if (s.sets.size() >= kMaxSets) s.sets.clear();
    VarSet set;
    set.id = newId(s);
    for (int32_t v : vars) set.last = std::max(set.last, orderOf(v));
    it = s.sets.emplace(std::move(vars), std::move(set)).first;
  }
  // Variables made since the set was registered are not in it.
  VarSet &set = it->second;
  if (set.in.size() < static_cast<std::size_t>(quorlVariableTable.size)) {
    set.in.assign(static_cast<std::size_t>(quorlVariableTable.size), 0);
    for (int32_t v : it->first) set.in[static_cast<std::size_t>(v)] = 1;
  }
  return set;
}

void orderChanged() {
  State &s = state();
  for (auto &[vars, set] : s.sets) {
    set.last = -1;
    for (int32_t v : vars) set.last = std::max(set.last, orderOf(v));
  }
  for (auto &[key, m] : s.maps) {
    m.last = -1;
    for (const auto &pair : key) m.last = std::max(m.last, orderOf(std::get<0>(pair)));
  }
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
    for (const auto &[v, g] : pairs) {
      m.with[static_cast<std::size_t>(v)] = g.edge();
      m.last = std::max(m.last, orderOf(v));
    }
    it = s.maps.emplace(std::move(key), std::move(m)).first;
  }
  SubstMap &m = it->second;
  if (m.with.size() < static_cast<std::size_t>(quorlVariableTable.size))
    m.with.resize(static_cast<std::size_t>(quorlVariableTable.size), quorl_termNull);
  return m;
}

} // namespace quorl::detail
