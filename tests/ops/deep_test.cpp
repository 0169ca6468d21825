// The recursive operations on diagrams a million levels deep, on threads
// whose own stacks hold only a small part of such a recursion: each
// recursion goes on on stacks of the library's own when its thread's stack
// runs low. Leaving such a recursion by an exception or a longjmp, and
// running out of memory for a further stack, are covered too.
#include "deepTestSupport.h"
#include "opsTestSupport.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using ops_test::AND;
using ops_test::XOR;

using quorl_test::onThread;
constexpr int kLevels = quorl_test::kDeepLevels;

// A manager with the variables x0, x1, ... at levels 0, 1, ..., and diagrams
// over them built bottom-up by Quorl_FoaNode, without recursion.
class DeepDiagrams : public ops_test::DefaultManager {
protected:
  virtual int levels() const { return kLevels; }

  void SetUp() override {
    DefaultManager::SetUp();
    Quorl_ResizeUniqueTable(4 * levels()); // short chains for millions of nodes
    for (int i = 0; i < levels(); ++i)
      var.push_back(Quorl_FoaTerminal(("x" + std::to_string(i)).c_str()).p->v);
  }

  // The disjunction of the variables first .. last - 1: deep on the else
  // side, with a constant on every then side.
  Quorl_Edge disjunction(int first, int last) const {
    Quorl_Edge e = quorl_termFalse;
    for (int i = last; i-- > first;) e = Quorl_FoaNode(var[i], e, quorl_termTrue);
    return e;
  }
  // Their exclusive or: one node a level, both sides deep.
  Quorl_Edge parity(int first, int last) const {
    Quorl_Edge e = quorl_termFalse;
    for (int i = last; i-- > first;) e = Quorl_FoaNode(var[i], e, Quorl_NOT(e));
    return e;
  }
  // The conjunction of every step-th variable from first on: deep on the
  // then side.
  Quorl_Edge cube(int first, int step) const {
    std::vector<int> vs;
    for (int i = first; i < levels(); i += step) vs.push_back(var[i]);
    Quorl_Edge e = quorl_termTrue;
    for (size_t k = vs.size(); k-- > 0;) e = Quorl_FoaNode(vs[k], quorl_termFalse, e);
    return e;
  }

  std::vector<int32_t> var;
};

using Deep = DeepDiagrams;

