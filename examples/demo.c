/* A small client of libquorl: builds a few diagrams node by node and with
 * if-then-else, starts a new generation, collects, and reports what happened. */
#include <quorl.h>

#include <stdio.h>
#include <stdlib.h>

static void report(const char *what) {
  printf("%-34s nodes in use %d, permanent %d, collections %d\n", what,
         Quorl_NodeTableNum(), Quorl_NodeTableNumF(), Quorl_NodeTableGarbage());
}

int main(void) {
  Quorl_Init();
  char *version = Quorl_About();
  printf("libquorl %s\n", version);
  free(version);

  Quorl_Edge a = Quorl_FoaTerminal("a");
  Quorl_Edge b = Quorl_FoaTerminal("b");
  Quorl_Edge c = Quorl_FoaTerminal("c");
  report("three variables:");

  /* a AND b, built node by node: if a then b else false. */
  Quorl_Edge ab = Quorl_FoaNode(Quorl_GetVariable(a), quorl_termFalse, b);
  /* The same function through if-then-else finds the same node. */
  Quorl_Edge ab2 = Quorl_ITE(a, b, quorl_termFalse);
  printf("a AND b built two ways is %s\n",
         ab.p == ab2.p && ab.mark == ab2.mark ? "the same edge" : "DIFFERENT");

  /* (a AND b) OR c, and the exclusive or of a and c. */
  Quorl_Edge abc = Quorl_ITE(ab, quorl_termTrue, c);
  Quorl_Edge axc = Quorl_ITE(a, Quorl_NOT(c), c);
  printf("(a AND b) OR c: %d nodes, depth %d\n", Quorl_NodeNumber(abc),
         Quorl_NodeMaxLevel(abc));
  printf("a XOR c:        %d nodes, depth %d\n", Quorl_NodeNumber(axc),
         Quorl_NodeMaxLevel(axc));
  report("after building:");

  /* Keep (a AND b) OR c for good; let a XOR c go. */
  Quorl_Fortify(abc);
  Quorl_IncCounter();
  Quorl_Garbage();
  report("after a new generation and collection:");

  /* Exists b: (a AND b) OR c becomes a OR c. */
  Quorl_Edge e = Quorl_E(abc, Quorl_GetVariable(b));
  Quorl_Edge aorc = Quorl_ITE(a, quorl_termTrue, c);
  printf("exists b. (a AND b) OR c %s a OR c\n",
         e.p == aorc.p && e.mark == aorc.mark ? "equals" : "DIFFERS FROM");
  printf("ITE cache: %d look-ups, %d hits\n", quorlIteCache.search,
         Quorl_IteCacheFind());

  Quorl_Exit();
  return 0;
}
