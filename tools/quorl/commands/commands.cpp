// commands.cpp - the table of the quorl program's commands. A new command is
// its own file, defining its CommandEntry, and one line here.
#include "command.h"

#include "options.h"

namespace quorl_cli {

extern const CommandEntry queensCommand, statsCommand, equivCommand, dotCommand, checkCommand;

const std::vector<const CommandEntry *> &commandTable() {
  static const std::vector<const CommandEntry *> table = {
      &queensCommand,
      &statsCommand,
      &equivCommand,
      &dotCommand,
      &checkCommand,
  };
  return table;
}

const CommandEntry *findCommand(const std::string &name) {
  for (const CommandEntry *c : commandTable())
    if (name == c->name)
      return c;
  return nullptr;
}

void requireOneFile(const std::vector<std::string> &words, const char *command) {
  if (words.size() != 1)
    throw UsageError(std::string(command) + (words.empty() ? " needs a FILE"
                                                           : " takes one FILE, not also '" +
                                                                 words[1] + "'"));
}

} // namespace quorl_cli
