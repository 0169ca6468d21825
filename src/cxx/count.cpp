// Node counts and exact model counts, of one diagram or of several together.
//
// Every count starts with one walk over the nodes below its roots that
// numbers them children first (see Numbering). The counts are then passes
// over flat arrays in that order:
//   * models: each node's count over the support's levels from its own
//     level down, by shifts and additions, in 64-bit words while the
//     support has at most 64 variables, in 128-bit words up to 128, and
//     beyond that in a compact form of as many words as each number needs;
//   * each diagram's own node count: a pass parents first that carries one
//     bit per diagram (64 diagrams a pass) down to the children;
//   * the shared node count is the size of the numbering.
// A count's 64-bit words share the entries' memory (each in the place of
// its node's pointer), so that a count touches little fresh memory; their
// memory is kept from one count to the next.
#include "session.hpp"
#include "stack.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include <sys/mman.h>

namespace quorl {

using namespace detail;

namespace {

// ---------------------------------------------------------------------------
// Memory

// A block of memory. Fresh memory costs a page fault per page on its first
// touch (several microseconds on a virtual machine), so a large block is
// asked for in huge pages, which cost a tenth of that per byte; nothing
// depends on whether the system follows the advice.
class Scratch {
public:
  Scratch() = default;
  explicit Scratch(std::size_t bytes);
  ~Scratch() { std::free(memory_); }
  Scratch(Scratch &&o) noexcept : memory_(std::exchange(o.memory_, nullptr)) {}
  Scratch &operator=(Scratch &&o) noexcept {
    std::swap(memory_, o.memory_);
    return *this;
  }
  template <class T> T *as() const { return static_cast<T *>(memory_); }

private:
  void *memory_ = nullptr;
};

Scratch::Scratch(std::size_t bytes) {
  constexpr std::size_t huge = std::size_t{2} << 20;
  // A huge page costs about as much as 60 small ones; a block of half a huge
  // page or more is likely to be touched that much.
  if (bytes >= huge / 2) {
    const std::size_t rounded = (bytes + huge - 1) / huge * huge;
    memory_ = std::aligned_alloc(huge, rounded);
#ifdef MADV_HUGEPAGE
    if (memory_) madvise(memory_, rounded, MADV_HUGEPAGE);
#endif
  } else {
    memory_ = std::malloc(std::max<std::size_t>(bytes, 1));
  }
  if (!memory_) throw std::bad_alloc();
}

} // namespace

// Up to this much memory of a count is kept for the next one (a test sets
// it lower).
std::size_t detail::countMemoryKept = std::size_t{16} << 20;

namespace {

// The memory of the counts, kept from one count to the next (so that a
// count touches fresh memory only when it needs more than any count before),
// up to countMemoryKept; a larger block is given back after its count.
class Arena {
public:
  std::size_t bytes() const { return bytes_; }
  char *data() const { return memory_.as<char>(); }
  // At least bytes, the first keep bytes of the contents kept.
  void reserve(std::size_t bytes, std::size_t keep) {
    if (bytes <= bytes_) return;
    Scratch larger(bytes);
    if (keep) std::memcpy(larger.as<char>(), data(), keep);
    memory_ = std::move(larger);
    bytes_ = bytes;
  }
  void trim() {
    if (bytes_ <= detail::countMemoryKept) return;
    memory_ = Scratch();
    bytes_ = 0;
  }

private:
  Scratch memory_;
  std::size_t bytes_ = 0;
};

Arena &arena() {
  static Arena kept;
  return kept;
}

// ---------------------------------------------------------------------------
// Numbering the nodes

// An edge into the numbering: the node's number times 2, plus the mark.
// Number 0 is the constant node.
using Code = uint32_t;

inline uint32_t numberOf(Code c) { return c >> 1; }
inline bool markOf(Code c) { return c & 1; }

// A numbered node.
struct Entry {
  // The node (null for the constant) while the stamps are changed; after
  // that, a word of a count (see Numbering::word).
  union {
    Quorl_Node *p;
    uint64_t word;
  };
  Code lo, hi;    // its else and then edges
  uint32_t level; // its variable's index during the walk, then its level
  int32_t stamp;  // its generation stamp
};

// The nodes below some roots, each once, children before parents.
//
// The walk marks each node it has numbered as Quorl_SelectNode would, by a
// negative generation stamp, here INT32_MIN plus the node's number, and it
// puts every stamp back before the constructor returns (an exception
// included). A node is numbered when its successors are, so that the
// numbers come children first; as the diagrams are acyclic, the walk never
// meets a node whose successors it is still numbering. A node that a
// client has selected (a stamp that is negative already) is told apart
// through the entries.
class Numbering {
public:
  // Numbers the nodes below every root that is not null.
  explicit Numbering(const std::vector<Bdd> &fs);
  ~Numbering() { arena().trim(); }
  Numbering(const Numbering &) = delete;
  Numbering &operator=(const Numbering &) = delete;

