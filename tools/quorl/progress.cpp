// progress.cpp - the progress line on standard error.
#include "progress.h"

#include "signals.h"

#include <quorl.h>

#include <cstdio>

#include <unistd.h>

namespace quorl_cli {

Progress::Progress(bool quiet)
    : enabled_(!quiet && isatty(STDERR_FILENO)), start_(std::chrono::steady_clock::now()),
      last_(start_) {}

Progress::~Progress() { finish(); }

void Progress::update(const char *what, long long done, long long total) {
  if (!enabled_)
    return;
  auto now = std::chrono::steady_clock::now();
  if (now - last_ < std::chrono::milliseconds(200) && done < total)
    return;
  if (now - start_ < std::chrono::milliseconds(500))
    return; // short runs show nothing
  show(std::string(what) + " " + std::to_string(done) + "/" + std::to_string(total));
}

bool Progress::due() const {
  const auto now = std::chrono::steady_clock::now();
  return enabled_ && now - last_ >= std::chrono::milliseconds(200) &&
         now - start_ >= std::chrono::milliseconds(500);
}

void Progress::show(const std::string &text) {
  if (!enabled_)
    return;
  last_ = std::chrono::steady_clock::now();
  // Noted before it is written: a signal in between clears a line that is
  // on the screen, never leaves one.
  shown_ = true;
  noteProgressLine(true);
  std::fprintf(stderr, "\r%s, %d nodes in use, %.1f s\033[K", text.c_str(), Quorl_NodeTableNum(),
               secondsSince(start_));
  std::fflush(stderr);
}

void Progress::finish() {
  if (shown_) {
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    shown_ = false;
    noteProgressLine(false);
  }
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace quorl_cli
