// Deep recursion on any thread (quorl.h, "Extensions: deep recursion").
//
// The diagram algorithms recurse as deep as there are variables, which a
// thread's own stack (8 MiB by default) cannot hold beyond some tens of
// thousands of levels. Every recursion of the library therefore tests the
// stack before it recurses, as it enters (ite: once its computed table has
// missed):
//
//   if (stackLow()) return onFreshStack("Quorl_Fresh", [=] { freshNode(n); });
//
// stackLow() compares the stack pointer with a window of the current stack
// cached per thread: a subtraction and a comparison while there is room.
// When the room runs out, the same call goes on on a stack of the library's
// own (see quorlStack.cpp), and from there as deep again, stack after stack.
// Nothing of the call that counts or changes anything has happened before
// the test, so it is made once. The call is captured by value where it can
// be, so that the arguments need not live in memory for the test's sake.
#ifndef QUORL_STACK_H
#define QUORL_STACK_H

#include "quorlInternal.h"

#include <cstdint>
#include <type_traits>

namespace quorl_detail {

// The part of the stack the calling thread runs on that a recursion may
// still enter: a frame at address a has room when a - floor < span
// (unsigned). {0, 0} until the thread first asks; a frame on another stack
// falls outside, and stackLowSlow looks again.
struct StackWindow {
  uintptr_t floor;
  uintptr_t span;
};
extern thread_local constinit StackWindow stackWindow __attribute__((tls_model("initial-exec")));

// The stack pointer, read without making the function keep a frame pointer.
inline uintptr_t stackPointer() {
  uintptr_t sp;
#if defined(__x86_64__)
  asm("movq %%rsp, %0" : "=r"(sp));
#elif defined(__aarch64__)
  asm("mov %0, sp" : "=r"(sp));
#else
  sp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
#endif
  return sp;
}

// Sets the window for the stack that holds frame; true when frame lies
// below its floor (or on a stack of unknown bounds).
bool stackLowSlow(uintptr_t frame);

inline bool stackLow() {
  const uintptr_t frame = stackPointer();
  return __builtin_expect(frame - stackWindow.floor >= stackWindow.span, 0) &&
         stackLowSlow(frame);
}

// Runs fn(arg) on the calling thread on the next stack of the library's
// own; an exception that leaves fn leaves this call. False, with fn not
// run, when memory for that stack cannot be had.
bool runOnFreshStack(void (*fn)(void *), void *arg);

// Forgets what the calling thread knows of its own stack when the soft
// stack limit has changed since it was asked: raising the limit lets the
// main thread's stack grow further.
void forgetThreadStack();

// call() on a fresh stack; exhausted memory is reported as in function.
template <class Call>
__attribute__((noinline, cold)) auto onFreshStack(const char *function, Call &&call)
    -> decltype(call()) {
  using Result = decltype(call());
  if constexpr (std::is_void_v<Result>) {
    if (!runOnFreshStack([](void *c) { (*static_cast<Call *>(c))(); }, &call))
      outOfMemory(function, 0);
  } else {
    struct Frame {
      Call &call;
      Result result;
    } frame{call, Result()};
    auto run = [](void *f) {
      Frame &fr = *static_cast<Frame *>(f);
      fr.result = fr.call();
    };
    if (!runOnFreshStack(run, &frame)) outOfMemory(function, 0);
    return frame.result;
  }
}

} // namespace quorl_detail

#endif
