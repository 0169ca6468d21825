// A preloaded allocator for the tests of memory that runs out: the first
// large allocation (4 MiB or more: node blocks, tables) that would bring
// the large ones above QUORL_TEST_FAIL_AFTER_BYTES fails, once, as an
// exhausted machine's would; every other allocation goes to the C library.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_realloc(void *, size_t);
void *__libc_calloc(size_t, size_t);
}

namespace {

long long limit = -2; // -2: not read yet, -1: none
long long taken = 0;

bool failNow(size_t bytes) {
  if (limit == -2) {
    const char *e = std::getenv("QUORL_TEST_FAIL_AFTER_BYTES");
    limit = e ? std::atoll(e) : -1;
  }
  if (limit < 0 || bytes < (size_t{4} << 20))
    return false;
  taken += static_cast<long long>(bytes);
  if (taken <= limit)
    return false;
  limit = -1; // once
  errno = ENOMEM;
  return true;
}

} // namespace

extern "C" {
void *malloc(size_t n) { return failNow(n) ? nullptr : __libc_malloc(n); }
void *realloc(void *p, size_t n) { return failNow(n) ? nullptr : __libc_realloc(p, n); }
void *calloc(size_t a, size_t b) { return failNow(a * b) ? nullptr : __libc_calloc(a, b); }
}
