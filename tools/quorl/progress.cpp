// progress.cpp - the progress line on standard error.
#include "progress.h"

#include "memory.h"
#include "report.h"
#include "signals.h"

#include <quorl.h>

#include <cstdio>

#include <unistd.h>

namespace quorl_cli {

namespace {

// Nodes made within one operation between two looks at the line.
constexpr int64_t kWatchEvery = 200000;

} // namespace

Progress::Progress(bool quiet)
    : enabled_(!quiet && isatty(STDERR_FILENO)), start_(std::chrono::steady_clock::now()),
      last_(start_) {
  if (enabled_)
    quorl::watch_work([this](const quorl::WorkEvent &e) { watched(e); }, kWatchEvery);
  budgetsActive(true);
}

Progress::~Progress() {
  budgetsActive(false);
  finish();
  if (enabled_)
    quorl::watch_work({});
}

void Progress::update(const char *what, long long done, long long total) {
  watchMemory();
  if (!enabled_)
    return;
  if (what != what_ || done != done_)
    note_.clear();
  what_ = what;
  done_ = done;
  total_ = total;
  text_.clear();
  show(Quorl_NodeTableNum(), done >= total);
}

void Progress::update(const std::string &text) {
  watchMemory();
  if (!enabled_)
    return;
  if (text != text_)
    note_.clear();
  text_ = text;
  show(Quorl_NodeTableNum(), false);
}

bool Progress::due() const {
  const auto at = std::chrono::steady_clock::now();
  return enabled_ && at - last_ >= std::chrono::milliseconds(200) &&
         at - start_ >= std::chrono::milliseconds(500);
}

// Called from inside the manager's operations: it only prints.
void Progress::watched(const quorl::WorkEvent &e) {
  switch (e.kind) {
  case quorl::WorkEvent::Kind::Nodes: show(e.nodesInUse, false); return;
  case quorl::WorkEvent::Kind::ReorderStart:
    note_ = "reordering " + plural(e.nodesInUse, "node", "nodes");
    break;
  case quorl::WorkEvent::Kind::ReorderEnd: {
    char text[96];
    std::snprintf(text, sizeof text, "reordered %lld -> %s in %.1f s",
                  static_cast<long long>(e.before),
                  plural(static_cast<long long>(e.after), "node", "nodes").c_str(), e.seconds);
    note_ = text;
    break;
  }
  }
  show(e.nodesInUse, true);
}

void Progress::show(long long nodes, bool now) {
  const auto at = std::chrono::steady_clock::now();
  if (!now && at - last_ < std::chrono::milliseconds(200))
    return;
  if (at - start_ < std::chrono::milliseconds(500) || (!what_ && text_.empty()))
    return; // short runs show nothing
  last_ = at;
  // Noted before it is written: a signal in between clears a line that is
  // on the screen, never leaves one.
  shown_ = true;
  noteProgressLine(true);
  const std::string head =
      text_.empty() ? std::string(what_) + " " + std::to_string(done_) + "/" + std::to_string(total_)
                    : text_;
  std::fprintf(stderr, "\r%s, %s in use, %.1f s%s%s\033[K", head.c_str(),
               plural(nodes, "node", "nodes").c_str(), secondsSince(start_),
               note_.empty() ? "" : ", ", note_.c_str());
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

} // namespace quorl_cli
