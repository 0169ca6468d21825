/*
 * quorl.h - libquorl, reduced ordered binary decision diagrams with
 * complement edges.
 *
 * One diagram manager per process. Its whole state lives in the exported
 * globals below; every function works on that state. A client may set the
 * three configuration values, calls Quorl_Init once, creates variables with
 * Quorl_FoaTerminal, combines them with Quorl_ITE and the operations built on
 * it, and calls Quorl_Exit at the end.
 *
 * Node lifetime is governed by generations, not reference counts:
 *   - Every node that is made is stamped with the current generation
 *     (quorlCount) and is "alive".
 *   - Quorl_IncCounter starts a new generation: every alive node becomes
 *     obsolete. Before you use a diagram of an earlier generation again, and
 *     before any call that can create nodes (Quorl_FoaNode, Quorl_FoaTerminal,
 *     Quorl_ITE, Quorl_Restrict, Quorl_Compose, Quorl_E, Quorl_A), pass every
 *     diagram you keep to Quorl_Fresh, or once to Quorl_Fortify to keep it
 *     for good: any of those calls may run a garbage collection.
 *   - A collection frees obsolete nodes. After a collection, an edge to a node
 *     that was obsolete is invalid, even if that node happens to survive (the
 *     collection leaves one node unexamined, but its successors may have been
 *     freed). Refreshing such an edge is an error that no check can detect.
 *   - The constant node and every variable's node are permanent.
 *   - Every edge is invalid after Quorl_Exit.
 *
 * Failures are never returned. An invalid argument writes a line beginning
 * with "ERROR (function)" on standard output, sleeps 5 seconds and ends the
 * process with exit status 1. Exhausted memory writes a message (on standard
 * error, except for Quorl_AddCache, which uses standard output) and ends the
 * process with exit status 1 at once.
 *
 * The library is not thread-safe: calls must not overlap.
 *
 * This header compiles as C (C99 or later) and as C++.
 */
#ifndef QUORL_H
#define QUORL_H

#include <stdint.h>

/* The library's version. QUORL_VERSION_STRING is the string that Quorl_About
 * returns: major and minor number. */
#define QUORL_VERSION_MAJOR 1
#define QUORL_VERSION_MINOR 0
#define QUORL_VERSION_PATCH 0
#define QUORL_VERSION_STRING "1.0"

#if defined(_WIN32)
#define QUORL_API
#elif defined(__GNUC__)
#define QUORL_API __attribute__((visibility("default")))
#else
#define QUORL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Records
 * ------------------------------------------------------------------------ */

/* A one-byte Boolean: 0 is false, 1 is true. */
typedef unsigned char Quorl_Bool;

typedef struct Quorl_Node Quorl_Node;

/* The handle of a diagram: a node and a complement mark (0 or 1). Passed and
 * returned by value. Two edges denote the same function exactly when both
 * fields are equal. */
typedef struct Quorl_Edge {
  Quorl_Node *p;
  unsigned char mark;
} Quorl_Edge;

/* One node. The then edge never carries a mark; else and then differ in every
 * node but the constant node. count is the generation stamp:
 *   0                   permanent
 *   equal to quorlCount alive
 *   other positive      obsolete (an earlier generation)
 *   negative            selected (the bitwise complement of the old stamp) */
struct Quorl_Node {
  Quorl_Node *prev;    /* previous node of the hash chain (or the bucket) */
  Quorl_Node *next;    /* next node of the hash chain, null at its end */
  Quorl_Node *list;    /* link of the new-node list or of the free list */
  int32_t v;           /* variable index, 0 for the constant node */
  Quorl_Edge elseEdge; /* successor where variable v is false */
  Quorl_Edge thenEdge; /* successor where variable v is true */
  int32_t count;       /* generation stamp */
};

/* The unique table, quorlNodeTable. The counters foa, compare, add and
 * garbage stop at INT32_MAX instead of overflowing. */
typedef struct Quorl_NodeTable {
  Quorl_Node **table;     /* size + 1 slots: 1..size-1 chains, size constant */
  Quorl_Node **blocktable; /* every node block, in order of allocation */
  int32_t size;           /* bucket count, from quorlBlockSize at start-up */
  int32_t max;            /* highest value num has reached */
  int32_t num;            /* nodes in use, the constant node included */
  int32_t numf;           /* permanent nodes made, the constant included */
  int32_t foa;            /* Quorl_FoaNode calls that passed their checks */
  int32_t compare;        /* chain nodes stepped over while searching */
  int32_t add;            /* nodes added */
  int32_t garbage;        /* collections that ran */
  int32_t generated;      /* node records in all blocks */
  int32_t blocknumber;    /* number of node blocks */
} Quorl_NodeTable;

/* One entry of the ITE computed table. */
typedef struct Quorl_IteEntry {
  Quorl_Node *f;         /* key: node of the first operand (mark 0) */
  Quorl_Node *g;         /* key: node of the second operand (mark 0) */
  Quorl_Node *h;         /* key: node of the third operand */
  Quorl_Edge result;     /* the result for the key */
  unsigned char hmark;   /* key: mark of the third operand */
  unsigned char ok;      /* 1 while the entry is valid */
} Quorl_IteEntry;

