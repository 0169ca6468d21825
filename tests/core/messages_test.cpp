// The messages that end the process: each byte for byte on its stream,
// exit status 1, a pause of 5 seconds after an invalid argument and none
// after exhausted memory or a rejected setting.
//
// This program is linked with --wrap=malloc, --wrap=calloc and
// --wrap=realloc (the compiler may turn a malloc followed by zeroing into
// calloc), so that a test can make the n-th allocation of the library fail and reach every
// out-of-memory message, also the ones for allocations too small to run out
// of under an address-space limit.
#include "coreFixture.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>


using namespace quorl_core;
using quorl_test::ChildResult;

// ---------------------------------------------------------------------------
// Allocation failures on demand
// ---------------------------------------------------------------------------

namespace {
// How many allocations still succeed before one fails; -1: none fails.
long allocationsBeforeFailure = -1;

bool failNow() {
  if (allocationsBeforeFailure < 0) return false;
  return allocationsBeforeFailure-- == 0;
}
} // namespace

extern "C" void *__real_malloc(size_t size);
extern "C" void *__real_calloc(size_t count, size_t size);
extern "C" void *__real_realloc(void *p, size_t size);
extern "C" void *__wrap_malloc(size_t size) {
  return failNow() ? nullptr : __real_malloc(size);
}
extern "C" void *__wrap_calloc(size_t count, size_t size) {
  return failNow() ? nullptr : __real_calloc(count, size);
}
extern "C" void *__wrap_realloc(void *p, size_t size) {
  return failNow() ? nullptr : __real_realloc(p, size);
}

namespace {

struct Case {
  const char *what;
  std::function<void()> body; // runs in a child, on a copy of the manager
  std::string out, err;       // what it must write
  bool pause;                 // invalid argument: 5 seconds before the exit
};

void runCases(const std::vector<Case> &cases) {
  std::vector<std::function<void()>> bodies;
  for (const Case &c : cases) bodies.push_back(c.body);
  std::vector<ChildResult> results = quorl_test::runInChildren(bodies);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case &c = cases[i];
    const ChildResult &r = results[i];
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(r.exited) << "ended by signal " << r.signal;
    EXPECT_EQ(r.exitCode, 1) << (r.exitCode == 3 ? "Quorl_Init allocated before it ended" : "");
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    if (c.pause)
      EXPECT_GE(r.seconds, 4.9);
    else
      EXPECT_LT(r.seconds, 4.0) << "ended after a pause";
  }
}

void settings(int32_t block, int32_t ite, int32_t eax) {
  quorlBlockSize = block;
  quorlIteCacheSize = ite;
  quorlEAxCacheSize = eax;
}

// In a child: forgets the inherited manager, so that an allocation by the
// coming Quorl_Init shows, and turns any such allocation into exit status 3.
void expectNothingAllocated() {
  Quorl_Exit();
  quorlNodeTable.table = nullptr;
  quorlNodeTable.size = -7;
  quorlVariableTable.table = nullptr;
  atexit([] {
    if (quorlNodeTable.table || quorlNodeTable.size != -7 || quorlVariableTable.table)
      _exit(3);
  });
}

// In a child: a new manager of five-record blocks whose pool is used up by
// five variables (six nodes with the constant).
void fullPool() {
  Quorl_Exit();
  settings(5, 7, 3);
  Quorl_Init();
  for (const char *n : {"a", "b", "c", "d", "e"}) Quorl_FoaTerminal(n);
}

constexpr unsigned long long kRoom = 64ull << 20; // address space to spare

std::string outOfMemory(const char *function, int nodes) {
  return std::string("\nQUORL (") + function + "): Out of memory error!\n" +
         "Currently, there exist " + std::to_string(nodes) + " nodes.\n";
}

} // namespace

using Messages = LargePool;

TEST_F(Messages, BadArgumentsOfFoaNodeAreReportedAfterAPause) {
  Quorl_FoaTerminal("x");
  Quorl_Edge y = Quorl_FoaTerminal("y");
  Quorl_Edge old = Quorl_FoaNode(1, quorl_termFalse, y);
  Quorl_IncCounter();
  Quorl_Edge ok = Quorl_FoaNode(1, y, quorl_termTrue);
  const Quorl_Edge null = quorl_termNull;
  const std::string pf = "ERROR (Quorl_FoaNode): Bad pf\n";
  const std::string pt = "ERROR (Quorl_FoaNode): Bad pt\n";
  struct Row {
    const char *what;
    Quorl_Edge f, t;
    const std::string &message;
  } rows[] = {
      {"obsolete pf", old, ok, pf},          {"obsolete pt", ok, old, pt},
      {"both obsolete", old, old, pf},       {"null pf", null, ok, pf},
      {"null pt", quorl_termTrue, null, pt}, {"both null", null, null, pf},
      {"null pf, obsolete pt", null, old, pf}, {"complemented obsolete pt", ok, Quorl_NOT(old), pt},
  };
  std::vector<Case> cases;
  for (const Row &r : rows)
    cases.push_back({r.what, [r] { Quorl_FoaNode(1, r.f, r.t); }, r.message, "", true});
  cases.push_back({"selected pf", [y] {
                     Quorl_SelectNode(y);
                     Quorl_FoaNode(1, y, quorl_termTrue);
                   }, pf, "", true});
  runCases(cases);
}

