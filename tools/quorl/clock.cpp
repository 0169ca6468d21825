// clock.cpp - the program's start and the seconds since a point.
#include "clock.h"

namespace quorl_cli {

namespace {
const Clock::time_point started = Clock::now();
} // namespace

Clock::time_point programStart() { return started; }

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace quorl_cli
