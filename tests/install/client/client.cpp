// A C++ client of the installed library: the header's C interface used
// from C++, with complement edges and the exported constants.
#include <quorl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main() {
  Quorl_Init();
  Quorl_Edge x = Quorl_FoaTerminal("x");
  Quorl_Edge y = Quorl_FoaTerminal("y");
  Quorl_Edge either = Quorl_ITE(x, quorl_termTrue, y);
  Quorl_Edge neither = Quorl_ITE(Quorl_NOT(x), Quorl_NOT(y), quorl_termFalse);
  Quorl_Edge back = Quorl_NOT(neither);
  char *version = Quorl_About();
  bool ok = back.p == either.p && back.mark == either.mark &&
            Quorl_GetVariableOrder(y) == 1 && std::strcmp(version, "1.0") == 0 &&
            Quorl_FindTerminal("z").p == nullptr;
  std::free(version);
  std::printf("%s\n", ok ? "quorl C++ client: ok" : "quorl C++ client: FAILED");
  Quorl_Exit();
  return ok ? 0 : 1;
}
