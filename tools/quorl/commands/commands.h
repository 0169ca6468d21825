// commands.h - the table of the quorl program's commands.
#ifndef QUORL_TOOLS_QUORL_COMMANDS_H
#define QUORL_TOOLS_QUORL_COMMANDS_H

#include "command.h"

namespace quorl_cli {

// The commands, in the order --help lists them.
const CommandTable &commandTable();

} // namespace quorl_cli

#endif
