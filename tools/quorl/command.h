// command.h - what a command of the quorl program is.
//
// A command is one file in commands/ (queens.cpp, stats.cpp, ...) that
// defines its CommandEntry, and one line in the table of
// commands/commands.cpp. The command line is parsed by options.cpp for all
// commands alike; a command checks its own operands and says which of the
// common options do not apply to it.
#ifndef QUORL_TOOLS_QUORL_COMMAND_H
#define QUORL_TOOLS_QUORL_COMMAND_H

#include "status.h"

#include <string>
#include <utility>
#include <vector>

namespace quorl_cli {

struct Options;

struct CommandEntry {
  const char *name;
  // Its lines in --help, each "  NAME ARGS  what it does\n".
  const char *help;
  // Checks the operands (the words after the command's name) and stores
  // them in o; throws UsageError.
  void (*operands)(Options &o, const std::vector<std::string> &words);
  // Runs the command; returns the exit status. Throws ParseError,
  // ToolError, UsageError or std::bad_alloc for the errors of status 2.
  ExitStatus (*run)(const Options &o);
  // Options of the program that do not apply to this command, each with
  // the reason shown in the message (empty: none shown).
  std::vector<std::pair<std::string, std::string>> refused;
};

// The commands, in the order --help lists them.
using CommandTable = std::vector<const CommandEntry *>;

} // namespace quorl_cli

#endif