/* One entry of the EAx computed table. The library allocates, clears and
 * purges this table but never fills it; v is free for the variable index of
 * a quantification result a client might keep there. */
typedef struct Quorl_EAxEntry {
  Quorl_Node *f;         /* the node of the operand */
  int32_t v;             /* the variable quantified */
  Quorl_Edge result;     /* the result */
  unsigned char ok;      /* 1 while the entry is valid */
} Quorl_EAxEntry;

/* A computed table: quorlIteCache (entries Quorl_IteEntry) or quorlEAxCache
 * (entries Quorl_EAxEntry). The counters stop at INT32_MAX. */
typedef struct Quorl_Cache {
  void *table;           /* size entries */
  int32_t size;          /* number of entries, fixed at start-up */
  int32_t search;        /* look-ups */
  int32_t find;          /* look-ups that hit */
  int32_t overwrite;     /* writes over a valid entry */
} Quorl_Cache;

/* One record of the purge registry: a function run by every collection. */
typedef struct Quorl_CacheHook {
  struct Quorl_CacheHook *next;
  void (*gc)(void);
} Quorl_CacheHook;

/* One entry of the variable table. Entry 0 belongs to the constant. */
typedef struct Quorl_VariableEntry {
  char *name;            /* the table's own copy of the name */
  int32_t order;         /* position in the order; smaller is nearer the root */
  Quorl_Edge variable;   /* the variable's single-node diagram */
  unsigned char flag;    /* 1 in the constant's entry, 0 otherwise */
} Quorl_VariableEntry;

typedef struct Quorl_VariableTable {
  Quorl_VariableEntry *table; /* indexed by variable index */
  int32_t size;               /* entries, the constant's included */
} Quorl_VariableTable;

/* ------------------------------------------------------------------------
 * Globals
 * ------------------------------------------------------------------------ */

/* Configuration, read by Quorl_Init; set them before it. quorlBlockSize (at
 * least 2) is the bucket count and the number of nodes in each node block; it
 * is read again whenever a block is added (a value below 1 at that moment
 * adds a block of one node). quorlIteCacheSize (at least 1) and
 * quorlEAxCacheSize (at least 0: the library never fills that table) are the
 * entry counts of the computed tables. Quorl_Init rejects values below these
 * limits.
 *
 * Choose prime sizes, as the defaults are. A node's bucket and an ITE
 * entry's slot are remainders of sums of node addresses by the size, and
 * node addresses share small factors (they are multiples of the record
 * size): with a size that has small factors most buckets or slots are never
 * used. On c499 with a small budget, an ITE table of 34,952 entries gave no
 * result in 20 s, 34,953 took 565 ms, the prime 34,951 took 39 ms.
 * Quorl_NextPrime (Extensions, below) rounds a size up to a prime. */
extern QUORL_API int32_t quorlBlockSize;    /* 50021 */
extern QUORL_API int32_t quorlIteCacheSize; /* 500057 */
extern QUORL_API int32_t quorlEAxCacheSize; /* 100043 */

/* The manager's state. Clients may read it; they must not write it. */
extern QUORL_API Quorl_NodeTable quorlNodeTable;
extern QUORL_API Quorl_VariableTable quorlVariableTable;
extern QUORL_API Quorl_Cache quorlIteCache;
extern QUORL_API Quorl_Cache quorlEAxCache;
extern QUORL_API Quorl_CacheHook *quorlCacheList; /* the purge registry */
extern QUORL_API Quorl_Node *quorlFreeNodes;      /* head of the free list */
extern QUORL_API Quorl_Node *quorlFirstNewNode;   /* head of the new-node list */
extern QUORL_API Quorl_Node *quorlNewNodes;       /* tail of the new-node list */
extern QUORL_API Quorl_Node *quorlFreshNodes;     /* its generation boundary */
extern QUORL_API int32_t quorlCount;              /* the current generation */

/* The constant edges: no node at all, constant true, constant false. */
extern QUORL_API Quorl_Edge quorl_termNull;
extern QUORL_API Quorl_Edge quorl_termTrue;
extern QUORL_API Quorl_Edge quorl_termFalse;

/* ------------------------------------------------------------------------
 * Manager lifecycle
 * ------------------------------------------------------------------------ */

/* Builds the manager: raises the stack-size limit to unlimited, allocates the
 * unique table, the variable table, the constant node, the first node block
 * and both computed tables, empties the purge registry (functions registered
 * before it are dropped) and registers the tables' purge functions. Ends the
 * process with status 1 when a setting is below its limit, when the stack
 * limit cannot be raised, or when memory runs out (messages on standard
 * error; standard output for a registry record). May be called again after
 * Quorl_Exit. */
QUORL_API void Quorl_Init(void);

/* Releases everything the manager allocated. Every edge becomes invalid; the
 * globals keep their (now stale) values. Only Quorl_Init and Quorl_About may
 * follow. */
QUORL_API void Quorl_Exit(void);