  std::size_t size() const { return size_; }
  // The nodes below the roots, the constant included (0 without a root).
  std::size_t shared() const { return roots.empty() ? 0 : size_; }
  const Entry &operator[](std::size_t i) const { return entries_[i]; }
  // A word for node i, for one count at a time: in the place of its node,
  // which is not needed once the stamps are back, so that a count touches
  // no memory beside the entries and finds a node's word where its level
  // is.
  uint64_t &word(std::size_t i) const { return entries_[i].word; }
  // The size of the support of all roots together.
  uint32_t depth() const { return static_cast<uint32_t>(support.size()); }
  // The memory after the entries, for one array of a count at a time (so
  // that a count touches one block of memory): at least bytes of it, 16-byte
  // aligned, or null when there is less.
  void *spare(std::size_t bytes) const;

  std::vector<Code> roots;      // per root that is not null, in the order given
  std::vector<int32_t> support; // variable indices, by order (top first)

private:
  // Each entry comes with room for this much more, for the arrays of a
  // count (see spare).
  static constexpr std::size_t kSpareBytes = 16;
  static constexpr std::size_t kNodeBytes = sizeof(Entry) + kSpareBytes;

  // The number of e's node, found or made, and e's mark. Only a node met
  // for the first time costs a call.
  Code edge(Quorl_Edge e) {
    if (e.p == quorl_termTrue.p) return e.mark;
    const int32_t stamp = e.p->count;
    if (stamp < 0) {
      const uint32_t number = static_cast<uint32_t>(stamp) - 0x80000000u;
      if (number < size_ && (stamp < foreign_ || entries_[number].p == e.p))
        return number << 1 | e.mark;
    }
    return add(e.p, stamp) << 1 | e.mark;
  }
  uint32_t add(Quorl_Node *p, int32_t stamp);
  void grow();
  void restoreStamps() noexcept;
  void levels();

