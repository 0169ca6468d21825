// command.h - what a command of the quorl program is, and the table of them.
//
// A command is one file (queens.cpp, stats.cpp, ...) that defines its
// CommandEntry, and one line in the table of commands.cpp. The command line
// is parsed by options.cpp for all commands alike; a command checks its own
// operands and says which of the common options do not apply to it.
#ifndef QUORL_TOOLS_QUORL_COMMAND_H
#define QUORL_TOOLS_QUORL_COMMAND_H

#include <stdexcept>
#include <string>
#include <vector>

namespace quorl_cli {

struct Options;

// A failure of the program itself that is not a bad command line or a bad
// input file (a --check mismatch, a file that cannot be written, ...).
// what() is the message, without the "quorl: " prefix.
class ToolError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A budget stopped the command where it reports nothing more than this:
// what() is the line "gave up: REASON; how far it came" (without '\n'),
// printed on standard output unless -q; exit status 3.
class GaveUp : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct CommandEntry {
  const char *name;
  // Its lines in --help, each "  NAME ARGS  what it does\n".
  const char *help;
  // Checks the operands (the words after the command's name) and stores
  // them in o; throws UsageError.
  void (*operands)(Options &o, const std::vector<std::string> &words);
  // Runs the command; returns the exit status. Throws ParseError,
  // ToolError, UsageError or std::bad_alloc for the errors of status 2.
  int (*run)(const Options &o);
  // Options of the program that do not apply to this command, each with
  // the reason shown in the message (empty: none shown).
  std::vector<std::pair<std::string, std::string>> refused;
};

// The commands, in the order --help lists them.
const std::vector<const CommandEntry *> &commandTable();

// The command of that name, null if none.
const CommandEntry *findCommand(const std::string &name);

// The operand check of a command that takes one FILE: "COMMAND needs a
// FILE" or "COMMAND takes one FILE, not also 'X'".
void requireOneFile(const std::vector<std::string> &words, const char *command);

} // namespace quorl_cli

#endif
