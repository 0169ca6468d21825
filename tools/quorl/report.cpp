// report.cpp - the parts that every report shares.
#include "report.h"

#include "memory.h"

#include <quorl.hpp>

#include <cstdarg>
#include <cstdio>
#include <iostream>

namespace quorl_cli {

LibraryStats libraryStats() {
  LibraryStats s;
  s.size = Quorl_NodeTableSize();
  s.max = Quorl_NodeTableMax();
  s.num = Quorl_NodeTableNum();
  s.numf = Quorl_NodeTableNumF();
  s.foa = Quorl_NodeTableFOA();
  s.compare = Quorl_NodeTableCompare();
  s.add = Quorl_NodeTableAdd();
  s.garbage = Quorl_NodeTableGarbage();
  s.generated = Quorl_NodeTableGenerated();
  s.blocks = Quorl_NodeTableBlockNumber();
  const quorl::TableStats table = quorl::table_stats();
  s.tableEntries = table.entries;
  s.tableBytes = table.bytes;
  s.tableLookups = table.lookups;
  s.tableHits = table.hits;
  s.cacheSize = quorlIteCache.size;
  s.search = quorlIteCache.search;
  s.find = Quorl_IteCacheFind();
  s.overwrite = Quorl_IteCacheOverwrite();
  // Once the time budget is (nearly) spent, the chains of a large table are
  // not walked: the walk waits on every node in use, and would end the run
  // seconds past its budget.
  s.chainsWalked = s.num <= kChainWalkNodes || userSecondsLeft() >= 1.0;
  s.chainsUsed = s.longestChain = 0;
  s.averageChain = 0;
  if (s.chainsWalked) {
    const Quorl_ListFigures chains = Quorl_ListStats();
    s.chainsUsed = chains.used;
    s.longestChain = chains.longest;
    s.averageChain = chains.average;
  }
  return s;
}

// vsnprintf cuts a longer result short and still ends it with a null. Text of unbounded length,
// such as file names and signal names, is therefore joined with + by the callers instead of
// passing through here.
std::string fmt(const char *format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  return buf;
}

std::string libraryText(const LibraryStats &s) {
  std::string t = "library:\n";
  t += "  unique table: " + plural(s.size, "bucket", "buckets") + ", " +
       plural(s.num, "node", "nodes") + fmt(" in use (at most %d), %d permanent\n", s.max, s.numf);
  t += "  find-or-add: " + plural(s.foa, "call", "calls") + ", " +
       plural(s.compare, "chain step", "chain steps") + ", " + plural(s.add, "node", "nodes") +
       " added\n";
  t += "  node memory: " + plural(s.blocks, "block", "blocks") + ", " +
       plural(s.generated, "node place", "node places") + ", " +
       plural(s.garbage, "collection", "collections") + "\n";
  if (!s.chainsWalked)
    t += "  hash chains: not walked, the time budget is spent\n";
  else if (s.chainsUsed > 0)
    t += fmt("  hash chains: %d used, longest %d, average length %.2f\n", s.chainsUsed,
             s.longestChain, static_cast<double>(s.averageChain));
  else
    t += "  hash chains: none used\n";
  t += "  computed table: " + plural(static_cast<long long>(s.tableEntries), "entry", "entries") +
       ", " + plural(static_cast<long long>(s.tableLookups), "look-up", "look-ups") + ", " +
       plural(static_cast<long long>(s.tableHits), "hit", "hits") + "\n";
  // Quorl_ITE's own table, used by ite and compose only: shown when they ran.
  if (s.search > 0)
    t += "  if-then-else table: " + plural(s.cacheSize, "entry", "entries") + ", " +
         plural(s.search, "look-up", "look-ups") + ", " + plural(s.find, "hit", "hits") + ", " +
         plural(s.overwrite, "overwrite", "overwrites") + "\n";
  return t;
}

Json libraryJson(const LibraryStats &s) {
  Json j = Json::object();
  j.set("buckets", Json::number(static_cast<long long>(s.size)));
  j.set("nodes_in_use", Json::number(static_cast<long long>(s.num)));
  j.set("max_nodes_in_use", Json::number(static_cast<long long>(s.max)));
  j.set("permanent_nodes", Json::number(static_cast<long long>(s.numf)));
  j.set("find_or_add_calls", Json::number(static_cast<long long>(s.foa)));
  j.set("chain_steps", Json::number(static_cast<long long>(s.compare)));
  j.set("nodes_added", Json::number(static_cast<long long>(s.add)));
  j.set("collections", Json::number(static_cast<long long>(s.garbage)));
  j.set("node_places", Json::number(static_cast<long long>(s.generated)));
  j.set("node_blocks", Json::number(static_cast<long long>(s.blocks)));
  j.set("chains_used", s.chainsWalked ? Json::number(static_cast<long long>(s.chainsUsed)) : Json());
  j.set("longest_chain",
        s.chainsWalked ? Json::number(static_cast<long long>(s.longestChain)) : Json());
  j.set("average_chain", s.chainsWalked && s.chainsUsed > 0
                             ? Json::number(static_cast<double>(s.averageChain))
                             : Json());
  j.set("computed_table_entries", Json::number(static_cast<long long>(s.tableEntries)));
  j.set("computed_table_bytes", Json::number(static_cast<long long>(s.tableBytes)));
  j.set("computed_table_lookups", Json::number(static_cast<long long>(s.tableLookups)));
  j.set("computed_table_hits", Json::number(static_cast<long long>(s.tableHits)));
  j.set("ite_cache_entries", Json::number(static_cast<long long>(s.cacheSize)));
  j.set("ite_cache_lookups", Json::number(static_cast<long long>(s.search)));
  j.set("ite_cache_hits", Json::number(static_cast<long long>(s.find)));
  j.set("ite_cache_overwrites", Json::number(static_cast<long long>(s.overwrite)));
  return j;
}

std::string plural(long long n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string orderName(const Options &o) { return o.orderLabel; }

// Ten names or fewer are listed in full, and an empty list gives an empty string. Twelve names
// give the first ten, separated by commas, then " and 2 more".
std::string nameList(const std::vector<std::string> &names) {
  std::string s;
  for (size_t k = 0; k < names.size() && k < 10; ++k)
    s += (k ? ", " : "") + names[k];
  if (names.size() > 10)
    s += " and " + std::to_string(names.size() - 10) + " more";
  return s;
}

void printJson(Json &j, double seconds, long long check, const char *checkKey,
               const LibraryStats &lib) {
  j.set("seconds", Json::digits(fmt("%.6f", seconds)));
  // Zero leaves the field out, which is why a caller without checks may pass an empty checkKey.
  if (check)
    j.set(checkKey, Json::number(check));
  j.set("library", libraryJson(lib));
  std::cout << j.dump();
}

void printText(std::string t, double seconds, long long check, const char *agreesOne,
               const char *agreesMany, const char *against, const LibraryStats &lib) {
  t += fmt("time: %.3f s\n", seconds);
  // The pieces are joined as they stand, so against has to bring its own leading space and final
  // newline.
  if (check)
    t += "check: " + plural(check, agreesOne, agreesMany) + against;
  t += libraryText(lib);
  std::cout << t;
}

} // namespace quorl_cli
