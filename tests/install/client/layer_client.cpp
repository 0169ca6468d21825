// A client of the installed C++ layer (quorl.hpp, libquorlxx), written in
// C++17: diagrams as values, implication, a care set, evaluation, printing
// and a group of variables kept together by sifting.
#include <quorl.hpp>

#include <cstdio>
#include <sstream>

int main() {
  quorl::Manager manager;
  quorl::Bdd x = quorl::var("x"), y = quorl::var("y"), z = quorl::var("z");
  quorl::group_vars({y, z});
  quorl::Bdd f = (x & y) | z;
  std::ostringstream text;
  text << (x & ~y);
  quorl::reorder();
  const bool ok = (x & y) <= f && !(f <= x) && quorl::constrain(f, x) == (y | z) &&
                  quorl::eval(f, {{x, false}, {z, true}}) && text.str() == "x & ~y" &&
                  quorl::var_groups().size() == 1 && quorl::count(f, 3) == 5;
  std::printf("%s\n", ok ? "quorl C++ layer client: ok" : "quorl C++ layer client: FAILED");
  return ok ? 0 : 1;
}
