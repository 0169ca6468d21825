// Deep recursion on any thread, for the layer's own recursions. Each one
// tests, once its computed table has missed (or as it enters, where it has
// none), whether the stack runs low:
//
//   if (stackLow()) return onFreshStack([&, f, g] { return conjunction(c, f, g); });
//
// which costs a subtraction and a comparison while the stack has room, and
// otherwise makes the same call again on one of the stacks the C library
// lends the thread (quorl.h, "Extensions: deep recursion"), as deep as the
// work goes. Nothing but look-ups has happened before the test, so the step
// is made once. The edges are captured by value (as the step sees them, a
// mark it took off put back on the result), so that they need not live in
// memory for the test's sake.
#ifndef QUORLXX_STACK_HPP
#define QUORLXX_STACK_HPP

#include "quorl.hpp"

#include <cstdint>
#include <utility>

namespace quorl::detail {

// The window of the current stack, as Quorl_StackWindow gives it, kept per
// thread: {0, 0} until the thread first asks, and a frame outside it asks
// again.
struct StackWindow {
  std::uintptr_t floor;
  std::uintptr_t span;
};
extern thread_local constinit StackWindow stackWindow __attribute__((tls_model("initial-exec")));

inline std::uintptr_t stackPointer() {
  std::uintptr_t sp;
#if defined(__x86_64__)
  asm("movq %%rsp, %0" : "=r"(sp));
#elif defined(__aarch64__)
  asm("mov %0, sp" : "=r"(sp));
#else
  sp = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
#endif
  return sp;
}

// Forgets the calling thread's window: raising or lowering the stack limit
// changes the main thread's.
inline void forgetStackWindow() { stackWindow = StackWindow{0, 0}; }

// Asks for the window of the stack that holds sp; true when sp lies below
// its floor.
bool stackLowSlow(std::uintptr_t sp);

inline bool stackLow() {
  const std::uintptr_t sp = stackPointer();
  return __builtin_expect(sp - stackWindow.floor >= stackWindow.span, 0) && stackLowSlow(sp);
}

// The call on a fresh stack (quorl::on_fresh_stack).
template <class Call> decltype(auto) onFreshStack(Call &&call) {
  return on_fresh_stack(std::forward<Call>(call));
}

} // namespace quorl::detail

#endif
