// BigUint: exact unsigned integers of any size, base 2^32 limbs.
#include "quorl.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string>

namespace quorl {

// Numbers are held in limbs_, least significant limb first and with no zero limb on top, so zero
// is the empty vector. bit_length, to_uint64 and compare go by the number of limbs and rely on
// that form, which is why operations that can leave high zeros end in trim. Arithmetic runs limb
// by limb through 64-bit intermediates and changes the left operand in place.
BigUint::BigUint(uint64_t v) {
  if (v) {
    limbs_.push_back(static_cast<uint32_t>(v));
    if (v >> 32) limbs_.push_back(static_cast<uint32_t>(v >> 32));
  }
}

void BigUint::trim() noexcept {
  while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
}

BigUint BigUint::from_string(const std::string &decimal) {
  if (decimal.empty() ||
      !std::all_of(decimal.begin(), decimal.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw std::invalid_argument("quorl::BigUint: not an unsigned decimal: \"" + decimal + "\"");
  BigUint r;
  for (char c : decimal) {
    // r = r * 10 + digit, in place.
    uint64_t carry = static_cast<uint64_t>(c - '0');
    for (uint32_t &limb : r.limbs_) {
      // At most (2^32 - 1) * 10 + 9, so the carry out never exceeds 9.
      uint64_t t = static_cast<uint64_t>(limb) * 10 + carry;
      limb = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    // Leading zeros add no limb: "007" ends as the single limb 7.
    if (carry) r.limbs_.push_back(static_cast<uint32_t>(carry));
  }
  r.trim();
  return r;
}

BigUint BigUint::pow2(unsigned exponent) {
  BigUint r;
  r.limbs_.assign(exponent / 32 + 1, 0);
  r.limbs_.back() = uint32_t(1) << (exponent % 32);
  return r;
}

unsigned BigUint::bit_length() const noexcept {
  if (limbs_.empty()) return 0;
  unsigned bits = static_cast<unsigned>(limbs_.size() - 1) * 32;
  for (uint32_t top = limbs_.back(); top; top >>= 1) ++bits;
  return bits;
}

namespace {

// Division of a two-word number (hi, lo), hi < kChunk, by kChunk = 10^19,
// through a precomputed reciprocal instead of a hardware division: two
// multiplications and two corrections (the method of Moller and Granlund
// for an invariant divisor whose top bit is set, as 10^19's is).
constexpr uint64_t kChunk = 10000000000000000000ull;
constexpr unsigned kChunkDigits = 19;
constexpr uint64_t kChunkReciprocal = static_cast<uint64_t>(~static_cast<unsigned __int128>(0) / kChunk);

inline uint64_t divideByChunk(uint64_t hi, uint64_t lo, uint64_t &remainder) {
  const unsigned __int128 q = static_cast<unsigned __int128>(kChunkReciprocal) * hi +
                              ((static_cast<unsigned __int128>(hi) << 64) | lo);
  uint64_t q1 = static_cast<uint64_t>(q >> 64) + 1;
  const uint64_t q0 = static_cast<uint64_t>(q);
  uint64_t r = lo - q1 * kChunk;
  if (r > q0) {
    --q1;
    r += kChunk;
  }
  if (r >= kChunk) {
    ++q1;
    r -= kChunk;
  }
  remainder = r;
  return q1;
}

} // namespace

std::string BigUint::to_string() const {
  if (limbs_.empty()) return "0";
  // Two limbs a word: each pass over the words divides by 10^19 and gives
  // nineteen digits, the least significant first.
  std::vector<uint64_t> n((limbs_.size() + 1) / 2, 0);
  for (std::size_t i = 0; i < limbs_.size(); ++i)
    n[i / 2] |= static_cast<uint64_t>(limbs_[i]) << (32 * (i % 2));
  std::string digits;
  digits.reserve(limbs_.size() * 10);
  while (!n.empty()) {
    uint64_t rem = 0;
    for (std::size_t i = n.size(); i-- > 0;) n[i] = divideByChunk(rem, n[i], rem);
    while (!n.empty() && n.back() == 0) n.pop_back();
    for (unsigned k = 0; k < kChunkDigits; ++k) {
      digits.push_back(static_cast<char>('0' + rem % 10));
      rem /= 10;
      if (n.empty() && rem == 0) break;
    }
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

double BigUint::to_double() const {
  unsigned bits = bit_length();
  if (bits <= 64) return static_cast<double>(to_uint64());
  // The top 64 bits, with every lower one folded into a sticky bit, convert
  // with a single correct rounding.
  unsigned shift = bits - 64;
  BigUint top = *this >> shift;
  uint64_t t = top.to_uint64();
  bool sticky = false;
  for (unsigned i = 0; i < shift / 32 && !sticky; ++i) sticky = limbs_[i] != 0;
  if (!sticky && shift % 32) sticky = (limbs_[shift / 32] & ((uint32_t(1) << (shift % 32)) - 1)) != 0;
  // Bit 0 lies far below the 53 bits a double keeps, so it matters only in a tie: 2^63 + 2^10
  // alone is halfway and would round to even, but any lower bit must push it up.
  if (sticky) t |= 1;
  // The cap keeps the cast to int in range; a shift that large already overflows to infinity.
  return std::ldexp(static_cast<double>(t), static_cast<int>(std::min(shift, 100000u)));
}

uint64_t BigUint::to_uint64() const {
  if (limbs_.size() > 2) throw std::overflow_error("quorl::BigUint: value exceeds 64 bits");
  uint64_t v = 0;
  if (limbs_.size() > 1) v = static_cast<uint64_t>(limbs_[1]) << 32;
  if (!limbs_.empty()) v |= limbs_[0];
  return v;
}

BigUint &BigUint::operator+=(const BigUint &b) {
  if (limbs_.size() < b.limbs_.size()) limbs_.resize(b.limbs_.size(), 0);
  uint64_t carry = 0;
  for (std::size_t i = 0; i < limbs_.size(); ++i) {
    uint64_t t = static_cast<uint64_t>(limbs_[i]) + carry + (i < b.limbs_.size() ? b.limbs_[i] : 0);
    limbs_[i] = static_cast<uint32_t>(t);
    carry = t >> 32;
    // With b used up and no carry, the higher limbs stay as they are.
    if (!carry && i >= b.limbs_.size()) break;
  }
  if (carry) limbs_.push_back(static_cast<uint32_t>(carry));
  return *this;
}

BigUint &BigUint::operator-=(const BigUint &b) {
  // Tested before any limb changes, so a throw leaves the number intact; it also ensures that no
  // borrow is left at the end.
  if (compare(*this, b) < 0) throw std::underflow_error("quorl::BigUint: negative difference");
  int64_t borrow = 0;
  for (std::size_t i = 0; i < limbs_.size(); ++i) {
    int64_t t = static_cast<int64_t>(limbs_[i]) - borrow - (i < b.limbs_.size() ? b.limbs_[i] : 0);
    borrow = t < 0;
    if (t < 0) t += int64_t(1) << 32;
    limbs_[i] = static_cast<uint32_t>(t);
    if (!borrow && i >= b.limbs_.size()) break;
  }
  trim();
  return *this;
}

BigUint &BigUint::operator*=(const BigUint &b) {
  if (limbs_.empty() || b.limbs_.empty()) {
    limbs_.clear();
    return *this;
  }
  // The product needs its own buffer, as every row rereads both operands, which may be the same
  // object.
  std::vector<uint32_t> r(limbs_.size() + b.limbs_.size(), 0);
  for (std::size_t i = 0; i < limbs_.size(); ++i) {
    uint64_t carry = 0;
    for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
      // Cannot overflow: (2^32 - 1)^2 + 2 (2^32 - 1) is exactly 2^64 - 1.
      uint64_t t = static_cast<uint64_t>(limbs_[i]) * b.limbs_[j] + r[i + j] + carry;
      r[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    r[i + b.limbs_.size()] = static_cast<uint32_t>(carry);
  }
  limbs_ = std::move(r);
  trim();
  return *this;
}

BigUint &BigUint::operator<<=(unsigned n) {
  if (limbs_.empty() || n == 0) return *this;
  unsigned words = n / 32, bits = n % 32;
  // Whole-word shifts skip this, since a 32-bit limb cannot be shifted by 32.
  if (bits) {
    limbs_.push_back(0);
    // From the top down, so that limbs_[i - 1] is still unshifted when its high bits are taken.
    for (std::size_t i = limbs_.size() - 1; i > 0; --i)
      limbs_[i] = (limbs_[i] << bits) | (limbs_[i - 1] >> (32 - bits));
    limbs_[0] <<= bits;
  }
  limbs_.insert(limbs_.begin(), words, 0);
  trim();
  return *this;
}

BigUint &BigUint::operator>>=(unsigned n) {
  unsigned words = n / 32, bits = n % 32;
  if (words >= limbs_.size()) {
    limbs_.clear();
    return *this;
  }
  limbs_.erase(limbs_.begin(), limbs_.begin() + words);
  if (bits) {
    // From the bottom up, as each limb needs the old value of the one above.
    for (std::size_t i = 0; i + 1 < limbs_.size(); ++i)
      limbs_[i] = (limbs_[i] >> bits) | (limbs_[i + 1] << (32 - bits));
    limbs_.back() >>= bits;
  }
  trim();
  return *this;
}

int BigUint::compare(const BigUint &a, const BigUint &b) noexcept {
  if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
  for (std::size_t i = a.limbs_.size(); i-- > 0;)
    if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
  return 0;
}

std::ostream &operator<<(std::ostream &os, const BigUint &n) { return os << n.to_string(); }

} // namespace quorl
