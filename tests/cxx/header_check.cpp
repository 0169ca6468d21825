// Compiled with -Wall -Wextra -Wpedantic -Werror by each compiler found (see
// CMakeLists.txt): quorl.hpp and its inline code must not warn.
#include "quorl.hpp"

#include <sstream>
#include <unordered_set>

int useEverything() {
  quorl::Manager m;
  quorl::Bdd x = quorl::var("x"), y = quorl::var(1);
  quorl::Bdd f = (x & y) | (x ^ ~y) | (x - y);
  f &= quorl::ite(x, y, quorl::constant(false));
  std::unordered_set<quorl::Bdd> set{f, x};
  quorl::BigUint n = quorl::count(f) * quorl::BigUint(3) + 1;
  n <<= 2;
  int k = 0;
  for (const quorl::Cube &c : quorl::cubes(f)) k += static_cast<int>(c.size());
  quorl::new_generation({f});
  std::ostringstream os;
  quorl::write_dot(os, f);
  return k + static_cast<int>(set.size()) + (n > quorl::BigUint(0) ? 1 : 0);
}
