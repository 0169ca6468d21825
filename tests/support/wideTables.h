// Truth tables of any number of variables, packed 64 to a word: the model
// against which the reordering tests, the op fuzzer and the long run check
// every diagram. (truthTables.h has the fixed tables of 12 variables that
// the tests of the operations index bit by bit.)
#ifndef QUORL_WIDE_TABLES_H
#define QUORL_WIDE_TABLES_H

#include "quorl.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace quorl_test {

// A function of the variable indices 1 .. n: bit a (bit a % 64 of word
// a / 64) is its value for the assignment in which variable index i has
// the value of bit i - 1 of a. With fewer than six variables the bits past
// the 2^n used ones are 0.
using WideTable = std::vector<uint64_t>;

class WideTables {
public:
  explicit WideTables(int n) : n_(n), words_(n <= 6 ? 1 : std::size_t(1) << (n - 6)) {}

  int variables() const { return n_; }
  std::size_t words() const { return words_; }

  WideTable constant(bool value) const { return WideTable(words_, value ? fill() : 0); }

  WideTable variable(int32_t v) const {
    const int k = v - 1;
    WideTable t(words_);
    for (std::size_t w = 0; w < words_; ++w)
      t[w] = k < 6 ? kMasks[k] & fill() : ((w >> (k - 6)) & 1 ? fill() : 0);
    return t;
  }

  WideTable negate(const WideTable &f) const {
    WideTable r(words_);
    for (std::size_t w = 0; w < words_; ++w) r[w] = ~f[w] & fill();
    return r;
  }

  WideTable ite(const WideTable &f, const WideTable &g, const WideTable &h) const {
    WideTable r(words_);
    for (std::size_t w = 0; w < words_; ++w) r[w] = ((f[w] & g[w]) | (~f[w] & h[w])) & fill();
    return r;
  }

  // f with variable index v fixed to value.
  WideTable cofactor(const WideTable &f, int32_t v, bool value) const {
    const int k = v - 1;
    WideTable r(words_);
    if (k < 6) {
      const uint64_t m = kMasks[k];
      const unsigned s = 1u << k;
      for (std::size_t w = 0; w < words_; ++w)
        r[w] = (value ? (f[w] & m) | ((f[w] & m) >> s) : (f[w] & ~m) | ((f[w] & ~m) << s)) &
               fill();
    } else {
      const std::size_t stride = std::size_t(1) << (k - 6);
      for (std::size_t w = 0; w < words_; ++w) r[w] = f[(w & ~stride) | (value ? stride : 0)];
    }
    return r;
  }

  static bool bit(const WideTable &t, uint64_t a) { return (t[a >> 6] >> (a & 63)) & 1; }

  // The table of e, read off its diagram; memo keeps the nodes' tables.
  WideTable of(Quorl_Edge e, std::unordered_map<const Quorl_Node *, WideTable> &memo) const {
    const WideTable &t = ofNode(e.p, memo);
    return e.mark ? negate(t) : t;
  }
  WideTable of(Quorl_Edge e) const {
    std::unordered_map<const Quorl_Node *, WideTable> memo;
    return of(e, memo);
  }

private:
  // The bits of the first six variables within a word.
  static constexpr uint64_t kMasks[6] = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull,
                                         0xF0F0F0F0F0F0F0F0ull, 0xFF00FF00FF00FF00ull,
                                         0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};

  uint64_t fill() const { return n_ >= 6 ? ~0ull : (1ull << (1u << n_)) - 1; }

  const WideTable &ofNode(const Quorl_Node *p,
                          std::unordered_map<const Quorl_Node *, WideTable> &memo) const {
    auto it = memo.find(p);
    if (it != memo.end()) return it->second;
    WideTable t = p == quorl_termTrue.p ? constant(true)
                                        : ite(variable(p->v), of(p->thenEdge, memo),
                                              of(p->elseEdge, memo));
    return memo.emplace(p, std::move(t)).first->second;
  }

  int n_;
  std::size_t words_;
};

} // namespace quorl_test

#endif
