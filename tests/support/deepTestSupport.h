// Helpers shared by the tests of diagrams a million levels deep: how deep
// they go, and a runner that executes a piece of code on a thread of a
// chosen stack size.
#ifndef QUORL_DEEP_TEST_SUPPORT_H
#define QUORL_DEEP_TEST_SUPPORT_H

#include "quorlTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <pthread.h>
#include <thread>

namespace quorl_test {

#ifdef QUORL_TEST_ASAN
// Under AddressSanitizer each new variable copies the whole variable table
// (its realloc never grows a block in place), which makes a million
// variables take hours: fewer levels there, on threads of a small stack, so
// that the recursions still move to the library's stacks.
constexpr int kDeepLevels = 20000;
constexpr size_t kDeepThreadStack = size_t{256} << 10;
#else
constexpr int kDeepLevels = 1000000;
constexpr size_t kDeepThreadStack = 0;
#endif

// Runs body on a thread of its own and waits for it: a std::thread (the
// system's default stack, 8 MiB here) for a size of 0 or, given a size, a
// thread with a stack of that many bytes.
inline void onThread(const std::function<void()> &body, size_t stackBytes = kDeepThreadStack) {
  if (stackBytes == 0) {
    std::thread(body).join();
    return;
  }
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, stackBytes), 0);
  pthread_t t;
  auto run = [](void *b) -> void * {
    (*static_cast<const std::function<void()> *>(b))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&t, &attr, run, const_cast<std::function<void()> *>(&body)), 0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
}

} // namespace quorl_test

#endif
