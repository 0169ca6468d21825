// Fuzz target for quorl::load, the reader of saved diagrams: the input is the
// text of a saved file. Each run starts a manager with tiny tables and two
// variables, z and y, made beforehand, so that files that list z or y in
// another order take the rebuilding path through ite.
//
// load must either return the diagrams or throw quorl::LoadError ("line L:
// fault") having created nothing, neither a variable nor a node. What it
// returns must be valid, must keep the manager's invariants, and must come
// back as the same edges when saved and loaded again; the second save must
// give the same text as the first.
#include "fuzzCheck.h"
#include "quorl.hpp"
#include "quorlTestSupport.h"

#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  quorl::ManagerOptions options;
  options.blockSize = 7;
  options.iteCacheSize = 5;
  options.eaxCacheSize = 3;
  quorl::Manager manager(options);
  quorl::var("z");
  quorl::var("y");
  const int varsBefore = quorl::num_vars();
  const int32_t nodesBefore = Quorl_NodeTableNum();

  std::vector<quorl::NamedBdd> roots;
  {
    std::istringstream in(text);
    try {
      roots = quorl::load(in);
    } catch (const quorl::LoadError &e) {
      std::string what = e.what();
      if (getenv("QUORL_FUZZ_TRACE")) fprintf(stderr, "%s\n", what.c_str());
      FUZZ_CHECK(e.line() >= 1, "LoadError without a line: " + what);
      // what() is a C string: a fault that quotes a NUL byte ends there.
      std::string expected = "line " + std::to_string(e.line()) + ": " + e.fault();
      FUZZ_CHECK(what == expected.substr(0, expected.find('\0')),
                 "LoadError message not \"line L: fault\": " + what);
      FUZZ_CHECK(quorl::num_vars() == varsBefore, "a failed load created a variable");
      FUZZ_CHECK(Quorl_NodeTableNum() == nodesBefore, "a failed load created nodes");
      return 0;
    }
  }

  if (getenv("QUORL_FUZZ_TRACE")) fprintf(stderr, "loaded %zu roots\n", roots.size());
  std::string violation = quorl_test::invariantViolation();
  FUZZ_CHECK(violation.empty(), "after load: " + violation);
  for (const quorl::NamedBdd &r : roots) {
    FUZZ_CHECK(!r.second.is_null() && r.second.is_valid(), "load returned an invalid diagram");
    FUZZ_CHECK(r.first.find_first_of("\r\n") == std::string::npos,
               "load returned a root name with a line break");
  }

  std::ostringstream first;
  quorl::save(first, roots);
  std::istringstream again(first.str());
  std::vector<quorl::NamedBdd> reloaded = quorl::load(again);
  FUZZ_CHECK(reloaded.size() == roots.size(), "a reload gives another number of roots");
  for (size_t i = 0; i < roots.size(); ++i)
    FUZZ_CHECK(reloaded[i].first == roots[i].first && reloaded[i].second == roots[i].second,
               "a reload gives another diagram for root " + std::to_string(i));
  std::ostringstream second;
  quorl::save(second, reloaded);
  FUZZ_CHECK(second.str() == first.str(), "a second save writes other text");
  return 0;
}