/* Appends gc to the purge registry: every collection runs each registered
 * function once, in order of registration, before it frees any node. A purge
 * function forgets what it keeps about nodes that are no longer Quorl_isOK.
 * Ends the process if the record cannot be allocated. A null gc is an
 * invalid argument: "ERROR (Quorl_AddCache): gc = NULL!" on standard
 * output, a pause of 5 seconds, exit status 1. */
QUORL_API void Quorl_AddCache(void (*gc)(void));

/* A new copy of the version string QUORL_VERSION_STRING ("1.0"), allocated with
 * malloc; release it with free. Returns null if memory is exhausted. */
QUORL_API char *Quorl_About(void);

/* ------------------------------------------------------------------------
 * Edges and nodes (constant time, never fail)
 * ------------------------------------------------------------------------ */

/* True when f's node is permanent or alive. False for the null edge. */
QUORL_API Quorl_Bool Quorl_isOK(Quorl_Edge f);

/* The then or else successor of f's node exactly as stored, without applying
 * f's mark; quorl_termNull for the null edge and the constant node. */
QUORL_API Quorl_Edge Quorl_GetThen(Quorl_Edge f);
QUORL_API Quorl_Edge Quorl_GetElse(Quorl_Edge f);

/* The variable index of f's node; 0 for the constant node and the null edge. */
QUORL_API int32_t Quorl_GetVariable(Quorl_Edge f);

/* Select f's node (complement its non-negative stamp), undo the selection,
 * and test it. All three ignore the mark and do nothing (false) for the null
 * edge. A selected node is not Quorl_isOK. */
QUORL_API void Quorl_SelectNode(Quorl_Edge f);
QUORL_API void Quorl_DeselectNode(Quorl_Edge f);
QUORL_API Quorl_Bool Quorl_isSelected(Quorl_Edge f);

/* f with its mark flipped: the complement of f's function. */
QUORL_API Quorl_Edge Quorl_NOT(Quorl_Edge f);

/* f with mark 1 when f.mark and m differ, else mark 0. */
QUORL_API Quorl_Edge Quorl_TransferMark(Quorl_Edge f, unsigned char m);

/* ------------------------------------------------------------------------
 * Node lifetime
 * ------------------------------------------------------------------------ */

/* Starts a new generation: every alive node becomes obsolete. When the
 * counter would pass INT32_MAX, the stamps of the nodes in use are first
 * renumbered (obsolete ones to 1, alive ones to 2), which keeps every node's
 * state. */
QUORL_API void Quorl_IncCounter(void);

/* Brings f's node and its descendants that are not OK into the current
 * generation. Ignores the mark; does nothing for the null edge. A selected
 * node keeps its selection (and a permanent one its permanence). */
QUORL_API void Quorl_Fresh(Quorl_Edge f);

/* Makes f's node and all its descendants permanent. Ignores the mark; does
 * nothing for the null edge. */
QUORL_API void Quorl_Fortify(Quorl_Edge f);

/* Collects: runs the purge functions in order of registration, then sweeps
 * the nodes made (or kept alive) before the latest Quorl_IncCounter, except
 * the last of them: obsolete ones go back to the free list, alive ones stay,
 * permanent ones leave the list of nodes to examine. A selected node is
 * judged by its stamp from before the selection. Returns at once, running
 * nothing, when there is nothing to examine (no Quorl_IncCounter since the
 * start or since the last collection). */
/* Side effects: collects; counts the collections (garbage). */
QUORL_API void Quorl_Garbage(void);

/* ------------------------------------------------------------------------
 * Node creation
 * ------------------------------------------------------------------------ */

/* Finds or adds the node "if variable v then pt else pf" and returns its
 * edge: pf itself when pf and pt are equal; a complement on pt is moved onto
 * the result. v must be an index of the variable table and the variables of
 * pf and pt must lie below v in the order; neither is checked. May collect.
 * Ends the process with "ERROR (Quorl_FoaNode): Bad pf" (then "Bad pt") when
 * an argument is null or not Quorl_isOK, and with an out-of-memory message on
 * standard error when a node block cannot be allocated. */
/* Side effects: may collect; counts foa, compare, add. */
QUORL_API Quorl_Edge Quorl_FoaNode(int32_t v, Quorl_Edge pf, Quorl_Edge pt);

/* ------------------------------------------------------------------------
 * Variables
 * ------------------------------------------------------------------------ */

/* The diagram of the variable named x, created (below every existing
 * variable) if it does not exist yet. The name "1" is the constant's and
 * gives quorl_termNull. Builds the node with Quorl_FoaNode, so it may
 * collect and ends the process as Quorl_FoaNode does; ends it also when
 * memory for the table or the name runs out. A null x is an invalid
 * argument: "ERROR (Quorl_FoaTerminal): x = NULL!" on standard output, a
 * pause of 5 seconds, exit status 1 (Quorl_FindTerminal and
 * Quorl_FoaTerminalAt likewise, with their names). */
/* Side effects: may collect; counts foa, compare, add and numf. */
QUORL_API Quorl_Edge Quorl_FoaTerminal(const char *x);

