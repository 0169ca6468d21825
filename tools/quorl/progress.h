// progress.h - one line of progress on standard error while diagrams are
// built, and the time since a point.
#ifndef QUORL_TOOLS_QUORL_PROGRESS_H
#define QUORL_TOOLS_QUORL_PROGRESS_H

#include <chrono>
#include <string>

namespace quorl_cli {

using Clock = std::chrono::steady_clock;

// One line of progress on standard error, rewritten in place, only when
// standard error is a terminal and the program is not quiet.
class Progress {
public:
  explicit Progress(bool quiet);
  ~Progress();
  // "what done/total, N nodes in use, T s", at most a few times a second.
  void update(const char *what, long long done, long long total);
  // Whether a line shown now would be shown (so that a caller can skip
  // working out its text), and "text, N nodes in use, T s" when it is.
  bool due() const;
  void show(const std::string &text);
  // Clears the line.
  void finish();

private:
  bool enabled_;
  bool shown_ = false;
  Clock::time_point start_, last_;
};

// Seconds since a time point.
double secondsSince(Clock::time_point start);

} // namespace quorl_cli

#endif
