// Exact model counting, its big-integer type, and the double estimate.
#include "cxxTestSupport.h"

#include <cmath>
#include <functional>
#include <stdexcept>

namespace {

using cxx_test::CxxTest;
using cxx_test::kRows;
using cxx_test::kVars;
using cxx_test::Table;
using quorl::Bdd;
using quorl::BigUint;

using CxxCount = CxxTest;

unsigned __int128 toU128(const BigUint &n) {
  unsigned __int128 v = 0;
  for (char c : n.to_string()) v = v * 10 + static_cast<unsigned>(c - '0');
  return v;
}

TEST_F(CxxCount, BigUintAgreesWith128BitIntegers) {
  std::mt19937_64 rng(7);
  for (int round = 0; round < 500; ++round) {
    uint64_t a = rng() >> (rng() % 64), b = rng() >> (rng() % 64);
    unsigned s = static_cast<unsigned>(rng() % 64);
    unsigned __int128 A = a, B = b;
    EXPECT_TRUE(toU128(BigUint(a) * BigUint(b)) == A * B);
    EXPECT_TRUE(toU128(BigUint(a) + BigUint(b)) == A + B);
    EXPECT_TRUE(toU128(BigUint(a) << s) == (A << s));
    EXPECT_TRUE(toU128((BigUint(a) << 64) >> (64 + s)) == (A >> s));
    if (a >= b) {
      EXPECT_TRUE(toU128(BigUint(a) - BigUint(b)) == A - B);
    }
    EXPECT_EQ(BigUint(a) < BigUint(b), a < b);
    EXPECT_EQ(BigUint(a) == BigUint(b), a == b);
    EXPECT_EQ(BigUint(a).to_uint64(), a);
    EXPECT_EQ(BigUint(a).to_double(), static_cast<double>(a));
    EXPECT_EQ(BigUint::from_string(std::to_string(a)), BigUint(a));
  }
}

TEST_F(CxxCount, BigUintLargeValuesAndFaults) {
  BigUint p = BigUint::pow2(200);
  EXPECT_EQ(p.to_string(),
            "1606938044258990275541962092341162602522202993782792835301376");
  EXPECT_EQ(p.bit_length(), 201u);
  EXPECT_EQ(BigUint::from_string(p.to_string()), p);
  EXPECT_EQ((p - BigUint(1)).to_string(),
            "1606938044258990275541962092341162602522202993782792835301375");
  EXPECT_EQ(p.to_double(), std::ldexp(1.0, 200));
  // 2^64 + 2^11 + 1 rounds up past the halfway point thanks to the sticky bit.
  BigUint q = BigUint::pow2(64) + BigUint(2049);
  EXPECT_EQ(q.to_double(), std::ldexp(1.0, 64) + 4096.0);
  EXPECT_EQ(BigUint::pow2(2000).to_double(), HUGE_VAL);
  EXPECT_EQ(BigUint(0).to_string(), "0");
  EXPECT_EQ(BigUint::from_string("000").to_string(), "0");
  EXPECT_EQ((BigUint(1000000000) * BigUint(1000000000)).to_string(), "1000000000000000000");
  EXPECT_FALSE(p.fits_uint64());
  EXPECT_THROW((void)p.to_uint64(), std::overflow_error);
  EXPECT_THROW(BigUint(1) -= BigUint(2), std::underflow_error);
  try {
    (void)BigUint::from_string("12x");
    ADD_FAILURE();
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "quorl::BigUint: not an unsigned decimal: \"12x\"");
  }
  std::ostringstream os;
  os << BigUint(42);
  EXPECT_EQ(os.str(), "42");
}

TEST_F(CxxCount, CountsMatchTruthTables) {
  std::mt19937 rng(8);
  for (int round = 0; round < 30; ++round) {
    Table tf = randomTable(rng, round % 3 == 0 ? 0.3 : 0.8);
    if (round == 0) tf.reset();
    if (round == 1) tf.set();
    Bdd f = fromTable(tf);
    std::vector<int> sup = quorl::support(f);
    uint64_t over12 = tf.count();
    EXPECT_EQ(quorl::count(f, kVars), BigUint(over12));
    EXPECT_EQ(quorl::count(f), BigUint(over12 >> (kVars - sup.size())));
    EXPECT_EQ(quorl::count(f, kVars + 3), BigUint(over12 << 3));
    std::vector<int> list = sup;
    list.push_back(kVars);
    list.push_back(kVars); // repeats are ignored
    std::size_t distinct = quorl::support(std::vector<Bdd>{f, x[kVars - 1]}).size();
    EXPECT_EQ(quorl::count(f, list), BigUint(over12 >> (kVars - distinct)));
    EXPECT_DOUBLE_EQ(quorl::count_estimate(f, kVars), static_cast<double>(over12));
    // Complement edges: f and NOT f share every node.
    EXPECT_EQ(quorl::count(f, kVars) + quorl::count(~f, kVars), BigUint(kRows));
  }
}

TEST_F(CxxCount, CountsAbove64BitsAreExact) {
  std::vector<Bdd> v;
  for (int i = 0; i < 70; ++i) v.push_back(quorl::var("y" + std::to_string(i)));
  Bdd any = quorl::bdd_false(), parity = quorl::bdd_false();
  for (const Bdd &b : v) {
    any |= b;
    parity ^= b;
  }
  // 2^70 - 1 and 2^69.
  EXPECT_EQ(quorl::count(any).to_string(), "1180591620717411303423");
  EXPECT_EQ(quorl::count(parity).to_string(), "590295810358705651712");
  // (y0 OR y1) over 70 variables: 3 * 2^68.
  EXPECT_EQ(quorl::count(v[0] | v[1], 70).to_string(), "885443715538058477568");
  EXPECT_EQ(quorl::count(~any, 82), BigUint::pow2(12));
  EXPECT_DOUBLE_EQ(quorl::count_estimate(parity, 70), std::ldexp(1.0, 69));
}

TEST_F(CxxCount, TooFewVariablesThrow) {
  Bdd f = x[0] & x[4];
  struct Case {
    const char *message;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"quorl::count: 1 variables cannot hold the support of 2", [&] { (void)quorl::count(f, 1); }},
      {"quorl::count: f depends on variable x5, which is not in the list",
       [&] { (void)quorl::count(f, std::vector<int>{1, 2}); }},
      {"quorl::count: no variable of index 40",
       [&] { (void)quorl::count(f, std::vector<int>{1, 5, 40}); }},
      {"quorl::count_estimate: -1 variables cannot hold the support of 2",
       [&] { (void)quorl::count_estimate(f, -1); }},
      {"quorl::count: operand is null", [] { (void)quorl::count(Bdd()); }},
  };
  for (const Case &c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no exception, expected: " << c.message;
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

} // namespace