/* The diagram of the variable named x, or quorl_termNull if there is none.
 */
QUORL_API Quorl_Edge Quorl_FindTerminal(const char *x);

/* The name, its first character, and the order of the variable of f's node
 * ("1" and the number of variables for the constant node). The string stays
 * the library's. For the null edge: null, '\0' and -1. */
QUORL_API const char *Quorl_GetVariableName(Quorl_Edge f);
QUORL_API char Quorl_GetVariableChar(Quorl_Edge f);
QUORL_API int32_t Quorl_GetVariableOrder(Quorl_Edge f);

/* The name of variable index i ("1" for 0); null when i is not an index of
 * the variable table. */
QUORL_API const char *Quorl_GetIthVariableName(int32_t i);

/* ------------------------------------------------------------------------
 * Boolean operations
 * ------------------------------------------------------------------------ */

/* if f then g else h, (f AND g) OR (NOT f AND h). Conjunction is
 * ITE(f, g, false), disjunction ITE(f, true, g), exclusive or
 * ITE(f, NOT g, g). Results are cached in quorlIteCache. Ends the process
 * with "ERROR (Quorl_ITE): f = NULL!" (g, h likewise) for a null argument,
 * then "Bad f" (g, h) for one that is not Quorl_isOK. */
/* Side effects: may collect; counts the ITE cache and foa, compare, add. */
QUORL_API Quorl_Edge Quorl_ITE(Quorl_Edge f, Quorl_Edge g, Quorl_Edge h);

/* f with variable index v fixed to value (non-zero for true). Ends the process
 * with "ERROR (Quorl_Restrict): Bad f" for a null or invalid f (at every
 * level of its diagram) and "Bad v" for an index outside the variable table.
 * Its cost grows with the number of paths above v. */
/* Side effects: may collect; counts foa, compare, add. */
QUORL_API Quorl_Edge Quorl_Restrict(Quorl_Edge f, int32_t v, Quorl_Bool value);

/* f with g put in the place of variable index v. Messages as Quorl_Restrict,
 * with "Quorl_Compose". g is checked by Quorl_ITE when it is first used, at
 * the level of v ("ERROR (Quorl_ITE): f = NULL!" or "Bad f"); when no path of
 * f reaches v, g is never looked at. Its cost grows with the number of paths
 * above v. */
/* Side effects: may collect; counts the ITE cache and foa, compare, add. */
QUORL_API Quorl_Edge Quorl_Compose(Quorl_Edge f, int32_t v, Quorl_Edge g);

/* Existential (Quorl_E) and universal (Quorl_A) quantification of f over
 * variable index v. Messages as Quorl_Restrict, with "Quorl_E" or "Quorl_A".
 * Their cost grows with the number of paths above v. */
/* Side effects: may collect; counts the ITE cache and foa, compare, add. */
QUORL_API Quorl_Edge Quorl_E(Quorl_Edge f, int32_t v);
QUORL_API Quorl_Edge Quorl_A(Quorl_Edge f, int32_t v);

/* ------------------------------------------------------------------------
 * Table statistics (read only, never fail)
 * ------------------------------------------------------------------------ */

/* The fields of quorlNodeTable: size, max, num, numf, foa, compare, add,
 * garbage, generated, blocknumber. */
QUORL_API int32_t Quorl_NodeTableSize(void);
QUORL_API int32_t Quorl_NodeTableMax(void);
QUORL_API int32_t Quorl_NodeTableNum(void);
QUORL_API int32_t Quorl_NodeTableNumF(void);
QUORL_API int32_t Quorl_NodeTableFOA(void);
QUORL_API int32_t Quorl_NodeTableCompare(void);
QUORL_API int32_t Quorl_NodeTableAdd(void);
QUORL_API int32_t Quorl_NodeTableGarbage(void);
QUORL_API int32_t Quorl_NodeTableGenerated(void);
QUORL_API int32_t Quorl_NodeTableBlockNumber(void);

/* Hits and overwrites of the ITE computed table (look-ups: read
 * quorlIteCache.search). */
QUORL_API int32_t Quorl_IteCacheFind(void);
QUORL_API int32_t Quorl_IteCacheOverwrite(void);

/* Over buckets 0 to size - 1: the number of non-empty chains, the longest
 * chain, and the average length of the non-empty chains (0/0, a NaN, when
 * all are empty). Need a running manager. */
QUORL_API int32_t Quorl_ListUsed(void);
QUORL_API int32_t Quorl_ListMaxLength(void);
QUORL_API float Quorl_ListAvgLength(void);

/* ------------------------------------------------------------------------
 * Diagram measures (any edge, obsolete ones included; never fail)
 * ------------------------------------------------------------------------ */

/* Selects every node reachable from f. A selected node is not Quorl_isOK:
 * call Quorl_NodeRepair(f) before any other operation meets those nodes, and
 * before anything that may collect.
 *
 * A node-making call (Quorl_FoaNode, Quorl_ITE and the operations built on
 * them) may still hand back an edge to a node that is selected and not yet
 * repaired: Quorl_FoaNode when it finds that node again, Quorl_ITE when its
 * computed table holds it as a result. The node keeps its selection (and its
 * permanence, if it had it), so the returned edge is not Quorl_isOK: passing
 * it to an operation ends the process with that operation's "Bad" message,
 * exactly like the selected diagram itself. Once Quorl_NodeRepair has
 * cleared the selection, the edge is valid (alive or permanent) again. */
