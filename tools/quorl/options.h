// options.h - the command line of the quorl program.
#ifndef QUORL_TOOLS_QUORL_OPTIONS_H
#define QUORL_TOOLS_QUORL_OPTIONS_H

#include "command.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorl_cli {


// A bad command line. what() is the message, without the "quorl: " prefix.
class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum class Action { Help, Version, Run };
// The starting order: inputs as declared, depth-first from the outputs, or
// as an order file lists them.
enum class Order { Declared, DepthFirst, FromFile };
// --reorder: not given, none, sift, converge.
enum class Reorder { Default, None, Sift, Converge };

struct Options {
  Action action = Action::Run;
  const CommandEntry *command = nullptr; // with Action::Run
  std::vector<std::string> args; // the command's operands
  Order order = Order::Declared;
  bool orderGiven = false;       // --order was given (check: dfs by default)
  std::string orderLabel = "file"; // the order as the reports name it
  std::string orderFile;         // with Order::FromFile
  Reorder reorder = Reorder::Default;
  std::string writeOrder;        // --write-order: the final order's file
  long long check = 0;           // random vectors to simulate, 0 for none
  int32_t nodes = 0;             // quorlBlockSize, 0: derived from the input
  int32_t cache = 0;             // quorlIteCacheSize, 0: derived
  int64_t maxNodes = 0;          // --max-nodes: node budget, 0: none
  int64_t maxBytes = 0;          // --max-memory: memory budget in bytes, 0: none
  double timeout = 0;            // --timeout: seconds, 0: none
  bool json = false;
  bool quiet = false;
  bool byPosition = false;       // equiv
  std::string outFile;           // dot -o
  std::string outputName;        // dot --output
  bool force = false;            // dot --force: draw above the node limit
  int queens = 8;                // queens N
  bool backward = false;         // check --backward
  long long maxSteps = 0;        // check --max-steps, 0: no limit
  long long property = -1;       // check --property, -1: all of them
  std::string witnessFile;       // check --witness
};

// Whether the command takes --reorder, --write-order and order files (and
// sifts by default): stats, equiv, dot and check.
bool takesReordering(const Options &o);

// Parses argv (without argv[0]), the command one of commands. Throws
// UsageError.
Options parseOptions(const std::vector<std::string> &argv, const CommandTable &commands);

// The text of quorl --help.
std::string usageText(const CommandTable &commands);

// The operand check of a command that takes one FILE: "COMMAND needs a
// FILE" or "COMMAND takes one FILE, not also 'X'".
void requireOneFile(const std::vector<std::string> &words, const char *command);

// A number of seconds above 0 (decimals allowed), or a UsageError.
double parseSeconds(const std::string &option, const std::string &text);

// A whole number from min to max, or a UsageError "OPTION: WHAT must be a
// whole number from MIN to MAX, not 'TEXT'".
long long parseNumber(const std::string &option, const std::string &text, long long min,
                      long long max, const char *what);

} // namespace quorl_cli

#endif