  Entry *entries_ = nullptr; // in arena()
  std::size_t size_ = 0, capacity_ = 0;
  // Stamps are at most quorlCount, so a node selected outside has a stamp
  // of at least ~quorlCount, and one below it is a mark of this walk.
  int32_t foreign_ = ~quorlCount;
};

Numbering::Numbering(const std::vector<Bdd> &fs) {
  // The nodes in use bound the nodes below the roots; the room starts at
  // that bound, or at the memory that counts keep, and doubles when the
  // nodes pass it.
  beginReading();
  const std::size_t bound = static_cast<std::size_t>(std::max(quorlNodeTable.num, 0)) + 1;
  Arena &a = arena();
  a.reserve(std::max(std::min(bound * kNodeBytes, detail::countMemoryKept), 64 * kNodeBytes), 0);
  entries_ = reinterpret_cast<Entry *>(a.data());
  capacity_ = a.bytes() / kNodeBytes;
  entries_[0] = Entry{{nullptr}, 0, 0, 0, 0};
  size_ = 1;
  try {
    for (const Bdd &f : fs)
      if (!f.is_null()) roots.push_back(edge(f.edge()));
  } catch (...) {
    restoreStamps();
    throw;
  }
  restoreStamps();
  levels();
}

void Numbering::grow() {
  Arena &a = arena();
  a.reserve(2 * capacity_ * kNodeBytes, size_ * sizeof(Entry));
  entries_ = reinterpret_cast<Entry *>(a.data());
  capacity_ = a.bytes() / kNodeBytes;
}

// Asks for the cache lines of the fields that the walk reads.
inline void prefetchNode(const Quorl_Node *p) {
  __builtin_prefetch(&p->v);
  __builtin_prefetch(&p->count);
}

// Numbers p, which has no number yet, after its successors.
uint32_t Numbering::add(Quorl_Node *p, int32_t stamp) {
  if (stackLow()) return onFreshStack([&, p, stamp] { return add(p, stamp); });
  // A node's fields lie in two cache lines in most nodes (a record is 72
  // bytes): fetch both lines of each successor at once. The then side's
  // node is read when the else side is done, so its lines come while the
  // else side runs. The depth of this recursion is at most the number of
  // variables.
  workPoint(); // a throw restores the stamps (see the constructor)
  const Quorl_Edge e = p->elseEdge, t = p->thenEdge;
  const uint32_t v = static_cast<uint32_t>(p->v);
  prefetchNode(t.p);
  prefetchNode(e.p);
  const Code l = edge(e), h = edge(t);
  if (size_ == capacity_) grow();
  const uint32_t number = static_cast<uint32_t>(size_++);
  entries_[number] = Entry{{p}, l, h, v, stamp};
  p->count = static_cast<int32_t>(0x80000000u + number);
  return number;
}

void *Numbering::spare(std::size_t bytes) const {
  char *const begin = reinterpret_cast<char *>(entries_) + (size_ * sizeof(Entry) + 15) / 16 * 16;
  char *const end = reinterpret_cast<char *>(entries_) + capacity_ * kNodeBytes;
  return static_cast<std::size_t>(end - begin) >= bytes ? begin : nullptr;
}

void Numbering::restoreStamps() noexcept {
  constexpr std::size_t ahead = 16;
  for (std::size_t k = 1; k < size_; ++k) {
    if (k + ahead < size_) __builtin_prefetch(&entries_[k + ahead].p->count, 1);
    entries_[k].p->count = entries_[k].stamp;
  }
}

// Finds the support, sorts it by order and turns each node's variable into
// its level.
void Numbering::levels() {
  std::vector<uint32_t> rank(static_cast<std::size_t>(quorlVariableTable.size), 0);
  for (std::size_t i = 1; i < size_; ++i)
    if (!rank[entries_[i].level]) {
      rank[entries_[i].level] = 1;
      support.push_back(static_cast<int32_t>(entries_[i].level));
    }
  std::sort(support.begin(), support.end(),
            [](int32_t a, int32_t b) { return orderOf(a) < orderOf(b); });
  for (std::size_t k = 0; k < support.size(); ++k)
    rank[static_cast<std::size_t>(support[k])] = static_cast<uint32_t>(k);
  entries_[0].level = depth();
  for (std::size_t i = 1; i < size_; ++i) entries_[i].level = rank[entries_[i].level];
}

// An array of count T's for a count: in the numbering's spare memory when
// there is room, else in its own.
template <class T>
class Array {
public:
  Array(const Numbering &n, std::size_t count) {
    void *at = n.spare(count * sizeof(T));
    if (!at) {
      own_ = Scratch(count * sizeof(T));
      at = own_.as<void>();
    }
    data_ = static_cast<T *>(at);
  }
  T *data() const { return data_; }
  T &operator[](std::size_t i) const { return data_[i]; }

private:
  Scratch own_;
  T *data_;
};

// ---------------------------------------------------------------------------
// Model counts
//
// With d support variables, node i at level l has models(i) < 2^(d - l)
// assignments of the levels l .. d - 1 that satisfy its function (mark 0),
// and with its children's levels l0, l1 and marks m0, m1:
//   models(i) = (m0 + m1) 2^(d-l-1) + s0 models(lo) 2^(l0-l-1) + s1 models(hi) 2^(l1-l-1)
// where s is -1 for a marked edge and +1 otherwise (models(constant) = 1).
// Every term is below 2^(d-l), so arithmetic modulo 2^64 (or 2^128) is
// exact while d is at most 64 (or 128).

// Each node's models in one Word: in the entries' own words when it fits
// there, else in an array of its own.
template <class Word>
class NarrowModels {
public:
  explicit NarrowModels(const Numbering &n);
  BigUint of(uint32_t i) const;

private:
  static constexpr bool kInEntries = sizeof(Word) == sizeof(uint64_t);
  Word &at(std::size_t i) const {
    if constexpr (kInEntries)
      return n_.word(i);
    else
      return own_[i];
  }