TEST_F(Messages, NullNamesAndPointersAreBadArguments) {
  Quorl_FoaTerminal("x");
  runCases({
      {"Quorl_FoaTerminal", [] { Quorl_FoaTerminal(nullptr); },
       "ERROR (Quorl_FoaTerminal): x = NULL!\n", "", true},
      {"Quorl_FindTerminal", [] { Quorl_FindTerminal(nullptr); },
       "ERROR (Quorl_FindTerminal): x = NULL!\n", "", true},
      {"Quorl_FoaTerminalAt", [] { Quorl_FoaTerminalAt(nullptr, 0); },
       "ERROR (Quorl_FoaTerminalAt): x = NULL!\n", "", true},
      {"Quorl_GetOrder", [] { Quorl_GetOrder(nullptr); }, "ERROR (Quorl_GetOrder): vars = NULL!\n",
       "", true},
      {"Quorl_AddCache", [] { Quorl_AddCache(nullptr); }, "ERROR (Quorl_AddCache): gc = NULL!\n",
       "", true},
      {"Quorl_SetWorkHook", [] { Quorl_SetWorkHook(0, [] {}); },
       "ERROR (Quorl_SetWorkHook): Bad every\n", "", true},
  });
}

TEST_F(Messages, SettingsBelowTheirLimitsAreRejectedBeforeAnyAllocation) {
  struct Row {
    int32_t block, ite, eax;
    const char *message;
  } rows[] = {
      {1, 7, 3, "Quorl_Init: quorlBlockSize is 1, must be at least 2\n"},
      {0, 7, 3, "Quorl_Init: quorlBlockSize is 0, must be at least 2\n"},
      {INT32_MIN, 7, 3, "Quorl_Init: quorlBlockSize is -2147483648, must be at least 2\n"},
      {5, 0, 3, "Quorl_Init: quorlIteCacheSize is 0, must be at least 1\n"},
      {5, -1, 3, "Quorl_Init: quorlIteCacheSize is -1, must be at least 1\n"},
      {5, 7, -1, "Quorl_Init: quorlEAxCacheSize is -1, must be at least 0\n"},
      {1, 0, -1, "Quorl_Init: quorlBlockSize is 1, must be at least 2\n"},
  };
  std::vector<Case> cases;
  for (const Row &r : rows)
    cases.push_back({r.message, [r] {
                       expectNothingAllocated();
                       settings(r.block, r.ite, r.eax);
                       Quorl_Init();
                     }, "", r.message, false});
  runCases(cases);
}

namespace {

using quorl_test::forbidRaisingTheStackLimit;

constexpr int kCannotForbid = 77;

} // namespace

TEST_F(Messages, AStackLimitThatCannotBeRaisedEndsInitAtOnce) {
  ChildResult r = quorl_test::runInChild([] {
    if (!forbidRaisingTheStackLimit()) _exit(kCannotForbid);
    expectNothingAllocated();
    Quorl_Init();
  });
  if (r.exited && r.exitCode == kCannotForbid)
    GTEST_SKIP() << "this process can raise its hard stack limit at will";
  EXPECT_TRUE(r.exited) << "ended by signal " << r.signal;
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string("ERROR: setrlimit\nsetrlimit: ") + strerror(EPERM) + "\n");
  EXPECT_LT(r.seconds, 4.0);
}

