// chains.cpp - the figures of the hash chains in one pass.
#include "chains.h"

#include <quorl.h>

#include <algorithm>

namespace quorl_cli {

ChainFigures chainFigures() {
  ChainFigures f;
  const int32_t size = quorlNodeTable.size;
  Quorl_Node *const *const table = quorlNodeTable.table;
  // Lanes, each walking one chain; a lane that comes to the end of its chain
  // takes the next chain that is not empty.
  constexpr int kLanes = 8;
  const Quorl_Node *lane[kLanes];
  int32_t length[kLanes];
  int32_t next = 0;
  int64_t nodes = 0;
  auto take = [&](int k) {
    while (next < size && !table[next])
      ++next;
    lane[k] = next < size ? table[next++] : nullptr;
    length[k] = 0;
    if (lane[k])
      ++f.used;
  };
  int walking = 0;
  for (int k = 0; k < kLanes; ++k) {
    take(k);
    walking += lane[k] != nullptr;
  }
  while (walking) {
    for (int k = 0; k < kLanes; ++k) {
      if (!lane[k])
        continue;
      ++length[k];
      ++nodes;
      lane[k] = lane[k]->next;
      if (lane[k])
        continue;
      f.longest = std::max(f.longest, length[k]);
      take(k);
      walking -= lane[k] == nullptr;
    }
  }
  // The library adds 1.0f per node, a sum that stays exact up to 2^24 and
  // stays at 2^24 from there on.
  constexpr int64_t exactUpTo = int64_t{1} << 24;
  const float sum = static_cast<float>(std::min(nodes, exactUpTo));
  f.average = sum / static_cast<float>(f.used);
  return f;
}

} // namespace quorl_cli
