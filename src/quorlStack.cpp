// Deep recursion on any thread: the stacks the library lends a thread when
// its own runs low (quorl.h, "Extensions: deep recursion"; the test that
// every recursion begins with is in quorlStack.h).
//
// Each thread knows the bounds of its own stack (pthread_getattr_np, asked
// once) and keeps a chain of stacks of the library's own: mappings of
// 64 MiB (8 MiB when that much address space cannot be had) with
// inaccessible pages at the bottom, reserved without being backed by memory
// until they are used. A recursion that runs low on one stack goes on on the
// next in the chain, made when first needed; the stacks are kept for the
// thread's later calls and released when it ends. The stack a frame runs on
// is found from the stack pointer alone, so a stack that was left without
// returning (a longjmp out of a node-limit handler) is simply free again.
//
// Going over to a stack is a call of the function with the stack pointer
// moved (a few instructions of assembly below, with the unwinding
// information that lets debuggers and forced unwinding cross it); an
// exception is caught on the new stack and thrown again on the old one.
// Under AddressSanitizer every switch is announced to it.

#include "quorlStack.h"

#include <cstddef>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#define QUORL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORL_ASAN 1
#endif
#endif
#ifdef QUORL_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

#if !defined(__x86_64__) && !defined(__aarch64__)
#include <ucontext.h>
#endif

constinit thread_local quorl_detail::StackWindow quorl_detail::stackWindow
    __attribute__((tls_model("initial-exec"))) = {0, 0};

namespace {

// Room kept free below every recursion's test: for the frames between two
// tests and whatever a step calls that does not recurse (a collection with
// its purge functions, a client's handler, an error message).
constexpr size_t kReserve = size_t{512} << 10;
// Below the main thread's stack the kernel keeps a gap of 1 MiB that the
// stack cannot grow into.
constexpr size_t kThreadStackSlack = kReserve + (size_t{1} << 20);
// Inaccessible pages at the bottom of each stack of the library's own.
constexpr size_t kGuard = size_t{64} << 10;
constexpr size_t kStackBytes[] = {size_t{64} << 20, size_t{8} << 20};

// One stack of the library's own, described at its top.
struct Stack {
  Stack *next; // the next stack of the chain, or null
  char *base;  // the mapping, guard pages first
  size_t bytes;
  bool busy; // a call runs on it
};

inline uintptr_t topOf(const Stack *s) { return reinterpret_cast<uintptr_t>(s); }
inline uintptr_t bottomOf(const Stack *s) { return reinterpret_cast<uintptr_t>(s->base) + kGuard; }

struct ThreadStacks {
  bool known = false;
  uintptr_t low = 0, high = 0; // the thread's own stack; 0, 0 when unknown
  rlim_t limit = 0;            // the soft stack limit when they were asked
  Stack *first = nullptr;

  ~ThreadStacks() {
    for (Stack *s = first; s;) {
      Stack *next = s->next;
      munmap(s->base, s->bytes);
      s = next;
    }
    first = nullptr;
  }
};
thread_local ThreadStacks threadStacks;

// The main thread's stack may grow as far as the soft limit lets it, so its
// bounds are asked again only when that limit has changed.
rlim_t softStackLimit() {
  struct rlimit r;
  return getrlimit(RLIMIT_STACK, &r) == 0 ? r.rlim_cur : 0;
}

ThreadStacks &stacks() {
  ThreadStacks &t = threadStacks;
  if (!t.known) {
    t.known = true;
    t.low = t.high = 0;
    t.limit = softStackLimit();
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void *addr;
      size_t size;
      if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
        t.low = reinterpret_cast<uintptr_t>(addr);
        t.high = t.low + size;
      }
      pthread_attr_destroy(&attr);
    }
  }
  return t;
}

inline bool onThreadStack(const ThreadStacks &t, uintptr_t frame) {
  return frame - t.low < t.high - t.low;
}

Stack *stackHolding(const ThreadStacks &t, uintptr_t frame) {
  for (Stack *s = t.first; s; s = s->next)
    if (frame - bottomOf(s) < topOf(s) - bottomOf(s)) return s;
  return nullptr;
}