QUORL_API void Quorl_NodeSelect(Quorl_Edge f);

/* Clears the selection below f: deselects f's node and descends into
 * selected successors. */
QUORL_API void Quorl_NodeRepair(Quorl_Edge f);

/* Distinct nodes reachable from f, the constant node included; 0 for the null
 * edge. Leaves no node selected. */
QUORL_API int32_t Quorl_NodeNumber(Quorl_Edge f);

/* Nodes on the longest path from f to the constant node, both included, and
 * the average depth of the node visits along all paths (root at depth 1;
 * single-precision sum, the visit count stops at INT32_MAX). Both follow
 * every path, so their cost grows with the number of paths (exponentially in
 * the number of variables in the worst case). For the null edge: 0 and NaN. */
QUORL_API int32_t Quorl_NodeMaxLevel(Quorl_Edge f);
QUORL_API float Quorl_NodeAvgLevel(Quorl_Edge f);

/* ------------------------------------------------------------------------
 * Extensions
 *
 * Functions beyond the classic interface above. A client that never calls
 * them sees the manager behave exactly as described above.
 * ------------------------------------------------------------------------ */

/* The smallest prime at least n (2 for n below 2). INT32_MAX is prime, so the
 * result always fits. Use it for the configuration values and for
 * Quorl_ResizeUniqueTable. */
QUORL_API int32_t Quorl_NextPrime(int32_t n);

/* Rebuilds the bucket array of the unique table with Quorl_NextPrime(buckets)
 * buckets (buckets at least 2), moving every node into the chain its hash
 * gives for the new size. The chains keep their rules: ordered by variable
 * index, largest first, and nodes of one variable in the order of their
 * creation. When the chains of the unique table's hash (the sum of the
 * children's addresses and the variable, modulo the bucket count) are
 * crowded, the chain a node stands in holding on average well over what an
 * even spread would give, as for nodes whose children's addresses have
 * equal sums, the new array and every later one of this manager place the
 * nodes by an index of their own that spreads them; Quorl_Init returns to
 * the unique table's hash.
 * quorlNodeTable.size becomes the new bucket count (so do
 * Quorl_NodeTableSize and the chain statistics); no other counter, node,
 * edge or list changes, and quorlBlockSize keeps its meaning for the blocks
 * added later. Costs one pass over the nodes in use (and, while the unique
 * table's hash holds, a look at 65,536 chains at most). Returns 0; -1 with
 * nothing changed when buckets is below 2 or the new array cannot be
 * allocated. Call it between operations (not from a purge function). */
QUORL_API int Quorl_ResizeUniqueTable(int32_t buckets);

/* The figures of the unique table's hash chains that Quorl_ListUsed,
 * Quorl_ListMaxLength and Quorl_ListAvgLength give, to the bit (average is
 * NaN when no chain is used), from one pass over the table, where each of
 * those walks every chain. */
typedef struct Quorl_ListFigures {
  int32_t used;    /* chains that are not empty */
  int32_t longest; /* nodes in the longest chain */
  float average;   /* nodes per chain that is not empty */
} Quorl_ListFigures;
QUORL_API Quorl_ListFigures Quorl_ListStats(void);

/* ------------------------------------------------------------------------
 * Extensions: variable reordering
 * ------------------------------------------------------------------------
 * The variable order decides the size of a diagram. These functions change
 * it while the diagrams exist: every node keeps its address and its
 * function, so an edge that is kept means the same function afterwards;
 * indices, names and variable table entries never change, and the variables
 * exchange their order values (the level of a variable is its order; level 0
 * is nearest the root). A client that never calls them keeps the orders
 * 0, 1, 2, ... in the order of creation.
 *
 * Each call takes the edges the client keeps, keep[0 .. nkeep - 1] (null
 * edges are ignored, obsolete ones are refreshed), and first reclaims every
 * other node that is not permanent: it starts a new generation, refreshes
 * only those edges and collects (Quorl_IncCounter, Quorl_Fresh,
 * Quorl_Garbage). Any other edge that is not permanent is invalid
 * afterwards. Permanent nodes stay permanent, and nodes made below a
 * permanent node are permanent too. After the call the kept edges are OK,
 * every node in use is permanent or alive, and a collection has nothing to
 * examine until the next Quorl_IncCounter.
 *
 * The purge registry runs whenever nodes that the reordering reclaimed are
 * about to be reused, and at its end if it reclaimed any (the records of
 * nodes that the reordering made itself and that died in it are reused
 * without it: no computed table has seen them); each such run
 * counts as a collection (quorlNodeTable.garbage). A purge function sees the
 * nodes in use as OK and the reclaimed ones as not OK, as in Quorl_Garbage;
 * it must only test its entries (with Quorl_isOK), as it always must.
 * Computed-table entries on kept nodes stay valid, since no node changes its
 * function. The pool of node records grows as in Quorl_FoaNode when more
 * records are needed.
 *
 * No diagram may be selected (Quorl_NodeSelect without Quorl_NodeRepair)
 * during a call: a selected node ends the process with "ERROR (function):
 * Selected node". A negative nkeep, or a null keep with a positive nkeep,
 * ends it with "ERROR (function): Bad keep". Like the other invalid
 * arguments, these go to standard output, followed by a pause of 5 seconds
 * and exit status 1. */

