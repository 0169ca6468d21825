// chains.h - the figures of the unique table's hash chains for the reports,
// in one pass over the table.
#ifndef QUORL_TOOLS_QUORL_CHAINS_H
#define QUORL_TOOLS_QUORL_CHAINS_H

#include <cstdint>

namespace quorl_cli {

// What Quorl_ListUsed, Quorl_ListMaxLength and Quorl_ListAvgLength give,
// to the bit. Each of those walks every chain; this walks them once, and
// several at a time, so that the waits for their nodes overlap.
struct ChainFigures {
  int32_t used = 0;    // chains that are not empty
  int32_t longest = 0; // nodes in the longest chain
  float average = 0;   // nodes per chain that is not empty (NaN for none)
};

ChainFigures chainFigures();

} // namespace quorl_cli

#endif