// Every allocation of Quorl_Init, Quorl_AddCache, Quorl_FoaNode and
// Quorl_FoaTerminal, made to fail in turn.
TEST_F(Messages, EachFailedAllocationHasItsOutOfMemoryMessage) {
  const char *initSteps[] = {
      "Quorl_Init (Node table): Out of memoy!\n",
      "Quorl_Init (Variable table): Out of memoy!\n",
      "Quorl_Init (Variable name): Out of memoy!\n",
      "Quorl_Init (Constant node): Out of memoy!\n",
      "Quorl_Init (Nodes): Out of memoy!\n",
      "Quorl_Init (Block table): Out of memoy!\n",
      "Quorl_Init (ITE CACHE): Out of memoy!\n",
      nullptr, // the registry record for the ITE table's purge
      "Quorl_Init (EAx CACHE): Out of memoy!\n",
      nullptr, // the registry record for the EAx table's purge
  };
  const std::string addCache = "Quorl_AddCache: Out of memoy!\n";
  std::vector<Case> cases;
  for (long k = 0; k < static_cast<long>(std::size(initSteps)); ++k)
    cases.push_back({initSteps[k] ? initSteps[k] : "Quorl_AddCache in Quorl_Init",
                     [k] {
                       Quorl_Exit();
                       settings(5, 7, 3);
                       allocationsBeforeFailure = k;
                       Quorl_Init();
                     },
                     initSteps[k] ? "" : addCache, initSteps[k] ? initSteps[k] : "",
                     false});
  cases.push_back({"a client's registry record", [] {
                     allocationsBeforeFailure = 0;
                     Quorl_AddCache([] {});
                   }, addCache, "", false});
  // Pool full with 6 nodes: the message counts the node being added.
  struct Row {
    const char *what;
    long before;
    bool terminal;
    std::string message;
  } rows[] = {
      {"node block", 0, false, outOfMemory("Quorl_FoaNode", 7)},
      {"block table", 1, false, outOfMemory("Quorl_FoaNode", 7)},
      {"variable entry", 0, true, outOfMemory("Quorl_FoaTerminal", 6)},
      {"variable name", 1, true, outOfMemory("Quorl_FoaTerminal", 6)},
      {"node block of a variable", 2, true, outOfMemory("Quorl_FoaNode", 7)},
  };
  for (const Row &r : rows)
    cases.push_back({r.what, [r] {
                       fullPool();
                       allocationsBeforeFailure = r.before;
                       if (r.terminal)
                         Quorl_FoaTerminal("f");
                       else
                         Quorl_FoaNode(1, quorl_termFalse, quorlVariableTable.table[2].variable);
                     }, "", r.message, false});
  runCases(cases);
}

// A computed table that the address space cannot hold ends Quorl_Init with
// its message, as a small one that an allocator refuses does.
TEST_F(Messages, AComputedTableTooLargeForTheAddressSpaceHasItsMessage) {
#ifdef QUORL_TEST_ASAN
  GTEST_SKIP() << "address-space limits do not work under AddressSanitizer";
#endif
  const unsigned long long limit = quorl_test::addressSpace() + (256ull << 20);
  std::vector<Case> cases = {
      {"ITE table", [] { Quorl_Exit(); settings(5, 1 << 28, 3); Quorl_Init(); }, "",
       "Quorl_Init (ITE CACHE): Out of memoy!\n", false},
      {"EAx table", [] { Quorl_Exit(); settings(5, 1 << 16, 1 << 28); Quorl_Init(); }, "",
       "Quorl_Init (EAx CACHE): Out of memoy!\n", false},
  };
  std::vector<std::function<void()>> bodies;
  for (const Case &c : cases) bodies.push_back(c.body);
  const std::vector<ChildResult> results = quorl_test::runInChildren(bodies, limit);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_TRUE(results[i].exited) << "ended by signal " << results[i].signal;
    EXPECT_EQ(results[i].exitCode, 1);
    EXPECT_EQ(results[i].out, "");
    EXPECT_EQ(results[i].err, cases[i].err);
  }
}

// The out-of-memory hook: one that leaves by longjmp abandons the call with
// the manager as it was before it (the same cases as above, in a child
// each); one that returns leaves the message and the exit to the library.
jmp_buf *memoryJump;