quorl_detail::StackWindow windowOf(uintptr_t low, uintptr_t high, size_t slack) {
  const uintptr_t floor = low + slack;
  return {floor, high > floor ? high - floor : 0};
}

Stack *newStack() {
  for (size_t bytes : kStackBytes) {
    void *m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (m == MAP_FAILED) continue;
    char *base = static_cast<char *>(m);
    mprotect(base, kGuard, PROT_NONE);
    Stack *s = reinterpret_cast<Stack *>(base + bytes - sizeof(Stack));
    *s = Stack{nullptr, base, bytes, false};
    return s;
  }
  return nullptr;
}

// The stack the next call goes to from frame: the one after frame's in the
// chain, the first from the thread's own stack, and from a stack of unknown
// bounds (a signal's, a coroutine's) the first that no call uses.
Stack *nextStack(ThreadStacks &t, uintptr_t frame) {
  Stack **link = &t.first;
  if (Stack *s = stackHolding(t, frame))
    link = &s->next;
  else if (!onThreadStack(t, frame))
    while (*link && (*link)->busy) link = &(*link)->next;
  if (!*link) *link = newStack();
  return *link;
}

// A call on a fresh stack, and what it threw.
struct FreshCall {
  void (*fn)(void *);
  void *arg;
  std::exception_ptr error;
#ifdef QUORL_ASAN
  const void *callerBottom = nullptr;
  size_t callerSize = 0;
#endif
};

// Runs on the fresh stack.
void enterFreshStack(void *p) {
  FreshCall &c = *static_cast<FreshCall *>(p);
#ifdef QUORL_ASAN
  // AddressSanitizer's idea of the caller's stack is stale after a longjmp
  // out of a stack of ours: the bounds found from the stack pointer win.
  const void *bottom = c.callerBottom;
  size_t size = c.callerSize;
  __sanitizer_finish_switch_fiber(nullptr, &c.callerBottom, &c.callerSize);
  if (bottom) {
    c.callerBottom = bottom;
    c.callerSize = size;
  }
#endif
  try {
    c.fn(c.arg);
  } catch (abi::__forced_unwind &) {
    // A thread's cancellation unwinds on through the caller's frames.
#ifdef QUORL_ASAN
    __sanitizer_start_switch_fiber(nullptr, c.callerBottom, c.callerSize);
#endif
    throw;
  } catch (...) {
    c.error = std::current_exception();
  }
#ifdef QUORL_ASAN
  __sanitizer_start_switch_fiber(nullptr, c.callerBottom, c.callerSize);
#endif
}

} // namespace

// callOnStack(arg, fn, top) calls fn(arg) with the stack pointer at top (16
// bytes aligned) and returns on the caller's stack. The caller's frame
// pointer holds its stack pointer meanwhile, and the unwinding information
// says so.
extern "C" void callOnStack(void *arg, void (*fn)(void *), uintptr_t top)
    __attribute__((visibility("hidden")));

