// The layer's side of deep recursion (stack.hpp).
#include "stack.hpp"

#include <new>

namespace quorl::detail {

constinit thread_local StackWindow stackWindow __attribute__((tls_model("initial-exec"))) = {0, 0};

bool stackLowSlow(std::uintptr_t sp) {
  StackWindow w;
  Quorl_StackWindow(&w.floor, &w.span);
  stackWindow = w;
  return sp - w.floor >= w.span;
}

namespace {

class NoStackLeft : public std::bad_alloc {
public:
  const char *what() const noexcept override {
    return "quorl: no memory for a further stack for a deep recursion";
  }
};

} // namespace

void runOnFreshStack(void (*fn)(void *), void *arg) {
  if (Quorl_RunOnFreshStack(fn, arg) != 0) throw NoStackLeft();
}

} // namespace quorl::detail

bool quorl::stack_low() noexcept { return detail::stackLow(); }