  const Numbering &n_;
  Array<Word> own_;
};

template <class Word>
NarrowModels<Word>::NarrowModels(const Numbering &n)
    : n_(n), own_(n, kInEntries ? 0 : n.size()) {
  const uint32_t d = n.depth();
  at(0) = 1;
  for (std::size_t i = 1; i < n.size(); ++i) {
    const Entry &e = n[i];
    const uint32_t l = e.level;
    Word m = static_cast<Word>(markOf(e.lo) + markOf(e.hi)) << (d - l - 1);
    const Word x0 = at(numberOf(e.lo)) << (n[numberOf(e.lo)].level - l - 1);
    const Word x1 = at(numberOf(e.hi)) << (n[numberOf(e.hi)].level - l - 1);
    m = markOf(e.lo) ? m - x0 : m + x0;
    at(i) = markOf(e.hi) ? m - x1 : m + x1;
  }
}

template <>
BigUint NarrowModels<uint64_t>::of(uint32_t i) const {
  return BigUint(at(i));
}

template <>
BigUint NarrowModels<unsigned __int128>::of(uint32_t i) const {
  const unsigned __int128 w = at(i);
  return (BigUint(static_cast<uint64_t>(w >> 64)) << 64) + BigUint(static_cast<uint64_t>(w));
}

// Beyond 128 variables: exact numbers of up to d bits. Stored at the full
// width of each node's level, they would take memory quadratic in the depth
// (a 100,000-input AND gate: 100,001 nodes of up to 12.5 KB each), so each
// node keeps its number in a compact form instead: models(i) is
//   M 2^e                   (upper = false), or
//   2^(d-l) - M 2^e         (upper = true),
// whichever M is smaller, with M odd. The numbers of wide AND, OR and XOR
// gates (1, 2^k - 1, 2^(k-1)) then take one word each.
//
// With k = d - l, each child gives models(i) a share of Y or 2^(k-1) - Y,
// where Y = M 2^(e + skipped levels) comes from the child's compact form
// and the edge's mark (see Share). A node is worked out in a scratch
// number, as its models or as 2^k minus them, whichever the shares give
// without a long run of borrows: the clause x1 + ... + xk takes 2^(k-1)
// from its then side and 2^(k-1) - 1 from its else side, and is 2^k minus
// 1. The scratch is zero outside the words a node touched, so that a node
// costs the words of its children's and its own numbers, not the width of
// its level: a clause of a million literals counts in linear time.
class WideModels {
public:
  explicit WideModels(const Numbering &n);
  BigUint of(uint32_t i) const;

private:
  struct Compact {
    uint64_t offset; // of M's words in mantissas_
    uint32_t words;  // M's words, least significant first (none for 0)
    uint32_t shift;  // e
    uint32_t bits;   // d - l: the number is over that many levels
    bool upper;
  };