#if defined(__x86_64__)
asm(R"(
  .text
  .p2align 4
  .globl callOnStack
  .hidden callOnStack
  .type callOnStack, @function
callOnStack:
  .cfi_startproc
  pushq %rbp
  .cfi_def_cfa_offset 16
  .cfi_offset %rbp, -16
  movq %rsp, %rbp
  .cfi_def_cfa_register %rbp
  movq %rdx, %rsp
  callq *%rsi
  movq %rbp, %rsp
  .cfi_def_cfa %rsp, 16
  popq %rbp
  .cfi_def_cfa_offset 8
  .cfi_restore %rbp
  ret
  .cfi_endproc
  .size callOnStack, .-callOnStack
)");
#elif defined(__aarch64__)
asm(R"(
  .text
  .p2align 4
  .globl callOnStack
  .hidden callOnStack
  .type callOnStack, %function
callOnStack:
  .cfi_startproc
  stp x29, x30, [sp, #-16]!
  .cfi_def_cfa_offset 16
  .cfi_offset x29, -16
  .cfi_offset x30, -8
  mov x29, sp
  .cfi_def_cfa_register x29
  mov sp, x2
  blr x1
  mov sp, x29
  .cfi_def_cfa sp, 16
  ldp x29, x30, [sp], #16
  .cfi_def_cfa_offset 0
  .cfi_restore x29
  .cfi_restore x30
  ret
  .cfi_endproc
  .size callOnStack, .-callOnStack
)");
#else
// Elsewhere through the system's contexts, which cost a system call each.
namespace {
struct ContextCall {
  ucontext_t back, fresh;
  void (*fn)(void *);
  void *arg;
};
thread_local ContextCall *contextCall;
void enterContext() { contextCall->fn(contextCall->arg); }
} // namespace

extern "C" void callOnStack(void *arg, void (*fn)(void *), uintptr_t top) {
  const Stack *s = reinterpret_cast<const Stack *>(top);
  ContextCall c;
  c.fn = fn;
  c.arg = arg;
  getcontext(&c.fresh);
  c.fresh.uc_stack.ss_sp = reinterpret_cast<void *>(bottomOf(s));
  c.fresh.uc_stack.ss_size = topOf(s) - bottomOf(s);
  c.fresh.uc_link = &c.back;
  makecontext(&c.fresh, enterContext, 0);
  ContextCall *outer = contextCall;
  contextCall = &c;
  swapcontext(&c.back, &c.fresh);
  contextCall = outer;
}
#endif

bool quorl_detail::stackLowSlow(uintptr_t frame) {
  const ThreadStacks &t = stacks();
  StackWindow w{0, 0};
  if (onThreadStack(t, frame))
    w = windowOf(t.low, t.high, kThreadStackSlack);
  else if (const Stack *s = stackHolding(t, frame))
    w = windowOf(bottomOf(s), topOf(s), kReserve);
  stackWindow = w;
  return frame - w.floor >= w.span;
}

bool quorl_detail::runOnFreshStack(void (*fn)(void *), void *arg) {
  ThreadStacks &t = stacks();
  Stack *s = nextStack(t, stackPointer());
  if (!s) return false;
  const StackWindow outer = stackWindow;
  stackWindow = windowOf(bottomOf(s), topOf(s), kReserve);
  s->busy = true;
  FreshCall call{fn, arg, nullptr};
#ifdef QUORL_ASAN
  const uintptr_t frame = stackPointer();
  if (onThreadStack(t, frame)) {
    call.callerBottom = reinterpret_cast<const void *>(t.low);
    call.callerSize = t.high - t.low;
  } else if (const Stack *caller = stackHolding(t, frame)) {
    call.callerBottom = reinterpret_cast<const void *>(bottomOf(caller));
    call.callerSize = topOf(caller) - bottomOf(caller);
  }
  void *fake = nullptr;
  __sanitizer_start_switch_fiber(&fake, reinterpret_cast<const void *>(bottomOf(s)),
                                 topOf(s) - bottomOf(s));
#endif
  callOnStack(&call, enterFreshStack, topOf(s));
#ifdef QUORL_ASAN
  __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
  s->busy = false;
  stackWindow = outer;
  if (call.error) std::rethrow_exception(call.error);
  return true;
}

void quorl_detail::forgetThreadStack() {
  // Asking the bounds of the main thread's stack reads /proc/self/maps:
  // a manager started again with the same limit keeps those it had.
  if (threadStacks.known && threadStacks.limit != softStackLimit()) threadStacks.known = false;
  stackWindow = StackWindow{0, 0};
}

void Quorl_StackWindow(uintptr_t *floor, uintptr_t *span) {
  quorl_detail::stackLowSlow(quorl_detail::stackPointer());
  if (floor) *floor = quorl_detail::stackWindow.floor;
  if (span) *span = quorl_detail::stackWindow.span;
}

int Quorl_RunOnFreshStack(void (*fn)(void *), void *arg) {
  if (!fn) quorl_detail::badArgument("ERROR (Quorl_RunOnFreshStack): Bad fn\n");
  return quorl_detail::runOnFreshStack(fn, arg) ? 0 : -1;
}