TEST_F(Messages, AnOutOfMemoryHookMayLeaveWithTheManagerAsItWas) {
  struct Row {
    const char *what;
    long before;
    bool terminal;
  } rows[] = {
      {"node block", 0, false},     {"block table", 1, false},
      {"variable entry", 0, true},  {"variable name", 1, true},
      {"node block of a variable", 2, true},
  };
  std::vector<std::function<void()>> bodies;
  for (const Row &r : rows)
    bodies.push_back([r] {
      fullPool();
      const int32_t num = quorlNodeTable.num, vars = quorlVariableTable.size;
      const int32_t generated = quorlNodeTable.generated, added = quorlNodeTable.add;
      jmp_buf here;
      memoryJump = &here;
      Quorl_SetOutOfMemoryHook([] { longjmp(*memoryJump, 1); });
      if (setjmp(here) == 0) {
        allocationsBeforeFailure = r.before;
        if (r.terminal)
          Quorl_FoaTerminal("f");
        else
          Quorl_FoaNode(1, quorl_termFalse, quorlVariableTable.table[2].variable);
        _exit(3);
      }
      allocationsBeforeFailure = -1;
      if (quorlNodeTable.num != num || quorlVariableTable.size != vars ||
          quorlNodeTable.generated != generated || quorlNodeTable.add != added)
        _exit(4);
      if (!quorl_test::invariantViolation().empty()) _exit(5);
      if (Quorl_FindTerminal("f").p) _exit(6);
      // The same call succeeds once memory is there.
      Quorl_Edge f = Quorl_FoaTerminal("f");
      Quorl_Edge n = Quorl_FoaNode(1, quorl_termFalse, quorlVariableTable.table[2].variable);
      if (!Quorl_isOK(f) || !Quorl_isOK(n) || !quorl_test::invariantViolation().empty()) _exit(7);
    });
  bodies.push_back([] {
    fullPool();
    Quorl_SetOutOfMemoryHook([] { fputs("hook\n", stderr); });
    allocationsBeforeFailure = 0;
    Quorl_FoaNode(1, quorl_termFalse, quorlVariableTable.table[2].variable);
  });
  std::vector<ChildResult> results = quorl_test::runInChildren(bodies);
  for (std::size_t k = 0; k < std::size(rows); ++k) {
    SCOPED_TRACE(rows[k].what);
    EXPECT_TRUE(results[k].exited);
    EXPECT_EQ(results[k].exitCode, 0);
    EXPECT_EQ(results[k].out + results[k].err, "");
  }
  const ChildResult &returned = results.back();
  EXPECT_EQ(returned.exitCode, 1);
  EXPECT_EQ(returned.err, "hook\n" + outOfMemory("Quorl_FoaNode", 7));
}

// The index of variable names is only an aid: when its memory cannot be had,
// nothing is reported and look-ups scan the table, with the same answers.
TEST_F(Messages, ANameIndexWithoutMemoryLeavesLookUpsToAScan) {
  std::vector<Quorl_Edge> vars;
  auto name = [](int i) { return "v" + std::to_string(i); };
  for (int i = 0; i < 30; ++i) vars.push_back(Quorl_FoaTerminal(name(i).c_str()));
  // The 31st variable fills the table to 32 entries: its entry, its name,
  // then the index's first array, which fails.
  allocationsBeforeFailure = 2;
  vars.push_back(Quorl_FoaTerminal(name(30).c_str()));
  EXPECT_EQ(allocationsBeforeFailure, -1) << "the index asked for no memory";
  allocationsBeforeFailure = -1;
  for (int i = 31; i < 100; ++i) vars.push_back(Quorl_FoaTerminal(name(i).c_str()));
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(Quorl_FindTerminal(name(i).c_str()), vars[i]) << name(i);
    EXPECT_EQ(Quorl_GetVariable(vars[i]), i + 1);
  }
  EXPECT_EQ(Quorl_FindTerminal("v100"), quorl_termNull);
  EXPECT_QUORL_INVARIANTS();
}

namespace {

// Limits this process's address space to what it uses now and extra more.
void limitAddressSpace(unsigned long long extra) {
  struct rlimit limit;
  limit.rlim_cur = limit.rlim_max = quorl_test::addressSpace() + extra;
  setrlimit(RLIMIT_AS, &limit);
}

} // namespace

// The large tables really running out of memory under an address-space
// limit, which AddressSanitizer's shadow memory does not allow.
TEST_F(Messages, LargeTablesRunOutOfMemoryUnderAnAddressSpaceLimit) {
#ifdef QUORL_TEST_ASAN
  GTEST_SKIP() << "address-space limits do not work under AddressSanitizer";
#endif
  struct Row {
    int32_t block, ite, eax;
    const char *message;
  } rows[] = {
      {INT32_MAX, 1, 1, "Quorl_Init (Node table): Out of memoy!\n"},
      {4000000, 1, 1, "Quorl_Init (Nodes): Out of memoy!\n"}, // 32 MB buckets
      {5, INT32_MAX, 1, "Quorl_Init (ITE CACHE): Out of memoy!\n"},
      {5, 1, INT32_MAX, "Quorl_Init (EAx CACHE): Out of memoy!\n"},
  };
  std::vector<Case> cases;
  for (const Row &r : rows)
    cases.push_back({r.message, [r] {
                       Quorl_Exit();
                       settings(r.block, r.ite, r.eax);
                       limitAddressSpace(kRoom);
                       Quorl_Init();
                     }, "", r.message, false});
  cases.push_back({"a huge node block", [] {
                     fullPool();
                     quorlBlockSize = INT32_MAX / 2;
                     limitAddressSpace(kRoom);
                     Quorl_FoaTerminal("f");
                   }, "", outOfMemory("Quorl_FoaNode", 7), false});
  runCases(cases);
}