::testing::AssertionResult same(Quorl_Edge a, Quorl_Edge b) {
  if (quorl_test::sameEdge(a, b)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "different edges";
}

// Whether every node on the else path from e down satisfies test.
template <class Test> bool alongElse(Quorl_Edge e, Test test) {
  for (; e.p != quorl_termTrue.p; e = Quorl_GetElse(e))
    if (!test(e.p)) return false;
  return true;
}

TEST_F(Deep, EveryRecursiveOperationWorksAMillionLevelsDownOnAThreadOfTheDefaultStack) {
  const int n = levels();
  const Quorl_Edge any = disjunction(0, n), odd = parity(0, n);
  const Quorl_Edge anyButLast = disjunction(0, n - 1);
  const int32_t last = var[n - 1];
  onThread([&] {
    // Quorl_ITE, both sides deep, and through the then sides.
    const Quorl_Edge x = XOR(odd, any);
    EXPECT_TRUE(same(XOR(x, any), odd));
    EXPECT_TRUE(same(AND(cube(0, 2), cube(1, 2)), cube(0, 1)));
    // Restriction, composition and quantification over the last variable.
    EXPECT_TRUE(same(Quorl_Restrict(any, last, 0), anyButLast));
    const Quorl_Edge previous = quorlVariableTable.table[var[n - 2]].variable;
    EXPECT_TRUE(same(Quorl_Compose(any, last, previous), anyButLast));
    EXPECT_TRUE(same(Quorl_E(any, last), quorl_termTrue));
    EXPECT_TRUE(same(Quorl_A(any, last), anyButLast));
    // The measures and the selection traversals.
    EXPECT_EQ(Quorl_NodeNumber(odd), n + 1);
    EXPECT_EQ(Quorl_NodeMaxLevel(any), n + 1);
    const float average = Quorl_NodeAvgLevel(any);
    EXPECT_GT(average, n / 4.0f);
    EXPECT_LT(average, n / 1.0f);
    Quorl_NodeSelect(odd);
    EXPECT_TRUE(alongElse(odd, [](const Quorl_Node *p) { return p->count < 0; }));
    Quorl_NodeRepair(odd);
    EXPECT_TRUE(alongElse(odd, [](const Quorl_Node *p) { return p->count >= 0; }));
    // Node lifetime: a new generation, the disjunction refreshed, the
    // parity made permanent, then a collection.
    Quorl_IncCounter();
    Quorl_Fresh(any);
    Quorl_Fortify(odd);
    EXPECT_TRUE(alongElse(any, [](const Quorl_Node *p) { return p->count == quorlCount || p->count == 0; }));
    EXPECT_TRUE(alongElse(odd, [](const Quorl_Node *p) { return p->count == 0; }));
    Quorl_Garbage();
  });
}

// A node-limit handler may leave the operation by an exception or by
// longjmp, here from a stack of the library's own 100,000 levels down (the
// handler is called at every miss, one a level on the way down). The manager stays consistent, and the
// same thread's next deep call, which uses those stacks again, gives the
// right result.
class DeepLeaving : public DeepDiagrams {
protected:
  int levels() const override { return kLevels / 5; }
  static inline jmp_buf back;
  static inline int calls = 0, leaveAt = 0;
  static void throwing() {
    if (++calls == leaveAt) throw std::runtime_error("limit");
  }
  static void jumping() {
    if (++calls == leaveAt) longjmp(back, 1);
  }
};

TEST_F(DeepLeaving, AnExceptionOrALongjmpLeavesADeepRecursion) {
  const int n = levels();
  const Quorl_Edge odd = parity(0, n), any = disjunction(0, n);
  for (void (*handler)() : {&DeepLeaving::throwing, &DeepLeaving::jumping}) {
    onThread([&] {
      calls = 0;
      leaveAt = n / 2;
      Quorl_SetNodeLimit(0, handler);
      bool left = false;
      if (setjmp(back) == 0) {
        try {
          XOR(odd, any);
        } catch (const std::runtime_error &) {
          left = true;
        }
      } else {
        left = true;
      }
      EXPECT_TRUE(left);
      EXPECT_EQ(calls, n / 2);
      Quorl_SetNodeLimit(0, nullptr);
      EXPECT_TRUE(same(XOR(XOR(odd, any), any), odd));
    });
    EXPECT_QUORL_INVARIANTS();
    // The next round misses every entry again.
    Quorl_Fortify(odd);
    Quorl_Fortify(any);
    Quorl_IncCounter();
    Quorl_Garbage();
  }
}

// A thread whose own stack is smaller than the room the library keeps free
// below a recursion goes over to a stack of the library's at once.
class DeepOnATinyStack : public DeepDiagrams {
protected:
  int levels() const override { return kLevels / 50; }
};

TEST_F(DeepOnATinyStack, AThreadOfSixtyFourKilobytesRecursesOnTheLibrarysStacks) {
  const int n = levels();
  const Quorl_Edge odd = parity(0, n), any = disjunction(0, n);
  onThread([&] {
    EXPECT_TRUE(same(XOR(XOR(odd, any), any), odd));
    EXPECT_EQ(Quorl_NodeNumber(odd), n + 1);
  }, size_t{64} << 10);
  EXPECT_QUORL_INVARIANTS();
}

#ifndef QUORL_TEST_ASAN
// Without address space for a further stack, a recursion ends the process
// as exhausted memory does, naming the operation.
TEST_F(Deep, NoMemoryForAStackEndsTheProcessWithTheOperationsMessage) {
  const Quorl_Edge any = disjunction(0, levels()), small = disjunction(0, 2);
  quorl_test::ChildResult r = quorl_test::runInChild([&] {
    onThread([&] {
      Quorl_NodeNumber(small); // the thread's first look at its stack
      struct rlimit limit;
      getrlimit(RLIMIT_AS, &limit);
      limit.rlim_cur = quorl_test::addressSpace() + (size_t{2} << 20);
      setrlimit(RLIMIT_AS, &limit);
      Quorl_NodeNumber(any);
    });
  });
  EXPECT_TRUE(r.exited) << "ended by signal " << r.signal;
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "\nQUORL (Quorl_NodeNumber): Out of memory error!\nCurrently, there exist " +
                       std::to_string(quorlNodeTable.num) + " nodes.\n");
}
#endif

} // namespace
