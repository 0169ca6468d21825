// report.h - what the reports of every command share: the library's
// statistics, in text and JSON, the closing lines, and wording helpers.
//
// Every report is put together in full before anything is printed, so a run
// that fails prints only its error message.
#ifndef QUORL_TOOLS_QUORL_REPORT_H
#define QUORL_TOOLS_QUORL_REPORT_H

#include "json.h"
#include "options.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorl_cli {

// The library's statistics, read while the manager runs: the unique table,
// the node memory, the C++ layer's computed table (which the operators,
// quantifiers and relational products use: the table that does the work)
// and the if-then-else table of Quorl_ITE (ite and compose only).
struct LibraryStats {
  int32_t size, max, num, numf, foa, compare, add, garbage, generated, blocks;
  uint64_t tableEntries, tableBytes, tableLookups, tableHits;
  int32_t cacheSize, search, find, overwrite;
  int32_t chainsUsed, longestChain;
  float averageChain;
  bool chainsWalked = true; // false: the chains were left unwalked, see libraryStats
};

// Walking the hash chains of kChainWalkNodes nodes takes about a second.
constexpr int32_t kChainWalkNodes = 4000000;

LibraryStats libraryStats();
std::string libraryText(const LibraryStats &s);
Json libraryJson(const LibraryStats &s);

// printf into a string (at most 511 characters).
std::string fmt(const char *format, ...) __attribute__((format(printf, 1, 2)));

// "1 node", "2 nodes".
std::string plural(long long n, const char *one, const char *many);

// The starting order as the command line gave it: "file" (the default),
// "declared", "dfs" or an order file's name.
std::string orderName(const Options &o);

// "a, b, c", at most ten names and "and N more".
std::string nameList(const std::vector<std::string> &names);

// The closing fields of every JSON report: the time, the number of random
// checks made (under checkKey), and the library's statistics; then prints j.
void printJson(Json &j, double seconds, long long check, const char *checkKey,
               const LibraryStats &lib);

// The closing lines of every text report: the time, the random checks made
// ("check: 5 random vectors agree with simulation"), the library's
// statistics; then prints t.
void printText(std::string t, double seconds, long long check, const char *agreesOne,
               const char *agreesMany, const char *against, const LibraryStats &lib);

} // namespace quorl_cli

#endif
