// graphviz.h - running Graphviz's dot program to draw DOT text.
#ifndef QUORL_TOOLS_GRAPHVIZ_H
#define QUORL_TOOLS_GRAPHVIZ_H

#include <string>

namespace quorl_cli {

// The path of the dot program found on PATH, empty when there is none.
std::string findDotProgram();

// Runs `dot -T<format> -o <outFile>` with dotText on its standard input
// (fork and exec, no shell). Throws ToolError when dot is not installed,
// cannot be started, or fails; the messages name the file as shownName.
void runDot(const std::string &dotText, const std::string &format, const std::string &outFile,
            const std::string &shownName);

} // namespace quorl_cli

#endif
