// clock.h - the program's clock: when it started, and the seconds since a
// point.
#ifndef QUORL_TOOLS_QUORL_CLOCK_H
#define QUORL_TOOLS_QUORL_CLOCK_H

#include <chrono>

namespace quorl_cli {

using Clock = std::chrono::steady_clock;

// Seconds since a time point.
double secondsSince(Clock::time_point start);

// When the program started: the time budget counts from here, the reading
// of the inputs included.
Clock::time_point programStart();

} // namespace quorl_cli

#endif