/* Settings of Quorl_Sift. Quorl_SiftDefaults fills in the defaults; a
 * client sets the fields it wants to change afterwards. */
typedef struct Quorl_SiftOptions {
  /* A variable stops moving in one direction once the nodes in use exceed
   * maxGrowth times the fewest seen while moving it (at least 1; 1.2). */
  double maxGrowth;
  /* Sifting stops after this many swaps in the call, and leaves the
   * variable it is moving at its best place so far, or after this many
   * seconds, and leaves that variable where it is then (moving it back
   * could take as long again) (0: no limit; 0 and 0). */
  int64_t maxSwaps;
  double maxSeconds;
  /* At most this many variables are sifted in each pass, the largest
   * levels first (0: all; 0). */
  int32_t maxVariables;
  /* Non-zero: passes are repeated while the last one made the diagrams
   * smaller (0). With symmetry, the passes alternate between plain ones
   * and grouped ones, plain first, until one of each in a row made nothing
   * smaller. A pass that made more than a thousand nodes for each node it
   * saved is the last, unless it was a plain one and the grouped pass next
   * finds groups. The passes after the first two let the nodes grow half
   * as much as maxGrowth allows. */
  Quorl_Bool converge;
  /* Non-zero: adjacent variables that are symmetric in the kept functions
   * (exchanging their values, or their values negated, changes none; a
   * variable standing alone, kept or as a successor, is disregarded) join
   * a group, which then moves through the levels as one block (1). */
  Quorl_Bool symmetry;
} Quorl_SiftOptions;

/* What the reorderings of this manager did, reset by Quorl_Init. */
typedef struct Quorl_ReorderStats {
  int32_t reorderings; /* calls of Quorl_SwapLevels, Quorl_Sift, Quorl_SetOrder */
  int64_t swaps;       /* swaps of adjacent levels made by them */
  double seconds;      /* time spent in them */
  int32_t sizeBefore;  /* nodes in use when the latest one started, after
                        * its collection (the constant node included) */
  int32_t sizeAfter;   /* nodes in use when it ended */
} Quorl_ReorderStats;

extern QUORL_API Quorl_ReorderStats quorlReorderStats;

/* Fills options with the defaults above. */
QUORL_API void Quorl_SiftDefaults(Quorl_SiftOptions *options);

/* Exchanges the variables at levels level and level + 1. Each node of the
 * upper variable that depends on the lower one is rewritten in place into a
 * node of the lower variable. Ends the process with "ERROR
 * (Quorl_SwapLevels): Bad level" unless 0 <= level < number of variables
 * - 1. Its cost is that of a collection plus the nodes of the two levels. */
/* Side effects: collects; reorders; counts quorlReorderStats. */
QUORL_API void Quorl_SwapLevels(int32_t level, const Quorl_Edge *keep,
                                int32_t nkeep);

/* Sifting: each variable in turn, those with the most nodes first, is moved
 * through the levels and left where the nodes in use were fewest, within
 * the limits of options (null: the defaults). A variable of a client's
 * group (Quorl_GroupVariables, below) moves with its whole group. With
 * options->symmetry, a variable outside those moves with the group of
 * symmetric variables it belongs to; groups of symmetric variables are
 * found among adjacent levels at the start of each pass and last for the
 * pass. Every variable moves past whole groups.
 * Ends the process with "ERROR (Quorl_Sift): Bad options" when a setting
 * is out of range. */
/* Side effects: collects; reorders; counts quorlReorderStats. */
QUORL_API void Quorl_Sift(const Quorl_Edge *keep, int32_t nkeep,
                          const Quorl_SiftOptions *options);

/* Moves the variables vars[0 .. nvars - 1] (indices) to levels 0 .. nvars -
 * 1 in this order, by swaps of adjacent levels; the other variables keep
 * their relative order below them. Ends the process with "ERROR
 * (Quorl_SetOrder): Bad vars" for a negative nvars, a null vars with a
 * positive nvars, an index that is not a variable's, or one given twice. */
/* Side effects: collects; reorders; counts quorlReorderStats. */
QUORL_API void Quorl_SetOrder(const int32_t *vars, int32_t nvars,
                              const Quorl_Edge *keep, int32_t nkeep);

/* Writes the variable index at each level, vars[0] for level 0, for all
 * quorlVariableTable.size - 1 variables. A null vars, when there is a
 * variable, ends the process with "ERROR (Quorl_GetOrder): vars = NULL!" (standard output, a pause of 5
 * seconds, exit status 1). */
