// libquorl through its C++ layer as a user starts it, whatever the case's
// budgets: quorl::ManagerOptions at their defaults (quorl_default). The
// operations are those of quorl_cxx.h.
#ifndef QUORL_BENCH_ADAPTERS_QUORL_CXX_USER_H
#define QUORL_BENCH_ADAPTERS_QUORL_CXX_USER_H

#include "adapters/quorl_cxx.h"

namespace bench {

class QuorlDefaultPackage : public QuorlCxxPackage {
 public:
  static constexpr const char *name = "quorl_default";
  QuorlDefaultPackage(const Budget &, int nvars) : QuorlCxxPackage(quorl::ManagerOptions{}, nvars) {
    setup_ = field("options", "defaults");
  }
};

} // namespace bench

#endif
