// libquorl through its C++ layer as a user starts it: a Manager with the
// default options ("quorld"), and the same with a memory budget equal to the
// bytes the peer is given for its nodes and caches ("quorlm"). The tables
// then start small and grow as the work needs them.
#ifndef QUORL_BENCH_ADAPTERS_QUORL_DEFAULTS_H
#define QUORL_BENCH_ADAPTERS_QUORL_DEFAULTS_H

#include "adapters/quorl_cxx.h"

namespace bench {

class QuorlDefaultsPackage : public QuorlCxxPackage {
 public:
  static constexpr const char *name = "quorld";
  QuorlDefaultsPackage(const Budget &b, int nvars) : QuorlCxxPackage(quorl::ManagerOptions(), b, nvars) {}
  std::string setupText() const { return setupFields(); }

 protected:
  QuorlDefaultsPackage(const quorl::ManagerOptions &o, const Budget &b, int nvars)
      : QuorlCxxPackage(o, b, nvars) {}
  static std::string setupFields() {
    return field("buckets", Quorl_NodeTableSize()) + field("blocks", quorlNodeTable.blocknumber) +
           field("records", quorlNodeTable.generated) + field("collections", quorlNodeTable.garbage);
  }
};

#ifdef QUORL_BENCH_MEMORY_BUDGET
class QuorlBudgetPackage : public QuorlDefaultsPackage {
 public:
  static constexpr const char *name = "quorlm";
  QuorlBudgetPackage(const Budget &b, int nvars) : QuorlDefaultsPackage(options(b), b, nvars) {}
  std::string setupText() const { return setupFields(); }

 private:
  static quorl::ManagerOptions options(const Budget &b) {
    quorl::ManagerOptions o;
    o.maxBytes = b.nodeBytes + b.cacheBytes;
    return o;
  }
};
#endif

} // namespace bench

#endif