QUORL_API void Quorl_GetOrder(int32_t *vars);

/* Quorl_FoaTerminal, except that a variable it creates goes to the given
 * level (0 .. the number of variables before the call) instead of the
 * bottom: the variables at that level and below move one level down. No
 * node changes and nothing is collected beyond what Quorl_FoaTerminal may
 * collect. A variable that exists already keeps its level. Ends the process
 * with "ERROR (Quorl_FoaTerminalAt): Bad level" for a level out of range. */
/* Side effects: may collect; moves the levels below; counts foa, compare, add and numf. */
QUORL_API Quorl_Edge Quorl_FoaTerminalAt(const char *x, int32_t level);

/* Groups of variables that reordering keeps together: a block of variables
 * at adjacent levels (a present-state variable and its next-state partner,
 * the bits of a word) that sifting moves through the levels as one unit,
 * by swaps of whole adjacent blocks, so that the members stay at adjacent
 * levels in their order among themselves. Groups are flat: a variable
 * belongs to one group at most. Quorl_Sift keeps every group (with
 * symmetry, only variables outside the groups join groups of symmetric
 * variables). Quorl_SwapLevels, Quorl_SetOrder and Quorl_FoaTerminalAt
 * keep every group whose members still lie at adjacent levels afterwards,
 * in whatever order among themselves the call left them, and dissolve the
 * others. Quorl_Init starts without groups; a variable made later belongs
 * to none. A client that makes no group sees sifting as before. */

/* Makes the variables vars[0 .. nvars - 1] (indices) a group. They must lie
 * at nvars adjacent levels now (listed in any order), and none may belong
 * to a group already. Ends the process with "ERROR (Quorl_GroupVariables):
 * Bad vars" for nvars below 1, a null vars, an index that is not a
 * variable's, one given twice or in a group, or variables that are not at
 * adjacent levels. */
QUORL_API void Quorl_GroupVariables(const int32_t *vars, int32_t nvars);

/* The number of variable v's group (positive, the same for all its
 * members), or 0 when v belongs to none. Ends the process with "ERROR
 * (Quorl_VariableGroup): Bad variable" for an index that is not a
 * variable's. */
QUORL_API int32_t Quorl_VariableGroup(int32_t v);

/* Dissolves every group. */
QUORL_API void Quorl_UngroupVariables(void);

/* A limit on the nodes in use, for reordering automatically while a large
 * diagram is being built. Whenever Quorl_ITE (also inside Quorl_Compose,
 * Quorl_E and Quorl_A) misses its computed table while quorlNodeTable.num is
 * at least limit, it calls reached, at a point where the manager is
 * consistent and the call has changed nothing yet. reached may return, and
 * the operation goes on (it should raise the limit, or it is called again at
 * the next miss); or it may leave by longjmp or a C++ exception to a point
 * outside the library, which abandons the operation: the nodes it made so far
 * are alive but kept by nothing, and the next reordering or collection over
 * the client's edges reclaims them. reached may call Quorl_SetNodeLimit and
 * read the manager's state, but call no other function of the library. A
 * null reached removes the limit; Quorl_Init removes it too. */
QUORL_API void Quorl_SetNodeLimit(int32_t limit, void (*reached)(void));

/* A number that changes whenever the levels of the variables change or a
 * variable is made: every swap of adjacent levels (Quorl_SwapLevels, and
 * Quorl_Sift and Quorl_SetOrder for each swap they make), and every variable
 * that Quorl_FoaTerminal or Quorl_FoaTerminalAt makes. It only grows, also
 * across Quorl_Exit and Quorl_Init. Code that keeps something that depends
 * on the levels (the lowest level of a set of variables, say) keeps the
 * epoch with it and works it out again when the epoch differs. (Writing the
 * order fields of quorlVariableTable directly is not seen.) */
QUORL_API uint64_t Quorl_OrderEpoch(void);

/* A hook for long operations: while it is set, Quorl_ITE (also inside
 * Quorl_Compose, Quorl_E and Quorl_A) calls work once every `every` misses
 * of its computed table (every at least 1), at the point where the node
 * limit's handler is called (Quorl_SetNodeLimit): the manager is consistent
 * and the call has changed nothing yet. work may return, and the operation
 * goes on; or it may leave by longjmp or a C++ exception, which abandons the
 * operation as the node limit's handler may (the nodes made so far are
 * alive but kept by nothing). It may read the manager's state but call no
 * function of the library but Quorl_SetWorkHook and Quorl_SetNodeLimit. A
 * null work removes the hook; Quorl_Init removes it too. Ends the process
 * with "ERROR (Quorl_SetWorkHook): Bad every" for a non-null work with
 * every below 1. */
QUORL_API void Quorl_SetWorkHook(int32_t every, void (*work)(void));

/* A test that Quorl_Sift asks between two moves of a variable, with its
 * other limits: once stop returns non-zero, sifting ends as when its
 * maxSeconds are up (the variable it is moving stays where it is). stop must not call the library. Null: none; Quorl_Init removes
 * it. */
QUORL_API void Quorl_SetStopTest(int (*stop)(void));