  // A child's share of its parent's models over k levels: Y = M 2^shift,
  // or 2^(k-1) - Y when negated.
  struct Share {
    const uint64_t *m;
    uint32_t words;
    uint64_t shift;
    bool negated;
    bool is(uint64_t bit) const { return words == 1 && m[0] == 1 && shift == bit; }
  };
  Share shareOf(const Numbering &n, uint32_t level, Code e) const;
  static bool sameY(const Share &a, const Share &b);

  // Adds (or subtracts) a share's Y to the scratch number.
  void add(const Share &s, bool subtract);
  void addBit(uint64_t bit);
  void touched(uint64_t low, uint64_t high);
  // The scratch number, which is the models over k levels (or 2^k minus
  // them when complemented), in compact form, appended; the scratch is
  // cleared.
  void store(unsigned k, bool complemented);
  void negate(unsigned k);

  std::vector<Compact> compact_;
  std::vector<uint64_t> mantissas_;
  std::vector<uint64_t> scratch_;
  // The scratch words low_ .. high_ - 1 may be nonzero; the others are 0.
  uint64_t low_ = UINT64_MAX, high_ = 0;
};

WideModels::WideModels(const Numbering &n) {
  const uint32_t d = n.depth();
  compact_.reserve(n.size());
  compact_.push_back(Compact{0, 1, 0, 0, false}); // the constant: 1 over no variable
  mantissas_.push_back(1);
  scratch_.assign(d / 64 + 2, 0);
  for (uint32_t i = 1; i < n.size(); ++i) {
    workPoint();
    const uint32_t l = n[i].level, k = d - l;
    const Share lo = shareOf(n, l, n[i].lo), hi = shareOf(n, l, n[i].hi);
    bool complemented = false;
    if (lo.negated == hi.negated) {
      // Y0 + Y1, or 2^k - (Y0 + Y1).
      add(lo, false);
      add(hi, false);
      complemented = lo.negated;
    } else {
      // 2^(k-1) + Y - Z, from the share Y and the negated share Z.
      const Share &y = lo.negated ? hi : lo, &z = lo.negated ? lo : hi;
      if (sameY(y, z)) {
        addBit(k - 1);
      } else if (z.is(k - 1)) {
        add(y, false);
      } else if (y.is(k - 1)) {
        add(z, false);
        complemented = true;
      } else {
        addBit(k - 1);
        add(y, false);
        add(z, true);
      }
    }
    store(k, complemented);
  }
}

WideModels::Share WideModels::shareOf(const Numbering &n, uint32_t level, Code e) const {
  const Compact &c = compact_[numberOf(e)];
  return Share{mantissas_.data() + c.offset, c.words,
               uint64_t{c.shift} + (n[numberOf(e)].level - level - 1),
               c.upper != static_cast<bool>(markOf(e))};
}

bool WideModels::sameY(const Share &a, const Share &b) {
  if (a.words == 0 || b.words == 0) return a.words == b.words;
  return a.words == b.words && a.shift == b.shift &&
         std::memcmp(a.m, b.m, a.words * sizeof(uint64_t)) == 0;
}

void WideModels::touched(uint64_t low, uint64_t high) {
  low_ = std::min(low_, low);
  high_ = std::max(high_, high);
}

// The sum stays below 2^(k+1) and a difference is never negative, so the
// carries and borrows end within the scratch.
void WideModels::add(const Share &s, bool subtract) {
  if (s.words == 0) return;
  const uint64_t q = s.shift / 64;
  const unsigned b = s.shift % 64;
  uint64_t prev = 0, carry = 0, w = q;
  for (uint64_t j = 0; j <= s.words || carry; ++j, ++w) {
    const uint64_t cur = j < s.words ? s.m[j] : 0;
    const uint64_t piece = b ? (cur << b) | (prev >> (64 - b)) : cur;
    prev = cur;
    const uint64_t a = scratch_[w];
    if (subtract) {
      const uint64_t r = a - piece;
      scratch_[w] = r - carry;
      carry = (a < piece) | (r < carry);
    } else {
      const uint64_t r = a + piece;
      scratch_[w] = r + carry;
      carry = (r < a) | (scratch_[w] < r);
    }
  }
  touched(q, w);
}

void WideModels::addBit(uint64_t bit) {
  uint64_t one = uint64_t{1} << (bit % 64), w = bit / 64;
  for (; one; ++w) {
    scratch_[w] += one;
    one = scratch_[w] < one;
  }
  touched(bit / 64, w);
}

// The scratch number T (below 2^k, not 0) becomes 2^k - T.
void WideModels::negate(unsigned k) {
  const uint64_t top = (k - 1) / 64;
  touched(top, top + 1);
  uint64_t *t = scratch_.data();
  uint64_t w = low_;
  while (!t[w]) ++w;
  t[w] = ~t[w] + 1;
  for (++w; w <= top; ++w) t[w] = ~t[w];
  if (k % 64) t[top] &= (uint64_t{1} << (k % 64)) - 1;
}

void WideModels::store(unsigned k, bool complemented) {
  uint64_t *t = scratch_.data();
  uint64_t low = low_, high = high_;
  while (low < high && !t[low]) ++low;
  while (high > low && !t[high - 1]) --high;
  const bool zero = low == high;
  // The number that is stored (T, or 2^k - T) is at most 2^(k-1) in the
  // upper form, and stored plain otherwise.
  const uint64_t topWord = (k - 1) / 64, topBit = uint64_t{1} << ((k - 1) % 64);
  // T is in (2^(k-1), 2^k): bit k-1 set, no bit above it, some bit below.
  const bool aboveHalf = !zero && high == topWord + 1 && (t[topWord] & topBit) &&
                         (t[topWord] & ~(topBit | (topBit - 1))) == 0 &&
                         ((t[topWord] & (topBit - 1)) || low < topWord);
  bool upper;
  if (!complemented) {
    upper = aboveHalf;
    if (upper) negate(k);
  } else if (zero) {
    addBit(k); // 2^k - 0
    upper = false;
  } else if (high == topWord + 2 && low == high - 1 && t[high - 1] == 1 && k % 64 == 0) {
    t[high - 1] = 0; // 2^k - 2^k
    upper = false;
  } else {
    // Kept as it is when T is below 2^(k-1).
    upper = high <= topWord || (high == topWord + 1 && !(t[topWord] & ~(topBit - 1)));
    if (!upper) negate(k);
  }
  low = low_;
  high = high_;
  while (low < high && !t[low]) ++low;
  while (high > low && !t[high - 1]) --high;
  const unsigned b = low < high ? static_cast<unsigned>(__builtin_ctzll(t[low])) : 0;
  Compact c{mantissas_.size(), 0, static_cast<uint32_t>(low < high ? low * 64 + b : 0), k, upper};
  for (uint64_t w = low; w < high; ++w) {
    const uint64_t next = w + 1 < high ? t[w + 1] : 0;
    mantissas_.push_back(b ? (t[w] >> b) | (next << (64 - b)) : t[w]);
  }
  while (mantissas_.size() > c.offset && !mantissas_.back()) mantissas_.pop_back();
  c.words = static_cast<uint32_t>(mantissas_.size() - c.offset);
  compact_.push_back(c);
  if (low_ < high_) std::fill(t + low_, t + high_, 0);
  low_ = UINT64_MAX;
  high_ = 0;
}

// The words m[from .. to) as a number, by halves: linear-logarithmic, where
// a word at a time would be quadratic.
BigUint fromWords(const uint64_t *m, uint32_t from, uint32_t to) {
  if (to <= from) return BigUint();
  if (to - from == 1) return BigUint(m[from]);
  const uint32_t mid = from + (to - from) / 2;
  BigUint high = fromWords(m, mid, to);
  high <<= 64 * (mid - from);
  return high += fromWords(m, from, mid);
}

BigUint WideModels::of(uint32_t i) const {
  const Compact &c = compact_[i];
  BigUint m = fromWords(mantissas_.data() + c.offset, 0, c.words);
  m <<= c.shift;
  if (!c.upper) return m;
  return BigUint::pow2(c.bits) - m;
}

// The models of every root over nvars variables (at least the support).
template <class Models>
std::vector<BigUint> rootModels(const Numbering &n, unsigned nvars) {
  const Models models(n);
  const uint32_t d = n.depth();
  std::vector<BigUint> out;
  out.reserve(n.roots.size());
  for (Code r : n.roots) {
    BigUint c = models.of(numberOf(r)) << n[numberOf(r)].level;
    if (markOf(r)) c = BigUint::pow2(d) - c;
    out.push_back(c << (nvars - d));
  }
  return out;
}

std::vector<BigUint> modelsOver(const Numbering &n, unsigned nvars) {
  if (n.depth() <= 64) return rootModels<NarrowModels<uint64_t>>(n, nvars);
  if (n.depth() <= 128) return rootModels<NarrowModels<unsigned __int128>>(n, nvars);
  return rootModels<WideModels>(n, nvars);
}

void requireVariables(int nvars, const Numbering &n, const char *op) {
  if (nvars < 0 || static_cast<uint32_t>(nvars) < n.depth())
    throw std::invalid_argument(std::string("quorl::") + op + ": " + std::to_string(nvars) +
                                " variables cannot hold the support of " +
                                std::to_string(n.depth()));
}

// ---------------------------------------------------------------------------
// Each root's own node count

// 64 counters side by side: bit j of word k is bit k of counter j, so that
// adding one to the counters that a word's bits pick is a ripple of a few
// logical operations.
class Counters {
public:
  void add(uint64_t bits) {
    for (uint64_t *w = words_; bits; ++w) {
      const uint64_t carry = *w & bits;
      *w ^= bits;
      bits = carry;
    }
  }
  std::size_t operator[](unsigned j) const {
    std::size_t c = 0;
    for (unsigned k = 0; k < kBits; ++k) c |= static_cast<std::size_t>(words_[k] >> j & 1) << k;
    return c;
  }

private:
  // Enough for every count of nodes (below 2^32), and one more word that the
  // ripple may read.
  static constexpr unsigned kBits = 32;
  uint64_t words_[kBits + 1] = {};
};

std::vector<std::size_t> ownNodes(const Numbering &n) {
  std::vector<std::size_t> out(n.roots.size(), 0);
  // Each node's word: the diagrams of the batch that reach it.
  for (std::size_t first = 0; first < n.roots.size(); first += 64) {
    for (std::size_t i = 0; i < n.size(); ++i) n.word(i) = 0;
    const unsigned batch = static_cast<unsigned>(std::min<std::size_t>(64, n.roots.size() - first));
    for (unsigned k = 0; k < batch; ++k) n.word(numberOf(n.roots[first + k])) |= uint64_t{1} << k;
    // Parents before children: the reverse of the numbering.
    Counters counters;
    for (std::size_t i = n.size(); i-- > 1;) {
      const uint64_t bits = n.word(i);
      n.word(numberOf(n[i].lo)) |= bits;
      n.word(numberOf(n[i].hi)) |= bits;
      counters.add(bits);
    }
    counters.add(n.word(0));
    for (unsigned k = 0; k < batch; ++k) out[first + k] = counters[k];
  }
  return out;
}

} // namespace

// --- Node counts ------------------------------------------------------------------------

std::size_t node_count(const std::vector<Bdd> &fs) { return Numbering(fs).shared(); }

// --- Model counts -----------------------------------------------------------------------

BigUint count(const Bdd &f) {
  requireNode(f, "count");
  const Numbering n({f});
  return modelsOver(n, n.depth())[0];
}

BigUint count(const Bdd &f, int nvars) {
  requireNode(f, "count");
  const Numbering n({f});
  requireVariables(nvars, n, "count");
  return modelsOver(n, static_cast<unsigned>(nvars))[0];
}

BigUint count(const Bdd &f, const VarList &vars) {
  return count(f, indicesOf(vars.vars(), "count"));
}

BigUint count(const Bdd &f, const std::vector<int> &vars) {
  requireNode(f, "count");
  std::vector<char> in(static_cast<std::size_t>(quorlVariableTable.size), 0);
  unsigned distinct = 0;
  for (int v : vars) {
    requireIndex(v, "count");
    if (!in[static_cast<std::size_t>(v)]) ++distinct;
    in[static_cast<std::size_t>(v)] = 1;
  }
  const Numbering n({f});
  for (int v : n.support)
    if (!in[static_cast<std::size_t>(v)])
      throw std::invalid_argument("quorl::count: f depends on variable " + var_name(v) +
                                  ", which is not in the list");
  return modelsOver(n, distinct)[0];
}

std::vector<BigUint> count(const std::vector<Bdd> &fs, int nvars) {
  for (const Bdd &f : fs) requireNode(f, "count");
  const Numbering n(fs);
  requireVariables(nvars, n, "count");
  return modelsOver(n, static_cast<unsigned>(nvars));
}

Counts counts(const std::vector<Bdd> &fs, int nvars) {
  for (const Bdd &f : fs) requireNode(f, "counts");
  const Numbering n(fs);
  requireVariables(nvars, n, "counts");
  Counts c;
  c.models = modelsOver(n, static_cast<unsigned>(nvars));
  c.nodes = ownNodes(n);
  c.shared = n.shared();
  return c;
}

namespace {

// A nonnegative number m * 2^e with m in [0.5, 1) (or 0): the density of a
// single assignment over thousands of variables underflows a double (and a
// long double where it is no wider than a double).
struct Scaled {
  double m = 0;
  int e = 0;
  static Scaled of(double v) {
    Scaled s;
    s.m = std::frexp(v, &s.e);
    return s;
  }
  // a + b, or a - b with a >= b.
  static Scaled combine(const Scaled &a, const Scaled &b, bool subtract) {
    if (b.m == 0) return a;
    if (a.m == 0) return b;
    const int e = std::max(a.e, b.e);
    const double bm = std::ldexp(b.m, b.e - e);
    return of(std::ldexp(a.m, a.e - e) + (subtract ? -bm : bm)).shifted(e);
  }
  Scaled shifted(int by) const { return m == 0 ? *this : Scaled{m, e + by}; }
};

// The fraction of all assignments that satisfy the root of n.
Scaled densityOf(const Numbering &n) {
  const Scaled one = Scaled::of(1.0);
  std::vector<Scaled> density(n.size());
  auto edge = [&density, &one](Code c) {
    const Scaled &d = density[numberOf(c)];
    return markOf(c) ? Scaled::combine(one, d, true) : d;
  };
  density[0] = one;
  for (std::size_t i = 1; i < n.size(); ++i)
    density[i] = Scaled::combine(edge(n[i].lo), edge(n[i].hi), false).shifted(-1);
  return edge(n.roots[0]);
}

// d times 2^nvars as a double (0 below its range, infinity above).
double timesPowerOfTwo(const Scaled &d, int nvars) {
  if (d.m == 0) return 0;
  const long long e = static_cast<long long>(d.e) + nvars;
  if (e > 2000) return HUGE_VAL;
  if (e < -2000) return 0;
  return std::ldexp(d.m, static_cast<int>(e));
}

} // namespace

double count_estimate(const Bdd &f, int nvars) {
  requireNode(f, "count_estimate");
  const Numbering n({f});
  requireVariables(nvars, n, "count_estimate");
  return timesPowerOfTwo(densityOf(n), nvars);
}

double count_density(const Bdd &f, int nvars) {
  requireNode(f, "count_density");
  if (nvars < 0)
    throw std::invalid_argument("quorl::count_density: " + std::to_string(nvars) + " variables");
  return timesPowerOfTwo(densityOf(Numbering({f})), nvars);
}

} // namespace quorl
