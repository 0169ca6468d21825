// manager.cpp - the manager's sizes, budgets and reordering for a run.
#include "manager.h"

#include "memory.h"
#include "progress.h"
#include "status.h"

#include <quorl.h>
#include <quorl.hpp>

#include <algorithm>
#include <string>

namespace quorl_cli {

namespace {

// The C++ layer's unique table grows with the work, so nodes start at its
// default; a larger input gets the larger if-then-else cache.
int32_t defaultCacheSize(long long work) { return work > 1000 ? 1000003 : 500057; }

} // namespace

quorl::ManagerOptions managerOptions(const Options &o, long long work) {
  quorl::ManagerOptions m;
  setReordering(o, m);
  if (o.nodes)
    m.blockSize = o.nodes;
  m.iteCacheSize = o.cache ? o.cache : defaultCacheSize(work);
  // Under a memory budget the layer sizes its default cache to fit.
  if (o.maxBytes && !o.cache)
    m.iteCacheSize = quorl::ManagerOptions().iteCacheSize;
  m.maxNodes = o.maxNodes;
  m.maxBytes = o.maxBytes;
  // What the reading of the inputs left of the time budget.
  m.maxSeconds = o.timeout > 0 ? std::max(o.timeout - secondsSince(programStart()), 1e-3) : 0;
  // stats counts every node of its diagrams after the build.
  const long long countBytes = o.command && std::string(o.command->name) == "stats" ? 128 : 0;
  const long long available = availableBytes();
  if (available < 0) {
    m.maxNodes = startBudgets(m, countBytes, o.timeout);
    return m;
  }
  // Default sizes shrink to take at most a quarter of what is left; sizes
  // the user gave are refused when they cannot fit at all.
  while (!o.nodes && quorl::startup_bytes(m) > available / 4 && m.blockSize > 1021)
    m.blockSize = Quorl_NextPrime(m.blockSize / 2);
  while (!o.cache && quorl::startup_bytes(m) > available / 4 && m.iteCacheSize > 1021)
    m.iteCacheSize = Quorl_NextPrime(m.iteCacheSize / 2);
  const long long need = quorl::startup_bytes(m);
  if (need > available) {
    std::string given;
    if (o.nodes)
      given += "--nodes " + std::to_string(o.nodes);
    if (o.cache)
      given += (given.empty() ? "--cache " : " and --cache ") + std::to_string(o.cache);
    const bool both = o.nodes && o.cache;
    throw ToolError((given.empty() ? std::string("the library's tables") : given) +
                    (given.empty() || both ? " need " : " needs ") +
                    bytesText(need) +
                    " at the start (the first node block, the buckets and the caches), "
                    "more than the " +
                    bytesText(available) +
                    " that physical memory and ulimit leave; give smaller sizes");
  }
  m.maxNodes = startBudgets(m, countBytes, o.timeout);
  return m;
}

void setReordering(const Options &o, quorl::ManagerOptions &m) {
  switch (o.reorder) {
  case Reorder::Default:
    m.autoReorder = takesReordering(o) ? quorl::ReorderMethod::Sift : quorl::ReorderMethod::None;
    m.reorderFirst = kDefaultReorderFirst;
    break;
  case Reorder::None: m.autoReorder = quorl::ReorderMethod::None; break;
  case Reorder::Sift:
    m.autoReorder = quorl::ReorderMethod::Sift;
    m.reorderFirst = kDefaultReorderFirst;
    break;
  case Reorder::Converge:
    m.autoReorder = quorl::ReorderMethod::Converge;
    m.reorderFirst = kDefaultReorderFirst;
    break;
  }
}

} // namespace quorl_cli
