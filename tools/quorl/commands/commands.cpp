// commands.cpp - the table of the quorl program's commands. A new command is
// its own file, defining its CommandEntry, and one line here.
#include "commands.h"

namespace quorl_cli {

extern const CommandEntry queensCommand, statsCommand, equivCommand, dotCommand, checkCommand;

const CommandTable &commandTable() {
  static const CommandTable table = {
      &queensCommand,
      &statsCommand,
      &equivCommand,
      &dotCommand,
      &checkCommand,
  };
  return table;
}

} // namespace quorl_cli
