/* A C11 client of the installed library: builds x AND y twice, once with
 * Quorl_ITE and once node by node, and reads the exported state. */
#include <quorl.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(void) {
  Quorl_Edge x, y, both, byHand;
  char *version;
  int ok;

  quorlBlockSize = 101;
  Quorl_Init();
  x = Quorl_FoaTerminal("x");
  y = Quorl_FoaTerminal("y");
  both = Quorl_ITE(x, y, quorl_termFalse);
  byHand = Quorl_FoaNode(Quorl_GetVariable(x), quorl_termFalse, y);
  version = Quorl_About();
  ok = both.p == byHand.p && both.mark == byHand.mark &&
       Quorl_NodeNumber(both) == 3 && Quorl_NodeTableSize() == 101 &&
       quorlNodeTable.num == 4 && strcmp(Quorl_GetVariableName(y), "y") == 0 &&
       version != NULL && strcmp(version, "1.0") == 0;
  free(version);
  Quorl_IncCounter();
  Quorl_Fresh(both);
  Quorl_Garbage();
  ok = ok && Quorl_isOK(both) && Quorl_NodeTableGarbage() == 1;
  printf("%s\n", ok ? "quorl C client: ok" : "quorl C client: FAILED");
  Quorl_Exit();
  return ok ? 0 : 1;
}
