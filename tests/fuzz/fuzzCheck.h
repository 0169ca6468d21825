// What the fuzz targets share: the entry point they define and the way they
// report a broken property. A report ends the process with abort(), which
// libFuzzer records as a crash together with the input that caused it, and
// which fails the corpus replay test that runs the same input.
#ifndef QUORL_FUZZ_CHECK_H
#define QUORL_FUZZ_CHECK_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace quorl_fuzz {

[[noreturn]] inline void fail(const char *file, int line, const std::string &what) {
  fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what.c_str());
  fflush(stderr);
  abort();
}

} // namespace quorl_fuzz

#define FUZZ_CHECK(cond, what)                                               \
  do {                                                                       \
    if (!(cond)) ::quorl_fuzz::fail(__FILE__, __LINE__, what);               \
  } while (0)

#endif
