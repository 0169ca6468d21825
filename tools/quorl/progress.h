// progress.h - one line of progress on standard error while diagrams are
// built.
#ifndef QUORL_TOOLS_QUORL_PROGRESS_H
#define QUORL_TOOLS_QUORL_PROGRESS_H

#include "clock.h"

#include <quorl.hpp>

#include <chrono>
#include <string>

namespace quorl_cli {

// One line of progress on standard error, rewritten in place, only when
// standard error is a terminal and the program is not quiet. It watches the
// manager's work (quorl::watch_work), so that it advances inside a long gate
// too and tells of each reordering; made after the Manager, it goes before
// it.
class Progress {
public:
  explicit Progress(bool quiet);
  ~Progress();
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;
  // "what done/total, N nodes in use, T s", at most a few times a second,
  // and what reordering did last while this step ran.
  void update(const char *what, long long done, long long total);
  // The same with a text of the caller's own in place of "what done/total";
  // due() tells whether a line would be shown now, so that a caller can
  // skip working out its text.
  void update(const std::string &text);
  bool due() const;
  // Clears the line.
  void finish();

private:
  void watched(const quorl::WorkEvent &e);
  void show(long long nodes, bool now);

  bool enabled_;
  bool shown_ = false;
  Clock::time_point start_, last_;
  // The latest update, and a note on reordering ("reordering N nodes",
  // "reordered A -> B nodes in T s") until the next step.
  const char *what_ = nullptr;
  long long done_ = 0, total_ = 0;
  std::string text_; // in place of what_ when not empty
  std::string note_;
};


} // namespace quorl_cli

#endif
