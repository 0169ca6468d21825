// text.h - what every reader of netlist.h needs to take a text file apart:
// lines, words, numbers, and names and positions shown in messages.
// Internal to the readers.
#ifndef QUORL_TOOLS_NETLIST_TEXT_H
#define QUORL_TOOLS_NETLIST_TEXT_H

#include <iosfwd>
#include <string>
#include <vector>

namespace quorl_netlist {

// "FILE:LINE", or "FILE" when line is 0.
std::string where(const std::string &file, int line);

// Quotes a name for a message, cutting very long ones (fuzzed input) and
// showing bytes outside printable ASCII as \xHH.
std::string quote(const std::string &name);

// Blanks inside a line: space, tab, carriage return, form feed, vertical tab.
bool isSpace(char c);

std::string trim(const std::string &s);

// The words of s between blanks.
std::vector<std::string> splitWords(const std::string &s);

// Splits text into lines (without their '\n'); line i is number i + 1.
std::vector<std::string> splitLines(const std::string &text);

// s with a-z in upper case.
std::string upper(std::string s);

// A decimal number without sign, at most limit. False when s is not one.
bool parseUnsigned(const std::string &s, long long limit, long long &value);

// The rest of a stream.
std::string slurp(std::istream &in);

} // namespace quorl_netlist

#endif