/* A hook for exhausted memory while nodes or variables are added
 * (Quorl_FoaNode, also inside every operation, and Quorl_FoaTerminal): it
 * is called before the message of "Out of memory error!", when the manager
 * is still as it was before the allocation that failed (no node or entry
 * half made). It may leave by longjmp or a C++ exception, which abandons
 * the operation with the manager usable (as the node limit's handler may;
 * a longjmp out of Quorl_FoaTerminal leaves the copy of the new name
 * behind, an exception does not), or return, and the library writes its message and ends the process as
 * always. Not called during a reordering (Quorl_SwapLevels, Quorl_Sift,
 * Quorl_SetOrder), whose exhausted memory always ends the process, nor at
 * Quorl_Init. Null: none; Quorl_Init removes it. */
QUORL_API void Quorl_SetOutOfMemoryHook(void (*hook)(void));

/* ------------------------------------------------------------------------
 * Extensions: deep recursion
 * ------------------------------------------------------------------------
 * The operations recurse as deep as there are variables. Each recursion
 * tests, before it recurses (Quorl_ITE: when its computed table missed),
 * the room left on the stack it runs on: the calling thread's own stack,
 * whose bounds the library asks the system for once per thread, or one of
 * its own. When less than 512 KiB is left (on the thread's own stack 1.5
 * MiB, which covers the gap the system keeps below the main thread's), the
 * call goes on on a stack of the library's own: 64 MiB of address space (8
 * MiB when that much cannot be had), reserved for the calling thread and
 * backed by memory only where it is used, and from there on another, as
 * deep as the work goes. The stacks are kept for the thread's later calls
 * and released when the thread ends. So every operation works at any depth
 * on any thread (the main thread with any stack limit included), on the
 * thread it was called on. Should the address space for a further stack be
 * missing, the operation ends the process as exhausted memory does, naming
 * itself ("\nQUORL (Quorl_ITE): Out of memory error!\n" and the nodes in
 * use on standard error, exit status 1), after the hook of
 * Quorl_SetOutOfMemoryHook, which may leave instead: the test comes before
 * the step has changed anything. A client's recursions over diagrams can
 * use the same stacks through the two functions below. */

/* Quorl_Init, except for the stack limit: instead of setting both limits
 * to unlimited and ending the process when the system refuses, it raises
 * the soft limit as far as the hard limit allows and goes on whatever the
 * outcome. (A deeper stack of its own only spares a thread the change of
 * stacks; the recursions keep within whatever stack they run on.) */
QUORL_API void Quorl_InitWithinStackLimit(void);

/* The part of the stack the calling thread runs on that a recursion may
 * still enter: a frame whose stack pointer is sp has the library's reserve
 * below it when sp - *floor < *span, as unsigned numbers. The window stays
 * the same as long as the thread runs on that stack, so a client may keep
 * it per thread and ask again when sp falls outside; *span is 0 on a stack
 * whose bounds are unknown (a signal's, a coroutine's). A null pointer is
 * not written. */
QUORL_API void Quorl_StackWindow(uintptr_t *floor, uintptr_t *span);

/* Calls fn(arg) on the calling thread on a fresh stack of the library's own
 * (the next one after the stack the caller runs on) and returns 0 once fn
 * has returned; returns -1, without calling fn, when the address space for
 * that stack cannot be had. A C++ exception that leaves fn leaves this call
 * too, on the caller's stack. fn may recurse into the library, and call this
 * function again. Ends the process with "ERROR (Quorl_RunOnFreshStack): Bad
 * fn" (standard output, a pause of 5 seconds, status 1) for a null fn. */
QUORL_API int Quorl_RunOnFreshStack(void (*fn)(void *), void *arg);

/* ------------------------------------------------------------------------
 * Extensions: checking the manager
 * ------------------------------------------------------------------------ */

/* Checks the manager's invariants between two calls and returns null when
 * all hold, else a description of the first that is broken (a string of the
 * library's, valid until the next call of this function):
 *   - slot 0 of the bucket array is empty, slot size holds the constant
 *     node, and every chain is doubly linked;
 *   - each node stands in the slot its hash gives, chains are ordered by
 *     variable index, largest first, and the nodes of one variable by their
 *     creation;
 *   - no two nodes share variable, else edge and then edge, no node has
 *     equal successors, no then edge has a mark, and marks are 0 or 1;
 *   - quorlNodeTable.num counts the nodes in chains plus the constant node,
 *     max is at least num, and the free list holds exactly the records not
 *     in use;
 *   - every node in use that is not permanent is on the new-node list, the
 *     generation boundary lies on it, and no stamp is above quorlCount;
 *   - the variables' orders are the levels 0 .. n - 1, each taken once, and
 *     the constant's entry holds n;
 *   - below every node that is OK, successors are OK (permanent below
 *     permanent) and lie below it in the order.
 * It reads the manager only; its time and memory grow as n log n in the
 * nodes in use. Call it only while a manager runs. */
QUORL_API const char *Quorl_CheckInvariants(void);

#ifdef __cplusplus
}
#endif

#endif /* QUORL_H */
