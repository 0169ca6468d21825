// Invalid arguments of the Boolean operations: each ends the process with
// its message on standard output, a pause of 5 seconds and exit status 1.
// All cases run at once in child processes, so the pauses overlap.
#include "opsTestSupport.h"

#include <functional>
#include <string>
#include <vector>

using namespace ops_test;

namespace {

// x, y, z in this order; a = x AND (y AND z) is alive. The children work on
// copies of this manager.
class ThreeVariablesAndAConjunction : public DefaultManager {
protected:
  void SetUp() override {
    DefaultManager::SetUp();
    x = Quorl_FoaTerminal("x");
    y = Quorl_FoaTerminal("y");
    z = Quorl_FoaTerminal("z");
    a = AND(x, AND(y, z));
  }
  Quorl_Edge x{}, y{}, z{}, a{};
};

struct Case {
  std::string what;
  std::function<void()> body;
  std::string message;
};

} // namespace

TEST_F(ThreeVariablesAndAConjunction, InvalidArgumentsEndTheProcessWithTheirMessage) {
  const Quorl_Edge N = quorl_termNull, T = quorl_termTrue;
  const Quorl_Edge x = this->x, y = this->y, z = this->z, a = this->a;
  const int32_t vx = Quorl_GetVariable(x), vz = Quorl_GetVariable(z);
  // a made obsolete by a new generation.
  auto obsolete = [a] {
    Quorl_IncCounter();
    return a;
  };
  // a whose root is OK but whose then successor (the node of y AND z) is
  // selected: only a test at every level finds it.
  auto deepBad = [a] {
    Quorl_SelectNode(Quorl_GetThen(a));
    return a;
  };
  auto selected = [](Quorl_Edge e) {
    Quorl_NodeSelect(e);
    return e;
  };
  const std::string tooHigh = "index = size of the variable table";
  const std::vector<Case> cases = {
      // Quorl_ITE: the null tests first, then the validity tests.
      {"ITE null f", [=] { Quorl_ITE(N, T, T); }, "ERROR (Quorl_ITE): f = NULL!\n"},
      {"ITE null g", [=] { Quorl_ITE(x, N, y); }, "ERROR (Quorl_ITE): g = NULL!\n"},
      {"ITE null h", [=] { Quorl_ITE(x, y, N); }, "ERROR (Quorl_ITE): h = NULL!\n"},
      {"ITE null f, g, h", [=] { Quorl_ITE(N, N, N); }, "ERROR (Quorl_ITE): f = NULL!\n"},
      {"ITE obsolete f", [=] { Quorl_ITE(obsolete(), x, y); }, "ERROR (Quorl_ITE): Bad f\n"},
      {"ITE obsolete g", [=] { Quorl_ITE(x, obsolete(), y); }, "ERROR (Quorl_ITE): Bad g\n"},
      {"ITE obsolete h", [=] { Quorl_ITE(x, y, obsolete()); }, "ERROR (Quorl_ITE): Bad h\n"},
      {"ITE obsolete f, null g", [=] { Quorl_ITE(obsolete(), N, y); },
       "ERROR (Quorl_ITE): g = NULL!\n"},
      {"ITE obsolete f and g, null h", [=] { Quorl_Edge o = obsolete(); Quorl_ITE(o, o, N); },
       "ERROR (Quorl_ITE): h = NULL!\n"},
      {"ITE obsolete g and h", [=] { Quorl_Edge o = obsolete(); Quorl_ITE(x, o, Quorl_NOT(o)); },
       "ERROR (Quorl_ITE): Bad g\n"},
      {"ITE obsolete h in a terminal case", [=] { Quorl_ITE(T, x, obsolete()); },
       "ERROR (Quorl_ITE): Bad h\n"},
      {"ITE obsolete g equal to h", [=] { Quorl_Edge o = obsolete(); Quorl_ITE(y, o, o); },
       "ERROR (Quorl_ITE): Bad g\n"},
      {"ITE on a selected diagram", [=] { Quorl_ITE(selected(a), x, y); },
       "ERROR (Quorl_ITE): Bad f\n"},
      {"ITE on a selected permanent node", [=] { Quorl_ITE(y, selected(x), z); },
       "ERROR (Quorl_ITE): Bad g\n"},
      {"ITE on a selected complemented diagram", [=] { Quorl_ITE(x, y, Quorl_NOT(selected(a))); },
       "ERROR (Quorl_ITE): Bad h\n"},

      // Quorl_Restrict.
      {"Restrict null f", [=] { Quorl_Restrict(N, vx, 1); }, "ERROR (Quorl_Restrict): Bad f\n"},
      {"Restrict obsolete f", [=] { Quorl_Restrict(obsolete(), vz, 0); },
       "ERROR (Quorl_Restrict): Bad f\n"},
      {"Restrict bad node below the root", [=] { Quorl_Restrict(deepBad(), vz, 1); },
       "ERROR (Quorl_Restrict): Bad f\n"},
      {"Restrict v = -1", [=] { Quorl_Restrict(a, -1, 1); }, "ERROR (Quorl_Restrict): Bad v\n"},
      {"Restrict " + tooHigh, [=] { Quorl_Restrict(a, quorlVariableTable.size, 0); },
       "ERROR (Quorl_Restrict): Bad v\n"},

      // Quorl_Compose; g is tested by Quorl_ITE as its first operand.
      {"Compose null f", [=] { Quorl_Compose(N, vx, y); }, "ERROR (Quorl_Compose): Bad f\n"},
      {"Compose obsolete f", [=] { Quorl_Compose(obsolete(), vz, T); },
       "ERROR (Quorl_Compose): Bad f\n"},
      {"Compose bad node below the root", [=] { Quorl_Compose(deepBad(), vz, x); },
       "ERROR (Quorl_Compose): Bad f\n"},
      {"Compose v = -1", [=] { Quorl_Compose(a, -1, y); }, "ERROR (Quorl_Compose): Bad v\n"},
      {"Compose " + tooHigh, [=] { Quorl_Compose(a, quorlVariableTable.size, y); },
       "ERROR (Quorl_Compose): Bad v\n"},
      {"Compose null g", [=] { Quorl_Compose(a, vz, N); }, "ERROR (Quorl_ITE): f = NULL!\n"},
      {"Compose obsolete g",
       [=] {
         Quorl_Edge g = OR(y, z);
         Quorl_IncCounter();
         Quorl_Fresh(a);
         Quorl_Compose(a, vx, g);
       },
       "ERROR (Quorl_ITE): Bad f\n"},

      // Quorl_E and Quorl_A.
      {"E null f", [=] { Quorl_E(N, vx); }, "ERROR (Quorl_E): Bad f\n"},
      {"E obsolete f", [=] { Quorl_E(obsolete(), vx); }, "ERROR (Quorl_E): Bad f\n"},
      {"E bad node below the root", [=] { Quorl_E(deepBad(), vz); }, "ERROR (Quorl_E): Bad f\n"},
      {"E v = -1", [=] { Quorl_E(a, -1); }, "ERROR (Quorl_E): Bad v\n"},
      {"E " + tooHigh, [=] { Quorl_E(a, quorlVariableTable.size); }, "ERROR (Quorl_E): Bad v\n"},
      {"A null f", [=] { Quorl_A(N, vx); }, "ERROR (Quorl_A): Bad f\n"},
      {"A obsolete f", [=] { Quorl_A(Quorl_NOT(obsolete()), vz); }, "ERROR (Quorl_A): Bad f\n"},
      {"A bad node below the root", [=] { Quorl_A(deepBad(), vz); }, "ERROR (Quorl_A): Bad f\n"},
      {"A v = -1", [=] { Quorl_A(a, -1); }, "ERROR (Quorl_A): Bad v\n"},
      {"A " + tooHigh, [=] { Quorl_A(a, quorlVariableTable.size); }, "ERROR (Quorl_A): Bad v\n"},
  };

  std::vector<std::function<void()>> bodies;
  for (const Case &c : cases) bodies.push_back(c.body);
  const std::vector<quorl_test::ChildResult> results = quorl_test::runInChildren(bodies);
  ASSERT_EQ(results.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case &c = cases[i];
    const quorl_test::ChildResult &r = results[i];
    EXPECT_TRUE(r.exited) << c.what << ": ended by signal " << r.signal;
    EXPECT_EQ(r.exitCode, 1) << c.what;
    EXPECT_EQ(r.out, c.message) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
    EXPECT_GE(r.seconds, 4.9) << c.what << ": no pause before the exit";
  }
}
