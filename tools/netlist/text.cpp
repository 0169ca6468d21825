// text.cpp - lines, words, numbers and quoted names for the readers.
#include "text.h"

#include "netlist.h"

#include <algorithm>

#include <istream>
#include <iterator>

namespace quorl_netlist {

std::string where(const std::string &file, int line) {
  return line > 0 ? file + ":" + std::to_string(line) : file;
}

std::string quote(const std::string &name) {
  // A name of 61 bytes or more becomes its first 57 and three dots, 60 in all. The cut comes
  // before the escaping, which can still lengthen the result.
  std::string shown = name.size() > 60 ? name.substr(0, 57) + "..." : name;
  std::string out = "'";
  // Taking bytes as unsigned keeps c >> 4 between 0 and 15, so it can index the digits. A tab
  // comes out as \x09.
  for (unsigned char c : shown) {
    if (c < 32 || c >= 127) {
      static const char hex[] = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "'";
}

bool isSpace(char c) {
  // The carriage return counts as a blank, so trim and splitWords drop the one that splitLines
  // leaves at the end of a CRLF line.
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && isSpace(s[b]))
    ++b;
  while (e > b && isSpace(s[e - 1]))
    --e;
  return s.substr(b, e - b);
}

std::vector<std::string> splitWords(const std::string &s) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isSpace(s[i]))
      ++i;
    size_t b = i;
    while (i < s.size() && !isSpace(s[i]))
      ++i;
    // Trailing blanks bring i to the end with i == b, and no empty word is added.
    if (i > b)
      words.push_back(s.substr(b, i - b));
  }
  return words;
}

namespace {

std::function<void(const std::string &)> readingPoll;
std::string lastFile;
unsigned readingWork = 0;

} // namespace

void setReadingPoll(std::function<void(const std::string &path)> poll) {
  readingPoll = std::move(poll);
}

void noteFileRead(const std::string &path) { lastFile = path; }

void readingTick() {
  if ((++readingWork & 16383) == 0 && readingPoll)
    readingPoll(lastFile);
}

// Splits text into lines (without their '\n'); line i is number i + 1.
std::vector<std::string> splitLines(const std::string &text, size_t from) {
  std::vector<std::string> lines;
  size_t b = from;
  while (b < text.size()) {
    readingTick();
    size_t e = text.find('\n', b);
    if (e == std::string::npos)
      e = text.size();
    lines.push_back(text.substr(b, e - b));
    b = e + 1;
  }
  return lines;
}

std::string upper(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A decimal number without sign, at most limit. False when s is not one.
bool parseUnsigned(const std::string &s, long long limit, long long &value) {
  // Eighteen digits fit in a long long, so the sum below cannot overflow. Longer texts are refused
  // even when they only have leading zeros, and value is left untouched on failure.
  if (s.empty() || s.size() > 18)
    return false;
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9')
      return false;
    v = v * 10 + (c - '0');
  }
  if (v > limit)
    return false;
  value = v;
  return true;
}

std::string slurp(std::istream &in) {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t bomLength(const std::string &text) {
  return text.compare(0, 3, "\xef\xbb\xbf") == 0 ? 3 : 0;
}

namespace {

bool isBinaryByte(unsigned char c) {
  // Bytes from 0x80 up are not binary here, so UTF-8 text passes.
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') ||
         c == 0x7f;
}

} // namespace

size_t findBinary(const std::string &text, size_t from) {
  for (size_t i = from; i < text.size(); ++i)
    if (isBinaryByte(static_cast<unsigned char>(text[i])))
      return i;
  return std::string::npos;
}

void refuseBinary(const std::string &text, const std::string &file, size_t from) {
  const size_t at = findBinary(text, from);
  if (at == std::string::npos)
    return;
  const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
  throw ParseError(file, line, "binary data in a text file");
}

std::vector<std::string> textLines(const std::string &text, const std::string &file) {
  const size_t from = bomLength(text);
  refuseBinary(text, file, from);
  return splitLines(text, from);
}

} // namespace quorl_netlist
