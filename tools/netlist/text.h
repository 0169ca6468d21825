// text.h - what every reader of netlist.h needs to take a text file apart:
// lines, words, numbers, and names and positions shown in messages.
// Internal to the readers.
#ifndef QUORL_TOOLS_NETLIST_TEXT_H
#define QUORL_TOOLS_NETLIST_TEXT_H

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace quorl_netlist {

// Counts one unit of reading work (a line, a gate, a node) and calls the
// poll of setReadingPoll every 16384 of them.
void readingTick();
// The file readFile read last, for the poll.
void noteFileRead(const std::string &path);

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

// Splits text from `from` on into lines (without their '\n'); line i is
// number i + 1.
std::vector<std::string> splitLines(const std::string &text, size_t from = 0);

// The lines of a text file: a byte-order mark at the start skipped, binary
// data refused (refuseBinary).
std::vector<std::string> textLines(const std::string &text, const std::string &file);

// s with a-z in upper case.
std::string upper(std::string s);

// A decimal number without sign, at most limit. False when s is not one.
bool parseUnsigned(const std::string &s, long long limit, long long &value);

// The rest of a stream.
std::string slurp(std::istream &in);

// The length of a UTF-8 byte-order mark at the start of text (3), or 0.
size_t bomLength(const std::string &text);

// The position of the first byte from `from` on that no text file holds
// (see refuseBinary in netlist.h), npos if none.
size_t findBinary(const std::string &text, size_t from = 0);

} // namespace quorl_netlist

#endif
