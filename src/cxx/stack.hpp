// Deep recursion on any thread, for the layer's own recursions. Each begins
// with
//
//   if (stackLow()) return onFreshStack([&, f, g] { return conjunction(c, f, g); });
//
// which costs a subtraction and a comparison while the stack has room, and
// otherwise makes the same call on one of the stacks the C library lends
// the thread (quorl.h, "Extensions: deep recursion"), as deep as the work
// goes. Nothing of the call has happened before the test, so it runs once.
// The edges are captured by value, so that they need not live in memory for
// the test's sake.
#ifndef QUORLXX_STACK_HPP
#define QUORLXX_STACK_HPP

#include "quorl.h"

#include <cstdint>
#include <optional>
#include <type_traits>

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

// Asks for the window of the stack that holds sp; true when sp lies below
// its floor.
bool stackLowSlow(std::uintptr_t sp);

inline bool stackLow() {
  const std::uintptr_t sp = stackPointer();
  return __builtin_expect(sp - stackWindow.floor >= stackWindow.span, 0) && stackLowSlow(sp);
}

// Quorl_RunOnFreshStack; throws std::bad_alloc (with a message of its own)
// when there is no memory for the stack.
void runOnFreshStack(void (*fn)(void *), void *arg);

// call() on a fresh stack.
template <class Call>
__attribute__((noinline, cold)) decltype(auto) onFreshStack(Call &&call) {
  using Fn = std::remove_reference_t<Call>;
  using Result = decltype(call());
  if constexpr (std::is_void_v<Result>) {
    runOnFreshStack([](void *c) { (*static_cast<Fn *>(c))(); }, &call);
  } else if constexpr (std::is_reference_v<Result>) {
    struct Frame {
      Fn &call;
      std::remove_reference_t<Result> *result;
    } frame{call, nullptr};
    runOnFreshStack([](void *f) {
      Frame &fr = *static_cast<Frame *>(f);
      fr.result = &fr.call();
    }, &frame);
    return static_cast<Result>(*frame.result);
  } else {
    struct Frame {
      Fn &call;
      std::optional<Result> result;
    } frame{call, std::nullopt};
    runOnFreshStack([](void *f) {
      Frame &fr = *static_cast<Frame *>(f);
      fr.result.emplace(fr.call());
    }, &frame);
    return Result(std::move(*frame.result));
  }
}

} // namespace quorl::detail

#endif
